#include "gis/gis_read_process.h"

#include "gis/gis_model_io.h"
#include "gis/gis_reader.h"
#include "gis/let_go.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The descriptor the reader writes its model to, a memory file (its standard input and output
// carry the talk).
constexpr int kModelFd = 3;
// What of the reader's bound on memory `memory` its model may take (the memory file, bounded as a
// file it writes), the rest being its data: the model is its coordinates and lists, which the
// reader holds while it reads besides GDAL's memory and its threads' (a read's data comes to some
// 2.5 times its model), so a third: 512 MB of the usual 1.5 GB.
constexpr qint64 modelBound(qint64 memory) { return memory / 3; }
// A refusal's reason as the reader says it, cut as the reader cuts it (one past is no honest
// reader's, and is cut before it is kept or shown).
QString reasonSaid(const QByteArray& line) { return GisReader::cutReason(QString::fromUtf8(line.mid(3).trimmed())); }

struct FdCloser {
    void operator()(int* fd) const {
        if (*fd >= 0) ::close(*fd);
        delete fd;
    }
};

// A load of a model no longer waited for, or whose model was taken: the model it read (the last
// hold on it, when it was not taken) is let go of off the window thread once the load has ended,
// and the watcher with it.
void dropLoad(QFutureWatcher<std::shared_ptr<Gis::Model>>* w) {
    w->disconnect();
    auto done = [w] {
        std::shared_ptr<Gis::Model> m = w->result();
        w->setFuture(QFuture<std::shared_ptr<Gis::Model>>());
        Gis::letGoElsewhere(m);
        w->deleteLater();
    };
    if (w->isFinished()) done();
    else QObject::connect(w, &QFutureWatcherBase::finished, w, done);
}

// A reader that was let go: killed, and deleted only when it has ended, so nothing waits for it.
void letGo(QProcess* p) {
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

// Whether the reader `p` has ended or is ending, though this side may not have heard of it yet
// (its end is told through the event loop): gone, a zombie, exiting, or with a kill pending. Such
// a reader is never handed a request: it would only take it with it.
bool ending(const QProcess* p) {
    if (!p || p->state() == QProcess::NotRunning) return true;
    const qint64 pid = p->processId();
    if (pid <= 0) return false;   // (still starting)
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return QFile::exists(QStringLiteral("/proc/self/stat"));   // (gone; without /proc: not known)
    // "pid (name) state ppid pgrp session tty tpgid flags ...": past the name's last ')'
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    constexpr quint64 kExiting = 0x4;   // PF_EXITING
    if (fields.size() < 7 || fields[0] == "Z" || fields[0] == "X" || fields[0] == "x" || (fields[6].toULongLong() & kExiting)) return true;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return true;
    constexpr quint64 kKill = quint64(1) << (SIGKILL - 1);
    for (const QByteArray& l : status.readAll().split('\n'))
        if ((l.startsWith("SigPnd:") || l.startsWith("ShdPnd:")) && (l.mid(7).trimmed().toULongLong(nullptr, 16) & kKill)) return true;
    return false;
}

// Whether the answer `json` holds no more elements than the reader's answers: its fields' names and
// values and two more, told by the commas outside its strings, counted without parsing it (a line
// of as many tiny elements as it can hold would keep a parser on the window thread for tens of
// milliseconds).
bool fewElements(QByteArrayView json) {
    constexpr int most = 2 * Gis::kMaxAttributeFields + 2;
    int commas = 0;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' && ++commas > most) {
            return false;
        }
    }
    return true;
}

} // namespace

GisReadProcess::GisReadProcess(QObject* parent) : QObject(parent) {
    // (precise: a coarse timer may fire up to 5 % before its time)
    limit_ = new QTimer(this);
    limit_->setTimerType(Qt::PreciseTimer);
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, [this] {
        if (reading()) fail(QStringLiteral("the read took longer than %1 s").arg(timeLimitMs_ / 1000.0));
    });
    attributeLimit_ = new QTimer(this);
    attributeLimit_->setTimerType(Qt::PreciseTimer);
    attributeLimit_->setSingleShot(true);
    connect(attributeLimit_, &QTimer::timeout, this, &GisReadProcess::attributesTimedOut);
    QTimer::singleShot(0, this, &GisReadProcess::prepareSpare);
}

