// CAD link script and GDB attachment opening.
#include "viewer/cad_link.h"

#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/office_export.h"
#include "platform/vz_error.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// Reads a whole file for byte-exact checks; a file that cannot be opened gives an empty array, so
// a missing script compares as empty instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

class TstOutputCad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added here are global data, so QtTest runs init, each test and cleanup once per row.
    void initTestCase_data() { VZ_BACKENDS(); }
    void initTestCase();
    void init();
    void cleanup();

    void script_placesScanAtCornerAndScale();
    void script_vanishedRecordLeavesPlacementEmpty();
    void script_refusesWhatIsNotANumber();
    void script_refusesControlCharactersInPath();
    void sendToAutoCad_startsProgramWithArgumentList();
    void sendToAutoCad_stopsEarly();
    void gdb_attachmentIsHandedOnAsItsFile();
    void pdf_needsAnExistingViewer();

private:
    QString home_;
    // Each call the stub starter received, as the program followed by its arguments; tests that
    // expect no start check that this stays empty.
    QList<QStringList> started_;
};

void TstOutputCad::initTestCase()
{
    home_ = vztest::makeHome();
}

void TstOutputCad::init()
{
    VZ_OPEN_BACKEND();
    // Replaces the real process start so nothing is launched; returning true reports the start as
    // successful.
    CadLink::setStarter([this](const QString& program, const QStringList& args) {
        started_.append(QStringList{program} + args);
        return true;
    });
    vztest::execSql("CREATE TABLE IF NOT EXISTS c_ckfile (xbun BIGINT PRIMARY KEY, xscale INTEGER, "
                    "lbx INTEGER, lby INTEGER, fpath VARCHAR(255), fname VARCHAR(255))");
    // Record 1 holds a corner and a scale of 4, and record 2 holds a scale of 0; the script tests
    // read their placements by these keys.
    vztest::execSql("INSERT INTO c_ckfile (xbun, xscale, lbx, lby) VALUES (1, 4, 193000, 183600)");
    vztest::execSql("INSERT INTO c_ckfile (xbun, xscale, lbx, lby) VALUES (2, 0, 5, 6)");
    started_.clear();
    // Removing the script before each test means the checks that it was never written see only
    // what the current test did.
    QFile::remove(CadLink::scriptPath());
}

void TstOutputCad::cleanup() { vztest::closeBackend(); }

void TstOutputCad::script_placesScanAtCornerAndScale()
{
    const QString path = QStringLiteral("/store/ck/2005/a.jpg");
    // As the expected lines show, stored scale 4 comes out as 1200 and scale 0 as 1, and the
    // corner is joined as x,y.
    QCOMPARE(CadLink::scriptLines(path, CadLink::readPlacement(1)),
             (QStringList{"image A /store/ck/2005/a.jpg 193000,183600 1200 0", "zoom E"}));
    QCOMPARE(CadLink::scriptLines(path, CadLink::readPlacement(2)).first(),
             QString("image A /store/ck/2005/a.jpg 5,6 1 0"));
    // A path with a blank is quoted.
    QCOMPARE(CadLink::scriptLines("/my maps/a.jpg", CadLink::readPlacement(2)).first(),
             QString("image A \"/my maps/a.jpg\" 5,6 1 0"));
    // Written twice: replaced, two lines ended by CR LF.
    CadLink::writeScript(CadLink::scriptLines(path, CadLink::readPlacement(1)));
    CadLink::writeScript(CadLink::scriptLines(path, CadLink::readPlacement(2)));
    // Only the second write's content remains, so writeScript replaces the file instead of
    // appending to it.
    QCOMPARE(readAll(CadLink::scriptPath()), QByteArray("image A /store/ck/2005/a.jpg 5,6 1 0\r\nzoom E\r\n"));
    QVERIFY(CadLink::scriptPath().startsWith(AppPaths::linkDir()));
}

void TstOutputCad::script_vanishedRecordLeavesPlacementEmpty()
{
    // There is no record 99, so x, y and scale are all empty: the corner is a bare comma and the
    // scale leaves a double space.
    QCOMPARE(CadLink::scriptLines("/s/a.jpg", CadLink::readPlacement(99)).first(), QString("image A /s/a.jpg ,  0"));
}

void TstOutputCad::script_refusesWhatIsNotANumber()
{
    // A newline inside a coordinate would start a new script line, so any value that is not a
    // plain number must raise VzError.
    CadLink::Placement p{"193000", "1836\nzoom", "1200"};
    QVERIFY_THROWS_EXCEPTION(VzError, CadLink::scriptLines("/s/a.jpg", p));
    p = {"193000;", "183600", "1200"};
    QVERIFY_THROWS_EXCEPTION(VzError, CadLink::scriptLines("/s/a.jpg", p));
    p = {"-12.5", "7", "600"};
    QCOMPARE(CadLink::scriptLines("/s/a.jpg", p).first(), QString("image A /s/a.jpg -12.5,7 600 0"));
}

