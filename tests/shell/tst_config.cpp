// The settings window: each group's "적용" writes its own keys and nothing else, the defaults of
// an empty file, the district code check, the mount-point change and the re-read on close.
#include "test_support.h"

#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "platform/share_mount.h"
#include "shell/configu.h"
#include "shell/dispatch.h"
#include "shell/login_state.h"
#include "shell/mainu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

using KeyMap = QMap<QString, QString>;   // "section/key" -> value

// Every key the window reads, with the values a workstation had before.
const KeyMap& before() {
    // Twenty-eight keys with old values; readAll reads back exactly these keys, so a write to any
    // key outside this set goes unseen by the comparisons.
    static const KeyMap m = {
        {"public/memock", "0"},      {"public/stdck", "0"},          {"public/cadurl", "/opt/old/cad"},
        {"public/pdfurl", "/opt/old/pdf"}, {"public/net_drive", "/mnt/old/"}, {"public/server_dir", "old/share"},
        {"public/local_code", "11111"}, {"viewer/sumck", "0"},        {"viewer/cardscale", "1"},
        {"viewer/ckscale", "1"},     {"viewer/idnscale", "1"},       {"viewer/marker", "/old/marker.bmp"},
        {"ck/view", "0"},            {"ck/savedir", "/mnt/old/ck/"}, {"ck/redir", "/old/ckre/"},
        {"print/prtlabel", "옛군수"}, {"print/labelck", "0"},         {"print/frame", "0"},
        {"print/djck", "0"},         {"print/color", "0"},           {"print/psize", "0"},
        {"print/prnqrt", "300"},     {"card/savedir", "/old/card/"}, {"card/redir", "/old/cardre/"},
        {"idn/savedir", "/old/idn/"}, {"idn/redir", "/old/idnre/"},   {"hz/savedir", "/old/hz/"},
        {"hz/redir", "/old/hzre/"},
    };
    return m;
}

void writeAll(const KeyMap& m) {
    // Splits each "section/key" at its first slash and writes the value into the ini file the
    // window reads.
    ProfileFile ini(AppPaths::iniPath());
    for (auto it = m.begin(); it != m.end(); ++it)
        ini.writeString(it.key().section('/', 0, 0), it.key().section('/', 1), it.value());
}

KeyMap readAll() {
    // Reads back only the keys of before(); the "<missing>" default makes a key never written
    // differ from any real value.
    const ProfileFile ini(AppPaths::iniPath());
    KeyMap m;
    for (auto it = before().begin(); it != before().end(); ++it)
        m.insert(it.key(), ini.readString(it.key().section('/', 0, 0), it.key().section('/', 1), "<missing>"));
    return m;
}

template <typename T> T* child(QWidget* w, const QString& name) {
    // Looks a control up by object name; qFatal ends the whole run when a data row names a control
    // that is not there, before a null pointer can be used.
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", qPrintable(name));
    return c;
}

} // namespace

// Each test builds its own Tconfig over a home made in init, and the tests expect the ini file to
// start empty unless they write it first.
class TestConfig : public QObject {
    Q_OBJECT
    QString home;

private Q_SLOTS:
    // Set once for the whole case, before any Tmain is built.
    void initTestCase() { Tmain::setDeferStartUp(true); }
    void init() {
        home = vztest::makeHome();
        // Login state is global; resetting it keeps netok and the other flags from carrying over
        // between tests.
        Login() = LoginState{};
    }
    // closingReReadsTheSettings replaces the mount probe; an empty probe clears it after each
    // test.
    void cleanup() { ShareMount::setProbe({}); }

