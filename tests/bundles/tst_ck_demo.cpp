// The demo survey maps: registered through the store, found by the view's search.
#include "bundles/ck_demo.h"
#include "bundles/ck_store.h"
#include "platform/db.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestCkDemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() { VZ_OPEN_BACKEND(); }
    void cleanup() { vztest::closeBackend(); }

    void demoMapsAreRegisteredAndFound() {
        vztest::setUser(2, 5);
        const QString home = vztest::makeHome();
        const QString store = home + "store/ck/";
        QDir().mkpath(store);
        // The store is pointed at a folder inside the fresh home, so the seeded files land where
        // CkStore(store) reads them.
        Ini().writeString("ck", "savedir", store);
        // Three maps give three file rows, eight parcel rows and one attachment row.
        QCOMPARE(seedDemoSurveyMaps(home), 3);
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_ckfile").toInt(), 3);
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_ckjuso").toInt(), 8);
        QCOMPARE(vztest::scalar("SELECT COUNT(*) FROM c_ckextfile").toInt(), 1);
        QCOMPARE(Login().userpower, 2);   // the caller's login is left as it was
        QVERIFY(!QDir(home + "Tools/demo_ck").exists());
        CkStore s(store);
        CkSearch q;
        // Village 25021, main number 12, matches two of the three maps.
        q.xcode = "25021";
        q.juso1 = 12;
        const QList<CkFound> found = s.search(q);
        QCOMPARE(found.size(), 2);
        for (const CkFound& f : found) {
            QVERIFY(QFile::exists(s.filePath(f.fpath, f.fname)));
            QImage img(s.filePath(f.fpath, f.fname));
            // CkStore::resolution(0, width) is 200 for every found image.
            QCOMPARE(CkStore::resolution(0, img.width()), 200);
        }
    }
};

QTEST_MAIN(TestCkDemo)
#include "tst_ck_demo.moc"
