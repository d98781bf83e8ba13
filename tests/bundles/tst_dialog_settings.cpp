// A test writes nothing outside its own folders, Qt's own settings included: the file dialog a
// window opens keeps its folders and history (QtProject.conf) in the test's folder for them, and
// the user's own file (~/.config/QtProject.conf) is left as it was, or absent.
#include "bundles/gdb_insertu.h"
#include "gdb_window_fixture.h"
#include "output_checks.h"
#include "platform/message_box.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The user's own settings file of Qt as it stands: whether it is there, its bytes and when it
// was last written.
struct Seen {
    bool there = false;
    QByteArray bytes;
    qint64 written = 0;   // ns
    bool operator==(const Seen&) const = default;
};
Seen seen(const QString& path) {
    Seen s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.there = true;
    s.written = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) s.bytes = f.readAll();
    return s;
}

} // namespace

class TestDialogSettings : public QObject {
    Q_OBJECT
    GdbWindowFixture fx;

private Q_SLOTS:
    void init() {
        vztest::openSqlite();
        vztest::setUser(1, 7);
        fx.setUp();
    }
    void cleanup() { vztest::closeBackend(); }

    // "GDB선택" in the registration window: the survey file typed into Qt's dialog, Enter. The
    // dialog writes the folder it was left in to Qt's settings as it closes.
    void aFileDialogKeepsItsHistoryInTheTestsFolder() {
        const QString users = QDir::homePath() + QStringLiteral("/.config/QtProject.conf");
        const Seen before = seen(users);

        MessageRecorder rec(true);
        auto* w = new Tgdb_insert;
        w->show();
        const QString file = fx.file("plan.gdb");
        bool answered = false;
        vztest::onNextModal([&](QWidget* dialog) {
            auto* fd = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(fd);
            QCOMPARE(fd->windowTitle(), QString("등록할 GDB파일 선택"));
            QVERIFY(vztest::typeFileName(dialog, file));
            answered = !fd->isVisible();
        });
        QTest::mouseClick(vztest::shownButton(w, "GDB선택"), Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(w->gdbName()->text(), QString("plan.gdb"));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.last()));
        w->close();
        delete w;

        // nothing in the user's own settings file; the dialog's history in the test's folder for
        // Qt's settings, which the programs it starts are handed
        QVERIFY2(seen(users) == before, qPrintable(users + QStringLiteral(" was written")));
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY2(!folder.isEmpty() && QFileInfo(folder).isDir(), qPrintable(folder));
        QCOMPARE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(), folder + QStringLiteral("/QtProject.conf"));
        QSettings qts(folder + QStringLiteral("/QtProject.conf"), QSettings::IniFormat);
        QCOMPARE(QUrl(qts.value(QStringLiteral("FileDialog/lastVisited")).toString()).toLocalFile(), fx.userDir);
    }
};

QTEST_MAIN(TestDialogSettings)
#include "tst_dialog_settings.moc"