    // Each row names a button and the keys it may write; the share mount row also rewrites
    // ck/savedir, because the edited store /mnt/old/ck2/ lies under the old mount point /mnt/old/
    // and moves to /mnt/new/ck2/.
    void applyWritesOnlyItsGroup_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("changed");   // "section/key=value" written by the button
        // The scale lists store the chosen index, not the percent: ScaleCombo goes to cardscale,
        // ScaleCombo1 to ckscale and ScaleCombo2 to idnscale.
        QTest::newRow("zoom lists") << "suiButton14" << QStringList{"viewer/cardscale=3", "viewer/idnscale=5", "viewer/ckscale=4"};
        QTest::newRow("memo statistics") << "suiButton2" << QStringList{"public/memock=1"};
        QTest::newRow("survey map preview") << "suiButton8" << QStringList{"ck/view=1"};
        QTest::newRow("auto-open") << "suiButton5" << QStringList{"public/stdck=1"};
        QTest::newRow("thumbnails") << "suiButton31" << QStringList{"viewer/sumck=1"};
        QTest::newRow("colour print") << "suiButton25" << QStringList{"print/color=1"};
        QTest::newRow("fit to paper") << "suiButton37" << QStringList{"print/psize=1"};
        QTest::newRow("print quality") << "suiButton32" << QStringList{"print/prnqrt=600"};
        QTest::newRow("certified copies") << "suiButton24"
                                          << QStringList{"print/prtlabel=Velmor군수", "print/labelck=1", "print/frame=1", "print/djck=1"};
        QTest::newRow("card store") << "suiButton11" << QStringList{"card/savedir=/new/card/"};
        QTest::newRow("card restore") << "suiButton15" << QStringList{"card/redir=/new/cardre/"};
        QTest::newRow("marker picture") << "suiButton17" << QStringList{"viewer/marker=/new/marker.png"};
        QTest::newRow("idn store") << "suiButton18" << QStringList{"idn/savedir=/new/idn/"};
        QTest::newRow("idn restore") << "suiButton26" << QStringList{"idn/redir=/new/idnre/"};
        QTest::newRow("hz store") << "suiButton27" << QStringList{"hz/savedir=/new/hz/"};
        QTest::newRow("hz restore") << "suiButton30" << QStringList{"hz/redir=/new/hzre/"};
        // The store path is edited under the old mount point so the mount row can show it moved.
        QTest::newRow("ck store") << "suiButton3" << QStringList{"ck/savedir=/mnt/old/ck2/"};
        QTest::newRow("ck restore") << "suiButton21" << QStringList{"ck/redir=/new/ckre/"};
        QTest::newRow("CAD program") << "suiButton23" << QStringList{"public/cadurl=/opt/new/cad"};
        QTest::newRow("PDF program") << "suiButton10" << QStringList{"public/pdfurl=/opt/new/pdf"};
        QTest::newRow("district code") << "suiButton4" << QStringList{"public/local_code=41110"};
        QTest::newRow("share mount point") << "suiButton41"
                                           << QStringList{"public/net_drive=/mnt/new/", "public/server_dir=new/share",
                                                          "ck/savedir=/mnt/new/ck2/"};
        // The share name button writes the folder name only, leaving the mount point and the store
        // as they were.
        QTest::newRow("share name") << "suiButton40" << QStringList{"public/server_dir=new/share"};
    }
    void applyWritesOnlyItsGroup() {
        QFETCH(QString, button);
        QFETCH(QStringList, changed);
        writeAll(before());
        Tconfig w;
        // Stored cardscale 1 selects index 1.
        QCOMPARE(w.ScaleCombo->currentIndex(), 1);
        QCOMPARE(w.cksave->text(), QString("/mnt/old/ck/"));
        // Every control gets a new value; only the pressed group may reach the file.
        w.ScaleCombo->setCurrentIndex(3);
        w.ScaleCombo1->setCurrentIndex(4);
        w.ScaleCombo2->setCurrentIndex(5);
        // Every check box is ticked, whatever group it is in, so any stray write of a switch turns
        // its "0" into "1".
        for (QCheckBox* b : w.findChildren<QCheckBox*>()) b->setChecked(true);
        w.prnq->setText("600");
        w.prntxt->setText("Velmor군수");
        w.cardsave->setText("/new/card/");
        w.cardre->setText("/new/cardre/");
        w.marker->setText("/new/marker.png");
        w.idnsave->setText("/new/idn/");
        w.idnre->setText("/new/idnre/");
        w.hzsave->setText("/new/hz/");
        w.hzre->setText("/new/hzre/");
        w.cksave->setText("/mnt/old/ck2/");
        w.ckre->setText("/new/ckre/");
        w.cadpath->setText("/opt/new/cad");
        w.pdfpath->setText("/opt/new/pdf");
        w.jusoset->setText("41110");
        w.filedrive->setText("/mnt/new/");
        w.filefolder->setText("new/share");

        MessageRecorder rec;
        child<QPushButton>(&w, button)->click();
        // Any message means the apply refused; its last text is printed on failure.
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        KeyMap expected = before();
        // Lays the row's writes over the old values; every other key must still read as before.
        for (const QString& c : changed) expected.insert(c.section('=', 0, 0), c.section('=', 1));
        QCOMPARE(readAll(), expected);
    }

    // A stored zoom item the list does not hold is shown as itself, with no item chosen, and
    // "적용" of the group refuses to write until the clerk chooses one; then it writes all three.
    void zoomItemOutOfTheListIsShownAndNotStoredAsZero() {
        KeyMap m = before();
        m.insert("viewer/cardscale", "99");
        m.insert("viewer/ckscale", "-1");
        m.insert("viewer/idnscale", "3");
        // cardscale 99 and ckscale -1 lie outside their lists, while idnscale 3 is a valid index.
        writeAll(m);
        Tconfig w;
        w.show();
        w.activateWindow();
        // The window must be active so the focus moves below can be checked.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.ScaleCombo->currentIndex(), -1);
        // The placeholder shows the stored value followed by a note, with no item chosen.
        QCOMPARE(w.ScaleCombo->placeholderText(), QString("99 (목록에 없음)"));
        QCOMPARE(w.ScaleCombo1->currentIndex(), -1);
        QCOMPARE(w.ScaleCombo1->placeholderText(), QString("-1 (목록에 없음)"));
        // Index 3 of ScaleCombo2 is "20%".
        QCOMPARE(w.ScaleCombo2->currentText(), QString("20%"));
        MessageRecorder rec;
        QTest::mouseClick(child<QPushButton>(&w, "suiButton14"), Qt::LeftButton);
        // The first unchosen list, ScaleCombo, blocks the write and takes the focus; the file
        // still holds 99, -1 and 3.
        QCOMPARE(rec.texts, QStringList{Tconfig::zoomNotChosenMessage()});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ScaleCombo));
        QCOMPARE(readAll(), m);
        // The clerk picks "100%" with the keys, then the drawing list's first item.
        w.ScaleCombo->setFocus();
        // Typing "100" selects the item by its text, which is index 8.
        QTest::keyClicks(w.ScaleCombo, "100");
        QCOMPARE(w.ScaleCombo->currentText(), QString("100%"));
        rec.clear();
        QTest::mouseClick(child<QPushButton>(&w, "suiButton14"), Qt::LeftButton);
        // ScaleCombo1 is still unchosen, so this press refuses again and moves the focus there.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ScaleCombo1));
        w.ScaleCombo1->setFocus();
        // Home selects the first item, "5%", index 0.
        QTest::keyClick(w.ScaleCombo1, Qt::Key_Home);
        QCOMPARE(w.ScaleCombo1->currentText(), QString("5%"));
        rec.clear();
        QTest::mouseClick(child<QPushButton>(&w, "suiButton14"), Qt::LeftButton);
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        // Now all three are written: 8, 0 and idnscale's unchanged 3.
        m.insert("viewer/cardscale", "8");
        m.insert("viewer/ckscale", "0");
        QCOMPARE(readAll(), m);
    }

    void emptyFileShowsTheWindowDefaults() {
        Tconfig w;
        QCOMPARE(w.ScaleCombo->currentText(), QString("20%"));
        QCOMPARE(w.ScaleCombo1->currentText(), QString("5%"));
        QCOMPARE(w.ScaleCombo2->currentText(), QString("5%"));
        // ScaleCombo holds 15 items and ScaleCombo1 holds 16.
        QCOMPARE(w.ScaleCombo->count(), 15);
        QCOMPARE(w.ScaleCombo1->count(), 16);
        QCOMPARE(w.jusoset->text(), QString("00000"));
        QCOMPARE(w.prnq->text(), QString("300"));
        // Folders and the mount point are "not configured", not a made-up path.
        for (QLineEdit* f : {w.cardsave, w.cardre, w.idnsave, w.idnre, w.hzsave, w.hzre, w.cksave, w.ckre, w.filedrive})
            QVERIFY2(f->text().isEmpty(), qPrintable(f->objectName()));
        QStringList tabs;
        for (int i = 0; i < w.Group1->count(); ++i) tabs << w.Group1->tabText(i);
        QCOMPARE(tabs, (QStringList{"기본 설정", "출력 설정", "토지대장", "이동결의서", "환지계획서", "측량결과도", "프로그램연동", "시스템"}));
        // Applying the default district code writes "00000", which passes the five-digit check.
        child<QPushButton>(&w, "suiButton4")->click();
        QCOMPARE(ProfileFile(AppPaths::iniPath()).readString("public", "local_code", ""), QString("00000"));
        // Pictures of every tab are taken only when asked for.
        if (vztest::shotsAsked()) {
            w.show();
            for (int i = 0; i < w.Group1->count(); ++i) {
                w.Group1->setCurrentIndex(i);
                vztest::saveShot(&w, QStringLiteral("config_tab%1").arg(i));
            }
        }
    }

    void switchesOnForAnythingButZero() {
        ProfileFile ini(AppPaths::iniPath());
        // A switch reads as on for any stored value other than "0", even "2" or "yes".
        ini.writeString("public", "memock", "2");
        ini.writeString("print", "color", "yes");
        ini.writeString("print", "psize", "0");
        Tconfig w;
        QVERIFY(w.memock->isChecked());
        QVERIFY(w.ckcolor->isChecked());
        QVERIFY(!w.cksize->isChecked());
    }

    void districtCodeMustBeFiveDigits_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("stored");
        // Only exactly five digits pass; four digits, a letter or nothing are refused.
        QTest::newRow("five digits") << "41110" << true;
        QTest::newRow("four digits") << "4111" << false;
        QTest::newRow("letters") << "41a10" << false;
        QTest::newRow("empty") << "" << false;
    }
    void districtCodeMustBeFiveDigits() {
        QFETCH(QString, code);
        QFETCH(bool, stored);
        // A valid code stored first shows whether a refused one leaves the key untouched.
        ProfileFile(AppPaths::iniPath()).writeString("public", "local_code", "99999");
        Tconfig w;
        w.show();
        w.jusoset->setText(code);
        MessageRecorder rec;
        w.suiButton4Click();
        QCOMPARE(ProfileFile(AppPaths::iniPath()).readString("public", "local_code", ""), stored ? code : QString("99999"));
        QCOMPARE(rec.texts.size(), stored ? 0 : 1);
        // A refusal gives exactly one message with this fixed text.
        if (!stored) QCOMPARE(rec.last(), QString("지역코드는 숫자 5자리입니다! 확인하십시오."));
    }

    void printQualityMustBeANumber() {
        Tconfig w;
        w.prnq->setText("high");
        MessageRecorder rec;
        w.suiButton32Click();
        QCOMPARE(rec.texts.size(), 1);
        QCOMPARE(ProfileFile(AppPaths::iniPath()).readString("print", "prnqrt", "<none>"), QString("<none>"));
    }

    // The survey-map store follows a changed mount point; the same mount point writes nothing.
    void mountPointChange() {
        writeAll(before());
        // netok starts set so the test can see whether a mount change clears it.
        Login().netok = true;
        {
            Tconfig w;
            w.filefolder->setText("changed/share");
            // The folder changed but the mount point did not, so nothing is written, not even
            // server_dir, and netok stays set.
            w.suiButton41Click();   // unchanged mount point
            QCOMPARE(readAll(), before());
            QVERIFY(Login().netok);

            // The new mount point has no trailing slash, and it is stored as typed.
            w.filedrive->setText("/mnt/new");
            w.suiButton41Click();
            // The store /mnt/old/ck/ under the old mount /mnt/old/ becomes /mnt/new/ck/: what
            // follows the old prefix is joined to the new point with one slash.
            QCOMPARE(w.cksave->text(), QString("/mnt/new/ck/"));
            const ProfileFile ini(AppPaths::iniPath());
            QCOMPARE(ini.readString("public", "net_drive", ""), QString("/mnt/new"));
            QCOMPARE(ini.readString("public", "server_dir", ""), QString("changed/share"));
            QCOMPARE(ini.readString("ck", "savedir", ""), QString("/mnt/new/ck/"));
            QVERIFY(!Login().netok);   // the next re-read looks at the new mount point
        }
        // A folder not under the old mount point is left unchanged.
        QCOMPARE(Tconfig::rebaseFolder("/srv/local/ck/", "/mnt/old/", "/mnt/new/"), QString("/srv/local/ck/"));
        // "/mnt/oldies" only shares characters with "/mnt/old" and is not under it as a path, so
        // it stays.
        QCOMPARE(Tconfig::rebaseFolder("/mnt/oldies/ck/", "/mnt/old", "/mnt/new"), QString("/mnt/oldies/ck/"));
        // The mount folder itself becomes the new point with a trailing slash.
        QCOMPARE(Tconfig::rebaseFolder("/mnt/old", "/mnt/old/", "/mnt/new"), QString("/mnt/new/"));
        // An empty old mount point moves nothing.
        QCOMPARE(Tconfig::rebaseFolder("/data/ck/", "", "/mnt/new/"), QString("/data/ck/"));
    }

    void chosenFolderEndsInOneSlash() {
        QLineEdit f;
        f.setText("keep");
        // An empty choice keeps the field's text.
        Tconfig::takeFolder(&f, "");
        QCOMPARE(f.text(), QString("keep"));
        // One slash is added to a folder without one.
        Tconfig::takeFolder(&f, "/data/scan");
        QCOMPARE(f.text(), QString("/data/scan/"));
        // "/" already ends in a slash and is not doubled.
        Tconfig::takeFolder(&f, "/");
        QCOMPARE(f.text(), QString("/"));
    }

    void brokenZoomKeyStopsFillingAtThatKey() {
        ProfileFile ini(AppPaths::iniPath());
        ini.writeString("public", "memock", "1");
        ini.writeString("viewer", "sumck", "1");
        // cardscale "x" is not a number; switches read before it are filled, while ck/view, read
        // after it, stays unticked though stored as 1.
        ini.writeString("viewer", "cardscale", "x");
        ini.writeString("ck", "view", "1");
        MessageRecorder rec;
        Tconfig w;
        // The failed conversion gives exactly one message with this text.
        QCOMPARE(rec.texts, QStringList{"'x' is not a valid integer value"});
        QVERIFY(w.memock->isChecked());
        QVERIFY(w.sumck->isChecked());
        QVERIFY(!w.ckview->isChecked());
    }

    // Closing by "닫기" or by the frame re-reads the settings into the main window.
    void closingReReadsTheSettings_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("닫기") << true;
        QTest::newRow("frame") << false;
    }
    void closingReReadsTheSettings() {
        QFETCH(bool, byButton);
        // Only "/mnt/share/" reports as mounted.
        ShareMount::setProbe([](const QString& p) {
            return p == "/mnt/share/" ? ShareMount::State::Mounted : ShareMount::State::NotMounted;
        });
        // The ck folder exists, so the re-read finds the store and sets ckok.
        QDir().mkpath(home + "ck");
        vztest::setUser(0);
        Login().dbok = false;   // the memo then needs no database
        Tmain m;
        // Opening the config entry makes Tconfig the main window's child and disables the main
        // window while it is open.
        QCOMPARE(m.runEntry("config"), Tmain::Outcome::Opened);
        auto* w = qobject_cast<Tconfig*>(m.child());
        QVERIFY(w);
        QVERIFY(!m.isEnabled());
        w->cksave->setText(home + "ck/");
        // Applying the store and then the mount point clears netok until the re-read on close.
        w->suiButton3Click();
        w->filedrive->setText("/mnt/share/");
        w->suiButton41Click();
        // The QPointer turns null once the window is deleted.
        QPointer<QWidget> guard = w;
        MessageRecorder rec;   // the return's activation check reports the missing database
        // Both ways of closing must lead to the same re-read.
        if (byButton) child<QPushButton>(w, "suiButton7")->click();
        else w->close();
        // Runs the pending deferred deletes so the window is gone before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        // The re-read has run: the main window is enabled again, the store and mount point are
        // found, and the memo shows the expected status line.
        QVERIFY(m.isEnabled());
        QVERIFY(Login().ckok);
        QVERIFY(Login().netok);
        QCOMPARE(Login().netdrive, QString("/mnt/share/"));
        QVERIFY(m.todaymemo->toPlainText().contains(" 측량결과도 폴더 연결 : 정상"));
    }
};

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
