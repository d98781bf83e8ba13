// The prints of the integrated search's first layer as a clerk uses them: the A4 cut at the
// drawing's own scale from the layer's popup and the true-size print of the "도면" button,
// checked on the PDF they write.
#include "search/total_view2u.h"

#include "address/address_entry.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "output_checks.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using Tab = Ttotal_view2::Tab;

namespace {

// A resolution-book page of 1000 x 800 pixels, white with a black block of 300 x 200 pixels in
// its top-left corner, registered under parcel 12-3 of 중앙리.
void registerPage(const QString& root) {
    const QString path = root + "/2010/1/p.png";
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(1000, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) img.setPixel(x, y, qRgb(0, 0, 0));
    if (!img.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
    vztest::execSql("insert into c_idnbook (xcode, sdate, kname, bname) values (1, '2010', '가-1', '철1')");
    vztest::execSql("insert into c_idnfile values (1, 1, 4, 0, '2010\\1\\', 'p.png')");
    vztest::execSql("insert into c_idnbefor values (1, 1, '25021', 0, 12, 3)");
}

void doubleClickRow(Grid* g, int row) {
    const QRect cell = g->visualItemRect(g->item(row - 1, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

QAction* item(QMenu* m, const QString& text) {
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QPushButton* toolWithHint(QWidget& w, const QString& hint) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->toolTip() == hint) return b;
    return nullptr;
}

} // namespace

class TestTotalViewPrint : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        vztest::setUser(1, 7);
        tmp = std::make_unique<QTemporaryDir>();
        for (const char* k : {"card", "ck", "idn", "mz", "zi", "wd", "pd", "gdb"}) {
            QDir().mkpath(tmp->path() + '/' + k);
            Ini().writeString(k, "savedir", tmp->path() + '/' + k);
        }
        registerPage(tmp->path() + "/idn");
    }
    void cleanup() {
        PrinterChoice::setPdfOutputDir(QString());
        vztest::closeBackend();
    }

    // "축척출력(A4분할출력)": the cut round the last right-click at the page's own 300 dpi on a
    // landscape A4 page: the block of 300 x 200 pixels measures 25.4 x 16.9 mm on paper. "도면"
    // sends the page at its true size, one inch from the printable area's corner.
    void firstLayerPrintsAtTheDrawingsScale() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        MessageRecorder rec(true);
        Ttotal_view2 w;
        w.resize(1600, 1000);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction* cut = item(w.layerMenu(1), QStringLiteral("축척출력(A4분할출력)"));
        QVERIFY(cut);
        cut->trigger();   // nothing shown yet: nothing printed
        QVERIFY(PrinterChoice::lastPdfFile().isEmpty());

        w.sel()->setCurrentIndex(Tab::TabIdn);
        AddressEntry* e = w.entry(Tab::TabIdn);
        e->districtBox()->setCurrentText("벨모르읍");
        e->xjuso1Select();
        e->setVillageText("중앙리");
        QTest::keyClicks(e->mainNumber(), "12");
        QTest::keyClicks(e->subNumber(), "3");
        QTest::mouseClick(w.searchButtonOf(Tab::TabIdn), Qt::LeftButton);
        doubleClickRow(w.grid("ngrid"), 1);
        doubleClickRow(w.grid("njgrid"), 1);
        w.view(1)->waitForLoad();
        QCOMPARE(w.view(1)->imageSize(), QSize(1000, 800));
        QCOMPARE(w.ImageDpi(), 300);

        // The clerk right-clicks near the drawing's corner and takes the popup item.
        QTest::mousePress(w.view(1)->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(w.view(1)->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        cut->trigger();
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
        const QString a4 = PrinterChoice::lastPdfFile();
        QVERIFY(QFile::exists(a4));
        QVERIFY(vztest::pdfPageIsMm(a4, 297, 210));
        QCOMPARE(vztest::pdfFirstImageSize(a4), QSize(3484, 2457));
        QRect block = vztest::darkBox(vztest::renderPdf(a4, 254));   // 10 pixels per mm
        QString seen = QStringLiteral("%1,%2 %3x%4").arg(block.left()).arg(block.top()).arg(block.width()).arg(block.height());
        QVERIFY2(qAbs(block.width() / 10.0 - 299 * 25.4 / 300) < 0.5 && qAbs(block.height() / 10.0 - 199 * 25.4 / 300) < 0.5,
                 qPrintable(seen));
        QVERIFY2(block.left() < 30 && block.top() < 30, qPrintable(seen));   // at the box's corner
        QVERIFY(w.isEnabled());

        QPushButton* unscaled = toolWithHint(w, QStringLiteral("도면 출력"));
        QVERIFY(unscaled);
        QTest::mouseClick(unscaled, Qt::LeftButton);
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
        const QString whole = PrinterChoice::lastPdfFile();
        QVERIFY(whole != a4);
        block = vztest::darkBox(vztest::renderPdf(whole, 254));
        seen = QStringLiteral("%1,%2 %3x%4").arg(block.left()).arg(block.top()).arg(block.width()).arg(block.height());
        QVERIFY2(qAbs(block.width() / 10.0 - 25.4) < 0.5 && qAbs(block.height() / 10.0 - 200 * 25.4 / 300) < 0.5,
                 qPrintable(seen));
        QVERIFY2(block.left() >= 254 && block.top() >= 254, qPrintable(seen));   // an inch in, at least
        QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 2);
    }
};

QTEST_MAIN(TestTotalViewPrint)
#include "tst_total_view_print.moc"