GisReadProcess::~GisReadProcess() {
    stop();
    letGo(spare_.process);
    Gis::letGoElsewhere(model_);
}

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
qint64 GisReadProcess::spareProcessId() const { return spare_.process ? spare_.process->processId() : 0; }

bool GisReadProcess::stillTheFileRead() const {
    const WorkCopy::Identity now = WorkCopy::identity(path_);
    if (read_.exists && now == read_) return true;
    replaced_ = replaced_ || (read_.exists && now.exists);   // (the file read never comes back)
    return false;
}

GisReadProcess::Spawned GisReadProcess::spawn(const QStringList& args, QString* why) const {
    const QString program = programPath();
    if (program.isEmpty()) {
        *why = QStringLiteral("the reader program vzgisread is missing");
        return {};
    }
    const int fd = memfd_create("vz-gis-model", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *why = QStringLiteral("no memory file for the model");
        return {};
    }
    Spawned s;
    s.fd = std::shared_ptr<int>(new int(fd), FdCloser());
    s.memory = memoryLimit_;
    s.process = new QProcess;   // no parent: when let go of, it is deleted once it has ended
    s.process->setProgram(program);
    s.process->setArguments(args);
    s.process->setStandardErrorFile(QProcess::nullDevice());
    // The reader's heap in large pages, grown 16 MB at a time: a read touches tens of megabytes of
    // new memory, and a page fault each 4 kB cost it half its time on a virtual machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString tunables = QStringLiteral("glibc.malloc.hugetlb=1:glibc.malloc.top_pad=16777216");
    const QString before = env.value(QStringLiteral("GLIBC_TUNABLES"));
    env.insert(QStringLiteral("GLIBC_TUNABLES"), before.isEmpty() ? tunables : before + QLatin1Char(':') + tunables);
    s.process->setProcessEnvironment(env);
    const qint64 memory = memoryLimit_;
    const pid_t parent = ::getpid();
    // Runs in the new process before the reader starts: only calls that are safe there. The
    // memory it may write to (heap, stacks, private mappings) and the model it writes into the
    // memory file (pages of the system's, not its own) are bounded together by `memory`; its
    // address space more loosely (the libraries' code and the heap's unused reserves count there
    // too). Its descriptors are few: it may not raise their limit, each of which costs the
    // system's memory, to the system's hard limit.
    s.process->setChildProcessModifier([fd, memory, parent] {
        // (dup2 leaves close-on-exec off on the copy, but a descriptor put onto itself keeps it)
        if (fd == kModelFd) ::fcntl(fd, F_SETFD, 0);
        else ::dup2(fd, kModelFd);
        const rlim_t model = rlim_t(modelBound(memory));
        const rlimit written{model, model};
        ::setrlimit(RLIMIT_FSIZE, &written);
        const rlimit data{rlim_t(memory) - model, rlim_t(memory) - model};
        ::setrlimit(RLIMIT_DATA, &data);
        const rlimit as{rlim_t(4 * memory), rlim_t(4 * memory)};
        ::setrlimit(RLIMIT_AS, &as);
        const rlimit files{rlim_t(kDescriptorLimit), rlim_t(kDescriptorLimit)};
        ::setrlimit(RLIMIT_NOFILE, &files);
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        // It ends with this program, however that ends; the reader cannot change that (its
        // filter refuses the call). A program that ended before the death signal was set has no
        // more use for it: it is then a child of another, and goes at once.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
    });
    s.process->start(QIODevice::ReadWrite | QIODevice::Unbuffered);
    return s;
}

void GisReadProcess::prepareSpare() {
    if (spare_.process) return;
    QString why;
    spare_ = spawn({QStringLiteral("--wait")}, &why);
    if (!spare_.process) return;
    QProcess* p = spare_.process;
    connect(p, &QProcess::finished, this, [this, p] {   // a spare that ended before it was needed
        if (spare_.process != p) return;
        spare_ = Spawned();
        p->deleteLater();
    });
}

