// The resolution-book edit window: a waiting book found by its number is classified from the
// keyboard (F2, applicant, parcel, F12), a page is inserted before the selected one and another
// withdrawn with the book renumbered, the year change moves the book, and the whole book goes to
// the restore folder.
#include "books/idn_selectu.h"
#include "idn_fixture.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QFileInfo>
#include <QtTest>

class TestIdnSelect : public QObject {
    Q_OBJECT

    // The window shown, the one book found with "검색" and opened by a click on its row.
    static void openOnlyBook(Tidn_select& w) {
        w.resize(1400, 850);
        w.show();
        w.suiButton1Click();
        w.xgrid()->selectDataRow(1);
        w.xgridClick();
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        vztest::setUser(1, 7);
    }

    // A drawing page ("측량성과도") opens off the window thread, halved when wider than 10000
    // pixels; a 1-bit drawing is averaged to grey, not widened to 32 bits.
    void wideDrawingPageOpensHalvedOffTheWindowThread() {
        IdnFixture fx;
        const qint64 book = fx.registerBook(2);
        IdnStore s(fx.storeDir);
        const IdnPage first = s.pages(book).at(0);
        QImage drawing(10002, 6, QImage::Format_Mono);
        drawing.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10002; ++x) drawing.setPixel(x, y, (x + y) & 1);
        QVERIFY(drawing.save(s.filePath(first.fpath, first.fname), "TIFF"));   // read by content
        IdnPageEntry e;
        e.xkind = 6;
        e.gkind = 4;
        s.enterPage(book, 1, first.fname, e);
        QCOMPARE(vztest::scalar("select xname from c_idnkind where xcode = 6").toString(), QStringLiteral("측량성과도"));

