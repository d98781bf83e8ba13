// The survey-map edit window driven like a user: search, open, commands on the open bundle,
// parcels, attachments, the restore folder and rights.
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "bundles/ck_select_factory.h"
#include "bundles/ck_selectu.h"
#include "bundles/ck_store.h"
#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

int count(const QString& table, qint64 xbun) {
    return vztest::scalar(QString("SELECT COUNT(*) FROM %1 WHERE xbun = %2").arg(table).arg(xbun)).toInt();
}

// Creates the parent folder first, because QImage::save does not create directories. The result is
// a 400 x 300 image filled with colour and outlined 20 pixels in from each edge. It is always
// saved in JPG format, whatever suffix the path has. A failed write stops the whole run through
// qFatal instead of failing one test.
void writeScan(const QString& path, const QColor& colour) {
    QDir().mkpath(QFileInfo(path).path());
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.drawRect(20, 20, 360, 260);
    p.end();
    if (!img.save(path, "JPG")) qFatal("cannot write %s", qPrintable(path));
}

// Every parcel gets the same xcode, so all of them fall in the village that searchParcel chooses.
// With registerBundle's defaults, parcel(0, 12, 3, ...) is the one that the default search 12-3
// finds.
CkParcel parcel(int san, int juso1, int juso2, const QString& zimok, int xv, int yv) {
    CkParcel p;
    p.xcode = "25021"; // 벨모르읍 중앙리
    p.san = san;
    p.juso1 = juso1;
    p.juso2 = juso2;
    p.zimok = zimok;
    p.xv = xv;
    p.yv = yv;
    return p;
}

// Chooses a district and a village of an address entry as the user does from the lists.
void chooseVillage(AddressEntry& e, const QString& district, const QString& village) {
    // QVERIFY returns only from this helper on failure, so the calling test goes on, with the
    // failure already recorded. xjuso1Select is called between the two choices, as a user's pick
    // of a district would be, before the village is looked up by its text.
    e.districtBox()->setCurrentIndex(e.districtBox()->findText(district));
    QVERIFY(e.districtBox()->currentIndex() >= 0);
    e.xjuso1Select();
    e.villageBox()->setCurrentIndex(e.villageBox()->findText(village));
    QVERIFY(e.villageBox()->currentIndex() >= 0);
}

} // namespace

// Each test starts from init's fresh backend, user and temporary folders. registerBundle writes
// bundles directly through CkStore, and the Tck_select window is then driven against them.
class TestCkEditWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    // These folders are rebuilt under tmp by every init. The ini entries ck/savedir and ck/redir
    // point at storeDir and redir. srcDir is only created when writeScan first writes into it.
    QString storeDir, redir, srcDir;
    // QtTest uses one object for all test functions and data rows, and init never resets serial.
    // It therefore keeps growing, which keeps the map%1 and att%1_%2 names distinct across the
    // whole run.
    int serial = 0;

    // By default this registers a kind 2 bundle with one attachment, survey date 2011-06-01, and
    // two parcels: 12-3 with san 0 and 7-0 with san 1. It writes a fresh scan file, plus one file
    // per attachment, and returns the key that CkStore::registerBundle reports.
    qint64 registerBundle(int kind = 2, int attachments = 1, const QString& surveyDate = "2011-06-01",
                          const QList<CkParcel>& parcels = {}) {
        ++serial;
        CkRegistration r;
        r.scanPath = srcDir + QString("/map%1.jpg").arg(serial);
        writeScan(r.scanPath, QColor(200, 220, 255));
        r.surveyDate = surveyDate;
        // serial % 9 + 1 stays between 1 and 9, so the day is always a single digit after "0". For
        // example, serial 9 gives 2011-07-01 and serial 10 gives 2011-07-02.
        r.inspectionDate = "2011-07-0" + QString::number(serial % 9 + 1);
        r.values.xkind = kind;
        r.values.xscale = 4;
        r.parcels = parcels;
        if (r.parcels.isEmpty()) r.parcels << parcel(0, 12, 3, "01", 100, 120) << parcel(1, 7, 0, "02", 250, 200);
        // Attachment i is passed with the number i as the first field of CkAttachmentSource, so a
        // bundle with two attachments uses 0 and 1.
        for (int i = 0; i < attachments; ++i) {
            const QString p = srcDir + QString("/att%1_%2.jpg").arg(serial).arg(i);
            writeScan(p, QColor(255, 230, 200));
            r.attachments << CkAttachmentSource{i, p};
        }
        CkStore s(storeDir);
        return s.registerBundle(r).xbun;
    }

    // Search by the parcel 벨모르읍 중앙리 12-3 (or the lot numbers given).
    void searchParcel(Tck_select& w, const QString& main = "12", const QString& sub = "3") {
        // The defaults 12 and 3 match the first default parcel of registerBundle, so every bundle
        // registered with default parcels is a hit. suiButton18Click is run through
        // guardedCommand, the same way the other tests call commands.
        chooseVillage(*w.xjuso, "벨모르읍", "중앙리");
        w.xjuso->setNumbers(main, sub);
        guardedCommand(&w, [&] { w.suiButton18Click(); });
    }

    // Scans the zgrid data rows from 1 upward, comparing column 4 of each row with juso1 as text.
    // cell takes the column first and the row second. The function returns 0 when no row matches,
    // which callers test with row > 0.
    int parcelRow(Tck_select& w, int juso1) {
        for (int r = 1; r <= w.zgrid->dataRowCount(); ++r)
            if (w.zgrid->cell(4, r) == QString::number(juso1)) return r;
        return 0;
    }

