// The sheet edit window, driven offscreen: search, open, change (the file stays or moves with the
// village), withdraw into the restore folder; a missing restore folder is reported and never
// replaced; level 2 sees no change buttons and is refused.
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "sheets/sheet_selectu.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

class TestSheetSelect : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    // storeDir receives registered scans and restoreDir receives withdrawn ones. init writes both
    // into the Ini of every kind, so each window finds them when it opens.
    QString storeDir, restoreDir;

    // Registers a sheet straight through SheetStore, without a window: a yellow 400x300 JPEG named
    // after doho, in village code 25021 at scale index 2. The returned MapSheet carries the xbun
    // and fname that the database checks compare against.
    MapSheet reg(SheetKind kind, const QString& doho, int san = 0) {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        const QString p = tmp->filePath(doho + ".jpg");
        img.save(p, "JPG");
        SheetStore s(kind, storeDir);
        SheetRegistration r;
        r.scanPath = p;
        r.xcode = "25021";
        r.doho = doho;
        r.xscale = 2;
        r.san = san;
        return s.registerSheet(r);
    }
    // The district is set before xjuso1Select so that the village can then be chosen by name. The
    // default 중앙리 is code 25021; 동문리 leads to the 25022 folder, as the moved file shows.
    static void village(AddressEntry* e, const QString& v = "중앙리") {
        e->districtBox()->setCurrentText("벨모르읍");
        e->xjuso1Select();
        e->setVillageText(v);
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    // Each test starts on a freshly opened backend as a level 1 user, with new temporary folders
    // written into the Ini of all three kinds.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        vztest::makeHome();
        tmp = std::make_unique<QTemporaryDir>();
        storeDir = tmp->filePath("store");
        restoreDir = tmp->filePath("restore");
        QDir().mkpath(storeDir);
        QDir().mkpath(restoreDir);
        for (const char* k : {"zi", "wd", "pd"}) {
            Ini().writeString(k, "savedir", storeDir);
            Ini().writeString(k, "redir", restoreDir);
        }
    }

    void changeKeepsOrMovesFileAndWithdrawRestores() {
        const MapSheet a = reg(SheetKind::Zi, "4");
        reg(SheetKind::Zi, "5");
        MessageRecorder rec(true);
        Tzi_select w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        // The withdraw command is labelled 복구, and withdrawing puts the file into the restore
        // folder.
        QCOMPARE(w.withdrawButton()->text(), QString("복구"));
        w.resize(1300, 850);
        w.show();
        // The restore folder exists, so opening the window reports nothing. The missing-folder
        // test shows the opposite case.
        QVERIFY(rec.texts.isEmpty());
        village(w.address());
        w.searchClick();
        // The title carries the hit count: sheets 4 and 5 were both registered in 중앙리 as 토지.
        QCOMPARE(w.resultPanel()->title(), QString("검색된 지적(임야)도 (2건)"));
        // Row 1 is the first data row. The list is in numeric sheet order, so it holds sheet 4
        // (a), as the "4" in mdoho then confirms.
        w.xgrid()->selectDataRow(1);
        w.xgridClick();
        w.ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w.ImgView()->imageSize(), QSize(400, 300));
        QCOMPARE(w.mdoho()->text(), QString("4"));
        // Index 2 is the xscale that reg stored.
        QCOMPARE(w.mscale()->currentIndex(), 2);
        QCOMPARE(w.editAddress()->villageText(), QString("중앙리"));
        vztest::saveShot(&w, "sheet_select");
        // Same village: the name stays.
        w.mdoho()->setText("44");
        // The remark is changed with the village left alone, so this change must not rename or
        // move the file.
        w.remark()->setPlainText("고침");
        // The edit panel's 구분 opens on 토지 because the sheet was registered with san 0.
        QVERIFY(w.resanck()->button(0)->isChecked());
        QTest::mouseClick(w.resanck()->button(1), Qt::LeftButton);
        w.modifyClick();
        QCOMPARE(rec.last(), QString("수정이 완료되었습니다."));
        // The village is the same, so the stored name is still the one given at registration.
        QCOMPARE(vztest::scalar(QString("SELECT fname FROM c_zifile WHERE xbun = %1").arg(a.xbun)).toString(), a.fname);
        // The 임야 choice in the edit panel reaches the row as san 1.
        QCOMPARE(vztest::scalar(QString("SELECT san FROM c_zifile WHERE xbun = %1").arg(a.xbun)).toInt(), 1);
        // The search was run again on 토지: the changed sheet is gone from the list.
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        // New village: the file moves.
        w.xgrid()->selectDataRow(1);
        // Row 1 is now sheet 5, because sheet 4 left the 토지 list.
        w.xgridClick();
        // Only the edit panel's village changes. The move is triggered by that village differing
        // from the sheet's own.
        village(w.editAddress(), "동문리");
        rec.clear();
        w.modifyClick();
        // A change that moves the file shows an extra notice between the confirmation and the
        // completion message.
        QCOMPARE(rec.texts, QStringList({"선택한 지적(임야)도를 수정하겠습니까?", "파일을 이동하는 수정입니다.", "수정이 완료되었습니다."}));
        const QString moved = vztest::scalar("SELECT fpath FROM c_zifile WHERE doho = '5'").toString();
        // fpath is stored as the village code followed by a backslash, whatever the platform.
        QCOMPARE(moved, QString("25022\\"));
        // The search is still on 중앙리 토지, and sheet 5 now belongs to 동문리, so the list is empty.
        QCOMPARE(w.xgrid()->dataRowCount(), 0);
        // Withdraw on the 임야 list.
        QTest::mouseClick(w.address()->sanRadio()->button(1), Qt::LeftButton);
        // 중앙리 임야 now holds only sheet a, which became san 1 in the first change.
        w.searchClick();
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        w.xgrid()->selectDataRow(1);
        rec.clear();
        w.withdrawClick();
        // The confirmation and completion messages both follow the 복구 wording of the button.
        QCOMPARE(rec.texts, QStringList({"선택한 지적(임야)도를 복구하겠습니까?", "복구가 완료되었습니다."}));
        // The withdrawn file lands in restoreDir as "re_" followed by its stored name.
        QVERIFY(QFile::exists(restoreDir + "/re_" + a.fname));
        // Only sheet 5 is left after the withdrawal.
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_zifile").toInt(), 1);
        QCOMPARE(w.xgrid()->dataRowCount(), 0);
    }

    // "구분 :" of the search is a pair of radio buttons: a click picks the land or forest sheets
    // of the village, and (cadastral maps) chooses the same entry in the edit panel.
    void sanRadioPicksLandOrForestSheets_data() {
        // Each row runs the whole test for one kind, passed as an int and turned back into
        // SheetKind.
        QTest::addColumn<int>("kind");
        QTest::newRow("pd") << int(SheetKind::Pd);
        QTest::newRow("zi") << int(SheetKind::Zi);
    }
    void sanRadioPicksLandOrForestSheets() {
        QFETCH(int, kind);
        const SheetKind k = SheetKind(kind);
        // One 토지 sheet (1) and two 임야 sheets (2, 3) in the same village, so each radio choice
        // gives a different count.
        reg(k, "1", 0);
        reg(k, "2", 1);
        reg(k, "3", 1);
        MessageRecorder rec(true);
        // Both kinds are driven through the shared Tsheet_select interface.
        std::unique_ptr<Tsheet_select> w(k == SheetKind::Pd ? static_cast<Tsheet_select*>(new Tpd_select)
                                                             : new Tzi_select);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(!w->address()->sanChoice());
        SanRadio* sanck = w->address()->sanRadio();
        QVERIFY(sanck);
        QCOMPARE(sanck->button(0)->text(), QString("토지"));
        QCOMPARE(sanck->button(1)->text(), QString("임야"));
        QVERIFY(sanck->button(0)->isChecked());
        // Only the cadastral window has the edit panel's 구분 radio; the closed map window has none.
        QCOMPARE(bool(w->resanck()), k == SheetKind::Zi);
        village(w->address());
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        // Column 1 of the first row is the sheet number, so the single 토지 hit is sheet 1.
        QCOMPARE(w->xgrid()->cell(1, 1), QString("1"));
        QTest::mouseClick(sanck->button(1), Qt::LeftButton);
        QVERIFY(sanck->button(1)->isChecked());
        QVERIFY(!sanck->button(0)->isChecked());
        // In the cadastral window, a click on the search radio moves the edit radio to the same
        // entry.
        if (w->resanck()) QCOMPARE(w->resanck()->index(), 1);
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        QCOMPARE(w->xgrid()->dataRowCount(), 2);
        QCOMPARE(w->resultPanel()->title().right(4), QString("(2건)"));
        QTest::mouseClick(sanck->button(0), Qt::LeftButton);
        if (w->resanck()) QCOMPARE(w->resanck()->index(), 0);
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        // Switching and searching back and forth never raises a message.
        QVERIFY(rec.texts.isEmpty());
    }

    void missingRestoreFolderIsReportedAndRefused() {
        // The pd restore folder points at a path that is never created, and it is set before the
        // window opens so that the check made at show time sees it.
        Ini().writeString("pd", "redir", tmp->filePath("nowhere"));
        const MapSheet a = reg(SheetKind::Pd, "1");
        MessageRecorder rec(true);
        Tpd_select w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        // The missing folder is reported once, as soon as the window is shown.
        QCOMPARE(rec.texts, QStringList({"복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."}));
        village(w.address());
        w.searchClick();
        w.xgrid()->selectDataRow(1);
        // guardedCommand reports the withdraw as refused; the checks below show that nothing
        // moved.
        QVERIFY(!guardedCommand(&w, [&] { w.withdrawClick(); }));
        QVERIFY(QFile::exists(storeDir + "/25021/" + a.fname));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_pdfile").toInt(), 1);
        // The refusal must not create the missing folder.
        QVERIFY(!QDir(tmp->filePath("nowhere")).exists());
    }

    void levelTwoHasNoChangeCommands() {
        reg(SheetKind::Wd, "2");
        // The sheet was registered at level 1; only the window is opened as level 2.
        vztest::setUser(2);
        MessageRecorder rec(true);
        Twd_select w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QVERIFY(!w.modifyButton()->isVisible());
        QVERIFY(!w.withdrawButton()->isVisible());
        village(w.address());
        w.searchClick();
        w.xgrid()->selectDataRow(1);
        w.xgridClick();
        // The change commands are hidden, and calling their slots directly is still refused,
        // leaving the row in place.
        QVERIFY(!guardedCommand(&w, [&] { w.withdrawClick(); }));
        QVERIFY(!guardedCommand(&w, [&] { w.modifyClick(); }));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_wdfile").toInt(), 1);
    }

    // The edit village is the opened sheet's own: changing only the remark after the search
    // panel moved on to another village leaves the sheet in its village. A remark typed longer
    // than its column is cut at 100 bytes in the field and stored whole as shown.
    void changeKeepsTheOpenedSheetsVillage_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("wd") << int(SheetKind::Wd);
        QTest::newRow("pd") << int(SheetKind::Pd);
        QTest::newRow("zi") << int(SheetKind::Zi);
    }
    void changeKeepsTheOpenedSheetsVillage() {
        QFETCH(int, kind);
        // SheetKindInfo supplies the table name of the kind for the database checks.
        const SheetKindInfo& k = SheetKindInfo::of(SheetKind(kind));
        const MapSheet a = reg(SheetKind(kind), "4");
        MessageRecorder rec(true);
        // The generic window is built directly from the kind, without a kind-specific subclass.
        auto w = std::make_unique<Tsheet_select>(SheetKind(kind));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1300, 850);
        w->show();
        village(w->address());
        // The search button is found by its 검색 text.
        QPushButton* search = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "검색") search = b;
        QVERIFY(search);
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        w->xgrid()->selectDataRow(1);
        w->xgridClick();
        QCOMPARE(w->editAddress()->villageText(), QString("중앙리"));
        // The search panel now shows another village, but the opened sheet's edit village must
        // stay 중앙리.
        village(w->address(), "동문리");   // the search panel moves on, the sheet stays open
        w->remark()->setFocus();
        // 0xAC00 is a Hangul syllable counted as 2 bytes, so 60 syllables make 120 bytes against a
        // 100-byte limit.
        vztest::typeText(w->remark(), QString(60, QChar(0xAC00)));   // 60 syllables, 120 bytes
        // The field keeps 100 bytes, which is 50 syllables; the rest is dropped while typing.
        QCOMPARE(w->remark()->toPlainText(), QString(50, QChar(0xAC00)));
        QTest::mouseClick(w->modifyButton(), Qt::LeftButton);
        QCOMPARE(rec.last(), QString("수정이 완료되었습니다."));
        const QString where = QString(" FROM %1 WHERE xbun = %2").arg(k.table).arg(a.xbun);
        // The sheet stays in code 25021, so the village of the search panel was not applied to it.
        QCOMPARE(vztest::scalar("SELECT xcode" + where).toString(), QString("25021"));
        QCOMPARE(vztest::scalar("SELECT fname" + where).toString(), a.fname);
        QCOMPARE(vztest::scalar("SELECT remark" + where).toString(), QString(50, QChar(0xAC00)));
        // The trimmed remark fits its column, so no message reports it as too long.
        for (const QString& t : rec.texts) QVERIFY2(!t.contains("too long"), qPrintable(t));
    }
};

QTEST_MAIN(TestSheetSelect)
#include "tst_sheet_select.moc"
