// Two programs started from one home, each a process of its own (tests/gis/work_copy_peer.cpp),
// each showing survey files through its own work copy as the GDB windows do: the first one running
// takes "Lib/GDBTEMP.gdb", one beside it "Lib/GDBTEMP-2.gdb", and a program that ends, however it
// ends, leaves its name to the next. Whatever the other does (chooses another file while this
// one's reader is replaced or still waits to open the work copy; removes its work files at its
// shut-down), a program draws, names and hands on the file it was given; and where another file is
// put in its work copy's place from outside, it says it cannot rather than show that file as its
// own. The GDB program is handed a file of its own (the GDB viewer program, the built one, keeps
// showing and answering for it whatever the window does next), which goes once no program holds
// it. Where no work copy of its own can be had, the clerk is told why.
#include "gis/gis_viewer.h"
#include "gis/work_copy.h"
#include "platform/hand_over.h"
#include "platform/launcher.h"
#include "gis_reader_waits.h"
#include "platform/app_paths.h"
#include "platform/profile_file.h"
#include "viewer_program.h"
#include "work_copy_peer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// The line of the attribute box after its title ("parcels #0 | JIBUN : A1 | JIMOK : 대").
QString lotLine(const QString& attributes) { return attributes.section(QStringLiteral(" | "), 1, 1); }

} // namespace