private Q_SLOTS:
    // initTestCase_data supplies global rows, so QtTest runs every test function once per row
    // given by VZ_BACKENDS.
    void initTestCase_data() { VZ_BACKENDS(); }
    // The user is set before any window is built. The tests show that level 1 reaches the commands
    // and level 2 does not. Replacing tmp destroys the previous QTemporaryDir, which removes its
    // folder and everything under it.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        vztest::makeHome();
        tmp = std::make_unique<QTemporaryDir>();
        storeDir = tmp->filePath("store");
        redir = tmp->filePath("restore");
        srcDir = tmp->filePath("user");
        QDir().mkpath(storeDir);
        QDir().mkpath(redir);
        ProfileFile ini(AppPaths::iniPath());
        ini.writeString("ck", "savedir", storeDir);
        ini.writeString("ck", "redir", redir);
    }
    void cleanup() { vztest::closeBackend(); }

    // The withdrawal takes the bundle open in the window, not the row selected afterwards.
    void commandsActOnTheOpenBundleNotTheSelectedRow() {
        const qint64 a = registerBundle();
        const qint64 b = registerBundle();
        MessageRecorder rec(true);
        Tck_select w;
        searchParcel(w);
        QCOMPARE(w.xgrid->dataRowCount(), 2);
        // Two hits open nothing until a row is double-clicked, unlike the single hit checked at
        // the end of this test.
        QVERIFY(!w.openBundle().isOpen());
        const int rowA = w.xgrid->cell(1, 1).toLongLong() == a ? 1 : 2;
        guardedCommand(&w, [&] { w.xgridDblClick(rowA); });
        QCOMPARE(w.openBundle().xbun, a);
        QVERIFY(!w.ImgView->isEmpty());
        w.xgrid->selectDataRow(3 - rowA); // the user clicks the other row
        guardedCommand(&w, [&] { w.suiButton26Click(); });
        QVERIFY2(rec.texts.contains("한 묶음의 복구가 완료되었습니다."), qPrintable(rec.texts.join(" | ")));
        // a has left all three tables, while b keeps its scan row and its one attachment.
        QCOMPARE(count("c_ckfile", a), 0);
        QCOMPARE(count("c_ckjuso", a), 0);
        QCOMPARE(count("c_ckextfile", a), 0);
        QCOMPARE(count("c_ckfile", b), 1);
        QCOMPARE(count("c_ckextfile", b), 1);
        QCOMPARE(QDir(redir).entryList(QDir::Files).size(), 2); // scan and attachment of a
        // The search ran again: only b is left, and a single hit opens at once.
        QCOMPARE(w.xgrid->dataRowCount(), 1);
        QCOMPARE(w.openBundle().xbun, b);
    }

    // The result list centres 측량일자 and 검사자 and puts 도호 to the right; the rest stay left.
    void resultColumnsAreAlignedAsListed() {
        registerBundle();
        registerBundle();
        MessageRecorder rec(true);
        Tck_select w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        chooseVillage(*w.xjuso, "벨모르읍", "중앙리");
        w.xjuso->setNumbers("12", "3");
        QTest::mouseClick(w.suiButton18, Qt::LeftButton);
        QCOMPARE(w.xgrid->dataRowCount(), 2);
        // Captions come from headerTexts(true). Column 0 is left out, and columns 1 to 9 are
        // checked for both result rows.
        const QStringList captions = w.xgrid->headerTexts(true);
        for (int r = 0; r < 2; ++r)
            for (int c = 1; c < 10; ++c) {
                // For example, a column captioned 측량일자 must report exactly Qt::AlignCenter. A
                // column with any other caption than the three listed must be left-aligned and
                // vertically centred.
                const int want = captions[c] == "측량일자" || captions[c] == "검사자" ? int(Qt::AlignCenter)
                                 : captions[c] == "도호"                          ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                                  : int(Qt::AlignLeft | Qt::AlignVCenter);
                // A textAlignment of 0 means no alignment was set on the item, which displays as
                // left-aligned and vertically centred, so it is counted as that.
                QCOMPARE(w.xgrid->item(r, c)->textAlignment() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                                     : w.xgrid->item(r, c)->textAlignment(),
                         want);
            }
    }

    void kindFilterAllMeansNoFilter() {
        // Kinds 1 and 3 differ, so only an unfiltered search finds both. These bundles have no
        // attachments.
        registerBundle(1, 0);
        registerBundle(3, 0);
        MessageRecorder rec(true);
        Tck_select w;
        w.dhck->setChecked(true);
        w.xkind->setCurrentIndex(0);
        QCOMPARE(w.xkind->currentText(), QString("전체"));
        searchParcel(w);
        QCOMPARE(w.xgrid->dataRowCount(), 2);
        // The item is chosen by its data value 3, not by its position, so the list order does not
        // matter.
        w.xkind->setCurrentIndex(w.xkind->findData(3));
        searchParcel(w);
        QCOMPARE(w.xgrid->dataRowCount(), 1);
        QCOMPARE(w.resultPanel->title(), QString("검색된 측량결과도 (1건)"));
    }

    // The arrows step through the lot numbers registered in c_ckjuso and search at once; with
    // the year box on, each candidate is judged by the survey year of its own bundle.
    void steppingArrowMovesToTheNextRegisteredParcelAndSearches() {
        // Parcels in lot order are 12-3 in a (2011), 12-5 with san 1 in c, 12-7 and 13-1 in b
        // (2015), and 20-0 in c (2011). Stepping moves through this order and skips candidates by
        // the rules below.
        const qint64 a = registerBundle(2, 0, "2011-06-01", {parcel(0, 12, 3, "01", 100, 120)});
        const qint64 b = registerBundle(2, 0, "2015-03-02", {parcel(0, 12, 7, "01", 90, 90), parcel(0, 13, 1, "01", 50, 50)});
        const qint64 c = registerBundle(2, 0, "2011-09-01", {parcel(0, 20, 0, "01", 60, 60), parcel(1, 12, 5, "01", 60, 60)});
        MessageRecorder rec(true);
        Tck_select w;
        QVERIFY(!w.xjuso->upButton()->isHidden());
        QCOMPARE(w.xjuso->upButton()->toolTip(), QString("전 번지 바로 검색"));
        QCOMPARE(w.xjuso->downButton()->toolTip(), QString("후 번지 바로 검색"));
        chooseVillage(*w.xjuso, "벨모르읍", "중앙리");
        w.xjuso->setNumbers("12", "3");
        w.xjuso->upButton()->click(); // 12-5 is a forest parcel: passed over
        QCOMPARE(w.xjuso->mainText(), QString("12"));
        QCOMPARE(w.xjuso->subText(), QString("7"));
        QCOMPARE(w.xgrid->dataRowCount(), 1);
        QCOMPARE(w.openBundle().xbun, b);
        QCOMPARE(w.resultPanel->title(), QString("검색된 측량결과도 (1건)"));
        // Stepping and the search that follows it raise no message at all.
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join(" | ")));

        // With the year box on, 12-7 (2015) is passed over for 20-0 (2011).
        w.feck->setChecked(true);
        // Both ends are 2011, so the range covers one year only.
        w.years->setYears("2011", "2011");
        w.xjuso->setNumbers("12", "3");
        w.xjuso->upButton()->click();
        QCOMPARE(w.xjuso->mainText(), QString("20"));
        QCOMPARE(w.xjuso->subText(), QString("0"));
        QCOMPARE(w.openBundle().xbun, c);
        // Down from 20-0 passes over 13-1 and 12-7 (2015) and lands on 12-3 (2011).
        w.xjuso->setNumbers("20", "0");
        w.xjuso->downButton()->click();
        QCOMPARE(w.xjuso->mainText(), QString("12"));
        QCOMPARE(w.xjuso->subText(), QString("3"));
        QCOMPARE(w.openBundle().xbun, a);
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join(" | ")));
    }

    // The year range filters the address search; " 순번" turns it into a serial-number range.
    void rangeFieldsSearchSerialNumbersAndRefuseReversedRanges() {
        // a keeps the default survey year 2011 and b has 2015, so a year filter of 2015 separates
        // them.
        const qint64 a = registerBundle(2, 0);
        const qint64 b = registerBundle(2, 0, "2015-03-02");
        MessageRecorder rec(true);
        Tck_select w;
        w.feck->setChecked(true);
        // Start 2015 and end 2010 form a reversed range. The search is refused with a single
        // message and the grid stays empty.
        w.years->setYears("2015", "2010");
        searchParcel(w);
        QCOMPARE(rec.texts, QStringList({"시작 연도가 끝 연도보다 큽니다! 확인하십시오."}));
        QCOMPARE(w.xgrid->dataRowCount(), 0);
        w.years->setYears("2015", "2015");
        searchParcel(w);
        QCOMPARE(w.xgrid->dataRowCount(), 1);
        QCOMPARE(w.openBundle().xbun, b);

        // xsw switches the range fields to serial numbers. The address entry and dhck are hidden,
        // feck is relabelled and checked, and the range is preset to 1 through 100000, which takes
        // in both bundles.
        w.xsw->click();
        QVERIFY(w.xjuso->isHidden());
        QVERIFY(w.dhck->isHidden());
        QCOMPARE(w.feck->text(), QString(" 일련번호 :"));
        QVERIFY(w.feck->isChecked());
        QCOMPARE(w.f_edate1->text(), QString("1"));
        QCOMPARE(w.f_edate2->text(), QString("100000"));
        rec.clear();
        guardedCommand(&w, [&] { w.suiButton18Click(); });
        QCOMPARE(w.xgrid->dataRowCount(), 2);
        QCOMPARE(w.xgrid->cell(1, 1).toLongLong(), a); // key order
        // This relies on b's key being larger than a's, so giving b first forms a reversed serial
        // range.
        w.years->setYears(QString::number(b), QString::number(a));
        guardedCommand(&w, [&] { w.suiButton18Click(); });
        QCOMPARE(rec.texts, QStringList({"시작 일련번호가 끝 일련번호보다 큽니다! 확인하십시오."}));
        // With feck unchecked, only f_edate1 is used. It still holds b's key from the setYears
        // call above, so only b is found.
        w.feck->click(); // one serial number
        QVERIFY(w.f_edate2->isHidden());
        guardedCommand(&w, [&] { w.suiButton18Click(); });
        QCOMPARE(w.xgrid->dataRowCount(), 1);
        QCOMPARE(w.openBundle().xbun, b);

        // Switching back restores the address entry and both range fields, unchecks feck, and
        // resets the start field to the current year.
        w.xsw->click();
        QVERIFY(!w.xjuso->isHidden());
        QVERIFY(!w.f_edate2->isHidden());
        QCOMPARE(w.feck->text(), QString(" 측량연도 :"));
        QVERIFY(!w.feck->isChecked());
        QCOMPARE(w.f_edate1->text(), QString::number(QDate::currentDate().year()));
    }

    // The bundle has two attachments, so the moved set is three files: the scan and both
    // attachments.
    void yearChangeFromTheWindowMovesTheFiles() {
        const qint64 a = registerBundle(2, 2);
        MessageRecorder rec(true);
        Tck_select w;
        searchParcel(w);
        QCOMPARE(w.openBundle().xbun, a);
        // Only the survey date's year decides the folder. Changing 2011-06-01 to 2009-05-01 moves
        // the files from store/2011 to store/2009.
        w.medate->setText("2009-05-01");
        w.mename->setText("새측량자");
        guardedCommand(&w, [&] { w.suiButton15Click(); });
        QVERIFY2(rec.texts.contains("수정이 완료되었습니다."), qPrintable(rec.texts.join(" | ")));
        // fpath holds the year folder name ending in a backslash, relative to the store folder.
        QCOMPARE(vztest::scalar(QString("SELECT fpath FROM c_ckfile WHERE xbun = %1").arg(a)).toString(), QString("2009\\"));
        QCOMPARE(QDir(storeDir + "/2009").entryList(QDir::Files).size(), 3);
        QCOMPARE(QDir(storeDir + "/2011").entryList(QDir::Files).size(), 0);
        QCOMPARE(w.openBundle().fpath, QString("2009\\")); // reopened by the search that follows
        QCOMPARE(w.mename->text(), QString("새측량자"));
    }

    void parcelWithdrawalAndCorrectionNeedExactlyOneRow() {
        const qint64 a = registerBundle(2, 0);
        // Inserted directly with juso2 NULL and zimok '08', this gives the bundle three parcels:
        // the two defaults plus 45.
        vztest::execSql(QString("INSERT INTO c_ckjuso(xbun, xcode, san, juso1, juso2, zimok, xv, yv) "
                                "VALUES (%1, '25021', 0, 45, NULL, '08', 10, 10)").arg(a));
        MessageRecorder rec(true);
        Tck_select w;
        searchParcel(w);
        QCOMPARE(w.openBundle().xbun, a);
        QCOMPARE(w.zgrid->dataRowCount(), 3);
        int row = parcelRow(w, 45);
        QVERIFY(row > 0);
        QCOMPARE(w.zgrid->cell(5, row), QString()); // NULL sub number shows empty

        // Correct the NULL row: fill the entry from it, change the land category.
        w.zgrid->selectDataRow(row);
        // Clicking the selected row fills rexjuso from it. The NULL sub number appears as empty
        // text.
        guardedCommand(&w, [&] { w.zgridClick(row); });
        QCOMPARE(w.rexjuso->mainText(), QString("45"));
        QCOMPARE(w.rexjuso->subText(), QString());
        QCOMPARE(w.rexjuso->villageText(), QString("중앙리"));
        // The category is chosen by its data "09". The correction then changes zimok but leaves xv
        // at 10.
        w.zimok2->setCurrentIndex(w.zimok2->findData("09"));
        rec.clear();
        guardedCommand(&w, [&] { w.suiButton5Click(); });
        QVERIFY2(rec.texts.contains("수정되었습니다."), qPrintable(rec.texts.join(" | ")));
        QCOMPARE(vztest::scalar(QString("SELECT zimok FROM c_ckjuso WHERE xbun = %1 AND juso1 = 45").arg(a)).toString(),
                 QString("09"));
        QCOMPARE(vztest::scalar(QString("SELECT xv FROM c_ckjuso WHERE xbun = %1 AND juso1 = 45").arg(a)).toInt(), 10);

        // Another station withdraws the row meanwhile: nothing is deleted, no success message.
        row = parcelRow(w, 45);
        w.zgrid->selectDataRow(row);
        // The grid still shows 45 while the stored row now says 46. The withdrawal therefore acts
        // on values that no longer match any row.
        vztest::execSql(QString("UPDATE c_ckjuso SET juso1 = 46 WHERE xbun = %1 AND juso1 = 45").arg(a));
        rec.clear();
        guardedCommand(&w, [&] { w.suiButton10Click(); });
        QVERIFY(!rec.texts.contains("삭제 되었습니다."));
        QCOMPARE(count("c_ckjuso", a), 3);

        // After a fresh load the row goes, then the next, and the last one stays.
        guardedCommand(&w, [&] { w.xgridDblClick(1); });
        for (int left = 3; left > 1; --left) {
            w.zgrid->selectDataRow(1);
            rec.clear();
            guardedCommand(&w, [&] { w.suiButton10Click(); });
            QVERIFY2(rec.texts.contains("삭제 되었습니다."), qPrintable(rec.texts.join(" | ")));
            QCOMPARE(count("c_ckjuso", a), left - 1);
        }
        w.zgrid->selectDataRow(1);
        rec.clear();
        guardedCommand(&w, [&] { w.suiButton10Click(); });
        QCOMPARE(rec.texts, QStringList({"한개 이상의 지번은 존재해야 합니다! 복구를 선택하여 다시 입력하십시오."}));
        QCOMPARE(count("c_ckjuso", a), 1);
    }

    void newParcelGetsItsMarkerCentre() {
        const qint64 a = registerBundle(2, 0);
        MessageRecorder rec(true);
        Tck_select w;
        // The window is given a fixed size, so the view centre the marker takes is a definite
        // image pixel.
        w.resize(1200, 800);
        searchParcel(w);
        chooseVillage(*w.rexjuso, "벨모르읍", "중앙리");
        w.rexjuso->setNumbers("12", "3");
        w.zimok2->setCurrentIndex(w.zimok2->findData("01"));
        // 12-3 with category "01" is already a parcel of the default bundle, so it is refused
        // before placing starts.
        guardedCommand(&w, [&] { w.suiButton7Click(); }); // stored already
        QCOMPARE(rec.last(), QString("이미 추가된 지번입니다! 확인하십시오."));
        QVERIFY(!w.placing());
        // An empty sub number is accepted here and is stored as juso2 0, as the last check shows.
        w.rexjuso->setNumbers("99", QString());
        guardedCommand(&w, [&] { w.suiButton7Click(); });
        QVERIFY(w.placing());
        const QPoint centre = w.ImgView->viewCentreImagePixel();
        // The marker is stored at the view centre read just before the call. The check allows a
        // difference of one pixel in each axis.
        guardedCommand(&w, [&] { w.suiButton4Click(); });
        QCOMPARE(rec.last(), QString("지번이 추가되었습니다."));
        QCOMPARE(count("c_ckjuso", a), 3);
        const int xv = vztest::scalar(QString("SELECT xv FROM c_ckjuso WHERE xbun = %1 AND juso1 = 99").arg(a)).toInt();
        const int yv = vztest::scalar(QString("SELECT yv FROM c_ckjuso WHERE xbun = %1 AND juso1 = 99").arg(a)).toInt();
        QVERIFY2(qAbs(xv - centre.x()) <= 1 && qAbs(yv - centre.y()) <= 1,
                 qPrintable(QString("%1,%2 vs %3,%4").arg(xv).arg(yv).arg(centre.x()).arg(centre.y())));
        QCOMPARE(vztest::scalar(QString("SELECT juso2 FROM c_ckjuso WHERE xbun = %1 AND juso1 = 99").arg(a)).toInt(), 0);
    }

    void attachmentsAddReKindShowAndWithdraw() {
        const qint64 a = registerBundle(2, 1);
        // The name ends in .png, but writeScan writes JPG data. The stored attachment name checked
        // below ends in .jpg.
        const QString chosen = srcDir + "/chosen.png";
        writeScan(chosen, QColor(10, 200, 10));
        MessageRecorder rec(true);
        Tck_select w;
        searchParcel(w);
        QCOMPARE(w.ygrid->dataRowCount(), 1);
        guardedCommand(&w, [&] { w.chooseAttachment(chosen); });
        QVERIFY(w.attachmentShown());
        QVERIFY(w.suiButton12->isEnabled());
        w.kindbox->setCurrentIndex(3);
        guardedCommand(&w, [&] { w.suiButton12Click(); });
        QCOMPARE(rec.last(), QString("추가가 완료되었습니다."));
        // The chosen file is gone from its source folder once the addition is complete.
        QVERIFY(!QFile::exists(chosen));
        QCOMPARE(w.ygrid->dataRowCount(), 2);
        QCOMPARE(count("c_ckextfile", a), 2);
        // The row whose column 1 reads 첨부문서 is taken as the registered attachment, and the other
        // row as the one just added.
        const int added = w.ygrid->cell(1, 1) == "첨부문서" ? 1 : 2;
        QVERIFY(w.ygrid->cell(2, added).endsWith(".jpg"));

        w.ygrid->selectDataRow(added);
        // The test takes kindbox index 1 to mean kind 1, as the count that follows shows.
        w.kindbox->setCurrentIndex(1);
        guardedCommand(&w, [&] { w.suiButton3Click(); });
        QCOMPARE(rec.last(), QString("수정이 완료되었습니다."));
        QCOMPARE(vztest::scalar(QString("SELECT COUNT(*) FROM c_ckextfile WHERE xbun = %1 AND kind = 1").arg(a)).toInt(), 1);

        // A double-click on an attachment row shows it in ImgView. A click on a parcel row then
        // shows the scan again.
        guardedCommand(&w, [&] { w.ygridDblClick(1); });
        QVERIFY(!w.ImgView->isEmpty());
        guardedCommand(&w, [&] { w.zgridClick(1); }); // back to the scan
        QVERIFY(!w.attachmentShown());

        // The name is read before the withdrawal, because the row leaves the grid. The withdrawn
        // file is then expected in the restore folder under re_ plus that name.
        const QString name = w.ygrid->cell(2, 1);
        w.ygrid->selectDataRow(1);
        guardedCommand(&w, [&] { w.suiButton2Click(); });
        QVERIFY2(rec.last().endsWith(" 로 삭제가 완료되었습니다."), qPrintable(rec.last()));
        QVERIFY(QFile::exists(redir + "/re_" + name));
        QCOMPARE(count("c_ckextfile", a), 1);
    }

    void missingRestoreFolderIsReportedAndRefused() {
        const qint64 a = registerBundle(2, 1);
        // The ini entry is changed before the window is built, so FormShow sees a restore folder
        // that does not exist.
        ProfileFile(AppPaths::iniPath()).writeString("ck", "redir", tmp->filePath("gone"));
        MessageRecorder rec(true);
        Tck_select w;
        w.FormShow();
        QCOMPARE(rec.texts, QStringList({"복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."}));
        searchParcel(w);
        QCOMPARE(w.openBundle().xbun, a);
        rec.clear();
        // The withdrawal is refused with the same message. The scan row stays, no folder is
        // created, and no copy appears at C:/re_ plus the scan's file name.
        guardedCommand(&w, [&] { w.suiButton26Click(); });
        QCOMPARE(rec.texts, QStringList({"복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."}));
        QCOMPARE(count("c_ckfile", a), 1);
        QVERIFY(!QDir(tmp->filePath("gone")).exists());
        QVERIFY(!QFile::exists("C:/re_" + w.openBundle().fname));
    }

    void levelTwoUserReachesNoCommand() {
        const qint64 a = registerBundle(2, 1);
        const QString chosen = srcDir + "/chosen.jpg";
        writeScan(chosen, Qt::red);
        // The user is switched after registration, so the bundle exists but the window refuses
        // every command.
        vztest::setUser(2, 9);
        MessageRecorder rec(true);
        Tck_select w;
        QVERIFY(w.suiButton26->isHidden());
        QVERIFY(w.suiButton15->isHidden());
        searchParcel(w);
        QVERIFY(!w.openBundle().isOpen());
        // Every command is called directly rather than through guardedCommand. The only texts
        // allowed are CkStore::rightsMessage. Nothing in the three tables changes, and the chosen
        // file stays in place.
        w.xgridDblClick(1);
        QVERIFY(!w.openBundle().isOpen());
        w.suiButton15Click();
        w.suiButton26Click();
        w.suiButton7Click();
        w.suiButton4Click();
        w.suiButton5Click();
        w.suiButton6Click();
        w.suiButton10Click();
        w.chooseAttachment(chosen);
        w.suiButton12Click();
        w.suiButton3Click();
        w.suiButton2Click();
        QVERIFY(!rec.texts.isEmpty());
        for (const QString& t : rec.texts) QCOMPARE(t, CkStore::rightsMessage());
        QCOMPARE(count("c_ckfile", a), 1);
        QCOMPARE(count("c_ckjuso", a), 2);
        QCOMPARE(count("c_ckextfile", a), 1);
        QVERIFY(QFile::exists(chosen));
    }

    // The lists are chosen, not typed; Enter and the tabs of the information panel move the
    // focus as the clerk works down the fields; the corner buttons are shown disabled.
    void listsTabsAndEnterMoveTheFocus() {
        registerBundle(2, 1);
        MessageRecorder rec(true);
        Tck_select w;
        w.resize(1400, 900);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        searchParcel(w);
        QVERIFY(w.openBundle().isOpen());
        struct ListCase { QComboBox* list; QWidget* next; };
        w.xsel->setCurrentIndex(0);
        for (const ListCase& c : {ListCase{w.xkind, w.suiButton18}, ListCase{w.zimok2, w.suiButton7}, ListCase{w.kindbox, nullptr}}) {
            // The list is brought onto its visible tab of xsel before it takes the focus.
            for (int t = 0; t < w.xsel->count(); ++t)
                if (w.xsel->widget(t)->isAncestorOf(c.list)) w.xsel->setCurrentIndex(t);
            c.list->setFocus();
            const int before = c.list->currentIndex();
            // Typing "zq" into a list that is chosen, not typed, must leave its index unchanged.
            QTest::keyClicks(c.list, "zq");
            QCOMPARE(c.list->currentIndex(), before);
            // kindbox has no next field, so the Return check is skipped for it.
            if (!c.next) continue;
            QTest::keyClick(c.list, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), c.next);
        }
        // Each tab of the information panel focuses its first field.
        w.xsel->setCurrentIndex(0);
        const QList<QWidget*> first = {w.msdate, w.mxkind, w.mltx, w.mlbx, w.remark};
        // The order ends on 0, so tab 0 is reached by a real change from tab 4. Setting a
        // QTabWidget to its current index changes nothing.
        for (int t : {1, 2, 3, 4, 0}) {
            w.resel->setCurrentIndex(t);
            QCOMPARE(QApplication::focusWidget(), first[t]);
        }
        // Enter: survey date, surveyor, inspection date, inspector, "수정".
        const QList<QWidget*> chain = {w.medate, w.mename, w.msdate, w.msname, w.suiButton15};
        w.medate->setFocus();
        // There are four Return presses, one for each field that is followed by another entry in
        // chain.
        for (int i = 0; i + 1 < chain.size(); ++i) {
            QTest::keyClick(chain[i], Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), chain[i + 1]);
        }
        // Two mark and two apply buttons on each corner tab, all disabled.
        for (int t : {2, 3}) {
            QStringList captions;
            for (QPushButton* b : w.resel->widget(t)->findChildren<QPushButton*>()) {
                QVERIFY(!b->isEnabled());
                captions << b->text();
            }
            // The captions are sorted first, so the comparison does not depend on the order in
            // which findChildren returns the buttons.
            captions.sort();
            QCOMPARE(captions, QStringList({"적용", "적용", "표기", "표기"}));
        }
        QVERIFY(rec.texts.isEmpty());
    }

    void windowRenders() {
        registerBundle(2, 1);
        MessageRecorder rec(true);
        Login().ckscale = 9; // 100%
        // The window comes from createCkSelectWindow, not from a local object, and is cast to
        // Tck_select to drive the search.
        QWidget* w = createCkSelectWindow(nullptr);
        auto* sel = static_cast<Tck_select*>(w);
        w->resize(1400, 900);
        w->show();
        searchParcel(*sel);
        QVERIFY(sel->openBundle().isOpen());
        const QImage shot = w->grab().toImage();
        QVERIFY(!shot.isNull());
        // Screenshots are written only when vztest::shotsAsked reports that they were requested.
        // The grab above always runs.
        if (vztest::shotsAsked()) {
            vztest::saveShot(shot, "ck_select");
            sel->xsel->setCurrentIndex(1);
            vztest::saveShot(w, "ck_select_parcels");
        }
        w->close(); // frees itself
        // The default "?" tells an absent key apart from the "1" that closing the window is
        // expected to have written.
        QCOMPARE(ProfileFile(AppPaths::iniPath()).readString("ck", "marked", "?"), QString("1"));
    }
};

QTEST_MAIN(TestCkEditWindow)
#include "tst_ck_edit_window.moc"
