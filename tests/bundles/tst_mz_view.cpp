// The area-book view window over sheets registered through MzStore: search, open, the parcel
// list and the searched parcel, filters, and the buttons level 2 does not get.
#include "bundles/mz_viewu.h"
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "output_checks.h"
#include "platform/office_export.h"
#include "platform/printer_choice.h"
#include "test_support.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Fixture {
    std::unique_ptr<QTemporaryDir> tmp;
    QString storeDir;
    qint64 a = 0, b = 0;

    qint64 registerSheet(const QString& year, int kind, QList<MzParcel> parcels, QSize size,
                         QColor colour = Qt::white) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        const QString scan = tmp->filePath(year + ".png");
        img.save(scan, "PNG");
        MzStore store(storeDir);
        MzRegistration r;
        r.scanPath = scan;
        r.year = year;
        r.xkind = kind;
        r.xscale = 3;
        r.parcels = parcels;
        return store.registerSheet(r).xbun;
    }
    static MzParcel parcel(int san, int juso1, int juso2) {
        MzParcel p;
        p.xcode = "25021";
        p.san = san;
        p.juso1 = juso1;
        p.juso2 = juso2;
        p.zimok = "01";
        return p;
    }
    static void enter(Tmz_view& w, const QString& main, const QString& sub) {
        w.address()->districtBox()->setCurrentText("벨모르읍");
        w.address()->xjuso1Select();
        w.address()->setVillageText("중앙리");
        w.address()->setSan(0);
        w.address()->setNumbers(main, sub);
    }
};

} // namespace

