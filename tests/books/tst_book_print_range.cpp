// A print range over pages of different orientation and size, in each book viewer that prints
// ranges: every page prints on an A4 page of its own orientation with the picture box of its own
// shape, from the stored file and with "수정출력" ticked; printed directly, the range is one job
// (one PDF file, asked for and confirmed once). The pages are read back from the PDFs.
#include "books/idn_store.h"
#include "books/idn_viewu.h"
#include "books/kp_viewu.h"
#include "books/pending_book.h"

#include "address/address_entry.h"
#include "output_checks.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/report_page.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Landscape, portrait and a wider landscape: each page differs from the one before it.
const QList<QSize> kPages{{300, 200}, {150, 260}, {360, 170}};

QStringList writeScans(const QString& dir) {
    QStringList out;
    for (int i = 0; i < kPages.size(); ++i) {
        QImage img(kPages[i], QImage::Format_RGB32);
        img.fill(QColor(30, 30, 70));   // dark to its edges: the printed box is the picture
        const QString path = dir + QStringLiteral("/page%1.jpg").arg(i + 1);
        if (!img.save(path, "JPEG", 95)) qFatal("cannot save %s", qPrintable(path));
        out << path;
    }
    return out;
}

QPushButton* visibleButton(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

void clickRow(Grid* grid, int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The range typed into the two fields as a clerk does, Enter after each, then "출력".
void printRange(QWidget* w, QCheckBox* range, QLineEdit* first, QLineEdit* last, int a, int b) {
    vztest::tick(range);
    first->setFocus();
    first->selectAll();
    QTest::keyClicks(first, QString::number(a));
    QTest::keyClick(first, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(last));
    last->selectAll();
    QTest::keyClicks(last, QString::number(b));
    QTest::keyClick(last, Qt::Key_Return);
    QPushButton* print = vztest::buttonOf(w, QStringLiteral("출력"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(print));
    QTest::keyClick(print, Qt::Key_Space);
}

} // namespace

class TestBookPrintRange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        tmp_ = std::make_unique<QTemporaryDir>();
        vztest::setUser(1, 7);
        Login().idnscale = Login().ckscale = 9;   // 100%
    }
    void cleanup() {
        ReportPage::setPreviewHook({});
        PrinterChoice::setPdfFileAsker({});
        PrinterChoice::setPdfOutputDir(QString());
        vztest::closeBackend();
    }

    void eachPagePrintsInItsOwnShape_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("edited");
        QTest::newRow("resolution book") << "idn" << false;
        QTest::newRow("resolution book, 수정출력") << "idn" << true;
        QTest::newRow("control-point book") << "kp" << false;
        QTest::newRow("control-point book, 수정출력") << "kp" << true;
    }
    void eachPagePrintsInItsOwnShape() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        QFETCH(QString, kind);
        QFETCH(bool, edited);
        QTemporaryDir pdf;
        Ini().writeString("print", "psize", "1");
        PrinterChoice::setPdfOutputDir(pdf.path());
        // The resolution book prints from its preview: printed here as the clerk would.
        ReportPage::setPreviewHook([](const ReportPage& page, QPrinter& printer) { page.print(printer); });
        MessageRecorder msgs;
        Viewer v = openViewer(kind);
        QVERIFY(v.window);
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        QCOMPARE(v.pages->dataRowCount(), 3);
        clickRow(v.pages, 3);   // the clerk looks at the last page first
        v.view->waitForLoad();
        QCOMPARE(v.view->imageSize(), kPages[2]);
        if (edited) vztest::tick(vztest::checkBoxOf(v.window.get(), "수정출력"));

        printRange(v.window.get(), v.range, v.first, v.last, 1, 3);
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        QStringList printed = QDir(pdf.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
        // Printed directly, the range is one job: one file of three pages. The resolution book
        // prints each page from a preview of its own.
        QList<QPair<QString, int>> sheets;   // file and page of each printed page, in order
        if (kind == "kp") {
            QCOMPARE(printed.size(), 1);
            QCOMPARE(vztest::pdfPageCount(pdf.filePath(printed[0])), 3);
            for (int i = 0; i < 3; ++i) sheets.append({pdf.filePath(printed[0]), i + 1});
        } else {
            QCOMPARE(printed.size(), 3);
            for (int i = 0; i < 3; ++i) sheets.append({pdf.filePath(printed[i]), 1});
        }
        checkSheets(sheets);
        QCOMPARE(v.pages->selectedDataRow(), 3);   // the list's selection stays
        QCOMPARE(v.view->imageSize(), kPages[2]);  // the panel shows the last page of the range
    }

    // With "PDF 파일로 출력" chosen ([print] tofile), a range printed directly asks for one file
    // name and confirms once, naming the file; the file holds every page of the range, each on
    // paper of its own orientation.
    void rangeIntoPdfIsOneFileAskedForAndConfirmedOnce() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        QTemporaryDir out;
        Ini().writeString("print", "tofile", "1");
        Ini().writeString("print", "psize", "1");
        int asked = 0;
        PrinterChoice::setPdfFileAsker([&](QWidget*) {
            ++asked;
            return out.filePath("범위");   // the clerk types a name without ".pdf"
        });
        MessageRecorder msgs;
        Viewer v = openViewer("kp");
        QVERIFY(v.window);
        QCOMPARE(v.pages->dataRowCount(), 3);
        clickRow(v.pages, 1);
        v.view->waitForLoad();
        printRange(v.window.get(), v.range, v.first, v.last, 1, 3);
        const QString file = out.filePath("범위.pdf");
        QCOMPARE(asked, 1);
        QCOMPARE(msgs.texts, QStringList{PrinterChoice::pdfSavedMessage(file)});
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"범위.pdf"});
        QCOMPARE(vztest::pdfPageCount(file), 3);
        checkSheets({{file, 1}, {file, 2}, {file, 3}});
        PrinterChoice::setPdfFileAsker({});
    }

