// A second program started from the home of a test (VEZIZEDER_HOME): it shows survey files in a GIS
// viewer made as the GDB windows make theirs (GdbUi::viewerFrame, its GDB program [gdb] gdbviewer)
// and hands them over through its own work copy as they do (GdbUi::showGdbFile), and answers on
// its standard output. Built with the tests only. Requests, one a line on its standard input:
//   slot             "work GDB PICTURE": its own work files ("noslot MESSAGE" when it has none)
//   open FILE        the file handed over: "opened" ("refused MESSAGE" when refused at once), then
//                    "reading" once its reader is given the work copy, then "drawn LOTS" (the lot
//                    numbers of its first layer, joined by ",") or "failed DETAIL"
//   picture FILE     the picture copied to its own drawing work file and laid under the drawing:
//                    "picture PATH"
//   click X Y        a click on the world point: "attributes LINES" (joined by " | ")
//   reader SIGNAL    its reader sent the signal (9 killed, 11 crashed, 19 stopped): "reader PID"
//   spare            "spare PID": the reader waiting for the next file
//   hold / release   the next copy held at its first piece ("held" once it is) / let go
//   program          "GDB 프로그램에서 열기": "program ok" or "program refused MESSAGE"
//   cleanup          the shut-down clean-up: "cleaned N"
//   start            what the program's start removes of programs that ended: "swept N"
//   quit             ends (so does the end of its input)
#include "bundles/gdb_common.h"
#include "gis/gis_read_process.h"
#include "gis/gis_viewer.h"
#include "gis/work_copy.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "shell/cleanup.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::mutex sayMutex;

void say(const QString& line) {
    const std::lock_guard<std::mutex> lock(sayMutex);
    const QByteArray b = QString(line).replace(QLatin1Char('\n'), QLatin1String(" | ")).toUtf8() + '\n';
    std::fwrite(b.constData(), 1, std::size_t(b.size()), stdout);
    std::fflush(stdout);
}

std::atomic_bool holding{false}, held{false};

class Peer : public QObject {
public:
    Peer() {
        window_.resize(700, 600);
        GdbUi::viewerFrame(QStringLiteral("GDB 파일 뷰어"), &window_, &viewer_)->resize(680, 580);
        window_.show();
        connect(viewer_, &GisViewer::drawingReady, this, [this] {
            QStringList lots;
            if (viewer_->model() && !viewer_->model()->layers.empty())
                for (int f = 0; f < viewer_->model()->layers[0].features(); ++f) lots << viewer_->model()->layers[0].label(f);
            say(QStringLiteral("drawn ") + lots.join(QLatin1Char(',')));
        });
        connect(viewer_, &GisViewer::importFailed, this, [this] { say(QStringLiteral("failed ") + viewer_->detail()); });
        // "reading" once the copy is whole and its reader is given the work copy
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] {
            if (watchReading_ && viewer_->readProcess()->reading()) {
                watchReading_ = false;
                say(QStringLiteral("reading"));
            }
        });
        poll->start(2);
    }

    void take(const QString& line) {
        queue_ << line;
        if (busy_) return;   // (a request that runs the event loop is not entered again)
        busy_ = true;
        while (!queue_.isEmpty()) handle(queue_.takeFirst());
        busy_ = false;
    }

private:
    void handle(const QString& line) {
        const QString verb = line.section(QLatin1Char(' '), 0, 0), rest = line.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("slot")) {
            const QString gdb = AppPaths::gdbWorkFile();
            say(gdb.isEmpty() ? QStringLiteral("noslot ") + AppPaths::workSlotMessage() : QStringLiteral("work %1 %2").arg(gdb, AppPaths::gisPictureWorkFile()));
        } else if (verb == QLatin1String("open")) {
            watchReading_ = true;
            if (GdbUi::showGdbFile(&window_, viewer_, rest)) say(QStringLiteral("opened"));
            else say(QStringLiteral("refused ") + viewer_->statusText());
        } else if (verb == QLatin1String("picture")) {
            const QString work = AppPaths::gisPictureWorkFile();
            QFile::remove(work);
            QFile::copy(rest, work);
            viewer_->importImageFile(work);
            say(QStringLiteral("picture ") + work);
        } else if (verb == QLatin1String("click")) {
            const QPointF at(rest.section(QLatin1Char(' '), 0, 0).toDouble(), rest.section(QLatin1Char(' '), 1, 1).toDouble());
            viewer_->selectAt(viewer_->widgetAt(at));
            viewer_->waitForDrawing(20000);
            say(QStringLiteral("attributes ") + viewer_->attributeText());
        } else if (verb == QLatin1String("reader")) {
            const qint64 pid = viewer_->readProcess()->processId();
            if (pid > 0) ::kill(pid_t(pid), rest.toInt());
            say(QStringLiteral("reader %1").arg(pid));
        } else if (verb == QLatin1String("spare")) {
            say(QStringLiteral("spare %1").arg(viewer_->readProcess()->spareProcessId()));
        } else if (verb == QLatin1String("hold")) {
            held = false;
            holding = true;
            WorkCopy::setPieceHook([] {
                if (!holding.load()) return;
                if (!held.exchange(true)) say(QStringLiteral("held"));
                while (holding.load()) ::usleep(2000);
            });
        } else if (verb == QLatin1String("release")) {
            holding = false;
            WorkCopy::setPieceHook({});
        } else if (verb == QLatin1String("program")) {
            QString why;
            say(viewer_->openInProgram(&why) ? QStringLiteral("program ok") : QStringLiteral("program refused ") + why);
        } else if (verb == QLatin1String("cleanup")) {
            say(QStringLiteral("cleaned %1").arg(Cleanup::removeLinkAndWorkFiles()));
        } else if (verb == QLatin1String("start")) {
            say(QStringLiteral("swept %1").arg(Cleanup::removeLeftWorkFiles()));
        } else if (verb == QLatin1String("quit")) {
            QCoreApplication::quit();
        }
    }

    QWidget window_;
    GisViewer* viewer_ = nullptr;
    QStringList queue_;
    bool busy_ = false;
    bool watchReading_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // What the windows would show in a box goes to the test instead.
    Msg::setHook([](Msg::Kind, const QString& text, const QString&) {
        say(QStringLiteral("message ") + text);
        return false;
    });
    Peer peer;
    // Its requests are read on a thread of their own and handled on the window thread.
    std::thread([&peer] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString request = QString::fromStdString(line).trimmed();
            QMetaObject::invokeMethod(&peer, [&peer, request] { peer.take(request); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
    say(QStringLiteral("ready %1").arg(QCoreApplication::applicationPid()));
    const int rc = app.exec();
    // Ended without unwinding (the thread above may still hand over a request): its readers end
    // with it, and its work-file lock with its descriptors, as when a program ends.
    std::fflush(stdout);
    std::_Exit(rc);
}
