/*
 * Runs the separate reader program vzgisread on one file under a time limit and an address-space
 * limit, then loads the model it writes into an anonymous memory file. The reader answers "OK" or
 * "ERR reason" on its output. After OK, the memory file is parsed on a pool thread by
 * Gis::readModel. If the reader is still running once the model is in, it stays on to answer
 * attribute requests "A layer fid" with "V" lines of JSON, matched to the requests in order.
 * finished() reports the read once. Every serial handed out by requestAttributes gets one
 * attributesReady (an empty list when the service ends), unless stop() forgets it.
 */
#include "platform/gis_read_process.h"

#include "platform/gis_model_io.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent>

#include <csignal>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor the reader writes its model to (its standard input and output carry the talk).
constexpr int kModelFd = 3;

// The descriptor is shared between modelFd_ and the load task, so it is closed only when both have
// let go. This lets stop() drop its share while a load is still running.
struct FdCloser {
    void operator()(int* fd) const {
        if (*fd >= 0) ::close(*fd);
        delete fd;
    }
};

// A reader that was let go: killed, and deleted only when it has ended, so nothing waits for it.
void letGo(QProcess* p) {
    // Disconnecting first keeps a dying reader's output and end from reaching GisReadProcess. A
    // reader that has already ended is deleted at once; otherwise deletion waits for its finished
    // signal after the kill.
    if (!p) return;
    p->disconnect();
    p->closeWriteChannel();
    if (p->state() == QProcess::NotRunning) {
        p->deleteLater();
        return;
    }
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    p->kill();
}

} // namespace

GisReadProcess::GisReadProcess(QObject* parent) : QObject(parent) {
    limit_ = new QTimer(this);
    limit_->setSingleShot(true);
    // The single-shot timer spans the whole read. A timeout after the read is over does nothing.
    connect(limit_, &QTimer::timeout, this, [this] {
        if (reading()) fail(QStringLiteral("the read took longer than %1 s").arg(timeLimitMs_ / 1000.0));
    });
    attributeLimit_ = new QTimer(this);
    attributeLimit_->setSingleShot(true);
    connect(attributeLimit_, &QTimer::timeout, this, [this] {
        // A feature whose attributes never come (a view over an endless query): the reader goes,
        // the drawing stays.
        dropReader();
        failAttributes();
    });
}

GisReadProcess::~GisReadProcess() { stop(); }

// Looks beside the application first, then at VZ_GISREAD_BUILT when that is defined. The first
// executable file found wins; the result is empty when there is none.
QString GisReadProcess::programPath() {
    const QString name = QStringLiteral("vzgisread");
    QStringList places;
    if (QCoreApplication::instance()) places << QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
#ifdef VZ_GISREAD_BUILT
    places << QStringLiteral(VZ_GISREAD_BUILT);
#endif
    for (const QString& p : places) {
        const QFileInfo fi(p);
        if (fi.isFile() && fi.isExecutable()) return fi.absoluteFilePath();
    }
    return QString();
}

qint64 GisReadProcess::processId() const { return process_ ? process_->processId() : 0; }