class TestWorkCopies : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp_;
    QString home_, lib_, fileA_, fileB_, records_;

    // What the GDB program was handed as the file `name`: the path (its hand-over's own folder as
    // "*"), and the bytes it found there.
    QPair<QString, QByteArray> handedOver(const QString& name) {
        const auto [path, bytes] = WorkCopyPeer::handedOver(records_, name);
        return {WorkCopyPeer::handOverShape(path), bytes};
    }
    QStringList handOvers() const { return QDir(lib_ + "GDBOPEN").entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    // A file of `bytes` put in the place of `path` as a copy takes it (a new file renamed there).
    static bool putInPlace(const QString& path, const QByteArray& bytes) {
        const QString part = path + ".outside";
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
        f.close();
        return ::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0;
    }

    static qint64 spareOf(WorkCopyPeer& p) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            const qint64 pid = p.ask("spare", "spare").toLongLong();
            if (pid > 0 || t.elapsed() > 10000) return pid;
            QTest::qWait(20);
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFileInfo(VZ_WORK_COPY_PEER).isExecutable(), VZ_WORK_COPY_PEER); }

    // A home of its own for each case, the two files the programs choose (one parcel on the same
    // ground, lot A1 and lot B1, files of the same size) and a GDB program that records what it
    // is handed.
    void init() {
        tmp_ = std::make_unique<QTemporaryDir>();
        home_ = tmp_->path() + "/home/";
        lib_ = home_ + "Lib/";
        records_ = tmp_->path() + "/handed";
        QDir().mkpath(home_);
        QDir().mkpath(records_);
        QDir().mkpath(tmp_->path() + "/user");
        fileA_ = WorkCopyPeer::parcelFile(tmp_->path() + "/user", "a.geojson", "A1");
        fileB_ = WorkCopyPeer::parcelFile(tmp_->path() + "/user", "b.geojson", "B1");
        QCOMPARE(QFileInfo(fileA_).size(), QFileInfo(fileB_).size());
        const QString script = WorkCopyPeer::recordingProgram(tmp_->path(), records_);
        QVERIFY(!script.isEmpty());
        ProfileFile(home_ + "limbrix.ini").writeString("gdb", "gdbviewer", script);
    }

    // The first program draws lot A1 from its work copy; then the second chooses lot B1, or a file
    // is put in the first one's work copy from outside; the first one's reader is held before it
    // opens its work copy while that happens, or is replaced after the drawing (killed, crashed,
    // stopped answering). The first program draws and names A1 (a click answers what its read kept
    // of the GeoJSON, whatever became of its reader or its work copy since) and hands A1 on, or,
    // where its work copy is no longer its file, says it cannot; the second draws, names and hands
    // on B1.
    void eachProgramDrawsNamesAndHandsOnItsOwnFile_data() {
        QTest::addColumn<bool>("holdRead");   // the first one's reader waits to open the work copy meanwhile
        QTest::addColumn<QString>("other");   // "program": the second chooses B1; "outside": B1 put in the first's place
        QTest::addColumn<int>("reader");      // then sent to the first one's reader (0: none)
        QTest::addColumn<QString>("drawn");   // the first one's lots, or "failed"
        QTest::addColumn<QString>("lot");     // what its box names the parcel
        QTest::addColumn<bool>("handsOver");  // "GDB 프로그램에서 열기" hands its file on
        QTest::newRow("the second chooses a file, the first one's reader killed") << false << "program" << int(SIGKILL) << "A1" << "JIBUN : A1" << true;
        QTest::newRow("the second chooses a file, the first one's reader crashed") << false << "program" << int(SIGSEGV) << "A1" << "JIBUN : A1" << true;
        QTest::newRow("the second chooses a file, the first one's reader slow") << false << "program" << int(SIGSTOP) << "A1" << "JIBUN : A1" << true;
        QTest::newRow("the second chooses a file while the first one's reader waits to open it") << true << "program" << 0 << "A1" << "JIBUN : A1" << true;
        QTest::newRow("the same, and the first one's reader killed later") << true << "program" << int(SIGKILL) << "A1" << "JIBUN : A1" << true;
        QTest::newRow("a file put in the first one's place while its reader waits to open it") << true << "outside" << 0 << "failed" << "" << false;
        QTest::newRow("a file put in the first one's place after the drawing, its reader killed") << false << "outside" << int(SIGKILL) << "A1" << "JIBUN : A1" << false;
        QTest::newRow("a file put in the first one's place after the drawing") << false << "outside" << 0 << "A1" << "JIBUN : A1" << false;
    }
    void eachProgramDrawsNamesAndHandsOnItsOwnFile() {
        QFETCH(bool, holdRead);
        QFETCH(QString, other);
        QFETCH(int, reader);
        QFETCH(QString, drawn);
        QFETCH(QString, lot);
        QFETCH(bool, handsOver);
        WorkCopyPeer first(home_), second(home_);
        QVERIFY(first.ok() && second.ok());
        QCOMPARE(first.ask("slot", "work"), lib_ + "GDBTEMP.gdb " + lib_ + "GDBTEMP.jpg");
        QCOMPARE(second.ask("slot", "work"), lib_ + "GDBTEMP-2.gdb " + lib_ + "GDBTEMP-2.jpg");

        auto theOtherActs = [&] {
            if (other == "program") {
                QCOMPARE(second.show(fileB_), QString("B1"));
            } else {
                QVERIFY(putInPlace(lib_ + "GDBTEMP.gdb", WorkCopyPeer::bytes(fileB_)));
            }
        };
        qint64 held = 0;
        if (holdRead) {   // the reader that will be handed the work copy, stopped before it opens it
            held = spareOf(first);
            QVERIFY(held > 0);
            QCOMPARE(::kill(pid_t(held), SIGSTOP), 0);
        }
        QCOMPARE(first.ask("open " + fileA_, "opened"), QString(""));
        if (holdRead) {
            QVERIFY(!first.answer("reading").isNull());
            QTest::qWait(100);
            theOtherActs();
            if (QTest::currentTestFailed()) return;
            QCOMPARE(::kill(pid_t(held), SIGCONT), 0);
            const QString outcome = first.outcome();
            QVERIFY2(drawn == "failed" ? outcome.startsWith("failed") : outcome == drawn, qPrintable(outcome));
        } else {
            QCOMPARE(first.outcome(), drawn);
            theOtherActs();
            if (QTest::currentTestFailed()) return;
        }

        if (reader != 0) {
            const qint64 pid = first.ask(QStringLiteral("reader %1").arg(reader), "reader").toLongLong();
            QVERIFY(pid > 0);
            if (reader != SIGSTOP) QVERIFY(waitGone(pid));   // (one that no longer answers is not asked)
        }
        if (!lot.isEmpty()) QCOMPARE(lotLine(first.ask("click 198785 453170", "attributes")), lot);
        if (handsOver) {
            QCOMPARE(first.ask("program", "program"), QString("ok"));
            QCOMPARE(handedOver("a.geojson"), qMakePair(QString(lib_ + "GDBOPEN/*/a.geojson"), WorkCopyPeer::bytes(fileA_)));
        } else if (drawn == "failed") {   // a file the viewer refused is handed to no program
            QCOMPARE(first.ask("program", "program"), QString("refused GDB파일이 열려 있지 않습니다."));
            QVERIFY(!QFile::exists(records_ + "/a.geojson.arg"));
        } else {
            QCOMPARE(first.ask("program", "program"), "refused " + GisViewer::fileChangedText());
            QVERIFY(!QFile::exists(records_ + "/a.geojson.arg"));
        }
        if (other == "program") {
            QCOMPARE(lotLine(second.ask("click 198785 453170", "attributes")), QString("JIBUN : B1"));
            QCOMPARE(second.ask("program", "program"), QString("ok"));
            QCOMPARE(handedOver("b.geojson"), qMakePair(QString(lib_ + "GDBOPEN/*/b.geojson"), WorkCopyPeer::bytes(fileB_)));
        }
        QVERIFY2(!first.hasSaid("message") && !second.hasSaid("message"), qPrintable(first.said() + "\n" + second.said()));
    }

    // The shut-down clean-up of one program removes its own work copy, drawing and parts, and
    // nothing of the other: its work copy, its drawing and its copy under way stay, and that copy
    // is drawn when it is whole.
    void closingOneProgramLeavesTheOthersFiles_data() {
        QTest::addColumn<int>("closing");   // 1: the first program started, 2: the second
        QTest::newRow("the first closes while the second copies") << 1;
        QTest::newRow("the second closes while the first copies") << 2;
    }
    void closingOneProgramLeavesTheOthersFiles() {
        QFETCH(int, closing);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::green);
        const QString map = tmp_->path() + "/user/map.jpg";
        QVERIFY(picture.save(map, "JPEG"));
        WorkCopyPeer first(home_), second(home_);
        QVERIFY(first.ok() && second.ok());
        WorkCopyPeer* programs[] = {&first, &second};
        const QStringList names{"GDBTEMP", "GDBTEMP-2"};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(programs[i]->show(i == 0 ? fileA_ : fileB_), QString(i == 0 ? "A1" : "B1"));
            QCOMPARE(programs[i]->ask("picture " + map, "picture"), lib_ + names[i] + ".jpg");
        }
        const int c = closing - 1, o = 1 - c;
        WorkCopyPeer& closer = *programs[c];
        WorkCopyPeer& copier = *programs[o];
        auto parts = [&](int i) { return QDir(lib_).entryList({names[i] + ".gdb.part-*"}, QDir::Files); };
        // The other program's next copy, held halfway (as one from a share that stopped answering).
        copier.send("hold");
        QCOMPARE(copier.ask("open " + (o == 0 ? fileB_ : fileA_), "held"), QString(""));
        QCOMPARE(parts(o).size(), 1);

        QVERIFY(closer.ask("cleanup", "cleaned").toInt() >= 2);
        closer.send("quit");
        QVERIFY(closer.process().waitForFinished(10000));
        QVERIFY(!QFile::exists(lib_ + names[c] + ".gdb"));
        QVERIFY(!QFile::exists(lib_ + names[c] + ".jpg"));
        QVERIFY(QFile::exists(lib_ + names[o] + ".gdb"));
        QVERIFY(QFile::exists(lib_ + names[o] + ".jpg"));
        QCOMPARE(parts(o).size(), 1);
        QCOMPARE(WorkCopyPeer::bytes(lib_ + names[o] + ".gdb"), WorkCopyPeer::bytes(o == 0 ? fileA_ : fileB_));

        copier.send("release");
        QCOMPARE(copier.outcome(), QString(o == 0 ? "B1" : "A1"));
        QCOMPARE(lotLine(copier.ask("click 198785 453170", "attributes")), QString(o == 0 ? "JIBUN : B1" : "JIBUN : A1"));
        QVERIFY(parts(o).isEmpty());
        QVERIFY2(!copier.hasSaid("message"), qPrintable(copier.said()));
    }

    // A program killed leaves its work copy, its drawing and a copy it had under way behind (up to
    // 2 GB): they go at the start of the next program, or with the clean-up of a program beside it,
    // while nothing of a program still running goes (its work copy, drawing and copy under way,
    // which is drawn when it is whole), nor a lock file.
    void aKilledProgramsWorkFilesGoWithTheNextSweep_data() {
        QTest::addColumn<QString>("by");   // "start": a program started after it; "cleanup": the clean-up of one started beside it
        QTest::newRow("at the next program's start") << "start";
        QTest::newRow("at the clean-up of a program beside it") << "cleanup";
    }
    void aKilledProgramsWorkFilesGoWithTheNextSweep() {
        QFETCH(QString, by);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::green);
        const QString map = tmp_->path() + "/user/map.jpg";
        QVERIFY(picture.save(map, "JPEG"));
        auto killed = std::make_unique<WorkCopyPeer>(home_);
        WorkCopyPeer running(home_);
        QVERIFY(killed->ok() && running.ok());
        QCOMPARE(killed->show(fileA_), QString("A1"));
        QCOMPARE(killed->ask("picture " + map, "picture"), lib_ + "GDBTEMP.jpg");
        QCOMPARE(running.show(fileB_), QString("B1"));
        QCOMPARE(running.ask("picture " + map, "picture"), lib_ + "GDBTEMP-2.jpg");
        auto parts = [&](const QString& name) { return QDir(lib_).entryList({name + ".gdb.part-*"}, QDir::Files); };
        // Each one's next copy held halfway (as one from a share that stopped answering).
        for (WorkCopyPeer* p : {killed.get(), &running}) {
            p->send("hold");
            QCOMPARE(p->ask("open " + (p == &running ? fileA_ : fileB_), "held"), QString(""));
        }
        QCOMPARE(parts("GDBTEMP").size(), 1);
        QCOMPARE(parts("GDBTEMP-2").size(), 1);
        ::kill(pid_t(killed->pid()), SIGKILL);
        QVERIFY(killed->process().waitForFinished(10000));
        killed.reset();
        for (const char* left : {"GDBTEMP.gdb", "GDBTEMP.jpg"}) QVERIFY(QFile::exists(lib_ + left));
        QCOMPARE(parts("GDBTEMP").size(), 1);

        WorkCopyPeer next(home_);   // (it takes no work copy of its own here)
        QVERIFY(next.ok());
        if (by == "start") QCOMPARE(next.ask("start", "swept"), QString("3"));
        else QCOMPARE(next.ask("cleanup", "cleaned"), QString("3"));
        for (const char* gone : {"GDBTEMP.gdb", "GDBTEMP.jpg"}) QVERIFY2(!QFile::exists(lib_ + gone), gone);
        QVERIFY(parts("GDBTEMP").isEmpty());
        for (const char* kept : {"GDBTEMP-2.gdb", "GDBTEMP-2.jpg", "GDBTEMP.lock", "GDBTEMP-2.lock"}) QVERIFY2(QFile::exists(lib_ + kept), kept);
        QCOMPARE(parts("GDBTEMP-2").size(), 1);
        QCOMPARE(WorkCopyPeer::bytes(lib_ + "GDBTEMP-2.gdb"), WorkCopyPeer::bytes(fileB_));

        // The one running goes on: its copy is drawn when it is whole, and a program started now
        // takes the pair that was let go.
        running.send("release");
        QCOMPARE(running.outcome(), QString("A1"));
        QVERIFY(parts("GDBTEMP-2").isEmpty());
        QVERIFY2(!running.hasSaid("message"), qPrintable(running.said()));
        QCOMPARE(next.ask("slot", "work"), lib_ + "GDBTEMP.gdb " + lib_ + "GDBTEMP.jpg");
    }

    // A program running alone has the plain names; one started beside it has names of its own; once
    // the first has ended, however it ended, and even with the GDB program it started still running,
    // the next program started has the plain names again, and the lock files stay.
    void theNamesFollowTheProgramsRunning_data() {
        QTest::addColumn<QString>("how");   // how the first program ends
        QTest::newRow("the first program ends") << "ends";
        QTest::newRow("the first program is killed") << "killed";
        QTest::newRow("the first program ends, the GDB program it started runs on") << "program";
    }
    void theNamesFollowTheProgramsRunning() {
        QFETCH(QString, how);
        const QString lingering = tmp_->path() + "/lingering.pid";
        if (how == "program") {   // a GDB program that stays open after the program that started it
            const QString script = tmp_->path() + "/stays.sh";
            QFile s(script);
            QVERIFY(s.open(QIODevice::WriteOnly));
            s.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 30\n").arg(lingering).toUtf8());
            s.close();
            QVERIFY(s.setPermissions(s.permissions() | QFileDevice::ExeOwner));
            ProfileFile(home_ + "limbrix.ini").writeString("gdb", "gdbviewer", script);
        }
        auto first = std::make_unique<WorkCopyPeer>(home_);
        WorkCopyPeer second(home_);
        QVERIFY(first->ok() && second.ok());
        QCOMPARE(first->ask("slot", "work"), lib_ + "GDBTEMP.gdb " + lib_ + "GDBTEMP.jpg");
        QCOMPARE(second.ask("slot", "work"), lib_ + "GDBTEMP-2.gdb " + lib_ + "GDBTEMP-2.jpg");
        {
            WorkCopyPeer third(home_);
            QCOMPARE(third.ask("slot", "work"), lib_ + "GDBTEMP-3.gdb " + lib_ + "GDBTEMP-3.jpg");
        }
        qint64 stays = 0;
        const auto stop = qScopeGuard([&stays] {
            if (stays > 0) ::kill(pid_t(stays), SIGKILL);
        });
        if (how == "program") {
            QCOMPARE(first->show(fileA_), QString("A1"));
            QCOMPARE(first->ask("program", "program"), QString("ok"));
            QTRY_VERIFY((stays = WorkCopyPeer::bytes(lingering).trimmed().toLongLong()) > 0);
        }
        if (how == "killed") ::kill(pid_t(first->pid()), SIGKILL);
        else first->send("quit");
        QVERIFY(first->process().waitForFinished(10000));
        first.reset();
        WorkCopyPeer next(home_), after(home_);
        QCOMPARE(next.ask("slot", "work"), lib_ + "GDBTEMP.gdb " + lib_ + "GDBTEMP.jpg");
        QCOMPARE(after.ask("slot", "work"), lib_ + "GDBTEMP-3.gdb " + lib_ + "GDBTEMP-3.jpg");
        QCOMPARE(second.ask("slot", "work"), lib_ + "GDBTEMP-2.gdb " + lib_ + "GDBTEMP-2.jpg");
        for (const char* lock : {"GDBTEMP.lock", "GDBTEMP-2.lock", "GDBTEMP-3.lock"}) QVERIFY(QFile::exists(lib_ + lock));
        if (stays > 0) {
            QVERIFY(processExists(stays));   // (it did run on)
            // The file it was handed stays while it runs, whichever program sweeps; once it has
            // ended, the next sweep takes it.
            QCOMPARE(handOvers().size(), 1);
            QVERIFY(!next.ask("cleanup", "cleaned").isNull());
            QCOMPARE(handOvers().size(), 1);
            QCOMPARE(::kill(pid_t(stays), SIGKILL), 0);
            QTRY_VERIFY(!ViewerProgram::running(stays));
            QVERIFY(!after.ask("cleanup", "cleaned").isNull());
            QCOMPARE(handOvers(), QStringList());
        }
    }

    // "GDB 프로그램에서 열기" starts the GDB viewer program (the built one, as a window starts it) with
    // the file the window drew, a GeoJSON without a name of its own: the program names its window
    // and its layer after the file the clerk chose. Whatever the window does next (chooses the next
    // file; its program ends after its clean-up, or is killed), the program keeps drawing and
    // answering for that file, also once its readers have ended (a new one opens the file again).
    // The file handed stays while the program runs and goes with the next sweep once it has ended
    // (killed), and the pile of hand-overs stays bounded however often the button is pressed.
    void theViewerProgramKeepsTheFileItWasHanded_data() {
        QTest::addColumn<QString>("then");   // what the window does once the program runs
        QTest::newRow("the window chooses the next file") << "next";
        QTest::newRow("the window's program ends after its clean-up") << "ends";
        QTest::newRow("the window's program is killed") << "killed";
    }
    void theViewerProgramKeepsTheFileItWasHanded() {
        QFETCH(QString, then);
        ViewerProgram viewer(tmp_->path() + "/viewer");
        ProfileFile(home_ + "limbrix.ini").writeString("gdb", "gdbviewer", viewer.program());
        QByteArray unnamed = WorkCopyPeer::bytes(fileA_);
        QVERIFY(unnamed.contains("\"name\": \"parcels\",\n"));
        unnamed.replace("\"name\": \"parcels\",\n", "");
        const QString chosen = tmp_->path() + "/user/필지 12-3.geojson";
        {
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(unnamed) == unnamed.size());
        }
        auto window = std::make_unique<WorkCopyPeer>(home_);
        QVERIFY(window->ok());
        QCOMPARE(window->show(chosen), QString("A1"));
        QCOMPARE(window->ask("program", "program"), QString("ok"));
        QVERIFY(viewer.pid() > 0);
        QCOMPARE(viewer.layers(), QStringList{"필지 12-3 (1)"});
        QCOMPARE(viewer.title(), QString("필지 12-3.geojson - GDB파일뷰어"));
        QCOMPARE(handOvers().size(), 1);
        const QString handed = lib_ + "GDBOPEN/" + handOvers().value(0) + "/필지 12-3.geojson";
        QCOMPARE(WorkCopyPeer::bytes(handed), unnamed);

        if (then == "next") {
            QCOMPARE(window->show(fileB_), QString("B1"));
        } else {
            if (then == "ends") QVERIFY(window->ask("cleanup", "cleaned").toInt() >= 1);
            else QCOMPARE(::kill(pid_t(window->pid()), SIGKILL), 0);
            window->send("quit");
            QVERIFY(window->process().waitForFinished(10000));
            if (then == "ends") QVERIFY(!QFile::exists(lib_ + "GDBTEMP.gdb"));
        }
        QVERIFY(QFile::exists(handed));   // (held by the program, whatever swept)
        const QString title = viewer.click().section(" | ", 0, 0);
        QVERIFY2(title.startsWith("필지 12-3 #"), qPrintable(title));
        QCOMPARE(lotLine(viewer.click()), QString("JIBUN : A1"));
        // Its readers ended: the next click is answered all the same, from what the read kept of the
        // file it was handed.
        QVERIFY(viewer.endReaders());
        QCOMPARE(lotLine(viewer.click()), QString("JIBUN : A1"));
        QCOMPARE(viewer.layers(), QStringList{"필지 12-3 (1)"});

        // The program killed: its file goes with the next sweep (a program started from the home).
        QVERIFY(viewer.end(SIGKILL));
        ProfileFile(home_ + "limbrix.ini").writeString("gdb", "gdbviewer", WorkCopyPeer::recordingProgram(tmp_->path(), records_));
        WorkCopyPeer next(home_);
        QVERIFY(next.ask("cleanup", "cleaned").toInt() >= 1);
        QCOMPARE(handOvers(), QStringList());
        // However often the button is pressed, no more hand-overs stay than programs hold.
        QCOMPARE(next.show(fileA_), QString("A1"));
        for (int i = 0; i < 5; ++i) {   // (each program ends once it has recorded the file)
            QFile::remove(records_ + "/a.geojson.arg");
            QCOMPARE(next.ask("program", "program"), QString("ok"));
            QCOMPARE(handedOver("a.geojson").second, WorkCopyPeer::bytes(fileA_));
            QCOMPARE(handOvers().size(), 1);   // (the one before, its program ended, went with this one's sweep)
            const qint64 program = WorkCopyPeer::bytes(records_ + "/a.geojson.pid").trimmed().toLongLong();
            QVERIFY(program > 0);
            QTRY_VERIFY(!ViewerProgram::running(program));
        }
        QVERIFY(next.ask("cleanup", "cleaned").toInt() >= 1);
        QCOMPARE(handOvers(), QStringList());
    }

    // "GDB 프로그램에서 열기" hands the program a file of its own, named as the file shown, which stays
    // the file drawn when the next file takes the work copy's place: a second name of the work
    // copy's file; where the hand-over folder lies on another file system (no hard link reaches
    // there), a copy made off the window thread, the program started once it is whole; where the
    // folder cannot be made, nothing is started and the panel says why. A hand-over no program
    // took (none is started here) goes with the next sweep.
    void theProgramIsHandedTheFileDrawnUnderItsName_data() {
        QTest::addColumn<QString>("folder");   // "here", "elsewhere" (another file system), "blocked" (a file in its place)
        QTest::newRow("a second name of the work copy's file") << "here";
        QTest::newRow("a copy, the hand-over folder on another file system") << "elsewhere";
        QTest::newRow("the hand-over folder cannot be made") << "blocked";
    }
    void theProgramIsHandedTheFileDrawnUnderItsName() {
        QFETCH(QString, folder);
        AppPaths::setHome(home_);   // (this program's home, in this process)
        const auto homeLeft = qScopeGuard([] { AppPaths::setHome(QString()); });
        QTemporaryDir dir;
        const QString work = AppPaths::libDir() + "GDBTEMP.gdb", handOvers = AppPaths::libDir() + "GDBOPEN";
        QVERIFY(AppPaths::ensureDir(AppPaths::libDir()));
        auto clear = [handOvers] {
            QFile::remove(handOvers);   // (a link or a file in its place)
            QDir(handOvers).removeRecursively();
        };
        clear();
        const auto cleared = qScopeGuard(clear);
        QTemporaryDir other(QStringLiteral("/dev/shm/vz-hand-over-XXXXXX"));
        if (folder == "elsewhere") {   // (a folder of the home linked to another file system)
            QVERIFY(other.isValid());
            QVERIFY(QFile::link(other.path(), handOvers));
            struct stat a {}, b {};
            QVERIFY(::stat(QFile::encodeName(AppPaths::libDir()).constData(), &a) == 0 && ::stat(QFile::encodeName(other.path()).constData(), &b) == 0);
            QVERIFY(a.st_dev != b.st_dev);
        } else if (folder == "blocked") {
            QFile blocker(handOvers);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString a = WorkCopyPeer::parcelFile(dir.path(), "측량 A.geojson", "A1"), b = WorkCopyPeer::parcelFile(dir.path(), "b.geojson", "B1");
        QWidget host;
        host.resize(500, 400);
        GisViewer v(&host);
        QVERIFY(v.importGdbCopy(a, work));
        QVERIFY(v.waitForDrawing());
        QList<Launcher::Request> started;
        Launcher::setHook([&](const Launcher::Request& r) { started << r; return true; });
        const auto unhook = qScopeGuard([] { Launcher::setHook({}); });
        v.setProgram(QStringLiteral("/bin/sh"));
        QString why;
        if (folder == "blocked") {
            QVERIFY(!v.openInProgram(&why));
            QCOMPARE(why, GisViewer::handOverFailedText());
            QTest::mouseClick(v.openButton(), Qt::LeftButton);   // (the button says it in the panel)
            QCOMPARE(v.statusText(), GisViewer::handOverFailedText());
            QVERIFY(started.isEmpty());
            return;
        }
        QVERIFY2(v.openInProgram(&why), qPrintable(why));
        if (folder == "elsewhere") QVERIFY(started.isEmpty());   // (copied first)
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started[0].target, QString("/bin/sh"));
        QCOMPARE(started[0].args.size(), 1);
        const QString handed = started[0].args[0];
        QCOMPARE(WorkCopyPeer::handOverShape(handed), AppPaths::libDir() + "GDBOPEN/*/측량 A.geojson");
        const WorkCopy::Identity drawn = WorkCopy::identity(work), given = WorkCopy::identity(handed);
        QCOMPARE(given.device == drawn.device && given.inode == drawn.inode, folder == "here");
        QVERIFY(v.importGdbCopy(b, work));
        QVERIFY(v.waitForDrawing());
        QCOMPARE(v.model()->layers.at(0).label(0), QString("B1"));
        QCOMPARE(WorkCopyPeer::bytes(handed), WorkCopyPeer::bytes(a));
        QCOMPARE(HandOver::sweep(), 1);
        QVERIFY(!QFile::exists(handed));
        QCOMPARE(QDir(handOvers).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Where no work copy of its own can be had, the file is not handed over and the clerk reads
    // why (in the window's message and in the panel), and nothing of another program is taken;
    // once one comes free, the next file is shown through it.
    void noWorkCopyOfItsOwnIsSaidSo_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("every work copy held by a program beside it") << "busy";
        QTest::newRow("the Lib folder cannot be made") << "lib";
    }
    void noWorkCopyOfItsOwnIsSaidSo() {
        QFETCH(QString, why);
        std::vector<int> locks;   // the other programs' locks, held here
        if (why == "busy") {
            QDir().mkpath(lib_);
            for (int n = 1; n <= AppPaths::kWorkSlots; ++n) {
                const QString name = n == 1 ? QStringLiteral("GDBTEMP.lock") : QStringLiteral("GDBTEMP-%1.lock").arg(n);
                const int fd = ::open(QFile::encodeName(lib_ + name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
                QVERIFY(fd >= 0);
                QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
                locks.push_back(fd);
            }
            QVERIFY(putInPlace(lib_ + "GDBTEMP.gdb", WorkCopyPeer::bytes(fileB_)));   // another program's file
        } else {
            QFile file(home_ + "Lib");   // (a file where the folder should be: refused even to root)
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString message = why == "busy" ? QStringLiteral("같은 폴더의 프로그램이 이미 %1개 실행 중이어서 GDB파일을 보여 줄 작업 파일이 없습니다! "
                                                               "다른 프로그램을 닫고 다시 여십시오.").arg(AppPaths::kWorkSlots)
                                              : QStringLiteral("GDB파일을 보여 줄 작업 파일을 만들 수 없습니다! Lib 폴더에 쓸 수 있는지 확인하십시오.");
        WorkCopyPeer program(home_);
        QVERIFY(program.ok());
        QCOMPARE(program.show(fileA_), "refused " + message);
        QVERIFY2(program.hasSaid("message " + message), qPrintable(program.said()));
        QCOMPARE(program.ask("slot", "noslot"), message);
        QCOMPARE(program.ask("program", "program"), QString("refused GDB파일이 열려 있지 않습니다."));
        if (why == "busy") {
            QCOMPARE(WorkCopyPeer::bytes(lib_ + "GDBTEMP.gdb"), WorkCopyPeer::bytes(fileB_));
            ::close(locks[2]);   // the third program ends
            locks[2] = -1;
            QCOMPARE(program.show(fileA_), QString("A1"));
            QCOMPARE(program.ask("slot", "work"), lib_ + "GDBTEMP-3.gdb " + lib_ + "GDBTEMP-3.jpg");
            QCOMPARE(WorkCopyPeer::bytes(lib_ + "GDBTEMP.gdb"), WorkCopyPeer::bytes(fileB_));
        }
        for (const int fd : locks)
            if (fd >= 0) ::close(fd);
    }
};

QTEST_MAIN(TestWorkCopies)
#include "tst_work_copies.moc"