private:
    struct Viewer {
        std::unique_ptr<QWidget> window;
        Grid* pages = nullptr;
        QCheckBox* range = nullptr;
        QLineEdit *first = nullptr, *last = nullptr;
        ImagePanel* view = nullptr;
    };
    std::unique_ptr<QTemporaryDir> tmp_;   // a fresh store and scan folder for every test

    // The viewer of that kind ("idn", "kp") open on a registered book of the three kPages,
    // searched so that its page list holds them.
    Viewer openViewer(const QString& kind) {
        const QString store = tmp_->path() + "/store_" + kind, scans = tmp_->path() + "/scans_" + kind;
        QDir().mkpath(store);
        QDir().mkpath(scans);
        Ini().writeString(kind, "savedir", store);
        Viewer v;
        if (kind == "idn") {
            IdnRegistration r;
            r.sdate = "2007";
            r.kname = "2007-15";
            r.bname = "토지이동결의서";
            r.pages = writeScans(scans);
            IdnStore(store).registerBook(r);
            auto* w = new Tidn_view;
            v.window.reset(w);
            w->resize(1300, 850);
            w->show();
            w->searchTabs()->setCurrentIndex(0);
            w->yearField()->setFocus();
            w->yearField()->selectAll();
            QTest::keyClicks(w->yearField(), "2007");
            QTest::mouseClick(visibleButton(w, "검색"), Qt::LeftButton);
            v.pages = w->ygrid();
            v.range = w->rangeBox();
            v.first = w->psu1();
            v.last = w->psu2();
            v.view = w->ImgView();
        } else {
            PendingBookStore s(BookKind::Kp, store);
            QList<BookPageSource> sources;
            const QStringList files = writeScans(scans);
            for (int i = 0; i < files.size(); ++i) sources << BookPageSource{i + 1, files[i]};
            const BookRegistered b = s.registerBook("12", "기준점 1권", sources);
            const QString village = vztest::scalar("SELECT xcode FROM c_zipcode ORDER BY xcode LIMIT 1").toString();
            s.classifyKpPage(b.xcode, 1, b.names[0], 1, village, 0, 12, 3);
            auto* w = new Tkp_view;
            v.window.reset(w);
            w->resize(1300, 850);
            w->show();
            w->address()->setNumbers("12", "3");
            QTest::mouseClick(visibleButton(w, "검색"), Qt::LeftButton);
            v.pages = w->fgrid();
            v.range = w->rangeBox();
            v.first = w->psu1();
            v.last = w->psu2();
            v.view = w->ImgView();
        }
        return v;
    }

    // Each printed page i (file, page in it) is an A4 page of kPages[i]'s orientation with the
    // whole picture in a box of its own shape.
    static void checkSheets(const QList<QPair<QString, int>>& sheets) {
        QCOMPARE(sheets.size(), kPages.size());
        for (int i = 0; i < sheets.size(); ++i) {
            const auto& [file, page] = sheets[i];
            const QSize picture = kPages[i];
            const bool landscape = picture.width() > picture.height();
            QVERIFY2(vztest::pdfPageIsMm(file, landscape ? 297 : 210, landscape ? 210 : 297, page),
                     qPrintable(QStringLiteral("page %1").arg(i + 1)));
            QCOMPARE(vztest::pdfImageSizeOnPage(file, page), picture);
            // The picture box has the page's own shape, and the whole picture is on the paper.
            const QRect box = vztest::darkBox(vztest::renderPdf(file, 50, page));
            QVERIFY(!box.isNull());
            const double want = double(picture.width()) / picture.height();
            const double got = double(box.width()) / box.height();
            QVERIFY2(qAbs(got - want) / want < 0.05,
                     qPrintable(QStringLiteral("page %1: box %2 x %3, picture %4 x %5").arg(i + 1)
                                    .arg(box.width()).arg(box.height()).arg(picture.width()).arg(picture.height())));
        }
    }
};

QTEST_MAIN(TestBookPrintRange)
#include "tst_book_print_range.moc"