GisReadProcess::Spawned GisReadProcess::reader(char request, const QString& path, QString* why) {
    Spawned s;
    if (spare_.process && !ending(spare_.process) && spare_.memory == memoryLimit_) {
        // The reader started beforehand, GDAL set up and waiting: it is handed the file.
        s = spare_;
        spare_ = Spawned();
        s.process->disconnect(this);
        s.process->write(QByteArray(1, request) + ' ' + path.toUtf8().toHex() + '\n');
        return s;
    }
    letGo(spare_.process);
    spare_ = Spawned();
    return spawn({request == 'R' ? QStringLiteral("--read") : QStringLiteral("--serve"), path}, why);
}

void GisReadProcess::adopt(const Spawned& s) {
    process_ = s.process;
    greeted_ = false;
    connect(process_, &QProcess::readyReadStandardOutput, this, &GisReadProcess::readOutput);
    connect(process_, &QProcess::finished, this, &GisReadProcess::processEnded);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) notStarted();
    });
}

void GisReadProcess::notStarted() {
    if (reading()) return fail(QStringLiteral("the reader program cannot start"));
    dropReader();
    failAttributes();
}

void GisReadProcess::start(const QString& path) {
    stop();
    state_ = State::Reading;
    error_.clear();
    Gis::letGoElsewhere(model_);   // (the drawing before, of hundreds of megabytes, goes off this thread)
    path_ = path;
    replaced_ = false;
    // What the path names now is the file this read is of: a reader that opens it only later (the
    // spare handed the path, a new reader for the attributes) must find that same file there.
    read_ = WorkCopy::identity(path);
    limit_->start(timeLimitMs_);
    QString why;
    const Spawned s = reader('R', path, &why);
    if (!s.process) {
        QMetaObject::invokeMethod(this, [this, why] { fail(why); }, Qt::QueuedConnection);
        return;
    }
    adopt(s);
    modelFd_ = s.fd;
    if (process_->state() == QProcess::NotRunning) return fail(QStringLiteral("the reader program cannot start"));
}

bool GisReadProcess::startServer() {
    // The file the model was read from, opened again by a reader of its own for the attributes
    // alone (the geometry is not read again); what it answers is taken only while the path still
    // names that file (requestAttributes, readOutput).
    QString why;
    const Spawned s = reader('S', path_, &why);
    if (!s.process) return false;
    adopt(s);
    state_ = State::Serving;
    QTimer::singleShot(0, this, &GisReadProcess::prepareSpare);   // (for the next file, when the spare served)
    if (process_->state() == QProcess::NotRunning) {
        dropReader();
        state_ = State::Done;
        return false;
    }
    return true;
}

void GisReadProcess::stop() {
    limit_->stop();
    attributeLimit_->stop();
    if (load_) {
        dropLoad(load_);   // the load ends on its own; its memory file is closed when it has
        load_ = nullptr;
    }
    dropReader();
    Gis::letGoElsewhere(modelFd_);   // (closing a memory file of hundreds of megabytes frees them)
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
    stop();
    state_ = State::Done;
    QTimer::singleShot(0, this, &GisReadProcess::prepareSpare);   // for the next file
    Q_EMIT finished(false);
}

bool GisReadProcess::nextLine(QByteArray* line) {
    // While it reads, the reader says "OK" or "ERR" and its reason; answers come only after that.
    const qint64 longest = state_ == State::Reading ? kLongestReasonLine : kLongestAnswerLine;
    QByteArray whole;
    if (process_->canReadLine()) whole = process_->readLine(longest + 2);
    else if (process_->bytesAvailable() <= longest) return false;
    if (whole.endsWith('\n') && whole.size() <= longest + 1) {
        *line = whole.trimmed();
        return true;
    }
    // Not a reader's line: it is done with rather than kept in memory.
    const bool modelSaid = load_ != nullptr;
    dropReader();
    if (reading() && !modelSaid) fail(QStringLiteral("the reader wrote an answer of more than %1 bytes").arg(longest));
    else failAttributes();
    return false;
}

void GisReadProcess::unasked() {
    // A reader says "OK" once and then answers each request once: one that says more (a flood
    // among it) is dropped at its first such line, whatever it says after. The model it handed
    // over is read on; a click after it starts a new reader.
    dropReader();
    failAttributes();
}

