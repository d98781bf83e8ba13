// The demo window: stepping over the parcels of the chosen table and listing the found lot.
#include "address/address_demo.h"
#include "address/address_entry.h"
#include "parcel_fixture.h"
#include "shell/grid.h"
#include "test_support.h"

#include <QComboBox>
#include <QRadioButton>
#include <QtTest>

using namespace parcelfx;

class TestAddressDemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    // QtTest runs each test once per data row of initTestCase_data, with init opening and cleanup
    // closing the backend around every run.
    void init() { VZ_OPEN_BACKEND(); }
    void cleanup() { vztest::closeBackend(); }

    void demoStepsThroughTheChosenTableAndLists()
    {
        // The joined table gets 12-3, 12-7 twice, 12-10, 13-1 and the decoys; the movement books
        // get 40-1 on the after side and 30-1 on the before side.
        addStandardLots(StepTable::CkJoined);
        addLot(StepTable::IdnBook, Lot{40, 1}, true);
        addLot(StepTable::IdnBook, Lot{30, 1}, false);
        QWidget* w = createAddressDemoWindow(nullptr);
        auto* demo = qobject_cast<AddressDemoWindow*>(w);
        QVERIFY(demo);
        demo->resize(1100, 500);
        demo->show();
        QVERIFY(QTest::qWaitForWindowExposed(demo));
        AddressEntry* e = demo->entry();
        // 12-5 exists only in the other village, so stepping up from it lands on 12-7, the next
        // lot above in the chosen village.
        e->setNumbers("12", "5");
        e->upButton()->click();
        QCOMPARE(e->mainText() + "-" + e->subText(), QString("12-7"));
        QCOMPARE(demo->grid()->dataRowCount(), 2);   // 12-7 has two documents
        demo->tableChoice()->setCurrentIndex(5);     // movement books
        demo->afterSide()->setChecked(true);
        e->downButton()->click();
        QCOMPARE(e->mainText() + "-" + e->subText(), QString("12-7"));   // nothing below on that side
        e->upButton()->click();
        // The before-side 30-1 lies between 12-7 and 40-1 but is skipped, since only the after
        // side is searched.
        QCOMPARE(e->mainText() + "-" + e->subText(), QString("40-1"));
        QCOMPARE(demo->grid()->dataRowCount(), 1);
        vztest::saveShot(demo, "address_demo");
        demo->close();
    }
};

QTEST_MAIN(TestAddressDemo)
#include "tst_address_demo.moc"
