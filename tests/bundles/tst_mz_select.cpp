// The area-book edit window: searches by parcel and by kind, a sheet change that re-files the
// scan, the parcel commands and the withdrawal, and level 2 refused.
#include "bundles/mz_selectu.h"
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

// init registers two sheets straight through MzStore. Sheet a is from 2004, kind 1, with parcels
// 12-3 and 40-0. A second sheet is from 2006, kind 2, with parcel 12-3 only.
class TestMzSelect : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    // storeDir is the configured savedir, where sheets are filed. reDir is the configured redir,
    // which receives the scan of a withdrawn sheet.
    QString storeDir, reDir;
    // a holds the xbun of the 2004 sheet, so later queries can check that exact row.
    qint64 a = 0;

    // Every parcel uses place code 25021 and category "01", so only the numbers tell the parcels
    // apart.
    static MzParcel parcel(int juso1, int juso2) {
        MzParcel p;
        p.xcode = "25021";
        p.juso1 = juso1;
        p.juso2 = juso2;
        p.zimok = "01";
        return p;
    }
    // Writes a 300x200 PNG named from year and kind, so "2004" with kind 1 gives 20041.png. It
    // registers the sheet without the window and returns its xbun.
    qint64 registerSheet(const QString& year, int kind, QList<MzParcel> parcels) {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::cyan);
        const QString scan = tmp->filePath(year + QString::number(kind) + ".png");
        img.save(scan, "PNG");
        MzStore store(storeDir);
        MzRegistration r;
        r.scanPath = scan;
        r.year = year;
        r.xkind = kind;
        r.parcels = parcels;
        return store.registerSheet(r).xbun;
    }
    // Page 0 is the parcel search. suiButton18Click runs the search for whichever page is current.
    static void searchParcel(Tmz_select& w, const QString& main, const QString& sub) {
        w.searchPages()->setCurrentIndex(0);
        w.address()->districtBox()->setCurrentText("벨모르읍");
        w.address()->xjuso1Select();
        w.address()->setVillageText("중앙리");
        w.address()->setNumbers(main, sub);
        w.suiButton18Click();
    }
    // Clicking data row 1 loads that sheet into the edit fields and the parcel grid.
    static void openFirst(Tmz_select& w) {
        w.xgrid()->selectDataRow(1);
        w.xgridClick();
    }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 12);
        vztest::makeHome();
        tmp = std::make_unique<QTemporaryDir>();
        storeDir = tmp->filePath("store");
        reDir = tmp->filePath("restore");
        QDir().mkpath(storeDir);
        QDir().mkpath(reDir);
        Ini().writeString("mz", "savedir", storeDir);
        Ini().writeString("mz", "redir", reDir);
        a = registerSheet("2004", 1, {parcel(12, 3), parcel(40, 0)});
        registerSheet("2006", 2, {parcel(12, 3)});
    }
    void cleanup() { vztest::closeBackend(); }

    void searchesChangeAndParcelCommands() {
        MessageRecorder rec(true);
        Tmz_select w;
        w.resize(1400, 900);
        w.show();
        QVERIFY(rec.texts.isEmpty());   // the restore folder exists
        searchParcel(w, "12", "3");
        QCOMPARE(w.xgrid()->dataRowCount(), 2);
        QCOMPARE(w.resultPanel()->title(), QString("검색된 면적측정부 (2건)"));
        // Kind search needs the year range.
        w.searchPages()->setCurrentIndex(1);
        // Without a year range, the kind search refuses to run.
        w.suiButton18Click();
        QCOMPARE(rec.last(), QString("대량의 정보 검색입니다. 연도 범위를 지정하십시오."));
        w.years()->setChecked(true);
        w.years()->setYears("2000", "2005");
        // A range of 2000 to 2005 excludes the 2006 sheet, so only sheet a is found.
        w.xkind()->setCurrentIndex(0);
        w.suiButton18Click();
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        QCOMPARE(w.xgrid()->cell(5, 1), QString("2"));
        openFirst(w);
        // openSheet shows that the form now holds sheet a.
        QCOMPARE(w.openSheet().xbun, a);
        QCOMPARE(w.mdate()->text(), QString("2004"));
        QCOMPARE(w.zgrid()->dataRowCount(), 2);
        vztest::saveShot(&w, "mz_select");

        // Change of the year: the scan moves into the new year's folder.
        w.mdate()->setText("2005");
        w.mscale()->setCurrentIndex(2);
        w.suiButton15Click();
        QCOMPARE(rec.last(), QString("수정이 완료되었습니다."));
        QCOMPARE(vztest::scalar(QString("SELECT fpath FROM c_mzfile WHERE xbun = %1").arg(a)).toString(), QString("25021\\2005\\"));
        QCOMPARE(vztest::scalar(QString("SELECT xscale FROM c_mzfile WHERE xbun = %1").arg(a)).toInt(), 2);
        QCOMPARE(QDir(storeDir + "/25021/2005").entryList(QDir::Files).size(), 1);
        QCOMPARE(w.xgrid()->cell(1, 1), QString("2005"));   // the search ran again

        // Parcels: add, refuse the duplicate, correct the clicked row, delete it again.
        openFirst(w);
        // Page 1 holds the second address entry, which the parcel commands read from.
        w.pages()->setCurrentIndex(1);
        w.reAddress()->districtBox()->setCurrentText("벨모르읍");
        w.reAddress()->xjuso1Select();
        w.reAddress()->setVillageText("중앙리");
        w.reAddress()->setNumbers("77", "");
        w.suiButton4Click();
        QCOMPARE(rec.last(), QString("추가되었습니다."));
        QCOMPARE(w.zgrid()->dataRowCount(), 3);
        // An empty sub number and "0" name the same lot, so this second add of 77 is refused.
        w.reAddress()->setNumbers("77", "0");
        w.suiButton4Click();
        QCOMPARE(rec.last(), QString("이미 추가된 지번입니다! 확인하십시오."));
        // Column 4 holds the main number. The row is found by value because the test does not rely
        // on the order of the grid.
        for (int r = 1; r <= w.zgrid()->dataRowCount(); ++r)
            if (w.zgrid()->cell(4, r) == "77") w.zgrid()->selectDataRow(r);
        // Clicking a parcel row copies it into the second address entry, which is what the update
        // below changes.
        w.zgridClick();
        QCOMPARE(w.reAddress()->mainText(), QString("77"));
        w.reAddress()->setNumbers("78", "1");
        // The clicked parcel is rewritten to 78-1 in c_mzjuso rather than added as a new row.
        w.suiButton5Click();
        QCOMPARE(rec.last(), QString("수정되었습니다."));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_mzjuso WHERE juso1 = 78 AND juso2 = 1").toInt(), 1);
        for (int r = 1; r <= w.zgrid()->dataRowCount(); ++r)
            if (w.zgrid()->cell(4, r) == "78") w.zgrid()->selectDataRow(r);
        // Deleting the selected 78-1 row brings the grid and the panel title back to two parcels.
        w.suiButton10Click();
        QCOMPARE(rec.last(), QString("삭제 되었습니다."));
        QCOMPARE(w.zgrid()->dataRowCount(), 2);
        QCOMPARE(w.parcelPanel()->title(), QString("등록된 지번 (2건)"));

        // Withdrawal of the whole sheet.
        w.pages()->setCurrentIndex(0);
        // Withdrawal removes the sheet's rows from both tables, moves its single scan into reDir
        // and empties the result grid.
        w.suiButton26Click();
        QCOMPARE(rec.last(), QString("한 묶음의 복구가 완료되었습니다."));
        QCOMPARE(vztest::scalar(QString("SELECT COUNT(*) FROM c_mzfile WHERE xbun = %1").arg(a)).toInt(), 0);
        QCOMPARE(vztest::scalar(QString("SELECT COUNT(*) FROM c_mzjuso WHERE xbun = %1").arg(a)).toInt(), 0);
        QCOMPARE(QDir(reDir).entryList(QDir::Files).size(), 1);
        QCOMPARE(w.xgrid()->dataRowCount(), 0);
    }

    void missingRestoreFolderIsReportedAndLevelTwoChangesNothing() {
        // The restore folder is checked when the window is built, so the bad path must be written
        // before Tmz_select is constructed.
        Ini().writeString("mz", "redir", tmp->filePath("nowhere"));
        MessageRecorder rec(true);
        vztest::setUser(2, 9);
        Tmz_select w;
        w.show();
        QCOMPARE(rec.last(), QString("복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."));
        searchParcel(w, "40", "0");
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        openFirst(w);
        w.mdate()->setText("2003");
        // Clearing the recorder leaves only the two refusals to compare.
        rec.clear();
        // guardedCommand returns false for both commands at level 2, and the changed year never
        // reaches the table, which still holds 2004.
        QVERIFY(!guardedCommand(&w, [&] { w.suiButton15Click(); }));
        QVERIFY(!guardedCommand(&w, [&] { w.suiButton26Click(); }));
        QCOMPARE(rec.texts, (QStringList{"사용 권한이 없는 기능입니다! 확인하십시오.", "사용 권한이 없는 기능입니다! 확인하십시오."}));
        QCOMPARE(vztest::scalar(QString("SELECT xdate FROM c_mzfile WHERE xbun = %1").arg(a)).toString(), QString("2004"));
    }

    // A sheet whose kind has no lookup row shows its own kind, not the one of the sheet opened
    // before, and "수정" of its remark keeps that kind.
    void sheetWithAnUnknownKindKeepsIt() {
        const qint64 odd = registerSheet("2008", 77, {parcel(12, 3)});
        MessageRecorder rec(true);
        Tmz_select w;
        w.show();
        searchParcel(w, "12", "3");
        // The search finds three sheets: the two from init and the odd one.
        QCOMPARE(w.xgrid()->dataRowCount(), 3);
        int oddRow = 0, knownRow = 0;
        // Column 1 is the year. The odd sheet is the 2008 row, and knownRow ends as whichever
        // other row comes last.
        for (int r = 1; r <= 3; ++r) {
            if (w.xgrid()->cell(1, r) == "2008") oddRow = r;
            else knownRow = r;
        }
        QVERIFY(oddRow && knownRow);
        // A known kind is opened first, so a stale selection would show if the odd sheet kept it.
        w.xgrid()->selectDataRow(knownRow);
        w.xgridClick();
        QVERIFY(w.mxkind()->currentIndex() >= 0);
        w.xgrid()->selectDataRow(oddRow);
        w.xgridClick();
        // An index of -1 with the placeholder text means no kind is selected, not the kind of the
        // previous sheet.
        QCOMPARE(w.mxkind()->currentIndex(), -1);
        QCOMPARE(w.mxkind()->placeholderText(), QString("자료없음"));
        w.remark()->setFocus();
        vztest::typeText(w.remark(), "비고");
        QPushButton* change = nullptr;
        // The visible change button is clicked as a user would click it, instead of calling its
        // slot directly.
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == "수정" && b->isVisible()) change = b;
        QVERIFY(change);
        QTest::mouseClick(change, Qt::LeftButton);
        QVERIFY2(rec.texts.contains("수정이 완료되었습니다."), qPrintable(rec.texts.join(" | ")));
        // After saving, the odd kind 77 is still stored and the typed remark is written.
        QCOMPARE(vztest::scalar(QString("SELECT xkind FROM c_mzfile WHERE xbun = %1").arg(odd)).toInt(), 77);
        QCOMPARE(vztest::scalar(QString("SELECT remark FROM c_mzfile WHERE xbun = %1").arg(odd)).toString(), QString("비고"));
    }
};

QTEST_MAIN(TestMzSelect)
#include "tst_mz_select.moc"