void GisReadProcess::readOutput() {
    QByteArray line;
    while (process_ && nextLine(&line)) {
        if (state_ == State::Reading) {
            if (load_) return unasked();   // (anything after its "OK", while no request can be pending)
            if (line == "OK") {
                greeted_ = true;
                // The model is written: sealed, so that nothing changes it any more, and read back
                // (checked as it is read) off the window thread.
                const int fd = *modelFd_;
                struct stat st {};
                if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 || ::fstat(fd, &st) != 0)
                    return fail(QStringLiteral("the model cannot be read back"));
                load_ = new QFutureWatcher<std::shared_ptr<Gis::Model>>(this);
                connect(load_, &QFutureWatcherBase::finished, this, &GisReadProcess::modelLoaded);
                loadWhy_ = std::make_shared<QString>();
                load_->setFuture(QtConcurrent::run([fd = modelFd_, size = qint64(st.st_size), why = loadWhy_, path = path_, file = read_.size] {
                    return Gis::readModel(*fd, size, why.get(), dataBound(path, file), file);
                }));
            } else if (line.startsWith("ERR")) {
                return fail(reasonSaid(line));
            } else {
                return fail(QStringLiteral("the reader said something else: %1").arg(QString::fromUtf8(line.left(200))));
            }
        } else if (state_ == State::Serving && !greeted_ && line == "OK") {   // (a reader opened for attributes alone)
            greeted_ = true;
        } else if (state_ == State::Serving && greeted_ && line.startsWith("V ") && !pending_.isEmpty()) {
            if (!stillTheFileRead()) {   // (what it opened since it was asked may be the file put in its place)
                dropReader();
                return failAttributes();
            }
            const Pending asked = pending_.takeFirst();
            const int serial = asked.serial;
            onFirst_.start();   // (the reader goes on to the next)
            armAttributeLimit();
            // {"f": [field, value, field, value, ...], "more": fields not sent, "ok": whether the
            // feature was read}. The reader has cut every name and value and sends no more than
            // are shown: one beyond what it can send is no answer of its.
            QList<QPair<QString, QString>> attributes;
            const QJsonObject o = fewElements(QByteArrayView(line).sliced(2)) ? QJsonDocument::fromJson(line.mid(2)).object() : QJsonObject();
            const QJsonArray a = o.value(QLatin1String("f")).toArray();
            bool read = o.value(QLatin1String("ok")).toBool() && a.size() % 2 == 0 && a.size() <= 2 * Gis::kMaxAttributeFields;
            for (qsizetype i = 0; read && i + 1 < a.size(); i += 2) {
                const QString name = a[i].toString(), value = a[i + 1].toString();
                read = Gis::withinCut(name, Gis::kMaxNameChars) && Gis::withinCut(value, Gis::kMaxValueChars);
                attributes << qMakePair(name, value);
            }
            if (!read) attributes.clear();
            const int more = !read ? 0 : asked.more >= 0 ? asked.more : std::max(0, o.value(QLatin1String("more")).toInt());
            Q_EMIT attributesReady(serial, attributes, more, read, read ? Missing::None : Missing::Failed);
        } else {
            // "ERR" of a reader that cannot open the file again, or a line nobody asked for: an
            // answer with no request pending, anything else after its "OK".
            return unasked();
        }
    }
}

void GisReadProcess::modelLoaded() {
    auto* w = load_;
    load_ = nullptr;
    std::shared_ptr<Gis::Model> m = w->result();
    dropLoad(w);
    const auto refused = qScopeGuard([&m] { Gis::letGoElsewhere(m); });   // (a model not taken)
    if (state_ != State::Reading) return;
    if (!m) return fail(*loadWhy_);
    if (m->vertices == 0) return fail(QStringLiteral("nothing to draw"));   // (the reader refuses such a file itself)
    // The path named the same file when the read started and now, so the reader read that file.
    if (!stillTheFileRead()) return fail(QStringLiteral("another file was put in the place of %1 while it was read").arg(path_));
    limit_->stop();
    Gis::letGoElsewhere(modelFd_);
    model_ = std::move(m);
    state_ = process_ ? State::Serving : State::Done;
    QTimer::singleShot(0, this, &GisReadProcess::prepareSpare);   // for the next file
    Q_EMIT finished(true);
}

