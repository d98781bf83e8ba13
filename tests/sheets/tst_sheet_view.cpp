// The sheet view window, driven offscreen: search by village and range, open, the MicroStation
// hand-over with its link files, the certified copy's cut and page, and the rights of level 2.
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/app_paths.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "sheets/sheet_factories.h"
#include "sheets/sheet_link.h"
#include "sheets/sheet_viewu.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/print_templates.h"
#include "output_checks.h"
#include "platform/printer_choice.h"
#include "shell/report_page.h"
#include "test_support.h"
#include "viewer/image_panel.h"
#include "viewer/measure_tool.h"
#include "viewer/scale_combo.h"

#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QApplication>
#include <QtTest>

class TestSheetView : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString storeDir;

    QString scan(const QString& name, int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int x = 0; x < w; x += 50) for (int y = 0; y < h; ++y) img.setPixel(x, y, qRgb(0, 0, 160));
        const QString p = tmp->filePath(name);
        img.save(p, "JPG");
        return p;
    }
    void reg(SheetKind kind, const QString& doho, int san, int w = 600) {
        SheetStore s(kind, storeDir);
        SheetRegistration r;
        r.scanPath = scan(doho + QString::number(san) + ".jpg", w, 400);
        r.xcode = "25021";
        r.doho = doho;
        r.san = san;
        r.xscale = 4;
        r.remark = "비고 " + doho;
        s.registerSheet(r);
    }
    // A sheet whose stored file is `path` (registered as a copy).
    void regFile(SheetKind kind, const QString& doho, const QString& path) {
        SheetStore s(kind, storeDir);
        SheetRegistration r;
        r.scanPath = path;
        r.xcode = "25021";
        r.doho = doho;
        r.san = 0;
        r.xscale = 4;
        s.registerSheet(r);
    }
    // White, 600 x 400, with a black block in its top-left corner (200 x 150).
    QString cornerScan(const QString& name) {
        QImage img(600, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) img.setPixel(x, y, qRgb(0, 0, 0));
        const QString p = tmp->filePath(name);
        if (!img.save(p, "PNG")) qFatal("cannot write %s", qPrintable(p));
        return p;
    }
    // Opens the sheet window of `kind` on village 중앙리 with the first sheet shown, as a clerk
    // does: the search button, then the first row.
    static void openFirst(Tsheet_view& w) {
        w.resize(1400, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        village(w);
        QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
        QVERIFY(w.xgrid()->dataRowCount() > 0);
        w.xgrid()->selectDataRow(1);
        Q_EMIT w.xgrid()->rowActivated(1);
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QVERIFY(!w.ImgView()->isEmpty());
    }
    static void pressF9(Tsheet_view& w) {
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_F9);
    }
    static void village(Tsheet_view& w) {
        w.address()->districtBox()->setCurrentText("벨모르읍");
        w.address()->xjuso1Select();
        w.address()->setVillageText("중앙리");
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        vztest::makeHome();
        tmp = std::make_unique<QTemporaryDir>();
        storeDir = tmp->filePath("store");
        QDir().mkpath(storeDir);
        for (const char* k : {"zi", "wd", "pd"}) Ini().writeString(k, "savedir", storeDir);
    }
    void cleanup() { Launcher::setHook({}); }

    void searchListsVillageSheetsInNumberOrderAndOpensOne() {
        reg(SheetKind::Zi, "10", 0);
        reg(SheetKind::Zi, "9", 0);
        reg(SheetKind::Zi, "9", 1);
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> win(createSheetWindow("zi_view", nullptr));
        auto& w = *static_cast<Tsheet_view*>(win.get());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(w.windowTitle(), QString("지적(임야)도 조회"));
        w.resize(1400, 900);
        w.show();
        village(w);
        w.searchClick();
        QCOMPARE(w.resultPanel()->title(), QString("검색된 지적(임야)도 (2건)"));
        QCOMPARE(w.xgrid()->cell(1, 1), QString("9"));
        QCOMPARE(w.xgrid()->cell(1, 2), QString("10"));
        // "임야" lists the forest sheets only; back to "토지"
        QTest::mouseClick(w.address()->sanRadio()->button(1), Qt::LeftButton);
        w.searchClick();
        QCOMPARE(w.resultPanel()->title(), QString("검색된 지적(임야)도 (1건)"));
        QTest::mouseClick(w.address()->sanRadio()->button(0), Qt::LeftButton);
        w.searchClick();
        QCOMPARE(w.resultPanel()->title(), QString("검색된 지적(임야)도 (2건)"));
        QCOMPARE(w.xgrid()->cell(2, 1), QString("1/1200"));
        w.xgrid()->selectDataRow(2);
        w.xgridDblClick();
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(600, 400));
        QCOMPARE(w.remark()->toPlainText(), QString("비고 10"));
        vztest::saveShot(&w, "sheet_view");
        // A reversed range is refused before any search; the list stays.
        w.range()->setChecked(true);
        w.range()->firstField()->setText("20");
        w.range()->lastField()->setText("3");
        w.searchClick();
        QCOMPARE(rec.last(), QString("시작 도호가 범위 도호보다 큽니다! 확인하십시오."));
        QCOMPARE(w.xgrid()->dataRowCount(), 2);
        // Without a resolution the certified copy is refused with the measurement's message.
        QVERIFY_THROWS_EXCEPTION(VzError, w.mapCopyPage());
        QVERIFY(rec.texts.size() == 1);
    }

    void closedMapsListBothFlags() {
        reg(SheetKind::Pd, "3", 0);
        reg(SheetKind::Pd, "3", 1);
        Tpd_view w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        village(w);
        w.searchClick();
        QCOMPARE(w.resultPanel()->title(), QString("검색된 폐쇄지적도 (2건)"));
    }

    void microStationGetsTheCurrentRowsSheet() {
        reg(SheetKind::Wd, "5", 0, 700);
        reg(SheetKind::Wd, "6", 0, 800);
        const QString program = tmp->filePath("ms.sh");
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Ini().writeString("public", "msurl", program);
        AppPaths::ensureDir(AppPaths::libDir());
        QFile mvba(SheetLink::projectSource());
        QVERIFY(mvba.open(QIODevice::WriteOnly));
        mvba.write("macro");
        mvba.close();
        QList<Launcher::Request> started;
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });

        MessageRecorder rec(true);
        Twd_view w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        village(w);
        w.searchClick();
        w.xgrid()->selectDataRow(1);
        w.xgridDblClick();
        w.xgrid()->selectDataRow(2);   // selected, not opened: its sheet is handed over
        w.sendToMicroStation();
        QCOMPARE(rec.texts, QStringList({"선택한 세부원도를 MicroStation으로 연결하겠습니까?"}));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].target, program);
        QCOMPARE(started[0].args, QStringList({"-s" + SheetLink::keyinFile()}));
        QCOMPARE(QImage(SheetLink::imageFile()).width(), 800);
        QFile keyin(SheetLink::keyinFile());
        QVERIFY(keyin.open(QIODevice::ReadOnly));
        QCOMPARE(keyin.readAll(), ("VBA LOAD " + SheetLink::projectFile() + "\r\nVBA RUN LumoLink01_Module.Main").toUtf8());
        keyin.close();
        // Level 2 is refused even when the button is reached.
        vztest::setUser(2);
        rec.clear();
        QVERIFY(!guardedCommand(&w, [&] { w.sendToMicroStation(); }));
        QCOMPARE(started.size(), 1);
        // Closing removes the link files.
        w.close();
        QVERIFY(!QFile::exists(SheetLink::keyinFile()));
        QVERIFY(!QFile::exists(SheetLink::imageFile()));
        // Without a program setting: the message, nothing started.
        vztest::setUser(1);
        Ini().writeString("public", "msurl", "no");
        rec.clear();
        QVERIFY(!SheetLink::SendToMicroStation(&w, SheetKindInfo::of(SheetKind::Wd), "5", true, QString(), "no"));
        QCOMPARE(rec.last(), SheetLink::noProgramMessage());
    }

    void exportButtonsHiddenForLevelTwo() {
        vztest::setUser(2);
        Twd_view w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        for (QPushButton* b : w.exportButtons()) QVERIFY(!b->isVisible());
    }

    // The panel "뷰어 기능" holds its commands in the groups the clerk knows them by.
    void viewerPanelGroupsItsCommands() {
        Twd_view w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QGroupBox* panel = nullptr;
        for (QGroupBox* g : w.findChildren<QGroupBox*>())
            if (g->title() == "뷰어 기능") panel = g;
        QVERIFY(panel);
        auto groupOf = [&](const QString& caption) -> QString {
            for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
                if (b->text() == caption)
                    for (QWidget* p = b->parentWidget(); p && p != panel; p = p->parentWidget())
                        if (auto* g = qobject_cast<QGroupBox*>(p)) return g->title();
            return QString();
        };
        const QList<QPair<QString, QString>> expected = {
            {"2D 내보내기", "저장/내보내기"}, {"화면 내보내기", "저장/내보내기"}, {"화면 저장하기", "저장/내보내기"},
            {"화면 출력하기", "저장/내보내기"}, {"도면 출력", "출력"},           {" 비율출력", "출력"},
            {"화면보정", "필터"},             {"거리, 면적 측정", "계산, 산출"}, {"종료(산출)", "계산, 산출"}};
        for (const auto& [button, group] : expected) QCOMPARE(groupOf(button), group);
    }

    // The cut of the certified copy: its size follows the resolution, near the corner it starts
    // at pixel 1, beyond the picture it stays white; the page carries the fields.
    void mapCopyCutAndPage() {
        QCOMPARE(MapCopy::cutSize(300), QSize(2300, 2572));
        QCOMPARE(MapCopy::cutSize(200), QSize(1533, 1714));
        QCOMPARE(MapCopy::cutSize(400), QSize(3066, 3429));
        QImage pic(3000, 3000, QImage::Format_RGB32);
        pic.fill(Qt::black);
        pic.setPixel(1, 1, qRgb(255, 0, 0));
        const QImage cut = MapCopy::cut(pic, QPoint(0, 0), 100);
        QCOMPARE(cut.size(), QSize(766, 857));
        QCOMPARE(cut.pixel(0, 0), qRgb(255, 0, 0));
        const QImage edge = MapCopy::cut(pic, QPoint(2999, 2999), 300);
        QCOMPARE(edge.pixel(edge.width() - 1, edge.height() - 1), qRgb(255, 255, 255));
        Tprint_ldh page;
        MapCopy::fillPage(page, cut, MapCopy::fields("12", "34-5", "벨모르읍", "중앙리", "1/1200", "홍",
                                                     QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7))));
        QCOMPARE(page.item("q_xtime").text, QString("09시 08분 07초"));
        QCOMPARE(page.item("q_now").text, QString("2024년 03월 05일"));
        QCOMPARE(page.item("q_toji").text, QString("Kestra Velmor군 벨모르읍 중앙리"));
        QCOMPARE(page.item("q_xscale2").text, QString("1/1200"));
        QVERIFY(QFile::exists(AppPaths::toolsDir() + "imgtemp.bmp"));
    }

    // "도면 출력" (F9): asks first; prints the stored file, not the picture as turned on screen;
    // [print] psize decides between the stretched and the unscaled picture.
    void drawingPrint_asksAndPrintsTheStoredFileByPsize_data() {
        QTest::addColumn<QString>("psize");
        QTest::addColumn<double>("blockMm");   // width of the black block on paper
        QTest::newRow("psize 1: stretched into the box") << "1" << 295.0 / 3;
        QTest::newRow("psize 0: unscaled, centred") << "0" << 200 * 25.4 / 96;
    }
    void drawingPrint_asksAndPrintsTheStoredFileByPsize() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        QFETCH(QString, psize);
        QFETCH(double, blockMm);
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        Ini().writeString("print", "psize", psize);
        regFile(SheetKind::Wd, "7", cornerScan("corner.png"));
        Twd_view w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        openFirst(w);
        // The clerk turns the picture on screen: the print still takes the stored file.
        QTest::mouseClick(vztest::buttonOf(&w, "180˚"), Qt::LeftButton);
        QCOMPARE(w.ImgView()->image().pixel(599, 399), qRgb(0, 0, 0));
        {
            MessageRecorder no(false);
            pressF9(w);
            QCOMPARE(no.texts, QStringList{"대용량 이미지 출력입니다. 출력하겠습니까?"});
            QVERIFY(PrinterChoice::lastPdfFile().isEmpty());
        }
        MessageRecorder yes(true);
        pressF9(w);
        QCOMPARE(yes.texts, QStringList{"대용량 이미지 출력입니다. 출력하겠습니까?"});
        const QString file = PrinterChoice::lastPdfFile();
        QVERIFY(QFile::exists(file));
        QVERIFY(vztest::pdfPageIsMm(file, 297, 210));
        const QImage page = vztest::renderPdf(file, 100);
        const QRect block = vztest::darkBox(page);
        QVERIFY(!block.isNull());
        // The block stands in the upper left of the page, as in the stored file.
        QVERIFY2(block.center().x() < page.width() / 2 && block.center().y() < page.height() / 2,
                 qPrintable(QStringLiteral("%1,%2").arg(block.center().x()).arg(block.center().y())));
        const double widthMm = block.width() * 25.4 / 100;
        QVERIFY2(qAbs(widthMm - blockMm) < 2.5, qPrintable(QString::number(widthMm)));
        PrinterChoice::setPdfOutputDir(QString());
    }

    // " 비율출력": the page (margins, box and picture) at the zoom of the view, through the
    // popup item "프린트 출력": at "50%" the sheet prints half the fitted size, half as far from
    // the paper's corner.
    void drawingPrint_atTheViewsZoom() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        Ini().writeString("print", "psize", "1");
        regFile(SheetKind::Pd, "7", cornerScan("corner.png"));
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> win(createSheetWindow("pd_view", nullptr));
        auto& w = *static_cast<Tsheet_view*>(win.get());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        openFirst(w);
        QAction* print = vztest::menuItem(w.contextMenu(), "프린트 출력");
        QVERIFY(print);
        print->trigger();
        QCOMPARE(rec.texts, QStringList{"대용량 이미지 출력입니다. 출력하겠습니까?"});
        const QString fitted = PrinterChoice::lastPdfFile();
        QVERIFY(QFile::exists(fitted));
        const QRect full = vztest::darkBox(vztest::renderPdf(fitted, 100));

        QCheckBox* ratio = vztest::checkBoxOf(&w, " 비율출력");
        QVERIFY(ratio);
        vztest::tick(ratio);
        QVERIFY(ratio->isChecked());
        w.scaleCombo()->setCurrentIndex(w.scaleCombo()->findText("50%"));
        QCOMPARE(w.scaleCombo()->currentText(), QString("50%"));
        rec.clear();
        print->trigger();
        QCOMPARE(rec.texts, QStringList{"대용량 이미지 출력입니다. 출력하겠습니까?"});
        const QString half = PrinterChoice::lastPdfFile();
        QVERIFY(half != fitted);
        QVERIFY(vztest::pdfPageIsMm(half, 297, 210));
        const QRect small = vztest::darkBox(vztest::renderPdf(half, 100));
        const QString seen = QStringLiteral("%1,%2 %3x%4 of %5,%6 %7x%8").arg(small.left()).arg(small.top()).arg(small.width())
                                 .arg(small.height()).arg(full.left()).arg(full.top()).arg(full.width()).arg(full.height());
        QVERIFY2(qAbs(small.width() - full.width() / 2.0) <= 3 && qAbs(small.height() - full.height() / 2.0) <= 3, qPrintable(seen));
        QVERIFY2(qAbs(small.left() - full.left() / 2.0) <= 3 && qAbs(small.top() - full.top() / 2.0) <= 3, qPrintable(seen));
        PrinterChoice::setPdfOutputDir(QString());
    }

    // "A3 축소 출력" of the cadastral-map viewer prints the stored sheet on A3; without a listed
    // sheet it does nothing.
    void cadastralA3_printsTheStoredSheetOnA3() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        regFile(SheetKind::Zi, "3", cornerScan("zi.png"));
        MessageRecorder rec(true);
        Tzi_view w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QAction* a3 = vztest::menuItem(w.contextMenu(), "A3 축소 출력");
        QVERIFY(a3);
        a3->trigger();
        QVERIFY(PrinterChoice::lastPdfFile().isEmpty());
        openFirst(w);
        a3->trigger();
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        const QString file = PrinterChoice::lastPdfFile();
        QVERIFY(QFile::exists(file));
        QVERIFY(vztest::pdfPageIsMm(file, 420, 297));
        QCOMPARE(vztest::pdfFirstImageSize(file), QSize(600, 400));
        PrinterChoice::setPdfOutputDir(QString());
    }

    // The capture print of the map-sheet viewers fills the page's image box; the EXIF lines of
    // the shown sheet stand in the window's memo.
    void capturePrintIsStretchedAndExifMemoFilled() {
        const QString jpg = tmp->filePath("exif.jpg");
        QImage img(500, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        QVERIFY(vztest::saveJpegWithDpi(img, jpg, 250));
        regFile(SheetKind::Pd, "4", jpg);
        bool stretch = false;
        int previews = 0;
        ReportPage::setPreviewHook([&](const ReportPage& page, QPrinter&) {
            ++previews;
            stretch = page.item("QRImage1").stretch;
        });
        MessageRecorder rec(true);
        Tpd_view w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        openFirst(w);
        QCOMPARE(w.resolution(), 250);
        QVERIFY2(w.exifMemo()->toPlainText().split('\n').contains("XResolution=250"), qPrintable(w.exifMemo()->toPlainText()));
        QVERIFY(w.exifMemo()->toPlainText().split('\n').contains("Make=Vezi"));
        QTest::mouseClick(vztest::buttonOf(&w, "화면 출력하기"), Qt::LeftButton);
        QCOMPARE(previews, 1);
        QVERIFY(stretch);
        ReportPage::setPreviewHook({});
        w.ClearSheetResults();
        QVERIFY(w.exifMemo()->toPlainText().isEmpty());
    }
};

QTEST_MAIN(TestSheetView)
#include "tst_sheet_view.moc"
