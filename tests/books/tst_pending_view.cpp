// The book view windows offscreen: a parcel search (kp) and a registration-number search (bb)
// list the book, its pages and the matching pages, and a page click shows the page.
#include "books/bb_viewu.h"
#include "books/kp_viewu.h"
#include "pending_fixture.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "address/address_entry.h"
#include "output_checks.h"
#include "platform/office_export.h"
#include "platform/printer_choice.h"

#include <QComboBox>
#include <QGroupBox>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestPendingView : public QObject {
    Q_OBJECT
    // A control-point book of three pages, page 1 a sketch ("약도"), page 2 a cover ("표지"),
    // found by its parcel and shown with page 1.
    static BookRegistered kpBook(PendingFixture& fx, Tkp_view& w) {
        PendingBookStore s(BookKind::Kp, fx.storeDir);
        const BookRegistered r = s.registerBook("12", "기준점 1권", fx.scans(3));
        const QStringList v = PendingFixture::firstVillage();
        s.classifyKpPage(r.xcode, 1, r.names[0], 3, v[2], 0, 12, 3);
        s.classifyKpPage(r.xcode, 2, r.names[1], 1, v[2], 0, 12, 3);
        w.resize(1200, 800);
        w.show();
        w.address()->setNumbers("12", "3");
        QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
        w.fgrid()->selectDataRow(1);
        w.fgridClick();
        return r;
    }
    // Width in mm of the printed page's picture (everything not white, at 100 dpi).
    static double printedWidthMm(const QString& pdf) {
        return vztest::darkBox(vztest::renderPdf(pdf, 100), 250).width() * 25.4 / 100;
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        Login().idnscale = Login().ckscale = 9;   // 100%
    }
    void cleanup() { vztest::closeBackend(); }

    void kpParcelSearchListsBookPagesAndMatchesThenShowsPage() {
        PendingFixture fx;
        PendingBookStore s(BookKind::Kp, fx.storeDir);
        const BookRegistered r = s.registerBook("12", "기준점 1권", fx.scans(4));
        const QStringList v = PendingFixture::firstVillage();
        for (int page : {2, 4}) s.classifyKpPage(r.xcode, page, r.names[page - 1], 1, v[2], 0, 12, 3);

        MessageRecorder msgs;
        Tkp_view w;
        w.resize(1200, 800);
        w.show();
        w.address()->setNumbers("12", "3");
        w.search();   // no village yet? the sample district's first village is selected on show
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.bookCaption(), QString("검색된 대장 : 1건"));
        QCOMPARE(w.fgrid()->dataRowCount(), 4);   // one book: pages listed at once
        QCOMPARE(w.fgrid()->cell(2, 1), QString("자료없음"));
        QCOMPARE(w.ogrid()->dataRowCount(), 2);
        QCOMPARE(w.ogrid()->cell(1, 2), QString("4"));
        QVERIFY(w.ownPanel()->isVisible());       // two matches: the side panel stays out
        w.ogrid()->selectDataRow(2);
        w.ogridClick();
        QCOMPARE(w.fgrid()->selectedDataRow(), 4);
        w.fgridClick();
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(300, 200));
        vztest::saveShot(&w, "kp_view");

        // A search without results keeps the earlier results.
        w.address()->setNumbers("99", "0");
        w.search();
        QCOMPARE(msgs.last(), QString("검색한 대장이 존재하지 않습니다."));
        QCOMPARE(w.fgrid()->dataRowCount(), 4);
        // A reversed print range prints nothing.
        msgs.clear();
        w.rangeBox()->setChecked(true);
        w.psu1()->setText("3");
        w.psu2()->setText("1");
        w.printPages();
        QCOMPARE(msgs.last(), QString("잘못된 인쇄범위 지정입니다!"));
    }

    void bbNumberSearchAddsDashesAndShowsTheOneMatchingPage() {
        PendingFixture fx;
        PendingBookStore s(BookKind::Bb, fx.storeDir);
        const BookRegistered r = s.registerBook("3", "종중 1권", fx.scans(3));
        s.classifyBbPage(r.xcode, 2, r.names[1], 1, "김씨 종중", "1234-56789");

        MessageRecorder msgs;
        Tbb_view w;
        w.resize(1200, 800);
        w.show();
        w.search();
        QCOMPARE(msgs.last(), QString("검색할 등록명칭을 입력하십시오!"));
        w.bkckChange(1);
        QVERIFY(!w.f_bname()->isEnabled());
        w.f_bid()->setText("123456789");
        w.search();
        QCOMPARE(w.f_bid()->text(), QString("1234-56789"));
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.ogrid()->dataRowCount(), 1);
        QVERIFY(!w.ownPanel()->isVisible());
        QCOMPARE(w.fgrid()->selectedDataRow(), 2);
        QCOMPARE(w.fgrid()->cell(3, 2), QString("김씨 종중"));
        w.fgridClick();
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(300, 200));
        vztest::saveShot(&w, "bb_view");
    }

    void bbDrawingPageIsReadOffTheWindowThreadAndHalvedWhenWide() {
        PendingFixture fx;
        vztest::execSql("INSERT INTO c_bbkind (xcode, xname) VALUES (8, '기타도면')");
        QList<BookPageSource> pages = fx.scans(2);
        QImage wide(10002, 20, QImage::Format_RGB32);   // wider than 10000: shown halved
        wide.fill(Qt::white);
        QVERIFY(wide.save(pages[1].path, "JPEG"));
        PendingBookStore s(BookKind::Bb, fx.storeDir);
        const BookRegistered r = s.registerBook("3", "종중 2권", pages);
        s.classifyBbPage(r.xcode, 1, r.names[0], 8, "이씨 종중", "1234-56789");
        s.classifyBbPage(r.xcode, 2, r.names[1], 8, "이씨 종중", "1234-56789");

        MessageRecorder msgs;
        Tbb_view w;
        w.resize(1200, 800);
        w.show();
        w.f_bname()->setText("이씨");
        w.search();
        QCOMPARE(w.fgrid()->dataRowCount(), 2);
        QCOMPARE(w.fgrid()->cell(2, 2), QString("기타도면"));
        w.fgrid()->selectDataRow(2);
        w.fgridClick();
        QVERIFY(w.ImgView()->isLoading());   // the click came back before the drawing was read
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(5001, 10));
        QCOMPARE(w.scaleCombo()->currentText(), QString("100%"));
        w.fgrid()->selectDataRow(1);   // a narrow drawing stays as it is
        w.fgridClick();
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(300, 200));
        QVERIFY(msgs.texts.isEmpty());
    }

    void exportHiddenAndRefusedForLevelTwo() {
        PendingFixture fx;
        vztest::setUser(2, 9);
        MessageRecorder msgs;
        Tbb_view w;
        w.show();
        for (QPushButton* b : w.exportButtons()) QVERIFY(!b->isVisible());
        w.exportButtons().first()->click();
        QCOMPARE(msgs.last(), QString("사용 권한이 없는 기능입니다! 확인하십시오."));
    }

    // "출력" of the control-point book: the stretch rule of the page kind, a range typed into the
    // two number fields with Enter, and a range past the last page ends with the error box after
    // the pages that exist.
    void kpPrintRangeAndKindStretch() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        PendingFixture fx;
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        Ini().writeString("print", "psize", "0");
        MessageRecorder msgs;
        Tkp_view w;
        kpBook(fx, w);
        QCOMPARE(w.fgrid()->cell(2, 1), QString("약도"));
        QPushButton* print = vztest::buttonOf(&w, "출력");
        // A sketch with psize 0: unscaled, 300 pixels at 96 per inch.
        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY2(qAbs(printedWidthMm(PrinterChoice::lastPdfFile()) - 300 * 25.4 / 96) < 2,
                 qPrintable(QString::number(printedWidthMm(PrinterChoice::lastPdfFile()))));
        // A cover is always stretched into the box (A4 landscape, 295 mm).
        w.fgrid()->selectDataRow(2);
        w.fgridClick();
        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY(printedWidthMm(PrinterChoice::lastPdfFile()) > 250);
        QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 2);

        // The range: digits only, Enter from the first field to the second, then to "출력".
        w.rangeBox()->setChecked(true);
        w.psu1()->setFocus();
        QCOMPARE(w.psu1()->text(), QString("0"));
        w.psu1()->selectAll();
        QTest::keyClicks(w.psu1(), "2x");
        QCOMPARE(w.psu1()->text(), QString("2"));
        QTest::keyClick(w.psu1(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.psu2()));
        QTest::keyClicks(w.psu2(), "5");
        QCOMPARE(w.psu2()->text(), QString("5"));
        QTest::keyClick(w.psu2(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(print));
        msgs.clear();
        QTest::mouseClick(print, Qt::LeftButton);
        // Pages 2 and 3 printed as one job (one file of two pages), then the error box for row 4;
        // nothing printed twice.
        QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 3);
        QCOMPARE(vztest::pdfPageCount(PrinterChoice::lastPdfFile()), 2);
        QCOMPARE(msgs.texts, QStringList{"인쇄범위의 4번 서류가 없습니다! 인쇄범위를 확인하십시오."});
        QVERIFY(msgs.kinds == QList<Msg::Kind>{Msg::Kind::Error});
        QCOMPARE(w.fgrid()->selectedDataRow(), 2);   // the list's selection stays
        PrinterChoice::setPdfOutputDir(QString());
    }

    // "출력" of the clan register: the shown page straight to the printer on an A4 page of its own
    // orientation, no print range; turned on screen with "수정출력" ticked, the picture as shown.
    void bbPrintsTheShownPageOrThePictureAsEdited() {
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        PendingFixture fx;
        PendingBookStore s(BookKind::Bb, fx.storeDir);
        const BookRegistered r = s.registerBook("3", "종중 1권", fx.scans(2));
        s.classifyBbPage(r.xcode, 1, r.names[0], 1, "김씨 종중", "1234-56789");
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        MessageRecorder msgs;
        Tbb_view w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(!w.rangeBox());
        for (QCheckBox* c : w.findChildren<QCheckBox*>()) QVERIFY(c->text() != QStringLiteral("인쇄범위"));
        QPushButton* print = vztest::buttonOf(&w, "출력");
        QTest::mouseClick(print, Qt::LeftButton);   // nothing shown: nothing printed
        QVERIFY(PrinterChoice::lastPdfFile().isEmpty());
        w.f_bname()->setText("김씨");
        w.search();
        w.fgrid()->selectDataRow(1);
        w.fgridClick();
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(300, 200));
        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        QString file = PrinterChoice::lastPdfFile();
        QVERIFY(vztest::pdfPageIsMm(file, 297, 210));
        QCOMPARE(vztest::pdfFirstImageSize(file), QSize(300, 200));

        QVERIFY(vztest::turnAndTickEdited(&w));
        QCOMPARE(w.ImgView()->imageSize(), QSize(200, 300));
        file = vztest::printWith(print);
        QVERIFY(!file.isEmpty());
        QVERIFY(vztest::pdfPageIsMm(file, 210, 297));
        QCOMPARE(vztest::pdfFirstImageSize(file), QSize(200, 300));
        QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), 2);
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        PrinterChoice::setPdfOutputDir(QString());
    }

    // The two 한글 buttons write nothing: the control-point book asks and does nothing with the
    // answer, the clan register says the format is not offered; the Word button names a missing
    // page file.
    void hwpButtonsAndMissingPageForWord() {
        PendingFixture fx;
        OfficeExport::setProgramFinder([](const QString&) { return true; });
        QStringList opened;
        OfficeExport::setOpener([&](const QString& p) { opened << p; return true; });
        {
            MessageRecorder msgs(true);
            Tkp_view w;
            const BookRegistered r = kpBook(fx, w);
            QTest::mouseClick(vztest::buttonOf(&w, "한글로 저장"), Qt::LeftButton);
            QVERIFY(msgs.texts.isEmpty());
            QTest::mouseClick(vztest::buttonOf(&w, "화면 캡쳐 한글로 저장"), Qt::LeftButton);
            QCOMPARE(msgs.texts, QStringList{"캡쳐된 이미지를 한글 문서로 저장하겠습니까?"});
            // The shown page's file is gone from the store.
            msgs.clear();
            PendingBookStore s(BookKind::Kp, fx.storeDir);
            QVERIFY(QFile::remove(s.filePath(w.fgrid()->cell(3, 1), w.fgrid()->cell(4, 1))));
            QTest::mouseClick(vztest::buttonOf(&w, "MicroSoft Word로 보내기"), Qt::LeftButton);
            QCOMPARE(msgs.texts, (QStringList{"선택한 이미지를 MicroSoft Word의 새로운 문서로 연결하겠습니까?",
                                              "토지대장을 찾을 수 없습니다! 담당자에게 문의하십시오."}));
            QVERIFY(opened.isEmpty());
            Q_UNUSED(r);
        }
        {
            PendingBookStore s(BookKind::Bb, fx.storeDir);
            const BookRegistered r = s.registerBook("3", "종중 1권", fx.scans(1));
            s.classifyBbPage(r.xcode, 1, r.names[0], 1, "김씨 종중", "1234-56789");
            MessageRecorder msgs(true);
            Tbb_view w;
            w.show();
            w.f_bname()->setText("김씨");
            QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
            w.fgrid()->selectDataRow(1);
            w.fgridClick();
            QVERIFY(!w.ImgView()->isEmpty());
            msgs.clear();
            QTest::mouseClick(vztest::buttonOf(&w, "한글로 저장"), Qt::LeftButton);
            QTest::mouseClick(vztest::buttonOf(&w, "화면 캡쳐 한글로 저장"), Qt::LeftButton);
            QCOMPARE(msgs.texts, QStringList(2, "한글97버전 이후 배급사에서 기능을 제공하지 않고 있습니다."));
        }
        OfficeExport::setProgramFinder({});
        OfficeExport::setOpener({});
    }
};

QTEST_MAIN(TestPendingView)
#include "tst_pending_view.moc"
