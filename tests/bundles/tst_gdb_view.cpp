// The GDB view window: search by parcel with its filters, open a bundle into the viewer and the
// lists, open attachments, the overlay picture.
#include "bundles/gdb_viewu.h"
#include "gdb_window_fixture.h"
#include "gis/gis_viewer.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "address/number_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QtTest>

// Each test runs once per backend row from VZ_BACKENDS and starts from a freshly opened backend,
// with the fixture set up and its two bundles registered again by init.
class TestGdbView : public QObject {
    Q_OBJECT
    GdbWindowFixture fx;

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(2, 7);   // viewing needs no rights; registration below runs as level 1
        fx.setUp();
        vztest::setUser(1, 7);
        // Both bundles sit on the same parcel. old.gdb is registered with kind 1 and new.gdb with
        // kind 2 and an all-zero date, which is why the kind filter below leaves only the year
        // 0000 row.
        fx.registerBundle("old.gdb", "2009-05-01", 1);
        fx.registerBundle("new.gdb", "0000-00-00", 2, false);
        vztest::setUser(2, 7);
    }
    // Closing the backend after every test means the next test or backend row never sees rows left
    // behind by this one.
    void cleanup() { vztest::closeBackend(); }

    void searchOpensABundleIntoTheViewerAndLists() {
        // The recorder keeps every message text, so rec.last() can check the message shown most
        // recently.
        MessageRecorder rec(true);
        auto* w = new Tgdb_view;
        w->show();
        // Main number 12 and sub number 3 match the parcel that both bundles were registered
        // under.
        GdbWindowFixture::enter(w->address(), "12", "3");
        w->suiButton1Click();
        // cell takes the column first and the row second. Row 1 is the undated new.gdb and row 2
        // is old.gdb.
        QCOMPARE(w->xgrid()->dataRowCount(), 2);
        QCOMPARE(w->xgrid()->cell(1, 1), QString("0000"));   // undated bundle shows year 0000 first
        QCOMPARE(w->xgrid()->cell(1, 2), QString("2009"));
        QCOMPARE(w->resultPanel()->title(), QString("검색된 GDB파일 (2건)"));

        // Data row 2 is old.gdb. Double-clicking it loads the file into the viewer and fills both
        // attachment grids and the remark.
        w->xgrid()->selectDataRow(2);
        w->xgridDblClick();
        QCOMPARE(w->viewer()->content(), GisViewer::Content::Gdb);
        QCOMPARE(w->viewer()->fileName(), QString("old.gdb"));
        QCOMPARE(w->zgrid()->dataRowCount(), 2);
        QCOMPARE(w->ygrid()->dataRowCount(), 2);
        QCOMPARE(w->ygrid()->cell(1, 1), QString("지상경계점등록부(pdf)"));
        QCOMPARE(w->remark()->toPlainText(), QString("비고 2009-05-01"));
        GdbWindowFixture::shoot(w, "gdb_view");

        // The GDB attachment goes to the viewer; the PDF needs [public] pdfurl.
        w->ygrid()->selectDataRow(2);
        // A GDB attachment replaces the viewer content, so the viewer's file name changes to the
        // attachment's name.
        w->ygridDblClick();
        QCOMPARE(w->viewer()->fileName(), QString("extra_old.gdb"));
        w->ygrid()->selectDataRow(1);
        w->ygridDblClick();
        // With no PDF viewer path configured, opening the PDF row only shows the settings message.
        QCOMPARE(rec.last(), QString("환경설정에서 PDF 뷰어 경로를 지정하십시오!."));

        // The empty last row does nothing.
        w->xgrid()->setCurrentCell(w->xgrid()->rowCount() - 1, 1);
        // The trailing empty row is outside dataRowCount. Double-clicking it must leave the viewer
        // on the attachment that was opened last.
        w->xgridDblClick();
        QCOMPARE(w->viewer()->fileName(), QString("extra_old.gdb"));
        w->close();
    }

    void filtersAndChecks() {
        MessageRecorder rec(true);
        auto* w = new Tgdb_view;
        w->show();
        GdbWindowFixture::enter(w->address(), "12", "3");
        w->kindBox()->setChecked(true);
        w->xkind()->setCurrentIndex(w->xkind()->findText(C8_Lib::GetCkKindName(2)));
        w->suiButton1Click();
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        QCOMPARE(w->xgrid()->cell(1, 1), QString("0000"));
        w->kindBox()->setChecked(false);
        // A range of 2009 to 2009 keeps only old.gdb, because the undated bundle falls outside it.
        w->years()->setChecked(true);
        w->years()->setYears("2009", "2009");
        w->suiButton1Click();
        QCOMPARE(w->xgrid()->dataRowCount(), 1);
        QCOMPARE(w->xgrid()->cell(1, 1), QString("2009"));
        // A start year above the end year is refused with a message instead of running a search.
        w->years()->setYears("2010", "2009");
        w->suiButton1Click();
        QCOMPARE(rec.last(), QString("시작 연도가 범위 연도보다 큽니다! 확인하십시오."));
        w->years()->setChecked(false);
        // Clearing both numbers makes the search ask for an address.
        GdbWindowFixture::enter(w->address(), "", "");
        w->suiButton1Click();
        QCOMPARE(rec.last(), QString("주소를 입력하십시오!"));

        // The overlay picture is a real picture in the viewer; a missing one says so.
        w->overlapClick();
        QCOMPARE(rec.last(), QString("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"));
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::blue);
        AppPaths::ensureDir(AppPaths::libDir());
        // The picture is saved under the name the window looks for in the lib directory, so the
        // second click finds it.
        QVERIFY(img.save(AppPaths::libDir() + "63_56.jpg", "JPEG"));
        w->overlapClick();
        QCOMPARE(w->viewer()->content(), GisViewer::Content::Image);
        // Drawing happens asynchronously, so the test waits before it checks the image size.
        QVERIFY(w->viewer()->waitForDrawing());
        QCOMPARE(w->viewer()->image().size(), QSize(64, 48));
        w->close();
    }
};

QTEST_MAIN(TestGdbView)
#include "tst_gdb_view.moc"
