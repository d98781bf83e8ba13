// The card view windows (colour and black-and-white) offscreen: search, open a page, print the
// card with its other side as certified copies, rights.
#include "address/address_entry.h"
#include "cards/card_factories.h"
#include "cards/card_select2u.h"
#include "cards/card_view2u.h"
#include "cards/card_viewu.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "output_checks.h"
#include "platform/office_export.h"
#include "test_support.h"
#include "window_fixture.h"
#include "viewer/image_panel.h"

#include <QCheckBox>
#include <QProcess>
#include <QStandardPaths>
#include "shell/print_templates.h"
#include <cmath>
#include <QRegularExpression>
#include <QDir>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <QApplication>
#include <QComboBox>
#include <memory>

class TestCardView : public QObject {
    Q_OBJECT
    QString home;

    // Saves a plain picture as PNG under the store folder the ini names for the table ("card2" for
    // c_cardfile2, "card" otherwise) plus 25021/03. It inserts a row for it at 12-3 in village
    // 25021, the parcel every search below looks for. Front pages are white and back pages light
    // grey unless a fill is given.
    void addPage(const QString& table, int gubun, int frck, const QString& name, const QString& juso3, QSize size,
                 QColor fill = QColor()) {
        const QString folder = Ini().readString(table == "c_cardfile2" ? "card2" : "card", "savedir", "") + "/25021/03";
        QDir().mkpath(folder);
        QImage img(size, QImage::Format_RGB32);
        img.fill(fill.isValid() ? fill : (frck ? Qt::lightGray : Qt::white));
        QVERIFY(img.save(folder + '/' + name, "PNG"));
        SqlQuery()
            .add(QString("insert into %1(xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) ").arg(table))
            .add(" values (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh)")
            .bind("aa", "25021").bind("bb", gubun).bind("cc", 12).bind("dd", 3).bind("ee", juso3)
            .bind("ff", frck).bind("gg", "25021\\03\\").bind("hh", name)
            .exec();
    }

    // Sets district then village in the search group, with xjuso1Select called between the two.
    static void chooseVillage(AddressEntry* a) {
        a->setDistrictText("벨모르읍");
        a->xjuso1Select();
        a->setVillageText("중앙리");
    }