class TestMzView : public QObject {
    Q_OBJECT
    Fixture fx;
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        vztest::makeHome();
        fx.tmp = std::make_unique<QTemporaryDir>();
        fx.storeDir = fx.tmp->filePath("store");
        QDir().mkpath(fx.storeDir);
        Ini().writeString("mz", "savedir", fx.storeDir);
        fx.a = fx.registerSheet("2004", 1, {Fixture::parcel(0, 12, 0), Fixture::parcel(0, 12, 3), Fixture::parcel(1, 7, 0)}, {800, 600});
        fx.b = fx.registerSheet("2006", 2, {Fixture::parcel(0, 12, 0)}, {500, 400});
    }
    void cleanup() { vztest::closeBackend(); }

    void oneFoundSheetOpensAndAnotherParcelOfItOnlyMovesTheRow() {
        MessageRecorder rec(true);
        Tmz_view w;
        w.resize(1400, 900);
        w.show();
        QCOMPARE(w.scaleCombo()->currentText(), QString("200%"));
        Fixture::enter(w, "12", "3");
        w.suiButton18Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.resultPanel()->title(), QString("검색된 면적측정부 (1건)"));
        QCOMPARE(w.xgrid()->cell(1, 1), QString("2004"));
        QCOMPARE(w.xgrid()->cell(3, 1), QString("1/1000"));
        QCOMPARE(w.xgrid()->cell(5, 1), QString("3"));
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(800, 600));
        QCOMPARE(w.zgrid()->dataRowCount(), 3);
        QCOMPARE(w.parcelPanel()->title(), QString("등록된 지번 (3건)"));
        int row = w.zgrid()->selectedDataRow();
        QCOMPARE(w.zgrid()->cell(4, row) + "-" + w.zgrid()->cell(5, row), QString("12-3"));
        // Another parcel of the shown sheet: same list, the parcel row moves.
        w.address()->setSan(1);
        w.address()->setNumbers("7", "");
        w.suiButton18Click();   // the same one sheet: list and picture stay, the parcel row moves
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.ImgView()->imageSize(), QSize(800, 600));
        row = w.zgrid()->selectedDataRow();
        QCOMPARE(w.zgrid()->cell(3, row) + w.zgrid()->cell(4, row), QString("임야7"));
        // A parcel of both sheets gives a new list.
        w.address()->setSan(0);
        w.address()->setNumbers("12", "0");
        w.suiButton18Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 2);
        QVERIFY(w.ImgView()->isEmpty());
        w.xgrid()->selectDataRow(1);
        w.xgridDblClick();
        QCOMPARE(w.zgrid()->dataRowCount(), 3);
        QVERIFY(rec.texts.isEmpty());
        vztest::saveShot(&w, "mz_view");
    }

    void searchChecksAndFilters() {
        MessageRecorder rec(true);
        Tmz_view w;
        w.show();
        w.address()->setNumbers("", "");
        w.suiButton18Click();
        QCOMPARE(rec.last(), QString("주소를 입력하십시오!"));
        Fixture::enter(w, "12", "0");
        w.years()->setChecked(true);
        w.years()->setYears("2005", "2003");
        w.suiButton18Click();
        QCOMPARE(rec.last(), QString("시작 연도가 범위 연도보다 큽니다! 확인하십시오."));
        w.years()->setYears("2003", "2005");
        w.suiButton18Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.xgrid()->cell(1, 1), QString("2004"));
        w.years()->setChecked(false);
        w.kindBox()->setChecked(true);
        w.xkind()->setCurrentIndex(1);   // 경계복원측량 (code 2)
        w.suiButton18Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.xgrid()->cell(1, 1), QString("2006"));
        // A typed "07" does not pick the stored 7: row 1 stays current.
        w.kindBox()->setChecked(false);
        w.address()->setSan(1);
        w.address()->setNumbers("7", "0");
        w.suiButton18Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.zgrid()->cell(4, w.zgrid()->selectedDataRow()), QString("7"));
    }

    void levelTwoLosesTheExportButtons() {
        vztest::setUser(2, 9);
        Tmz_view w;
        w.show();
        for (QPushButton* b : w.managerButtons()) QVERIFY(!b->isVisible());
    }

    // "MicroSoft Word로 보내기" of an area book whose stored file has gone names the area book.
    void wordOfAMissingSheetNamesTheAreaBook() {
        OfficeExport::setProgramFinder([](const QString&) { return true; });
        QStringList opened;
        OfficeExport::setOpener([&](const QString& p) { opened << p; return true; });
        MessageRecorder rec(true);
        Tmz_view w;
        w.show();
        Fixture::enter(w, "12", "3");
        QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
        QVERIFY(!w.ImgView()->isEmpty());
        for (QDirIterator it(fx.storeDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            QVERIFY(QFile::remove(it.next()));
        QTest::mouseClick(vztest::buttonOf(&w, "MicroSoft Word로 보내기"), Qt::LeftButton);
        QCOMPARE(rec.texts, (QStringList{"선택한 이미지를 MicroSoft Word의 새로운 문서로 연결하겠습니까?",
                                         "면적측정부를 찾을 수 없습니다! 담당자에게 문의하십시오."}));
        QVERIFY(opened.isEmpty());
        OfficeExport::setProgramFinder({});
        OfficeExport::setOpener({});
    }

    // "출력": the stored sheet on one A4 page, always stretched into the page's box; the page
    // follows the picture as shown (portrait, or landscape once turned), and the picture as edited
    // on screen is never printed, "수정출력" or not.
    void printPutsTheStoredSheetStretchedOnA4() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        Ini().writeString("print", "psize", "0");   // no effect on the area book
        fx.registerSheet("2010", 1, {Fixture::parcel(0, 40, 0)}, {300, 400}, QColor(30, 30, 30));
        MessageRecorder rec(true);
        Tmz_view w;
        w.resize(1200, 800);
        w.show();
        QPushButton* print = vztest::buttonOf(&w, "출력");
        QCOMPARE(print->toolTip(), QString("프린터 출력"));
        QTest::mouseClick(print, Qt::LeftButton);   // nothing shown: nothing printed
        QVERIFY(PrinterChoice::lastPdfFile().isEmpty());
        Fixture::enter(w, "40", "0");
        QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(300, 400));

        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
        QString file = PrinterChoice::lastPdfFile();
        QVERIFY(vztest::pdfPageIsMm(file, 210, 297));
        // Smaller than the box both ways: enlarged to the box's full width (208 mm), its own
        // aspect kept (277 mm high), from the top of the box.
        const QRect block = vztest::darkBox(vztest::renderPdf(file, 100));
        QVERIFY2(qAbs(block.width() * 25.4 / 100 - 208.0) < 2.5 && qAbs(block.height() * 25.4 / 100 - 277.3) < 2.5 &&
                     block.top() * 25.4 / 100 < 3,
                 qPrintable(QStringLiteral("%1 x %2").arg(block.width()).arg(block.height())));

        // Turned on screen and "수정출력" ticked: a landscape page, still the stored sheet.
        QVERIFY(vztest::turnAndTickEdited(&w));
        QCOMPARE(w.ImgView()->imageSize(), QSize(400, 300));
        file = vztest::printWith(print);
        QVERIFY(!file.isEmpty());
        QVERIFY(vztest::pdfPageIsMm(file, 297, 210));
        QCOMPARE(vztest::pdfFirstImageSize(file), QSize(300, 400));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('|')));
        PrinterChoice::setPdfOutputDir(QString());
    }
};

QTEST_MAIN(TestMzView)
#include "tst_mz_view.moc"
