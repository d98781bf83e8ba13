// The demo home as a new user meets it: made by `vzadmin demo`, every kind's search window finds
// a document at 벨모르읍 중앙리 12-3 (the map sheets by the village, the clan register by its
// registration name, as the README says), and what is found is a stored file that opens.
#include "address/address_entry.h"
#include "app/window_factories.h"
#include "books/bb_viewu.h"
#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "shell/dispatch.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QDirIterator>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestDemoHome : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString home_;

    static QPushButton* visibleButton(QWidget* w, const QString& text) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString tool = vztest::vzadminPath();
        QVERIFY2(!tool.isEmpty(), "build the set-up tool first (build/tools/vzadmin/vzadmin)");
        home_ = tmp_.filePath("demo-home") + '/';
        QProcess p;
        p.start(tool, {"demo", home_, "--admin-password", "pw123456"});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        AppPaths::setHome(home_);
        QString error;
        QVERIFY2(Db::connect(DbConfig::fromProfile(ProfileFile(home_ + "limbrix.ini"), home_), &error), qPrintable(error));
        Tmain_setUp();
    }
    void cleanupTestCase() { Db::disconnect(); }

    void everyKindIsFoundWhereTheReadmeSays_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("lists");   // documents found, at least
        for (const char* key : {"card_view", "card_view2", "ck_view", "mz_view", "gdb_view", "idn_view", "kp_view",
                                "bb_view", "zi_view", "wd_view", "pd_view"})
            QTest::newRow(key) << QString(key) << (QByteArray(key).startsWith("card") ? 2 : 1);
    }
    void everyKindIsFoundWhereTheReadmeSays() {
        QFETCH(QString, key);
        QFETCH(int, lists);
        MessageRecorder msgs;
        std::unique_ptr<QWidget> w(WindowDispatch::factory(key)(nullptr));
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowState(Qt::WindowNoState);
        w->resize(1366, 768);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (key == "bb_view") {
            // The clan register is found by its registration name.
            auto* view = qobject_cast<Tbb_view*>(w.get());
            QVERIFY(view);
            QLineEdit* name = view->f_bname();
            name->setFocus();
            vztest::typeText(name, QStringLiteral("김씨 종중"));
        } else {
            auto* entry = w->findChild<AddressEntry*>();
            QVERIFY(entry);
            entry->setDistrictText(QStringLiteral("벨모르읍"));
            entry->xjuso1Select();
            entry->setVillageText(QStringLiteral("중앙리"));
            // The map sheets are found by the village (and sheet number 7); the others by the lot.
            if (auto* main = entry->findChild<QLineEdit*>("xjuso3"); main && main->isVisible()) {
                main->setFocus();
                main->selectAll();
                QTest::keyClicks(main, "12");
                auto* sub = entry->findChild<QLineEdit*>("xjuso4");
                QVERIFY(sub);
                sub->setFocus();
                sub->selectAll();
                QTest::keyClicks(sub, "3");
            }
        }
        QPushButton* search = visibleButton(w.get(), QStringLiteral("검색"));
        QVERIFY(search);
        QTest::mouseClick(search, Qt::LeftButton);
        for (ImagePanel* v : w->findChildren<ImagePanel*>()) v->waitForLoad();
        QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join('|')));
        // The first list of the window holds what was found.
        const QList<Grid*> grids = w->findChildren<Grid*>();
        QVERIFY(!grids.isEmpty());
        int found = 0;
        for (Grid* g : grids)
            if (g->isVisible()) {
                found = g->dataRowCount();
                break;
            }
        QVERIFY2(found >= lists, qPrintable(QStringLiteral("%1 found").arg(found)));
    }

    // Every registered document is a stored file that opens: the scans as pictures, the GDB file
    // and its attachments as files with content.
    void everyStoredFileOpens() {
        const ProfileFile ini(home_ + "limbrix.ini");
        for (const char* kind : {"card", "card2", "ck", "mz", "gdb", "idn", "kp", "bb", "zi", "wd", "pd"}) {
            const QString store = ini.readString(kind, "savedir", "");
            QDirIterator it(store, QDir::Files, QDirIterator::Subdirectories);
            int files = 0;
            while (it.hasNext()) {
                const QString f = it.next();
                ++files;
                QVERIFY2(QFileInfo(f).size() > 0, qPrintable(f));
                const QString suffix = QFileInfo(f).suffix();
                if (suffix == "jpg" || suffix == "tif")
                    QVERIFY2(QImageReader(f).size().isValid(), qPrintable(f));
            }
            QVERIFY2(files > 0, kind);
        }
        QVERIFY(!QFileInfo::exists(home_ + "Tools/demo_docs"));
        QVERIFY(!QFileInfo::exists(home_ + "Tools/demo_ck"));
    }

private:
    // The logged-in administrator of the demo home, with every folder present.
    static void Tmain_setUp() {
        registerWindowFactories();
        vztest::setUser(0, 1, "admin");
        LoginState& s = Login();
        s.dbok = true;
        s.cardok = s.card2ok = s.idnok = s.ckok = s.gdbok = s.ziok = s.mzok = s.pdok = s.wdok = s.bbok = s.kpok = true;
    }
};

QTEST_MAIN(TestDemoHome)
#include "tst_demo_home.moc"