void GisReadProcess::processEnded() {
    QProcess* p = process_;
    if (!p) return;
    const QString how = p->exitStatus() == QProcess::CrashExit ? QStringLiteral("the reader ended abnormally (out of memory or crashed)")
                                                                : QStringLiteral("the reader ended with code %1").arg(p->exitCode());
    if (state_ == State::Reading) {
        // Its last words (an answer written just before it ended) first.
        readOutput();
        if (state_ == State::Reading && !load_) return fail(how);
    }
    if (process_ == p) {
        process_ = nullptr;
        p->deleteLater();
    }
    askAgain();   // (no attributes from it: Serving becomes Done)
}

int GisReadProcess::requestAttributes(int layer, int feature) {
    if (!model_ || (state_ != State::Serving && state_ != State::Done)) return -1;
    const int serial = ++attributeSerial_;
    // (answered, as every request is, after this call has returned)
    auto answer = [this, serial](const QList<QPair<QString, QString>>& attributes, int more, bool read) {
        const Missing why = read ? Missing::None : Missing::Failed;
        QMetaObject::invokeMethod(this, [=, this] { Q_EMIT attributesReady(serial, attributes, more, read, why); }, Qt::QueuedConnection);
        return serial;
    };
    auto none = [&answer] { return answer({}, 0, false); };
    if (layer < 0 || std::size_t(layer) >= model_->layers.size()) return none();
    const Gis::Layer& l = model_->layers[std::size_t(layer)];
    if (feature < 0 || feature >= l.features()) return none();
    const int more = std::max(0, l.fieldCount - Gis::kMaxAttributeFields);
    // A layer without fields: its features have none to show, whatever the reader.
    if (l.fieldCount == 0) return answer({}, 0, true);
    if (l.keptAnswer(feature)) {
        // What the read kept of it: no reader is asked. The model was read back checked, but what a
        // feature's values hold only now (keptFields).
        QList<QPair<QString, QString>> attributes;
        if (!l.keptFields(feature, &attributes)) return none();
        return answer(attributes, more, true);
    }
    if (!stillTheFileRead()) {   // another file in its place: no reader of the path answers for this drawing
        dropReader();
        failAttributes();
        return none();
    }
    if (state_ == State::Serving && ending(process_) && pending_.isEmpty()) {   // (one ended under no request: replaced, no retry spent)
        dropReader();
        state_ = State::Done;
    }
    if ((state_ == State::Done || !process_) && !startServer()) return none();
    const QByteArray ask = attributeRequest(l, feature);
    if (process_->write(ask) != ask.size()) {
        dropReader();
        failAttributes();
        return none();
    }
    if (pending_.isEmpty()) onFirst_.start();
    // (a feature read from its bytes: the reader does not know how many fields its layer has)
    pending_ << Pending{serial, ask, false, ask.startsWith('B') ? more : -1, QDeadlineTimer(kAttributeTimeLimitMs, Qt::PreciseTimer)};
    armAttributeLimit();
    return serial;
}

QByteArray GisReadProcess::attributeRequest(const Gis::Layer& l, int feature) {
    // A GeoJSON's feature whose place in the file is known is read from its bytes (by its place
    // among the layer's rows where they do not give its fields); another of a layer found again
    // by its place (a GeoJSON, whose ids may repeat) by its place; any other by its id.
    const std::size_t f = std::size_t(feature);
    const QByteArray where = QByteArray::number(l.source) + ' ' + QByteArray::number(l.index) + ' ';
    std::int64_t begin = 0, end = 0;
    if (l.featureRange(feature, &begin, &end)) {
        QByteArray ask = "B " + where + QByteArray::number(l.place[f]) + ' ' + QByteArray::number(begin) + ' ' + QByteArray::number(end) + ' '
                         + QByteArray::number(l.rangeText) + ' ' + l.rangeSchema.toHex();
        // (in a ZIP's member, the point its inflation starts again from)
        if (Gis::RestartPoint from; Gis::restartBefore(l.restarts, std::uint64_t(begin), &from))
            ask += ' ' + QByteArray::number(from.out) + ' ' + QByteArray::number(from.inBit) + ' ' + from.window.toHex();
        return ask + '\n';
    }
    return (l.place.empty() ? "A " : "P ") + where + QByteArray::number(l.place.empty() ? l.fid[f] : l.place[f]) + '\n';
}

