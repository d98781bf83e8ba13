// The resolution-book view window: applicant and parcel searches open the book, list its pages
// and the pages that carry what was searched, a page click shows the scan; level 2 loses the
// export buttons and their commands.
#include "books/idn_viewu.h"
#include "idn_fixture.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "output_checks.h"
#include "shell/report_page.h"
#include "platform/printer_choice.h"
#include "test_support.h"
#include "viewer/image_panel.h"
#include "viewer/viewer_tools.h"
#include "platform/image_loader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QSlider>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Drives the Tidn_view window with books made by IdnFixture. It calls slots directly or clicks and
// types through QTest, and reads results from the three grids, the image view and the messages
// caught by MessageRecorder.
class TestIdnView : public QObject {
    Q_OBJECT
    // Shows the window and searches the books of applicant 홍길동 as a clerk does.
    static void searchByApplicant(Tidn_view& w) {
        // Applicant search on the third tab (index 2), started by clicking the button labelled 검색
        // as a user would.
        w.resize(1200, 800);
        w.show();
        w.searchTabs()->setCurrentIndex(2);
        w.nameField()->setText(QStringLiteral("홍길동"));
        QTest::mouseClick(vztest::buttonOf(&w, "검색"), Qt::LeftButton);
    }
private slots:
    // Every test runs once per backend row.
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        // Level 1 and user 7 by default; levelTwoHasNoExportCommands switches to (2, 9).
        vztest::setUser(1, 7);
    }

    void applicantSearchOpensTheBookAndShowsAPage() {
        IdnFixture fx;
        const qint64 book = fx.registerBook(7);
        // Pages 2 and 7 carry the applicant, so the list of matching pages must hold exactly those
        // two.
        fx.enterApplication(book, 2, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        fx.enterApplication(book, 7, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1200, 800);
        w.show();
        w.searchTabs()->setCurrentIndex(2);
        // A one-syllable name is refused with a message before anything is searched.
        w.nameField()->setText(QStringLiteral("홍"));   // one syllable: refused
        // suiButton1Click is the search command, called here without a mouse click.
        w.suiButton1Click();
        QCOMPARE(msgs.last(), QStringLiteral("신청인명 검색은 최소 2글자 이상입니다!"));
        w.nameField()->setText(QStringLiteral("길동"));
        w.suiButton1Click();
        // xgrid lists the applicants found. The two-syllable fragment finds the one stored under
        // the full name.
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.xgrid()->cell(2, 1), QStringLiteral("홍길동"));
        QCOMPARE(w.ygrid()->dataRowCount(), 7);   // opened at once
        // Page 2's row shows the kind name 신청서 in column 2.
        QCOMPARE(w.ygrid()->cell(2, 2), QStringLiteral("신청서"));
        // zgrid lists the pages that carry the applicant; its second row is page 7.
        QCOMPARE(w.zgrid()->dataRowCount(), 2);
        QCOMPARE(w.zgrid()->cell(1, 2), QStringLiteral("7"));
        // Choosing a row in zgrid moves the ygrid selection to that page but loads nothing. Only
        // ygridClick shows the scan.
        w.zgrid()->selectDataRow(2);
        w.zgridClick();
        QCOMPARE(w.ygrid()->selectedDataRow(), 7);
        QVERIFY(w.ImgView()->isEmpty());   // selected, not shown
        w.ygridClick();
        QVERIFY(!w.ImgView()->isEmpty());
        // The fixture's scans differ in width from page to page, so the width tells which page was
        // loaded.
        QCOMPARE(w.ImgView()->image().width(), 67);
        // Keeps a screenshot under the name idn_view.
        vztest::saveShot(&w, QStringLiteral("idn_view"));

        // Parcel search after the movement finds the book once.
        w.searchTabs()->setCurrentIndex(1);
        w.afterChoice()->setChecked(true);
        w.address()->setDistrictText(C8_Lib::GetRidongName(QStringLiteral("25021"), 1));
        w.address()->xjuso1Select();
        w.address()->setVillageText(QStringLiteral("중앙리"));
        w.address()->setNumbers(QStringLiteral("12"), QString());
        // No message may appear for this search.
        const int before = msgs.texts.size();
        w.suiButton1Click();
        QCOMPARE(msgs.texts.size(), before);
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        // Still pages 2 and 7, since both carry that parcel.
        QCOMPARE(w.zgrid()->dataRowCount(), 2);
    }

    // The two-syllable rule belongs to "성명 :" alone; the number field takes typed blanks as
    // zeros; a page shown after another keeps "수정출력" as the clerk left it.
    void applicantChoicesAndTheEditedSwitch_data() {
        // choice indexes the applicant mode box. Going by the rows, 0 is name, 1 is number, and 2
        // is name and number.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");    // typed into the masked number field
        QTest::addColumn<QString>("refusal");   // "" : the book is found
        QTest::newRow("name of one syllable") << 0 << "홍" << "" << "신청인명 검색은 최소 2글자 이상입니다!";
        // With a number present, the one-syllable name is accepted.
        QTest::newRow("name and number, one syllable") << 2 << "홍" << "650101" << "";
        // The typed blank reads back as 0, giving 650101, which matches.
        QTest::newRow("number with a typed blank") << 1 << "" << "65 101" << "";
        QTest::newRow("number alone") << 1 << "" << "650101" << "";
    }
    void applicantChoicesAndTheEditedSwitch() {
        QFETCH(int, choice);
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        IdnFixture fx;
        const qint64 book = fx.registerBook(3);
        fx.enterApplication(book, 2, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1200, 800);
        w.show();
        QTabWidget* tabs = w.searchTabs();
        tabs->setCurrentIndex(2);
        w.applicantChoice()->setCurrentIndex(choice);
        vztest::typeText(w.nameField(), name);
        if (!number.isEmpty()) {
            // Focus and cursor go to position 0 first, so the keys fill the mask from its start.
            w.regField()->setFocus();
            w.regField()->setCursorPosition(0);
            QTest::keyClicks(w.regField(), number);
            QCOMPARE(w.regField()->text(), QString(number).replace(' ', '0'));
        }
        QPushButton* search = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == "검색") search = b;
        QVERIFY(search);
        // Earlier messages are dropped, so the check below sees only those of this search.
        msgs.clear();
        QTest::mouseClick(search, Qt::LeftButton);
        // When refused: exactly the one message, and an empty applicant list.
        if (!refusal.isEmpty()) {
            QCOMPARE(msgs.texts, QStringList{refusal});
            QCOMPARE(w.xgrid()->dataRowCount(), 0);
            return;
        }
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join(" | ")));
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.ygrid()->dataRowCount(), 3);
        QCheckBox* edited = nullptr;
        for (QCheckBox* b : w.findChildren<QCheckBox*>())
            if (b->text() == "수정출력") edited = b;
        QVERIFY(edited);
        // Tick 수정출력 while page 1 is shown, then show page 2; the box must stay ticked.
        w.ygrid()->selectDataRow(1);
        w.ygridClick();
        edited->setChecked(true);
        w.ygrid()->selectDataRow(2);
        w.ygridClick();
        QVERIFY(!w.ImgView()->isEmpty());
        QVERIFY(edited->isChecked());
    }

    // The button hinted "타임스템프 인증 확인" stands among the tools, shown disabled: no command.
    void timestampButtonIsShownWithoutACommand() {
        Tidn_view w;
        w.resize(1400, 900);
        w.show();
        // Waits until the window is exposed, so isVisible reflects the shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPushButton* stamp = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->toolTip() == QStringLiteral("타임스템프 인증 확인")) stamp = b;
        QVERIFY(stamp);
        QVERIFY(stamp->isVisible());
        QVERIFY(!stamp->isEnabled());
    }

    void levelTwoHasNoExportCommands() {
        vztest::setUser(2, 9);
        Tidn_view w;
        w.show();
        // Every manager button is hidden at level 2.
        for (QPushButton* b : w.managerButtons()) QVERIFY(!b->isVisible());
        MessageRecorder msgs;
        // click() still fires a hidden button. This checks that the command itself refuses, not
        // only that the button is hidden.
        w.managerButtons().first()->click();
        QCOMPARE(msgs.last(), QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."));
    }

    static void clickPage(Tidn_view& w, int page) {
        // Centre of column 1 in row page - 1 of ygrid. The click goes to the viewport as a real
        // mouse event, so the grid's own mouse handling runs.
        const QRect cell = w.ygrid()->visualRect(w.ygrid()->model()->index(page - 1, 1));
        QTest::mouseClick(w.ygrid()->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The book of the year 2007 found on the first tab and page `page` shown by a click on its row.
    static void showBookPage(Tidn_view& w, int page) {
        // Year search on the first tab. selectAll makes the typed 2007 replace whatever the field
        // held.
        w.searchTabs()->setCurrentIndex(0);
        w.yearField()->setFocus();
        w.yearField()->selectAll();
        QTest::keyClicks(w.yearField(), QStringLiteral("2007"));
        QPushButton* search = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("검색")) search = b;
        QVERIFY(search);
        QTest::mouseClick(search, Qt::LeftButton);
        // Exactly one book of 2007 must exist, so callers register a single book.
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QVERIFY(w.ygrid()->dataRowCount() >= page);
        clickPage(w, page);
        QCOMPARE(w.ygrid()->selectedDataRow(), page);
        // Pages load asynchronously (see pagesOpenOffTheWindowThreadAndTheLastClickWins), so wait
        // before looking at the image.
        w.ImgView()->waitForLoad();
        QVERIFY(!w.ImgView()->isEmpty());
    }

    void brightnessDownOnlyUndoesWhatWasLightened() {
        IdnFixture fx;
        fx.registerBook(3);
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1300, 850);
        w.show();
        showBookPage(w, 2);
        ViewerToolSet* tools = w.viewerTools();
        QLineEdit* counter = tools->brightnessField();
        // Reference pixel of the stored scan, taken before any brightness step.
        const QRgb original = w.ImgView()->image().pixel(10, 10);
        QCOMPARE(counter->text(), QStringLiteral("0"));
        // Down at 0 leaves both the counter and the picture unchanged.
        QTest::mouseClick(tools->brightnessDown(), Qt::LeftButton);   // nothing lightened: nothing happens
        QCOMPARE(counter->text(), QStringLiteral("0"));
        QCOMPARE(w.ImgView()->image().pixel(10, 10), original);
        QTest::mouseClick(tools->brightnessUp(), Qt::LeftButton);
        QTest::mouseClick(tools->brightnessUp(), Qt::LeftButton);
        QCOMPARE(counter->text(), QStringLiteral("2"));
        // Two steps up raise the red channel by 10 in all, clipped at 255.
        QCOMPARE(qRed(w.ImgView()->image().pixel(10, 10)), std::min(255, qRed(original) + 10));
        QTest::mouseClick(tools->brightnessDown(), Qt::LeftButton);
        QCOMPARE(counter->text(), QStringLiteral("1"));
        // The second of these two downs finds the counter at 0 and does nothing.
        QTest::mouseClick(tools->brightnessDown(), Qt::LeftButton);
        QTest::mouseClick(tools->brightnessDown(), Qt::LeftButton);
        QCOMPARE(counter->text(), QStringLiteral("0"));
        // Back at 0, the pixel equals the original exactly.
        QCOMPARE(w.ImgView()->image().pixel(10, 10), original);
        QCheckBox* edited = nullptr;
        for (QCheckBox* c : w.findChildren<QCheckBox*>())
            if (c->text() == QStringLiteral("수정출력")) edited = c;
        QVERIFY(edited && edited->isChecked());   // the steps print the picture as shown
    }

    void reopenShowsTheStoredPageAgainAndKeepsTheSelection() {
        IdnFixture fx;
        fx.registerBook(4);
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1300, 850);
        w.show();
        showBookPage(w, 3);
        const QString file = w.ImgView()->filePath();
        // The stored file as loaded from disk, compared against the view after reopening.
        const QImage stored = ImageLoader::load(file).convertToFormat(QImage::Format_RGB32);
        ViewerToolSet* tools = w.viewerTools();
        QTest::mouseClick(tools->brightnessUp(), Qt::LeftButton);
        QTest::mouseClick(tools->button(ViewerTool::Rotate90), Qt::LeftButton);
        // A 90-degree turn swaps width and height, so the size differs for these non-square scans.
        QVERIFY(w.ImgView()->imageSize() != stored.size());
        QAction* reopen = tools->action(ViewerTool::Reopen);
        QVERIFY(reopen);
        QCOMPARE(reopen->text(), QStringLiteral("다시 열기"));
        // Reopen reloads from the file. The selection and file stay, the picture matches the
        // stored one, the brightness counter returns to 0, and no message appears.
        reopen->trigger();
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ygrid()->selectedDataRow(), 3);
        QCOMPARE(w.ImgView()->filePath(), file);
        QCOMPARE(w.ImgView()->image().convertToFormat(QImage::Format_RGB32), stored);
        QCOMPARE(tools->brightnessField()->text(), QStringLiteral("0"));
        QVERIFY(msgs.texts.isEmpty());
    }

    void pagesOpenOffTheWindowThreadAndTheLastClickWins() {
        IdnFixture fx;
        fx.registerBook(3);
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1300, 850);
        w.show();
        showBookPage(w, 1);
        const QString first = w.ImgView()->filePath();
        auto click = [&](int page) { clickPage(w, page); };
        click(2);
        // The click returns before the page is read, so the view is still loading.
        QVERIFY(w.ImgView()->isLoading());   // the click came back before the page was read
        // A second click while page 2 is loading; only the last click's page may end up shown.
        click(3);
        w.ImgView()->waitForLoad();
        QVERIFY(!w.ImgView()->isLoading());
        QCOMPARE(w.ImgView()->imageSize(), QSize(63, 40));   // page 3, not page 2
        QVERIFY(w.ImgView()->filePath() != first);
        // a page whose file is gone: the file message, the picture shown stays
        QVERIFY(QFile::remove(w.ImgView()->filePath()));
        // Page 2 still loads normally, with no message.
        click(2);
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(62, 40));
        QVERIFY(msgs.texts.isEmpty());
        click(3);
        w.ImgView()->waitForLoad();
        // Exactly one error message for the missing file, while page 2's picture stays shown.
        QCOMPARE(msgs.kinds.size(), 1);
        QCOMPARE(msgs.kinds.last(), Msg::Kind::Error);   // the standard error box
        QCOMPARE(w.ImgView()->imageSize(), QSize(62, 40));
    }

    // A stamp or lens placed on one page is dropped when the clerk clicks another page, so
    // "적용" never presses it into the wrong page.
    void anotherPageDropsTheLayersOfThePageBefore() {
        IdnFixture fx;
        fx.registerBook(3);
        // A 16x12 magenta picture saved as NameMarker06.bmp in the tools folder gives the Stamp
        // tool something to place.
        QDir().mkpath(AppPaths::toolsDir());
        QImage stamp(16, 12, QImage::Format_RGB32);
        stamp.fill(Qt::magenta);
        QVERIFY(stamp.save(AppPaths::toolsDir() + QStringLiteral("NameMarker06.bmp"), "BMP"));
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1300, 850);
        w.show();
        showBookPage(w, 1);
        ViewerToolSet* tools = w.viewerTools();
        QTest::mouseClick(tools->button(ViewerTool::Magnifier), Qt::LeftButton);
        QTest::mouseClick(tools->button(ViewerTool::Stamp), Qt::LeftButton);
        // The lens and the stamp are layers over the picture.
        QVERIFY(w.ImgView()->layerCount() >= 2);   // the lens and the stamp (and its band)
        clickPage(w, 2);
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(62, 40));
        // After another page is shown, no layer is left and none is selected.
        QCOMPARE(w.ImgView()->layerCount(), 0);
        QVERIFY(!w.ImgView()->SelectedLayer());
        const QImage page2 = w.ImgView()->image().convertToFormat(QImage::Format_RGB32);
        // Apply with no layers leaves page 2's picture unchanged.
        QTest::mouseClick(tools->button(ViewerTool::Apply), Qt::LeftButton);   // nothing left to press in
        QCOMPARE(w.ImgView()->image().convertToFormat(QImage::Format_RGB32), page2);
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join(" | ")));
    }

    // The clerk moves the sliders and ticks " 부드럽게" for one lens; "돋보기 활성화" (and F5) for
    // the next lens starts again from opacity 255, magnification 10 and no turn, smoothing kept.
    void magnifierOnResetsTheSlidersButKeepsSmoothing() {
        IdnFixture fx;
        fx.registerBook(2);
        MessageRecorder msgs;
        Tidn_view w;
        w.resize(1300, 850);
        w.show();
        showBookPage(w, 1);
        ViewerToolSet* tools = w.viewerTools();
        QVERIFY(!tools->lensPanel()->isVisible());
        // The lens settings panel starts hidden and opens with this button.
        QTest::mouseClick(tools->button(ViewerTool::LensSettings), Qt::LeftButton);   // "돋보기 환경"
        QVERIFY(tools->lensPanel()->isVisible());
        QSlider* magnification = tools->magnificationSlider();
        QSlider* rotation = tools->rotationSlider();
        QSlider* opacity = tools->opacitySlider();
        // QCOMPARE and QVERIFY inside these lambdas return only from the lambda, not from the
        // test. The currentTestFailed check below stops the test after a failed second
        // moveSliders.
        auto moveSliders = [&] {
            magnification->setFocus();
            // End moves the magnification slider to its top, and the settings then read 50.
            QTest::keyClick(magnification, Qt::Key_End);   // x10
            QTest::keyClick(rotation, Qt::Key_PageUp);
            QTest::keyClick(opacity, Qt::Key_PageDown);
            QCOMPARE(w.ImgView()->magnifierSettings().magnification, 50);
            QVERIFY(w.ImgView()->magnifierSettings().rotation != 0);
            QVERIFY(w.ImgView()->magnifierSettings().opacity < 255);
        };
        auto checkReset = [&] {
            const MagnifierSettings s = w.ImgView()->magnifierSettings();
            QCOMPARE(s.magnification, 10);
            QCOMPARE(s.rotation, 0);
            QCOMPARE(s.opacity, 255);
            QVERIFY(s.smooth);
            QCOMPARE(magnification->value(), 10);
            QCOMPARE(rotation->value(), 0);
            QCOMPARE(opacity->value(), 255);
            QVERIFY(tools->lensSmoothBox()->isChecked());
        };
        // Clicks near the left edge, where the check box indicator sits, to tick smoothing.
        QTest::mouseClick(tools->lensSmoothBox(), Qt::LeftButton, {}, QPoint(8, tools->lensSmoothBox()->height() / 2));
        QVERIFY(w.ImgView()->magnifierSettings().smooth);
        moveSliders();
        QTest::mouseClick(tools->button(ViewerTool::Magnifier), Qt::LeftButton);   // "돋보기 활성화"
        // The new lens layer is selected, the sliders reset, and smoothing stays on.
        QVERIFY(w.ImgView()->SelectedLayer());
        checkReset();
        moveSliders();
        if (QTest::currentTestFailed()) return;
        // F5 is sent to the window, so it must be the active one first.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F5);   // a second lens: reset again
        checkReset();
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join(" | ")));
    }
    // "출력" of the resolution book goes through the preview (the clerk prints from there), one
    // preview per page of a range; a range past the last page ends with the error box; the 한글
    // buttons ask and write nothing.
    void printsThroughThePreviewAndStopsPastTheLastPage() {
        IdnFixture fx;
        const qint64 book = fx.registerBook(3);
        fx.enterApplication(book, 1, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        QStringList previewed;
        // Replaces the preview dialog. Each preview records the width of its QRImage1 picture, so
        // the number of entries is the number of previews.
        ReportPage::setPreviewHook([&](const ReportPage& page, QPrinter&) {
            previewed << QString::number(page.item("QRImage1").picture.width());
        });
        MessageRecorder msgs(true);
        Tidn_view w;
        searchByApplicant(w);
        QCOMPARE(w.ygrid()->dataRowCount(), 3);
        w.ygrid()->selectDataRow(1);
        w.ygridClick();
        QPushButton* print = vztest::buttonOf(&w, "출력");
        QTest::mouseClick(print, Qt::LeftButton);
        // One preview, for the selected page 1.
        QCOMPARE(previewed.size(), 1);
        // Range 2 .. 4 of a three-page book.
        w.rangeBox()->setChecked(true);
        // The range fields start at 0.
        QCOMPARE(w.psu1()->text(), QString("0"));
        w.psu1()->setFocus();
        w.psu1()->selectAll();
        QTest::keyClicks(w.psu1(), "2");
        // Return moves the focus on to the second range field.
        QTest::keyClick(w.psu1(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.psu2()));
        w.psu2()->selectAll();
        QTest::keyClicks(w.psu2(), "4a");
        // The letter is dropped; the field keeps digits only.
        QCOMPARE(w.psu2()->text(), QString("4"));
        QTest::keyClick(w.psu2(), Qt::Key_Return);
        // Return in the second field moves the focus to the print button.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(print));
        msgs.clear();
        QTest::mouseClick(print, Qt::LeftButton);
        // Pages 2 and 3 are previewed (two more, three in all). Then page 4 of a three-page book
        // ends the run with the message.
        QCOMPARE(previewed.size(), 3);
        QCOMPARE(msgs.texts, QStringList{"인쇄범위의 4번 서류가 없습니다! 인쇄범위를 확인하십시오."});
        // The range print leaves page 1 selected.
        QCOMPARE(w.ygrid()->selectedDataRow(), 1);
        msgs.clear();
        QTest::mouseClick(vztest::buttonOf(&w, "한글로 저장"), Qt::LeftButton);
        // The first 한글 button shows no question.
        QVERIFY(msgs.texts.isEmpty());
        QTest::mouseClick(vztest::buttonOf(&w, "화면 캡쳐 한글로 저장"), Qt::LeftButton);
        QCOMPARE(msgs.texts, QStringList{"캡쳐된 이미지를 한글 문서로 저장하겠습니까?"});
        // Clears the hook so later tests get the normal preview.
        ReportPage::setPreviewHook({});
    }
    // The preview of "출력" and of the popup's "인쇄 미리보기", printed from there: the stored page
    // on an A4 page of its own orientation; turned on screen with "수정출력" ticked, the picture as
    // shown on a page that follows it.
    void printedPagesFollowTheShownPictureAndTheEditedBox() {
        // The PDF checks need the poppler tools; without them the test fails with this hint.
        QVERIFY2(vztest::havePdfTools(), "poppler-utils is missing (scripts/deps.sh installs it)");
        IdnFixture fx;
        const qint64 book = fx.registerBook(2);
        fx.enterApplication(book, 1, QStringLiteral("홍길동"), IdnParcel{QStringLiteral("25021"), 0, 12, 0, true});
        QTemporaryDir pdf;
        // Printing goes to PDF files in a temporary folder, and lastPdfFile names the newest one.
        PrinterChoice::setPdfOutputDir(pdf.path());
        QSize previewWindow;
        // The hook prints each previewed page straight to the printer it was given, and keeps the
        // preview window size.
        ReportPage::setPreviewHook([&](const ReportPage& page, QPrinter& printer) {
            previewWindow = page.previewSize;
            page.print(printer);
        });
        MessageRecorder msgs(true);
        Tidn_view w;
        searchByApplicant(w);
        w.ygrid()->selectDataRow(1);
        w.ygridClick();
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->imageSize(), QSize(61, 40));
        QPushButton* print = vztest::buttonOf(&w, "출력");
        QTest::mouseClick(print, Qt::LeftButton);
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        QString file = PrinterChoice::lastPdfFile();
        // The 61x40 landscape scan prints on a landscape A4 page (297 by 210 mm), with its picture
        // at stored size.
        QVERIFY(vztest::pdfPageIsMm(file, 297, 210));
        QCOMPARE(vztest::pdfFirstImageSize(file), QSize(61, 40));
        QCOMPARE(previewWindow, QSize(800, 600));

        // Turns the picture and ticks 수정출력; the shown picture is now 40x61.
        QVERIFY(vztest::turnAndTickEdited(&w));
        QCOMPARE(w.ImgView()->imageSize(), QSize(40, 61));
        // Both commands must print the turned picture, as shown, on a portrait A4 page. Each must
        // write a new file and leave the window enabled.
        for (const char* command : {"출력", "인쇄 미리보기"}) {
            if (QByteArray(command) == "출력") {
                QTest::mouseClick(print, Qt::LeftButton);
            } else {
                QAction* item = vztest::menuItem(w.viewerTools()->menu(), QString::fromUtf8(command));
                QVERIFY(item);
                item->trigger();
            }
            QVERIFY2(PrinterChoice::lastPdfFile() != file, command);
            file = PrinterChoice::lastPdfFile();
            QVERIFY2(vztest::pdfPageIsMm(file, 210, 297), command);
            QCOMPARE(vztest::pdfFirstImageSize(file), QSize(40, 61));
            QVERIFY(w.isEnabled());
        }
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));

        // A range of at most four digits; a reversed one prints nothing and puts the clerk back
        // in the first field with its text selected.
        const int printed = QDir(pdf.path()).entryList(QDir::Files).size();
        w.rangeBox()->setChecked(true);
        w.psu1()->setFocus();
        w.psu1()->selectAll();
        // A fifth digit is refused; the field holds at most four.
        QTest::keyClicks(w.psu1(), "12345");
        QCOMPARE(w.psu1()->text(), QString("1234"));
        w.psu1()->selectAll();
        QTest::keyClicks(w.psu1(), "2");
        QTest::keyClick(w.psu1(), Qt::Key_Return);
        w.psu2()->selectAll();
        QTest::keyClicks(w.psu2(), "1");
        // A range of 2 to 1 is reversed.
        QTest::keyClick(w.psu2(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(print));
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(msgs.texts, QStringList{"잘못된 인쇄범위 지정입니다!"});
        // After the message, the focus returns to the first field with its 2 selected.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.psu1()));
        QCOMPARE(w.psu1()->selectedText(), QString("2"));
        QCOMPARE(QDir(pdf.path()).entryList(QDir::Files).size(), printed);
        // Restores the normal preview and printer output for later tests.
        ReportPage::setPreviewHook({});
        PrinterChoice::setPdfOutputDir(QString());
    }
};

QTEST_MAIN(TestIdnView)
#include "tst_idn_view.moc"