        MessageRecorder msgs;
        Tidn_select w;
        openOnlyBook(w);
        w.ygrid()->selectDataRow(1);
        QCOMPARE(w.ygrid()->cell(2, 1), QStringLiteral("측량성과도"));
        w.ygridClick();
        QVERIFY(w.ImgView()->isLoading());   // the click came back before the drawing was read
        w.ImgView()->waitForLoad();
        QCOMPARE(w.ImgView()->image().size(), QSize(5001, 3));
        QCOMPARE(w.ImgView()->image().format(), QImage::Format_Grayscale8);
        QCOMPARE(qGray(w.ImgView()->image().pixel(100, 1)), 128);
        QVERIFY(msgs.texts.isEmpty());
    }

    void waitingBookIsClassifiedRenumberedAndWithdrawn() {
        IdnFixture fx;
        const qint64 book = fx.registerBook(5);
        vztest::setUser(1, 8);
        fx.registerBook(1, QStringLiteral("남의 대장"));   // someone else's waiting book
        vztest::setUser(1, 7);
        MessageRecorder msgs;
        Tidn_select w;
        w.resize(1400, 850);
        w.show();
        QCOMPARE(w.codeList()->count(), 1);   // only the user's own waiting book
        QCOMPARE(w.codeList()->currentText(), QString::number(book));
        w.suiButton1Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.ygrid()->dataRowCount(), 0);   // found, not opened
        w.xgrid()->selectDataRow(1);
        w.xgridClick();
        QCOMPARE(w.ygrid()->dataRowCount(), 5);
        QCOMPARE(w.ygrid()->selectedDataRow(), 1);   // the first waiting page
        QCOMPARE(w.ygrid()->cell(2, 1), C8_Lib::kNoData);

        // F2, applicant, one parcel before the movement, F12.
        w.ygridClick();
        QVERIFY(!w.ImgView()->isEmpty());
        QCOMPARE(w.editTabs()->currentIndex(), 1);
        w.functionKey(Qt::Key_F2);
        QCOMPARE(w.kindList()->currentText(), QStringLiteral("신청서"));
        QVERIFY(w.nameField()->isEnabled());
        w.nameField()->setText(QStringLiteral("홍길동"));
        w.parcelEntry()->setDistrictText(C8_Lib::GetRidongName(QStringLiteral("25021"), 1));
        w.parcelEntry()->xjuso1Select();
        w.parcelEntry()->setVillageText(QStringLiteral("중앙리"));
        w.parcelEntry()->setNumbers(QStringLiteral("12"), QStringLiteral("3"));
        w.addParcel();
        w.addParcel();
        QCOMPARE(msgs.last(), QStringLiteral("이미 추가된 주소 중복입니다! 확인하십시오."));
        w.functionKey(Qt::Key_F1);   // the same parcel after the movement is another row
        w.addParcel();
        QCOMPARE(w.vgrid()->dataRowCount(), 2);
        vztest::saveShot(&w, QStringLiteral("idn_select"));
        w.functionKey(Qt::Key_F12);
        QCOMPARE(w.ygrid()->cell(4, 1), QStringLiteral("v"));
        QCOMPARE(w.ygrid()->selectedDataRow(), 2);   // next waiting page
        // ... and it is the page shown, not the one just entered.
        QTRY_COMPARE(QFileInfo(w.ImgView()->filePath()).fileName(), w.ygrid()->cell(6, 2));
        QVERIFY(w.ygrid()->cell(6, 2) != w.ygrid()->cell(6, 1));
        QCOMPARE(vztest::scalar("select count(*) from c_idnbefor where zipcode = '25021' and juso1 = 12 and juso2 = 3").toInt(), 1);
        QCOMPARE(vztest::scalar("select oname from c_idnown where fcode = 1").toString(), QStringLiteral("홍길동"));
        w.ygrid()->selectDataRow(1);
        w.ygridClick();
        QCOMPARE(w.vgrid()->dataRowCount(), 2);   // the stored parcels come back
        w.functionKey(Qt::Key_F12);
        QCOMPARE(msgs.last(), QStringLiteral("이미 입력된 서류입니다! 확인하십시오."));

        // Insert a page before page 3, then withdraw page 1: 1..5 again, the applicant follows.
        w.ygrid()->selectDataRow(3);
        QImage img(30, 30, QImage::Format_RGB32);
        img.fill(Qt::white);
        const QString extra = fx.scanDir + QStringLiteral("/extra.bmp");
        img.save(extra, "BMP");
        w.choosePageFile(extra);
        w.addPage();
        QCOMPARE(w.ygrid()->dataRowCount(), 6);
        QCOMPARE(w.ygrid()->selectedDataRow(), 3);
        w.ygrid()->selectDataRow(2);
        w.withdrawPage();
        QCOMPARE(w.ygrid()->dataRowCount(), 5);
        QCOMPARE(vztest::scalar("select count(*) from c_idnfile where xcode = " + QString::number(book) + " and fcode = 5").toInt(), 1);
        QCOMPARE(vztest::scalar("select oname from c_idnown where fcode = 1").toString(), QStringLiteral("홍길동"));

        // Year change, then the whole book into the restore folder.
        w.bookYear()->setText(QStringLiteral("2006"));
        w.changeBook();
        QCOMPARE(msgs.texts.at(msgs.texts.size() - 1), QStringLiteral("수정이 완료되었습니다."));
        QCOMPARE(vztest::scalar("select count(*) from c_idnfile where fpath = '2006\\" + QString::number(book) + "\\'").toInt(), 5);
        if (!w.openedBook()) {
            w.xgrid()->selectDataRow(1);
            w.xgridClick();
        }
        w.withdrawBook();
        QCOMPARE(vztest::scalar("select count(*) from c_idnbook where xcode = " + QString::number(book)).toInt(), 0);
        QCOMPARE(QDir(fx.redir).entryList(QDir::Files).size(), 6);   // 5 pages and the withdrawn one
    }

    // Another workstation changed the book after this window opened it (its year, which moved the
    // pages, or its title): "수정" with the window's fields (the old values) is refused instead of
    // undoing that change.
    void bookChangedElsewhereSinceOpenedIsNotUndone_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("title");
        QTest::newRow("year changed elsewhere") << QStringLiteral("2009") << QStringLiteral("토지이동결의서");
        QTest::newRow("title changed elsewhere") << QStringLiteral("2007") << QStringLiteral("다른 명칭");
    }
    void bookChangedElsewhereSinceOpenedIsNotUndone() {
        QFETCH(QString, year);
        QFETCH(QString, title);
        IdnFixture fx;
        const qint64 book = fx.registerBook(2);
        MessageRecorder msgs;
        Tidn_select w;
        openOnlyBook(w);
        QCOMPARE(w.bookYear()->text(), QStringLiteral("2007"));
        IdnStore(fx.storeDir).changeBook(book, year, QStringLiteral("2007-15"), title);

        w.bookBname()->clear();
        QTest::mouseClick(w.bookBname(), Qt::LeftButton);
        vztest::typeText(w.bookBname(), QStringLiteral("새 명칭"));
        QPushButton* change = nullptr;
        for (QPushButton* b : w.bookBname()->parentWidget()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("수정")) change = b;
        QVERIFY(change);
        QTest::mouseClick(change, Qt::LeftButton);
        QVERIFY2(msgs.texts.join('\n').contains(IdnStore::pageChangedMessage()), qPrintable(msgs.texts.join('\n')));
        QCOMPARE(vztest::scalar("select sdate from c_idnbook where xcode = " + QString::number(book)).toString(), year);
        QCOMPARE(vztest::scalar("select bname from c_idnbook where xcode = " + QString::number(book)).toString(), title);
        QCOMPARE(vztest::scalar("select count(*) from c_idnfile where fpath = '" + year + "\\" + QString::number(book) + "\\'").toInt(), 2);
        for (const IdnPage& p : IdnStore(fx.storeDir).pages(book))
            QVERIFY(QFile::exists(IdnStore(fx.storeDir).filePath(p.fpath, p.fname)));
    }

    // Another workstation added a page to the book after this window opened it: the clerk's page
    // still goes in before the page the clerk chose (now one number further on), nothing is
    // refused, and the window shows the book again with the added page selected.
    void pageAddedElsewhereMeanwhileStillGoesWhereChosen() {
        IdnFixture fx;
        const qint64 book = fx.registerBook(3);
        MessageRecorder msgs;
        Tidn_select w;
        openOnlyBook(w);
        QCOMPARE(w.ygrid()->dataRowCount(), 3);
        const QString chosen = w.ygrid()->cell(6, 2);   // the page shown as number 2
        w.ygrid()->selectDataRow(2);
        w.ygridClick();
        w.ImgView()->waitForLoad();
        const QString mine = fx.makeScans(1, QStringLiteral("mine")).first();
        w.choosePageFile(mine);
        w.ImgView()->waitForLoad();

        IdnStore(fx.storeDir).insertPage(book, 1, fx.makeScans(1, QStringLiteral("theirs")).first(), 0);

        msgs.clear();
        w.addPage();
        QCOMPARE(msgs.texts.value(0), QStringLiteral("선택한 서류를2 번으로 추가하겠습니까?"));
        QVERIFY2(!msgs.kinds.contains(Msg::Kind::Error), qPrintable(msgs.texts.join('\n')));
        QCOMPARE(w.ygrid()->dataRowCount(), 5);
        // 1 theirs, 2 the first page, 3 mine, 4 the chosen page, 5 the last page.
        QCOMPARE(w.ygrid()->cell(6, 4), chosen);
        QCOMPARE(w.ygrid()->selectedDataRow(), 3);
        QCOMPARE(vztest::scalar("select count(*) from c_idnfile where xcode = " + QString::number(book)).toInt(), 5);
        QVERIFY(!QFile::exists(mine));
    }

    // The lists are chosen, not typed, and Enter walks the clerk through the fields.
    void listsTakeNoTypingAndEnterMovesOn() {
        IdnFixture fx;
        fx.registerBook(2);
        MessageRecorder msgs(true);
        Tidn_select w;
        w.resize(1400, 850);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.suiButton1Click();
        w.xgrid()->selectDataRow(1);
        w.xgridClick();
        w.ygridClick();
        QCOMPARE(w.editTabs()->currentIndex(), 1);
        auto button = [&](int tab, const QString& text) -> QPushButton* {
            for (QPushButton* b : w.editTabs()->widget(tab)->findChildren<QPushButton*>())
                if (b->text() == text) return b;
            return nullptr;
        };
        QPushButton* enter = button(1, QStringLiteral("입력"));
        QVERIFY(enter);

        // Page kind: a typed letter changes nothing; Enter goes to "입력" for a plain kind and to
        // the movement type for an application; Enter there goes to the applicant's name.
        w.functionKey(Qt::Key_F8);   // "표지"
        const int kind = w.kindList()->currentIndex();
        w.kindList()->setFocus();
        QTest::keyClicks(w.kindList(), QStringLiteral("ab"));
        QCOMPARE(w.kindList()->currentIndex(), kind);
        QTest::keyClick(w.kindList(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), enter);
        w.functionKey(Qt::Key_F2);   // "신청서"
        const int gubun = w.gubunList()->currentIndex();
        w.kindList()->setFocus();
        QTest::keyClick(w.kindList(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.gubunList());
        QTest::keyClicks(w.gubunList(), QStringLiteral("x"));
        QCOMPARE(w.gubunList()->currentIndex(), gubun);
        QTest::keyClick(w.gubunList(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.nameField());
        // A click on "산" goes on to the main lot number.
        QCheckBox* san = w.parcelEntry()->sanBox();
        QTest::mouseClick(san, Qt::LeftButton, {}, QPoint(6, san->height() / 2));
        QCOMPARE(QApplication::focusWidget(), w.parcelEntry()->mainNumber());

        // The page to add: its kind takes no typing, Enter goes to "추가".
        w.editTabs()->setCurrentIndex(0);
        const int addKind = w.addKindList()->currentIndex();
        w.addKindList()->setFocus();
        QTest::keyClicks(w.addKindList(), QStringLiteral("z"));
        QCOMPARE(w.addKindList()->currentIndex(), addKind);
        QTest::keyClick(w.addKindList(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), button(0, QStringLiteral("추가")));
        // The book's fields: year, classification number (selected), title, "수정".
        w.bookYear()->setFocus();
        w.bookYear()->selectAll();
        QTest::keyClicks(w.bookYear(), QStringLiteral("2007"));
        QTest::keyClick(w.bookYear(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.bookKname());
        QCOMPARE(w.bookKname()->selectedText(), w.bookKname()->text());
        QTest::keyClick(w.bookKname(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.bookBname());
        QTest::keyClick(w.bookBname(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), button(0, QStringLiteral("수정")));
        // The classification number and the title are limited in bytes, as stored.
        auto* kname = dynamic_cast<ByteLimitedEdit*>(w.bookKname());
        auto* bname = dynamic_cast<ByteLimitedEdit*>(w.bookBname());
        QVERIFY(kname && bname);
        QCOMPARE(kname->bytes(), 50);
        QCOMPARE(bname->bytes(), 200);

        // "이미지 수정": its two panels, every button shown disabled.
        QWidget* image = w.editTabs()->widget(2);
        QCOMPARE(w.editTabs()->tabText(2), QStringLiteral("이미지 수정"));
        QStringList panels;
        for (QGroupBox* g : image->findChildren<QGroupBox*>()) panels << g->title();
        QCOMPARE(panels, QStringList({QStringLiteral("이미지 회전"), QStringLiteral("이미지 저장")}));
        const QList<QPushButton*> buttons = image->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 3);
        for (QPushButton* b : buttons) QVERIFY(!b->isEnabled());
        QCOMPARE(buttons.last()->toolTip(), QStringLiteral("변형된 이미지 변경/저장"));
        QVERIFY(msgs.texts.isEmpty());
    }
};

QTEST_MAIN(TestIdnSelect)
#include "tst_idn_select.moc"