qint64 GisReadProcess::dataBound(const QString& path, qint64 size) {
    // A ZIP's member may hold more than the ZIP, up to what the reader lets a member declare. (Its
    // first bytes, of a regular file: what stands at the path is no file of the read's when it is
    // not one, and the model is then not taken.)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return size;
    struct stat st {};
    char head[2] = {};
    const bool zip = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, head, sizeof head, 0) == 2 && head[0] == 'P' && head[1] == 'K';
    ::close(fd);
    return zip ? std::max(size, GisReader::kMaxMemberBytes) : size;
}

void GisReadProcess::failAttributes(Missing why) {
    attributeLimit_->stop();
    const QList<Pending> waiting = pending_;
    pending_.clear();
    if (state_ == State::Serving) state_ = State::Done;
    for (const Pending& p : waiting) Q_EMIT attributesReady(p.serial, {}, 0, false, why);
}

void GisReadProcess::armAttributeLimit() {
    if (pending_.isEmpty()) return attributeLimit_->stop();
    // The reader is past its time on the first request: by its click's bound where it finds a
    // feature by its id (a view over an endless query), else (by its place, which may take reading
    // the file up to it, or one whose click was told that already while another was read) the read's
    // own bound. Every other click that has not been told is told at its bound.
    const Pending& first = pending_.first();
    const qint64 own = first.patient() ? kTimeLimitMs : kAttributeTimeLimitMs;
    qint64 next = first.patient() || first.told ? own - onFirst_.elapsed() : first.due.remainingTime();
    for (const Pending& p : std::as_const(pending_))
        if (!p.told) next = std::min(next, p.due.remainingTime());
    attributeLimit_->start(int(std::clamp<qint64>(next, 1, kTimeLimitMs)));
}

void GisReadProcess::attributesTimedOut() {
    if (pending_.isEmpty()) return;
    const Pending& first = pending_.first();
    const bool past = first.patient() ? onFirst_.elapsed() >= kTimeLimitMs
                      : first.told    ? onFirst_.elapsed() >= kAttributeTimeLimitMs
                                      : first.due.hasExpired();
    if (past) {   // (its reader is stuck: it goes, the drawing stays)
        dropReader();
        return failAttributes(Missing::TimedOut);
    }
    QList<int> told;
    for (Pending& p : pending_)
        if (!p.told && p.due.hasExpired()) {
            p.told = true;
            told << p.serial;
        }
    armAttributeLimit();
    for (const int serial : std::as_const(told)) Q_EMIT attributesReady(serial, {}, 0, false, Missing::StillReading);
}

void GisReadProcess::askAgain() {
    // The requests the reader took with it (one clicked the instant it died) are asked once more, of
    // a new reader that opens the file read for attributes alone, only while the path still names
    // that file (its answers are taken on the same condition); a request asked twice already, or
    // one no new reader can be had for, fails. So a reader dying under a click costs one more
    // reader, never a loop of them.
    QList<Pending> again, failed;
    for (const Pending& p : std::as_const(pending_)) (p.again ? failed : again) << p;
    pending_.clear();
    attributeLimit_->stop();
    if (state_ == State::Serving) state_ = State::Done;
    if (!again.isEmpty()) {
        QByteArray asks;
        for (Pending& p : again) {
            p.again = true;
            asks += p.ask;
        }
        if (model_ && stillTheFileRead() && startServer() && process_->write(asks) == asks.size()) {
            // (each within its own click's bound still: the bound is the click's, not the reader's)
            pending_ = again;
            onFirst_.start();
            armAttributeLimit();
        } else {
            if (process_) {
                dropReader();
                state_ = State::Done;
            }
            failed += again;
        }
    }
    for (const Pending& p : std::as_const(failed)) Q_EMIT attributesReady(p.serial, {}, 0, false, Missing::Failed);
}