    // The clerk finds 벨모르읍 중앙리 12-3 with the window's "검색" and opens its first row.
    static void openFirstFound(Tcard_view* v) {
        chooseVillage(v->address());
        v->address()->setNumbers("12", "3");
        QTest::mouseClick(vztest::buttonOf(v, "검색"), Qt::LeftButton);
        // Data rows count from 1, so this is the first page found.
        v->ygrid()->selectDataRow(1);
        v->ygridDblClick();
        v->ImgView()->waitForLoad();
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    // "출력" of one page, printed to PDF and rendered at 10 dots per mm: the picture stands where
    // the fit rule puts it on its template (in design pixels of 96 per inch, every quotient
    // truncated; the box keeps its top and moves right by half the width it lost).
    void printPlacesPictureByTheFitRule_data() {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("landscape, height follows width") << QSize(3000, 1500);
        QTest::newRow("landscape, too high: width follows") << QSize(3000, 2400);
        QTest::newRow("very wide strip") << QSize(5000, 800);
        QTest::newRow("portrait, too high: width follows") << QSize(2000, 3000);
        QTest::newRow("portrait, narrower than the box") << QSize(600, 1400);
        QTest::newRow("square: portrait template") << QSize(2000, 2000);
    }
    void printPlacesPictureByTheFitRule() {
        QFETCH(QSize, picture);
        // The PDF is rendered with pdftoppm; without it the test stops with this message.
        QVERIFY2(!QStandardPaths::findExecutable("pdftoppm").isEmpty(), "pdftoppm is missing (scripts/deps.sh installs poppler-utils)");
        // The rendered page is searched for red pixels, so printing is set to colour.
        Ini().writeString("print", "color", "1");
        addPage("c_cardfile2", 1, 0, "page.png", "", picture, Qt::red);
        QWidget* w = createCardWindow("card_view2", nullptr);
        auto* v = qobject_cast<Tcard_view*>(w);
        QVERIFY(v);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        MessageRecorder rec;
        AddressEntry* a = v->address();
        chooseVillage(a);
        a->setNumbers("12", "3");
        // suiButton1Click runs the same search as "검색"; exactly one row is found.
        v->suiButton1Click();
        QCOMPARE(v->ygrid()->dataRowCount(), 1);
        v->ygrid()->selectDataRow(1);
        v->ygridDblClick();
        v->ImgView()->waitForLoad();
        QCOMPARE(v->ImgView()->imageSize(), picture);
        // Clicks near the left edge, on the box's indicator, to check singleBox; with it checked
        // only the open side is printed, so one PDF is expected.
        QTest::mouseClick(v->singleBox(), Qt::LeftButton, {}, QPoint(8, v->singleBox()->height() / 2));
        QVERIFY(v->singleBox()->isChecked());
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        // F9 prints into the temporary folder while the output dir is set; it is cleared right
        // after so later prints go to their usual place.
        QTest::keyClick(v, Qt::Key_F9);
        PrinterChoice::setPdfOutputDir(QString());
        QCOMPARE(rec.texts, QStringList());
        const QStringList files = QDir(pdf.path()).entryList({"*.pdf"});
        QCOMPARE(files.size(), 1);

        // What the rule gives, from the template the shown picture picks.
        const bool wide = picture.width() > picture.height();
        std::unique_ptr<ReportPage> t;
        if (wide) t = std::make_unique<Tprint_lw>(); else t = std::make_unique<Tprint_lh>();
        const QRectF area = t->QRImage1().rect;
        const qint64 W = picture.width(), H = picture.height();
        const qint64 fw = std::lround(area.width() * 96 / 25.4), fh = std::lround(area.height() * 96 / 25.4);
        qint64 nw = fw, nh = fh, dx = 0;
        if (fw < W) {
            nh = H * fw / W;
            if (nh > fh) {
                nw = fh * fw / nh;
                nh = fh;
                dx = (fw - nw) / 2;
            }
        } else if (W < fw && fh < H) {
            nw = fh * W / H;
            nh = fh;
            dx = (fw - nw) / 2;
        }
        // Template rects are in millimetres; the picture's corner is its area's corner within the
        // band.
        const QPointF origin = t->bandRect().topLeft() + area.topLeft();
        // Back to millimetres: the left edge moves by dx, the top stays.
        const QRectF want(origin.x() + dx * 25.4 / 96, origin.y(), nw * 25.4 / 96, nh * 25.4 / 96);

        // Where the red picture landed.
        QProcess p;
        // 254 dots per inch is 10 per millimetre, so a pixel index divided by 10 is millimetres;
        // -singlefile writes the one page as page.png.
        p.start("pdftoppm", {"-r", "254", "-png", "-singlefile", pdf.filePath(files.first()), pdf.filePath("page")});
        QVERIFY(p.waitForFinished(30000));
        QImage page(pdf.filePath("page.png"));
        QVERIFY(!page.isNull());
        // The rendered page's orientation must match the template the picture chose.
        QCOMPARE(page.width() > page.height(), wide);
        int x0 = page.width(), y0 = page.height(), x1 = -1, y1 = -1;
        for (int y = 0; y < page.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = QColor::fromRgb(line[x]);
                // Any clearly red pixel counts; the loop keeps the bounding box of all of them.
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
        }
        QVERIFY(x1 >= 0);
        // The bounds are inclusive, so the width is x1-x0+1 pixels.
        const QRectF got(x0 / 10.0, y0 / 10.0, (x1 - x0 + 1) / 10.0, (y1 - y0 + 1) / 10.0);
        // 0.3 mm is three rendered pixels of tolerance on each edge and size.
        const auto near = [](double a, double b) { return qAbs(a - b) <= 0.3; };
        QVERIFY2(near(got.left(), want.left()) && near(got.top(), want.top()) && near(got.width(), want.width())
                     && near(got.height(), want.height()),
                 qPrintable(QString("printed %1,%2 %3x%4 mm, rule %5,%6 %7x%8 mm")
                                .arg(got.left()).arg(got.top()).arg(got.width()).arg(got.height())
                                .arg(want.left()).arg(want.top()).arg(want.width()).arg(want.height())));
        w->close();
    }

    // Each test gets a fresh backend and home, user level 1 and cardscale 8. Store folders for
    // both collections are written to the ini that addPage and the windows read.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::seedCategories();
        home = vztest::makeHome();
        vztest::setUser(1, 1, "tester");
        Login().cardscale = 8;
        for (const char* s : {"card", "card2"}) {
            QDir().mkpath(home + "/store_" + s);
            Ini().writeString(s, "savedir", home + "/store_" + s);
        }
    }
    void cleanup() { vztest::closeBackend(); }