void TstOutputCad::script_refusesControlCharactersInPath()
{
    const CadLink::Placement p{"1", "2", "3"};
    // A line break in the path could end the image command and add another, and a quote would
    // break the quoting used for blanks.
    QVERIFY_THROWS_EXCEPTION(VzError, CadLink::scriptLines("/s/a.jpg\r\n_quit", p));
    QVERIFY_THROWS_EXCEPTION(VzError, CadLink::scriptLines("/s/\"a.jpg", p));
}

void TstOutputCad::sendToAutoCad_startsProgramWithArgumentList()
{
    MessageRecorder rec(true);
    // When the question is answered yes, the program gets /b and the script path as separate
    // arguments, and the script holds record 1's placement.
    CadLink::SendToAutoCad(nullptr, true, "2005", "1", "/store/ck/2005/a.jpg", "/opt/cad/bin/cad");
    QCOMPARE(rec.texts, QStringList{CadLink::question()});
    QCOMPARE(started_, (QList<QStringList>{{"/opt/cad/bin/cad", "/b", CadLink::scriptPath()}}));
    QVERIFY(readAll(CadLink::scriptPath()).startsWith("image A /store/ck/2005/a.jpg 193000,183600 1200 0\r\n"));
}

void TstOutputCad::sendToAutoCad_stopsEarly()
{
    {
        MessageRecorder rec(true);
        CadLink::SendToAutoCad(nullptr, true, "", "1", "/s/a.jpg", "/opt/cad");     // empty row
        CadLink::SendToAutoCad(nullptr, false, "2005", "1", "/s/a.jpg", "/opt/cad"); // no picture
        QVERIFY(rec.texts.isEmpty());
    }
    {
        MessageRecorder no(false);
        // The one question is asked and declined; the check further down that started_ is empty
        // covers this call too.
        CadLink::SendToAutoCad(nullptr, true, "2005", "1", "/s/a.jpg", "/opt/cad");
        QCOMPARE(no.texts.size(), 1);
    }
    MessageRecorder rec(true);
    // An empty program path gives the not-configured message instead of starting anything.
    CadLink::SendToAutoCad(nullptr, true, "2005", "1", "/s/a.jpg", "");
    QCOMPARE(rec.last(), CadLink::notConfiguredMessage());
    QVERIFY(started_.isEmpty());
    QVERIFY(!QFile::exists(CadLink::scriptPath()));
    // A key that is not a number throws, and the next check shows that the script is not written
    // before the failure.
    QVERIFY_THROWS_EXCEPTION(VzError, CadLink::SendToAutoCad(nullptr, true, "2005", "x", "/s/a.jpg", "/opt/cad"));
    QVERIFY(!QFile::exists(CadLink::scriptPath()));
}

void TstOutputCad::gdb_attachmentIsHandedOnAsItsFile()
{
    // A GDB attachment goes to the viewer as the stored file (the viewer copies it over the work
    // file itself); other kinds that open nothing hand nothing on and say nothing.
    const QString gdb = QDir(home_).filePath("survey.gdb");
    QStringList imported;
    const auto importer = [&](const QString& file) { imported << file; };
    MessageRecorder rec;
    // The GDB kind passes the stored path to the importer unchanged.
    GdbAttachment::open(nullptr, GdbAttachment::gdbKind(), gdb, QString(), importer);
    QCOMPARE(imported, QStringList{gdb});
    GdbAttachment::open(nullptr, QStringLiteral("DAT파일(dat)"), gdb, QString(), importer);
    GdbAttachment::open(nullptr, QString(), gdb, QString(), importer);
    QVERIFY(rec.texts.isEmpty());
    QCOMPARE(imported.size(), 1);
}

void TstOutputCad::pdf_needsAnExistingViewer()
{
    MessageRecorder rec;
    // A viewer path that does not exist is refused with a message before anything is started.
    GdbAttachment::open(nullptr, GdbAttachment::pdfKind(), "/s/a.pdf", "/no/such/viewer", {});
    QCOMPARE(rec.last(), GdbAttachment::pdfViewerMessage());
    QVERIFY(started_.isEmpty());
    const QString viewer = QDir(home_).filePath("viewer");
    {
        QFile f(viewer);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A blank in the file path stays inside one argument and is not quoted the way the CAD script
    // quotes it.
    GdbAttachment::open(nullptr, GdbAttachment::pdfKind(), "/s/a b.pdf", viewer, {});
    QCOMPARE(started_, (QList<QStringList>{{viewer, "/s/a b.pdf"}}));
    QCOMPARE(rec.last(), GdbAttachment::pdfViewerMessage());   // nothing new said on success
    // A viewer that exists but does not start is reported, not passed over in silence, with where
    // the file is.
    CadLink::setStarter([](const QString&, const QStringList&) { return false; });
    // The starter now reports failure, so the message combines the viewer start text with where
    // the file is.
    GdbAttachment::open(nullptr, GdbAttachment::pdfKind(), "/s/a.pdf", viewer, {});
    QCOMPARE(rec.last(), OfficeExport::notOpenedMessage(GdbAttachment::pdfViewerStartMessage(viewer), "/s/a.pdf"));
}

QTEST_MAIN(TstOutputCad)
#include "tst_output_cad.moc"
