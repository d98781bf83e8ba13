// The GDB registration window: choose a file (shown in the viewer), list parcels and
// attachments with their refusals, register, and the reset that follows.
#include "bundles/gdb_insertu.h"
#include "bundles/gdb_common.h"
#include "gdb_window_fixture.h"
#include "gis/gis_viewer.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTabWidget>
#include <QtTest>

#include <sys/stat.h>

class TestGdbInsert : public QObject {
    Q_OBJECT
    GdbWindowFixture fx;

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        fx.setUp();
    }
    void cleanup() { vztest::closeBackend(); }

    void registersABundleFromTheFilledWindow() {
        MessageRecorder rec(true);
        auto* w = new Tgdb_insert;
        w->show();
        w->addParcelClick();
        QCOMPARE(rec.last(), QString("GDB파일을 선택하십시오!"));
        QVERIFY(w->chooseGdb(fx.file("plan.gdb")));
        QCOMPARE(w->viewer()->content(), GisViewer::Content::Gdb);
        QCOMPARE(w->viewer()->fileName(), QString("plan.gdb"));

        w->surveyDate()->setText("2010-04-05");
        w->surveyor()->setText("김측량");
        GdbWindowFixture::enter(w->address(), "12", "");
        w->zimok()->setCurrentIndex(0);
        w->addParcelClick();
        GdbWindowFixture::enter(w->address(), "12", "0");
        w->addParcelClick();   // the same parcel once the blank sub number is "0"
        QCOMPARE(rec.last(), QString("이미 추가된 지번입니다! 확인하십시오."));
        w->zimok()->setCurrentIndex(1);
        w->addParcelClick();   // another land category is another parcel
        QCOMPARE(w->parcelGrid()->dataRowCount(), 2);

        // "GDB선택" is refused while parcels are listed.
        QVERIFY(!w->chooseGdb(fx.file("other.gdb")));
        QCOMPARE(rec.last(), QString("이미 등록 중입니다! 신규 버튼을 누르고 이미지를 선택하십시오."));

        // The GDB file itself is refused as an attachment; a PDF and the same name elsewhere pass.
        w->chooseAttachment(fx.userDir + "/plan.gdb");
        w->addAttachmentClick();
        QCOMPARE(rec.last(), QString("이미 추가한 파일입니다! 확인하십시오."));
        w->chooseAttachment(fx.file("pts.pdf", "pdf"));
        w->addAttachmentClick();
        w->chooseAttachment(fx.file("sub/plan.gdb", "other"));
        w->attachmentKind()->setCurrentIndex(4);
        w->addAttachmentClick();
        QCOMPARE(w->attachmentGrid()->dataRowCount(), 2);
        QCOMPARE(w->attachmentGrid()->cell(1, 2), QString("GDB 파일(gdb)"));
        w->pages()->setCurrentIndex(1);
        GdbWindowFixture::shoot(w, "gdb_insert");
        w->pages()->setCurrentIndex(0);

        rec.clear();
        w->registerClick();
        QCOMPARE(rec.texts, QStringList({"GDB파일 한 묶음을 등록합니다. 등록하겠습니까?", "등록이 완료되었습니다."}));
        QCOMPARE(vztest::scalar("SELECT fpath || fname FROM c_gdbfile").toString(), QString("2010\\plan.gdb"));
        QCOMPARE(vztest::scalar("SELECT ename FROM c_gdbfile").toString(), QString("김측량"));
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_gdbjuso").toInt(), 2);
        // The attachment named like the main file was drawn a new name: stem + "_" + r + ".gdb".
        QVERIFY(QRegularExpression("^plan_[1-9][0-9]{0,2}\\.gdb$").match(vztest::scalar("SELECT fname FROM c_gdbextfile WHERE kind = 4").toString()).hasMatch());
        QVERIFY(QFile::exists(fx.storeDir + "/2010/plan.gdb"));
        QVERIFY(!QFile::exists(fx.userDir + "/plan.gdb"));
        // Reset: lists and file emptied, the typed dates and names kept, "GDB선택" works again.
        QCOMPARE(w->parcelGrid()->dataRowCount(), 0);
        QCOMPARE(w->attachmentGrid()->dataRowCount(), 0);
        QVERIFY(w->gdbName()->text().isEmpty());
        QCOMPARE(w->surveyDate()->dashed(), QString("2010-04-05"));
        QVERIFY(w->chooseGdb(fx.file("next.gdb")));
        w->close();
    }

    // The survey data by keyboard: Enter walks dates and names to the movement kind; the kind
    // list drops typed characters and Enter, and only a choice moves on to the remark.
    // The close remembers the folder the file was chosen from ([gdb] opendir) for the next
    // dialog; the settings file is not written again for the folder it holds already (each write
    // replaces it and waits for the disk), and a new folder's write does not hold the close: with
    // the disk's write held back, the window has closed, the program reads the folder, and the
    // file holds it once the write is let go.
    void theCloseRemembersTheFolderChosenFrom_data() {
        QTest::addColumn<bool>("remembered");   // the folder is the one the settings hold already
        QTest::newRow("a folder not remembered yet") << false;
        QTest::newRow("the folder remembered") << true;
    }
    void theCloseRemembersTheFolderChosenFrom() {
        QFETCH(bool, remembered);
        const QString file = fx.file("plan.gdb");
        const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
        Ini().writeString("gdb", "opendir", remembered ? folder : QDir::toNativeSeparators(QDir::homePath()));
        struct stat before {}, after {};
        QCOMPARE(::stat(QFile::encodeName(AppPaths::iniPath()).constData(), &before), 0);
        MessageRecorder rec(true);
        auto* w = new Tgdb_insert;
        w->show();
        QVERIFY(w->chooseGdb(file));
        QVERIFY(w->viewer()->waitForDrawing());
        QSemaphore disk;
        ProfileFile::setWriteHook([&disk] { disk.acquire(); });
        auto letGo = qScopeGuard([&disk] {
            disk.release(100);
            ProfileFile::waitForWrites();
            ProfileFile::setWriteHook({});
        });
        QVERIFY(w->close());
        QCOMPARE(Ini().readString("gdb", "opendir", QString()), folder);
        QCOMPARE(::stat(QFile::encodeName(AppPaths::iniPath()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);   // (the write is still held)
        letGo.dismiss();
        disk.release(100);
        ProfileFile::waitForWrites();
        ProfileFile::setWriteHook({});
        QCOMPARE(::stat(QFile::encodeName(AppPaths::iniPath()).constData(), &after), 0);
        QCOMPARE(after.st_ino == before.st_ino, remembered);   // (a write puts a new file in its place)
        QCOMPARE(ProfileFile(AppPaths::iniPath()).readString("gdb", "opendir", QString()), folder);
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
    }

    void surveyDataByKeyboardAndKindList() {
        MessageRecorder rec(true);
        auto* w = new Tgdb_insert;
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(w->chooseGdb(fx.file("plan.gdb")));
        QCOMPARE(QApplication::focusWidget(), w->surveyDate());
        QTest::keyClicks(w->surveyDate(), "20100405");
        QTest::keyClick(w->surveyDate(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->surveyor());
        vztest::typeText(w->surveyor(), "김측량");
        QTest::keyClick(w->surveyor(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->inspectionDate());
        QTest::keyClicks(w->inspectionDate(), "20100406");
        QTest::keyClick(w->inspectionDate(), Qt::Key_Return);
        QWidget* inspector = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(inspector));
        vztest::typeText(inspector, "이검사");
        QTest::keyClick(inspector, Qt::Key_Return);
        QComboBox* kinds = w->kindList();
        QCOMPARE(QApplication::focusWidget(), kinds);
        QVERIFY(kinds->count() >= 2);
        QCOMPARE(kinds->currentIndex(), 0);
        QTest::keyClicks(kinds, "ab1");
        QTest::keyClick(kinds, Qt::Key_Return);
        QTest::keyClick(kinds, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), kinds);   // Enter swallowed
        QCOMPARE(kinds->currentIndex(), 0);
        // Choosing the second kind from the open list moves to the remark.
        kinds->showPopup();
        QAbstractItemView* list = kinds->view();
        QTRY_VERIFY(list->isVisible());
        const QRect r = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(kinds->currentIndex(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->remark()));
        vztest::typeText(w->remark(), "비고");

        GdbWindowFixture::enter(w->address(), "7", "2");
        w->addParcelClick();
        rec.clear();
        w->registerClick();
        QCOMPARE(rec.last(), QString("등록이 완료되었습니다."));
        QCOMPARE(vztest::scalar("SELECT edate || '/' || ename || '/' || sdate || '/' || sname || '/' || remark FROM c_gdbfile").toString(),
                 QString("20100405/김측량/20100406/이검사/비고"));
        QCOMPARE(vztest::scalar("SELECT xkind FROM c_gdbfile").toInt(), C8_Lib::GetCkKindCode(kinds->itemText(1)));
        w->close();
    }

    void registrationChecksAndLevelTwo() {
        MessageRecorder rec(true);
        auto* w = new Tgdb_insert;
        w->show();
        w->registerClick();
        QCOMPARE(rec.last(), QString("GDB파일을 선택하십시오!"));
        QVERIFY(w->chooseGdb(fx.file("plan.gdb")));
        w->surveyDate()->setText("2010-02-30");
        w->registerClick();
        QCOMPARE(rec.last(), QString("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."));
        w->surveyDate()->setText("0000-00-00");
        w->registerClick();
        QCOMPARE(rec.last(), QString("하나 이상의 지번을 추가해야 합니다! 확인하십시오."));
        GdbWindowFixture::enter(w->address(), "5", "1");
        w->addParcelClick();
        vztest::setUser(2, 9);
        w->registerClick();
        QCOMPARE(rec.last(), GdbStore::rightsMessage());
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_gdbfile").toInt(), 0);
        QVERIFY(QFile::exists(fx.userDir + "/plan.gdb"));
        w->close();
    }
};

QTEST_MAIN(TestGdbInsert)
#include "tst_gdb_insert.moc"