    void searchOpenAndPrintCardWithItsBack_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("colour") << "card_view2";
        QTest::newRow("black-and-white") << "card_view";
    }
    void searchOpenAndPrintCardWithItsBack() {
        QFETCH(QString, key);
        const bool colour = key == "card_view2";
        const QString table = colour ? "c_cardfile2" : "c_cardfile";
        // Three pages at 12-3: front and back of category 1 and a building page of category 3 that
        // is higher than wide.
        addPage(table, 1, 0, "front.png", "", {300, 200});
        addPage(table, 1, 1, "back.png", "", {300, 200});
        addPage(table, 3, 0, "building.png", "가동", {200, 300});
        QWidget* w = createCardWindow(key, nullptr);
        auto* v = qobject_cast<Tcard_view*>(w);
        QVERIFY(v);
        QCOMPARE(v->collection(), colour ? CardCollection::Color : CardCollection::Bw);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        MessageRecorder rec;
        AddressEntry* a = v->address();
        chooseVillage(a);
        // Nothing happens on the empty row or before a search.
        v->ygridDblClick();
        QVERIFY(v->ImgView()->isEmpty());
        a->setNumbers("12", "3");
        v->suiButton1Click();
        QCOMPARE(rec.texts, QStringList());
        QCOMPARE(v->ygrid()->dataRowCount(), 3);
        // The title carries the number of rows found; the grid names the category, marks the back
        // side and labels the building page.
        QCOMPARE(v->resultPanel()->title(), QString("검색된 토지대장 (3건)"));
        QCOMPARE(v->ygrid()->cell(Tcard_view::C3, 1), QString("토지대장"));
        QCOMPARE(v->ygrid()->cell(Tcard_view::CSide, 2), QString("뒷면"));
        QCOMPARE(v->ygrid()->cell(Tcard_view::C3, 3), QString("집합건물"));
        // Only the colour window's progress bar is checked; it stands at 100 once the search ends.
        if (colour) QCOMPARE(v->progress()->value(), 100);
        v->ygrid()->selectDataRow(1);
        v->ygridDblClick();
        v->ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(v->ImgView()->imageSize(), QSize(300, 200));
        QTest::qWait(20);
        vztest::saveShot(v, QString("card_%1").arg(key));

        // "출력": the front, then its back; the grid ends on the back.
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        // PrintClick prints the selected front and then its back as two PDFs, moving the selection
        // to the back's row.
        v->PrintClick();
        PrinterChoice::setPdfOutputDir(QString());
        QCOMPARE(rec.texts, QStringList());
        QCOMPARE(QDir(pdf.path()).entryList({"*.pdf"}).size(), 2);
        QCOMPARE(v->ygrid()->selectedDataRow(), 2);

        // A building filter keeps the building's pages only.
        a->buildingEdit()->setText("가");
        v->suiButton1Click();
        QCOMPARE(v->ygrid()->dataRowCount(), 1);
        QVERIFY(v->ImgView()->isEmpty());
        // The black-and-white window shows the building column after this search.
        if (!colour) QVERIFY(!v->ygrid()->isColumnHidden(Tcard_view::CBuilding));
        // Main lot that is no number.
        a->setNumbers("1x", "");
        v->suiButton1Click();
        QCOMPARE(rec.last(), QString("본번이 숫자가 아닙니다! 확인하십시오."));
        w->close();
    }

    // With no printer on the workstation "출력" asks for a PDF file (here the test answers the
    // question in the clerk's place) and prints the copy into it.
    void printWithoutPrinterAsksForPdfFile() {
        addPage("c_cardfile2", 1, 0, "front.png", "", {300, 200});
        addPage("c_cardfile2", 1, 1, "back.png", "", {300, 200});
        // An empty printer list makes "출력" ask for a PDF file through the asker set below.
        PrinterChoice::setSystemPrintersForTest(QStringList());
        QTemporaryDir out;
        QStringList answers;   // the names the clerk gives, in order ("" cancels)
        int asked = 0;
        // Each question takes the next answer; when none is left, or it is "", an empty path
        // cancels.
        PrinterChoice::setPdfFileAsker([&](QWidget*) {
            ++asked;
            const QString name = answers.isEmpty() ? QString() : answers.takeFirst();
            return name.isEmpty() ? QString() : out.filePath(name);
        });
        Tcard_view2 v;
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        MessageRecorder rec;
        AddressEntry* a = v.address();
        chooseVillage(a);
        a->setNumbers("12", "3");
        v.suiButton1Click();
        v.ygrid()->selectDataRow(1);
        v.ygridDblClick();
        QVERIFY(!v.ImgView()->isEmpty());
        auto* print = v.findChild<QPushButton*>("print");
        QVERIFY(print);

        // Front and back: two pages, two files named by the clerk (".pdf" added).
        answers << "front" << "back";
        QTest::mouseClick(print, Qt::LeftButton);
        // One question per side, answered "front" then "back".
        QCOMPARE(asked, 2);
        // Each file is confirmed with where it went.
        QCOMPARE(rec.texts, (QStringList{PrinterChoice::pdfSavedMessage(out.filePath("front.pdf")),
                                         PrinterChoice::pdfSavedMessage(out.filePath("back.pdf"))}));
        rec.clear();
        for (const QString& name : {QString("front.pdf"), QString("back.pdf")}) {
            QFile f(out.filePath(name));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray pdf = f.readAll();
            QVERIFY(pdf.startsWith("%PDF"));
            // One page per file: the pattern counts "/Type /Page" objects and skips "/Pages".
            QCOMPARE(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page[^s]")), 1);
            QVERIFY(pdf.contains("/Subtype /Image"));
        }
        // Cancelling the question ends the print without a message or a file.
        v.singleBox()->setChecked(true);
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(asked, 3);
        QVERIFY(rec.texts.isEmpty());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);
        // Puts back the real printer list and an asker that always cancels, for the tests that
        // follow.
        PrinterChoice::setSystemPrintersForTest(std::nullopt);
        PrinterChoice::setPdfFileAsker([](QWidget*) { return QString(); });
    }

    // With "PDF 파일로 출력" chosen, "출력" of a card asks once per side in the file dialog: each
    // question names its side and proposes a name of its own, the second starts where the first
    // file went, and each file is confirmed with its place.
    void pdfQuestionNamesTheSideOfEachFile() {
        addPage("c_cardfile2", 1, 0, "front.png", "", {300, 200});
        addPage("c_cardfile2", 1, 1, "back.png", "", {300, 200});
        // With "tofile" set, "출력" writes PDF files instead of printing.
        Ini().writeString("print", "tofile", "1");
        PrinterChoice::setPdfFileAsker({});   // the program's own dialog
        QTemporaryDir out;
        struct Question { QString title, proposed, folder; };
        QList<Question> asked;
        // Polls every 20 ms for the modal file dialog; "answered" marks a dialog already handled,
        // so one still closing is not answered twice.
        QTimer clerk;
        QObject::connect(&clerk, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg || dlg->property("answered").toBool()) return;
            dlg->setProperty("answered", true);
            auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
            // Title, proposed name and starting folder are recorded before the clerk changes the
            // folder.
            asked << Question{dlg->windowTitle(), name ? name->text() : QString(), dlg->directory().absolutePath()};
            // The clerk keeps the proposed name and saves it in the test's folder.
            dlg->setDirectory(out.path());
            if (name) {
                // An empty name edit is filled with the proposed name; Return then saves.
                if (name->text().isEmpty()) name->setText(asked.last().proposed);
                QTest::keyClick(name, Qt::Key_Return);
            }
        });
        clerk.start(20);
        Tcard_view2 v;
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        MessageRecorder rec;
        openFirstFound(&v);
        QTest::mouseClick(v.findChild<QPushButton*>("print"), Qt::LeftButton);
        clerk.stop();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].title, QString("PDF 파일로 출력 - 토지대장 앞면"));
        QCOMPARE(asked[1].title, QString("PDF 파일로 출력 - 토지대장 뒷면"));
        QCOMPARE(asked[0].proposed, QString("토지대장_앞면.pdf"));
        QCOMPARE(asked[1].proposed, QString("토지대장_뒷면.pdf"));
        // The second question opens in the folder the first file went to.
        QCOMPARE(asked[1].folder, QDir(out.path()).absolutePath());
        const QString front = out.filePath("토지대장_앞면.pdf"), back = out.filePath("토지대장_뒷면.pdf");
        QVERIFY(QFile::exists(front) && QFile::exists(back));
        QCOMPARE(rec.texts, (QStringList{PrinterChoice::pdfSavedMessage(front), PrinterChoice::pdfSavedMessage(back)}));
        PrinterChoice::setPdfFileAsker([](QWidget*) { return QString(); });
    }

    // "인쇄 미리보기" with "PDF 파일로 출력" chosen: the preview's own print button prints into the
    // PDF file the clerk names in the print dialog, and the file is confirmed with its place.
    void previewPrintedToPdfIsConfirmed() {
        addPage("c_cardfile2", 1, 0, "front.png", "", {300, 200});
        Ini().writeString("print", "tofile", "1");
        QTemporaryDir out;
        const QString file = out.filePath("preview.pdf");
        QStringList seen;
        QTimer clerk;
        QObject::connect(&clerk, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->property("answered").toBool()) return;
            // The preview's Print action is triggered queued, so this slot returns before the
            // print dialog's own event loop starts; its text is "Print" or "인쇄" depending on the
            // translation loaded.
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
                modal->setProperty("answered", true);
                seen << "preview";
                for (QAction* a : preview->findChildren<QAction*>())
                    if (a->text() == "Print" || a->text() == "인쇄") {
                        QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
                        break;
                    }
            } else if (auto* dlg = qobject_cast<QPrintDialog*>(modal)) {
                // The print dialog holds the PDF file's name: the clerk names it and prints.
                modal->setProperty("answered", true);
                seen << "file";
                // The print dialog's "filename" edit takes the PDF path; without it the dialog is
                // left open.
                auto* name = dlg->findChild<QLineEdit*>("filename");
                if (!name) return;
                name->setText(file);
                dlg->accept();
            }
        });
        clerk.start(20);
        Tcard_view2 v;
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        MessageRecorder rec;
        openFirstFound(&v);
        QAction* preview = vztest::menuItem(v.contextMenu(), "인쇄 미리보기");
        QVERIFY(preview);
        preview->trigger();
        clerk.stop();
        // The preview came first, then the print dialog; each was answered once.
        QCOMPARE(seen, (QStringList{"preview", "file"}));
        QVERIFY(QFile::exists(file));
        QCOMPARE(rec.texts, QStringList{PrinterChoice::pdfSavedMessage(file)});
    }

    // The clerk's search by keyboard alone in the three card searches: the village code typed into
    // the district box, Enter, 12, Enter, 3, Enter lands on "검색" (not in the optional building
    // filter), and Enter there lists the card of 벨모르읍 중앙리 12-3.
    void typedParcelEndsOnSearchAndFindsTheCard_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("table");
        QTest::newRow("Tcard_view2") << "card_view2" << "c_cardfile2";
        QTest::newRow("Tcard_view") << "card_view" << "c_cardfile";
        QTest::newRow("Tcard_select2 search") << "card_select2" << "c_cardfile2";
    }
    void typedParcelEndsOnSearchAndFindsTheCard() {
        QFETCH(QString, key);
        QFETCH(QString, table);
        addPage(table, 1, 0, "front.png", "", {300, 200});
        // The colour restore folder is set in the ini as well.
        QDir().mkpath(home + "/restore_card2");
        Ini().writeString("card2", "redir", home + "/restore_card2");
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w(vztest::openActive(key));
        QVERIFY(w);
        Grid* grid = nullptr;
        // Both window kinds expose their result grid as ygrid().
        if (auto* v = qobject_cast<Tcard_view*>(w.get())) grid = v->ygrid();
        if (auto* s = qobject_cast<Tcard_select2*>(w.get())) grid = s->ygrid();
        QVERIFY(grid);
        // The first AddressEntry found is taken as the search group.
        AddressEntry* a = w->findChildren<AddressEntry*>().value(0);   // the search group
        QVERIFY(a);
        QLineEdit* district = a->districtBox()->lineEdit();
        // QTRY_VERIFY waits until the new window gives focus to the district box.
        QTRY_VERIFY(district->hasFocus());   // the window starts in the district box
        district->selectAll();
        // Typing the village code and Enter fills district and village and moves the focus to the
        // main number.
        QTest::keyClicks(district, "25021");
        QTest::keyClick(district, Qt::Key_Return);
        QCOMPARE(a->villageText(), QString("중앙리"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(a->mainNumber()));
        QTest::keyClicks(a->mainNumber(), "12");
        QTest::keyClick(a->mainNumber(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(a->subNumber()));
        QTest::keyClicks(a->subNumber(), "3");
        QTest::keyClick(a->subNumber(), Qt::Key_Return);
        auto* search = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QVERIFY2(search && search->text() == "검색",
                 qPrintable(QString("after the sub number the focus is on %1").arg(
                     QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("nothing"))));
        // Reaching the button must not search by itself.
        QCOMPARE(grid->dataRowCount(), 0);
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(rec.texts, QStringList());
        QCOMPARE(grid->dataRowCount(), 1);
        // CPath shows fpath and fname joined.
        QCOMPARE(grid->cell(Tcard_view::CPath, 1), QString("25021\\03\\front.png"));
    }

    // At user level 2 every manager button is hidden; an unknown window key yields no window.
    void levelTwoLosesExportButtons() {
        vztest::setUser(2, 2, "viewer");
        Tcard_view2 v;
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        for (QPushButton* b : v.managerButtons()) QVERIFY(!b->isVisible());
        QVERIFY(createCardWindow("nothing", nullptr) == nullptr);
    }

    // "MicroSoft Word로 보내기" on a workstation without a word processor: after the question, the
    // "not installed" box carries the warning icon (nothing of the clerk's failed).
    void missingWordProcessorIsAWarning_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("colour") << "card_view2";
        QTest::newRow("black-and-white") << "card_view";
    }
    void missingWordProcessorIsAWarning() {
        QFETCH(QString, key);
        addPage(key == "card_view2" ? "c_cardfile2" : "c_cardfile", 1, 0, "front.png", "", {300, 200});
        // The finder reports no word processor, and the opener records any path handed over.
        OfficeExport::setProgramFinder([](const QString&) { return false; });
        QStringList opened;
        OfficeExport::setOpener([&](const QString& p) { opened << p; return true; });
        std::unique_ptr<QWidget> w(vztest::openActive(key));
        QVERIFY(w);
        auto* v = qobject_cast<Tcard_view*>(w.get());
        QVERIFY(v);
        MessageRecorder rec(true);
        openFirstFound(v);
        QVERIFY(!v->ImgView()->isEmpty());
        QTest::mouseClick(vztest::buttonOf(v, "MicroSoft Word로 보내기"), Qt::LeftButton);
        QCOMPARE(rec.texts, (QStringList{"선택한 이미지를 MicroSoft Word의 새로운 문서로 연결하겠습니까?",
                                         OfficeExport::wordMissingMessage()}));
        // The question comes first, then the "not installed" box of the warning kind.
        QVERIFY(rec.kinds == (QList<Msg::Kind>{Msg::Kind::Question, Msg::Kind::Warning}));
        QVERIFY(opened.isEmpty());
        // Both hooks go back to the program's own.
        OfficeExport::setProgramFinder({});
        OfficeExport::setOpener({});
    }

    // "MicroSoft Word로 보내기" of a card whose stored file has gone: the card message, nothing
    // handed over (in both card viewers).
    void wordOfAMissingCardNamesIt_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("colour") << "card_view2";
        QTest::newRow("black-and-white") << "card_view";
    }
    void wordOfAMissingCardNamesIt() {
        QFETCH(QString, key);
        const QString table = key == "card_view2" ? "c_cardfile2" : "c_cardfile";
        addPage(table, 1, 0, "front.png", "", {300, 200});
        // The finder reports the word processor present, so the missing file is the only failure.
        OfficeExport::setProgramFinder([](const QString&) { return true; });
        QStringList opened;
        OfficeExport::setOpener([&](const QString& p) { opened << p; return true; });
        std::unique_ptr<QWidget> w(createCardWindow(key, nullptr));
        // Only the unique_ptr deletes the window, not a close.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* v = qobject_cast<Tcard_view*>(w.get());
        v->show();
        AddressEntry* a = v->address();
        chooseVillage(a);
        a->setNumbers("12", "3");
        MessageRecorder rec(true);
        v->suiButton1Click();
        v->ygrid()->selectDataRow(1);
        v->ygridDblClick();
        QVERIFY(!v->ImgView()->isEmpty());
        const QString folder = Ini().readString(key == "card_view2" ? "card2" : "card", "savedir", "") + "/25021/03";
        // The scan is removed after it opened, so the viewer still shows it but the export finds
        // no stored file.
        QVERIFY(QFile::remove(folder + "/front.png"));
        QTest::mouseClick(vztest::buttonOf(v, "MicroSoft Word로 보내기"), Qt::LeftButton);
        QCOMPARE(rec.texts, (QStringList{"선택한 이미지를 MicroSoft Word의 새로운 문서로 연결하겠습니까?",
                                         "토지대장을 찾을 수 없습니다! 담당자에게 문의하십시오."}));
        // Nothing is handed to the word processor when the card's file is missing.
        QVERIFY(opened.isEmpty());
        OfficeExport::setProgramFinder({});
        OfficeExport::setOpener({});
    }
};

QTEST_MAIN(TestCardView)
#include "tst_card_view.moc"
