// The GDB edit window: search (parcel and serial), open, change with a year move, parcel and
// attachment commands, withdrawal, and the refusal of a level-2 user.
#include "bundles/gdb_selectu.h"
#include "bundles/gdb_common.h"
#include "gdb_window_fixture.h"
#include "address/number_fields.h"
#include "gis/gis_viewer.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

// Each test runs once for every backend row that initTestCase_data adds. init opens that backend,
// signs in user (1, 7), prepares the fixture and registers two bundles, so every test starts from
// the same two stored bundles and drops them again in cleanup.
class TestGdbSelect : public QObject {
    Q_OBJECT
    GdbWindowFixture fx;
    // These hold what init's registrations returned; the tests compare xbun and fpath against them
    // instead of reading them back from the tables.
    GdbRegistered first, second;

    // The table name is pasted straight into the SQL, so it is only called with the fixed table
    // names used below.
    int rowsOf(const QString& table) { return vztest::scalar("SELECT COUNT(*) FROM " + table).toInt(); }

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    // The backend must be open before setUser and fx.setUp, and both must come before the bundles
    // are registered. The two bundles differ in date (2009 and 2011) and in the third argument (1
    // and 2); the kind-filter search in serialModeAndKindFilter depends on that difference to find
    // exactly one bundle.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        fx.setUp();
        first = fx.registerBundle("a.gdb", "2009-05-01", 1);
        second = fx.registerBundle("b.gdb", "2011-01-02", 2, false);
    }
    void cleanup() { vztest::closeBackend(); }

    void searchOpenChangeAndWithdraw() {
        MessageRecorder rec(true);
        auto* w = new Tgdb_select;
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        GdbWindowFixture::enter(w->address(), "7", "");
        // Only "first" carries lot 7, so the search yields one row. A single hit is opened without
        // a row click, which is why the viewer and both grids are already filled.
        w->searchClick();   // one bundle carries 7: opened at once
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        QCOMPARE(w->openBundle().xbun, first.xbun);
        QCOMPARE(w->viewer()->fileName(), QString("a.gdb"));
        QCOMPARE(w->zgrid()->dataRowCount(), 2);
        QCOMPARE(w->ygrid()->dataRowCount(), 2);
        QCOMPARE(w->surveyDate()->dashed(), QString("2009-05-01"));
        GdbWindowFixture::shoot(w, "gdb_select");

        // Change the survey year as the clerk types it: the file and both attachments move to 2010.
        QTest::mouseClick(w->surveyDate(), Qt::LeftButton);
        QVERIFY(w->surveyDate()->hasFocus());
        // Ctrl+A selects the existing text, so the typed digits replace the old date instead of
        // being appended to it.
        QTest::keyClick(w->surveyDate(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->surveyDate(), "20100501");
        QTest::keyClick(w->surveyDate(), Qt::Key_Return);   // on to the surveyor
        QVERIFY(w->surveyor()->hasFocus());
        QTest::keyClick(w->surveyor(), Qt::Key_A, Qt::ControlModifier);
        vztest::typeText(w->surveyor(), "이측량");
        QTest::mouseClick(GdbWindowFixture::button(w, "수정"), Qt::LeftButton);
        // Only the last two messages are compared, since earlier steps may already have recorded
        // others: first the confirmation, then the completion.
        QCOMPARE(rec.texts.mid(rec.texts.size() - 2),
                 QStringList({"GDB파일 정보를 수정합니다. 수정하겠습니까?", "수정이 완료되었습니다."}));
        // fpath keeps the year with a trailing backslash, so after the change it reads "2010\" and
        // the file has left the 2009 folder.
        QCOMPARE(vztest::scalar(QString("SELECT fpath FROM c_gdbfile WHERE xbun = %1").arg(first.xbun)).toString(), QString("2010\\"));
        QVERIFY(QFile::exists(fx.storeDir + "/2010/a.gdb"));
        QVERIFY(!QFile::exists(fx.storeDir + "/2009/a.gdb"));
        QCOMPARE(vztest::scalar(QString("SELECT edate FROM c_gdbfile WHERE xbun = %1").arg(first.xbun)).toString(), QString("20100501"));
        QCOMPARE(vztest::scalar(QString("SELECT ename FROM c_gdbfile WHERE xbun = %1").arg(first.xbun)).toString(), QString("이측량"));
        // The window searches and reopens the bundle after the change, so the open bundle carries
        // the new path rather than the stale 2009 one.
        QCOMPARE(w->openBundle().fpath, QString("2010\\"));   // found again and reopened

        // Parcels: same lot with another category is added; the duplicate is refused.
        w->pages()->setCurrentIndex(1);
        // Clicking a parcel row loads that row's lot into the fields. Switching the land category
        // to index 3 then makes it a different parcel, so it is accepted as a third row.
        w->zgrid()->selectDataRow(1);
        w->parcelRowClick();
        w->zimok()->setCurrentIndex(3);
        w->addParcelClick();
        QCOMPARE(rec.last(), QString("지번이 추가되었습니다."));
        QCOMPARE(w->zgrid()->dataRowCount(), 3);
        // Reloading row 1 restores the same lot and category as an existing row, so adding it
        // again is refused.
        w->zgrid()->selectDataRow(1);
        w->parcelRowClick();
        w->addParcelClick();
        QCOMPARE(rec.last(), QString("이미 추가된 지번입니다! 확인하십시오."));
        w->zgrid()->selectDataRow(1);
        w->deleteParcelClick();
        QCOMPARE(rec.last(), QString("삭제 되었습니다."));
        QCOMPARE(w->zgrid()->dataRowCount(), 2);

        // Attachments: add (drawn name on a clash), re-kind, withdraw.
        w->chooseAttachment(fx.file("x/a.gdb.pdf", "clash"));
        w->addAttachmentClick();
        QCOMPARE(rec.last(), QString("추가가 완료되었습니다."));
        QCOMPARE(w->ygrid()->dataRowCount(), 3);
        // The added attachment is the third row, so row 3 is the one whose kind is changed.
        w->ygrid()->selectDataRow(3);
        w->attachmentKind()->setCurrentIndex(2);
        w->changeAttachmentClick();
        QCOMPARE(rec.last(), QString("수정이 완료되었습니다."));
        w->ygrid()->selectDataRow(1);
        // The name is read before the delete because the row disappears afterwards. The message
        // then names the restore folder's "re_" copy of that file.
        const QString name = w->ygrid()->cell(2, 1);
        w->deleteAttachmentClick();
        QCOMPARE(rec.last(), QDir(fx.redir).filePath("re_" + name) + " 로 삭제가 완료되었습니다.");
        // The first bundle had 2 attachments, gained 1 and lost 1; the second bundle has 2, which
        // gives 2 + 2 rows.
        QCOMPARE(rowsOf("c_gdbextfile"), 2 + 2);

        // Withdraw the whole bundle.
        w->withdrawClick();
        // Only the second bundle's rows remain: one file row, one parcel row and two attachment
        // rows. The main file reaches the restore folder with the "re_" prefix.
        QCOMPARE(rec.last(), QString("한 묶음의 복구가 완료되었습니다."));
        QCOMPARE(rowsOf("c_gdbfile"), 1);
        QCOMPARE(rowsOf("c_gdbjuso"), 1);
        QCOMPARE(rowsOf("c_gdbextfile"), 2);
        QVERIFY(QFile::exists(fx.redir + "/re_a.gdb"));
        QCOMPARE(w->xgrid()->dataRowCount(), 0);
        w->close();
    }

    void serialModeAndKindFilter() {
        MessageRecorder rec(true);
        auto* w = new Tgdb_select;
        w->show();
        // In serial mode the years widget's fields hold serial numbers. With the box unticked,
        // only fdate is read, as a single serial.
        w->setSerialMode(true);
        w->years()->setChecked(false);
        w->years()->fdate()->setText(QString::number(second.xbun));
        w->searchClick();
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        QCOMPARE(w->openBundle().xbun, second.xbun);
        w->years()->setChecked(true);
        // The range 1 to 100000 takes in both serials, so both bundles are listed.
        w->years()->setYears("1", "100000");
        w->searchClick();
        QCOMPARE(w->xgrid()->dataRowCount(), 2);
        // A start above the end is refused with a message before any search runs.
        w->years()->setYears("9", "1");
        w->searchClick();
        QCOMPARE(rec.last(), QString("시작 일련번호가 끝 일련번호보다 큽니다! 확인하십시오."));

        w->setSerialMode(false);
        GdbWindowFixture::enter(w->address(), "12", "3");
        w->kindBox()->setChecked(true);
        // Index 0 is "전체", which applies no kind filter, so both bundles holding lot 12-3 are
        // found.
        w->searchKind()->setCurrentIndex(0);   // "전체": no kind filter
        w->searchClick();
        QCOMPARE(w->xgrid()->dataRowCount(), 2);
        // The kind name for code 2 matches only the second bundle, which was registered with 2.
        w->searchKind()->setCurrentIndex(w->searchKind()->findText(C8_Lib::GetCkKindName(2)));
        w->searchClick();
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        w->close();
    }

    // The bundle is found and opened while user 1 is signed in; the switch to level 2 comes
    // afterwards, so the refusal shows that rights are checked when each command runs.
    void levelTwoChangesNothing() {
        MessageRecorder rec(true);
        auto* w = new Tgdb_select;
        w->show();
        GdbWindowFixture::enter(w->address(), "7", "");
        w->searchClick();
        vztest::setUser(2, 9);
        w->surveyDate()->setText("2010-05-01");
        guardedCommand(w, [&] { w->changeClick(); });
        QCOMPARE(rec.last(), GdbStore::rightsMessage());
        guardedCommand(w, [&] { w->withdrawClick(); });
        QCOMPARE(rec.last(), GdbStore::rightsMessage());
        // Both refusals left everything as it was: two file rows, and a.gdb still in its 2009
        // folder.
        QCOMPARE(rowsOf("c_gdbfile"), 2);
        QVERIFY(QFile::exists(fx.storeDir + "/2009/a.gdb"));
        w->close();
    }
};

QTEST_MAIN(TestGdbSelect)
#include "tst_gdb_select.moc"