// Errors found before the launch are reported through queued calls, so finished(false) comes after
// start() has returned, never inside it.
void GisReadProcess::start(const QString& path) {
    stop();
    state_ = State::Reading;
    error_.clear();
    model_.reset();
    const QString program = programPath();
    if (program.isEmpty()) {
        QMetaObject::invokeMethod(this, [this] { fail(QStringLiteral("the reader program vzgisread is missing")); }, Qt::QueuedConnection);
        return;
    }
    // MFD_CLOEXEC keeps the memory file out of other children. dup2 in the child gives the reader
    // descriptor 3 without that flag, so it survives exec there.
    const int fd = memfd_create("vz-gis-model", MFD_CLOEXEC);
    if (fd < 0) {
        QMetaObject::invokeMethod(this, [this] { fail(QStringLiteral("no memory file for the model")); }, Qt::QueuedConnection);
        return;
    }
    modelFd_ = std::shared_ptr<int>(new int(fd), FdCloser());

    process_ = new QProcess;   // no parent: let go of, it is deleted when it has ended
    process_->setProgram(program);
    process_->setArguments({QStringLiteral("--read"), path});
    process_->setStandardErrorFile(QProcess::nullDevice());
    // Only plain copied values go into the modifier, which runs in the child.
    const qint64 memory = memoryLimit_;
    // Runs in the new process before the reader starts: only calls that are safe there.
    process_->setChildProcessModifier([fd, memory] {
        ::dup2(fd, kModelFd);   // (dup2 leaves close-on-exec off on the copy)
        const rlimit as{rlim_t(memory), rlim_t(memory)};
        ::setrlimit(RLIMIT_AS, &as);
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // it ends with this program, however that ends
    });
    connect(process_, &QProcess::readyReadStandardOutput, this, &GisReadProcess::readOutput);
    connect(process_, &QProcess::finished, this, &GisReadProcess::processEnded);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) fail(QStringLiteral("the reader program cannot start: %1").arg(process_ ? process_->errorString() : QString()));
    });
    // The clock starts before the launch, so the time to launch counts against the limit.
    limit_->start(timeLimitMs_);
    process_->start(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

// Pending attribute requests are forgotten here without an attributesReady; failAttributes is the
// path that answers them. error_ is left as it is.
void GisReadProcess::stop() {
    limit_->stop();
    attributeLimit_->stop();
    if (load_) {
        load_->disconnect(this);
        load_->deleteLater();   // the load ends on its own; its memory file is closed when it has
        load_ = nullptr;
    }
    dropReader();
    modelFd_.reset();
    pending_.clear();
    state_ = State::Idle;
}

void GisReadProcess::dropReader() {
    letGo(process_);
    process_ = nullptr;
}

void GisReadProcess::fail(const QString& why) {
    if (!reading()) return;
    error_ = why;
    // stop() leaves the state Idle and error_ intact, so Done is set after it.
    stop();
    state_ = State::Done;
    Q_EMIT finished(false);
}

void GisReadProcess::readOutput() {
    if (!process_) return;
    // process_ is checked on each pass because a fail(), or a slot of attributesReady, can drop
    // the reader.
    while (process_ && process_->canReadLine()) {
        const QByteArray line = process_->readLine().trimmed();
        if (state_ == State::Reading) {
            if (line == "OK") {
                state_ = State::Loading;
                struct stat st {};
                // The size of the model the reader wrote is taken from the memory file itself.
                if (::fstat(*modelFd_, &st) != 0) return fail(QStringLiteral("the model cannot be read back"));
                load_ = new QFutureWatcher<std::shared_ptr<Gis::Model>>(this);
                connect(load_, &QFutureWatcherBase::finished, this, &GisReadProcess::modelLoaded);
                loadWhy_ = std::make_shared<QString>();
                load_->setFuture(QtConcurrent::run([fd = modelFd_, size = qint64(st.st_size), why = loadWhy_] {
                    return Gis::readModel(*fd, size, why.get());
                }));
            } else if (line.startsWith("ERR")) {
                return fail(QString::fromUtf8(line.mid(3).trimmed()));
            } else {
                return fail(QStringLiteral("the reader said something else: %1").arg(QString::fromUtf8(line.left(200))));
            }
        } else if (state_ == State::Serving && line.startsWith("V ")) {
            // Answers go to requests in order: the oldest serial waiting. Malformed JSON gives an
            // empty array, and a trailing name without a value is ignored.
            if (pending_.isEmpty()) continue;
            const int serial = pending_.takeFirst();
            QList<QPair<QString, QString>> attributes;
            const QJsonArray a = QJsonDocument::fromJson(line.mid(2)).array();
            for (qsizetype i = 0; i + 1 < a.size(); i += 2) attributes << qMakePair(a[i].toString(), a[i + 1].toString());
            // While requests remain, the timer restarts for the next one.
            if (pending_.isEmpty()) attributeLimit_->stop();
            else attributeLimit_->start(kAttributeTimeLimitMs);
            Q_EMIT attributesReady(serial, attributes);
        }
    }
}

void GisReadProcess::modelLoaded() {
    auto* w = load_;
    load_ = nullptr;
    w->deleteLater();
    // A result that arrives after the state has moved on is dropped.
    if (state_ != State::Loading) return;
    std::shared_ptr<Gis::Model> m = w->result();
    if (!m) return fail(*loadWhy_);
    limit_->stop();
    modelFd_.reset();
    model_ = std::move(m);
    // If the reader ended during the load, there is no one left to answer attribute requests, so
    // the state is Done.
    state_ = process_ ? State::Serving : State::Done;
    Q_EMIT finished(true);
}

void GisReadProcess::processEnded() {
    QProcess* p = process_;
    if (!p) return;
    const QString how = p->exitStatus() == QProcess::CrashExit ? QStringLiteral("the reader ended abnormally (out of memory or crashed)")
                                                                : QStringLiteral("the reader ended with code %1").arg(p->exitCode());
    // An OK read here moves the state to Loading, and the load goes on without the reader.
    if (state_ == State::Reading) {
        // Its last words (an answer written just before it ended) first.
        readOutput();
        if (state_ == State::Reading) return fail(how);
    }
    // A fail() inside readOutput has already let the reader go and cleared process_.
    if (process_ == p) {
        process_ = nullptr;
        p->deleteLater();
    }
    if (state_ == State::Serving) state_ = State::Done;
    failAttributes();
}

int GisReadProcess::requestAttributes(int layer, qint64 fid) {
    // Returns -1 when there is no service or the request cannot be written whole. Serials rise
    // from 1.
    if (state_ != State::Serving || !process_) return -1;
    const QByteArray ask = "A " + QByteArray::number(layer) + ' ' + QByteArray::number(fid) + '\n';
    if (process_->write(ask) != ask.size()) return -1;
    const int serial = ++attributeSerial_;
    pending_ << serial;
    // The timer runs only while something is waiting and measures the oldest request.
    if (!attributeLimit_->isActive()) attributeLimit_->start(kAttributeTimeLimitMs);
    return serial;
}

void GisReadProcess::failAttributes() {
    attributeLimit_->stop();
    // The list is copied and cleared before any signal, so a slot that asks again sees none
    // waiting and gets -1, the service being over.
    const QList<int> waiting = pending_;
    pending_.clear();
    if (state_ == State::Serving) state_ = State::Done;
    for (const int serial : waiting) Q_EMIT attributesReady(serial, {});
}
