#pragma once
// Reads a survey file in a small process of our own (the program vzgisread), so that no file can
// freeze, exhaust or end the program that shows it: a file handed in by anyone may keep GDAL busy
// for ever (a view over an endless query), take all memory (an index of a billion records) or make
// it crash. The reader process opens the file with GisReader, writes the flat model into a memory
// file that this side seals and reads back (checked, off the window thread), then stays to read the
// attributes of a clicked feature; once it has gone (killed after a slow answer, crashed), a new
// reader opens the same file for the attributes alone. It is killed at once when the viewer lets go of the file, when
// the read takes longer than the time limit, or an attribute longer than its own; it cannot take
// more than the memory limit (its address space is bounded before it starts), and it dies with
// this program. Nothing here ever waits for the process on the calling thread. The next reader is
// started while the viewer waits for a file, so an open does not wait for the process to start.
// The file read is known by its identity (WorkCopy::Identity) from the moment its read starts: a
// model is taken, and an attribute asked for and its answer taken, only while the path still
// names that file, so neither a drawing nor a feature's fields ever come from a file put in its
// place from outside (another program has a work copy of its own: AppPaths::gdbWorkFile).
#include "gis/gis_model.h"
#include "gis/gis_reader.h"
#include "gis/work_copy.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class QProcess;
class QTimer;
template <typename T>
class QFutureWatcher;

class GisReadProcess : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeLimitMs = 30'000;         // the whole read, from the start to the model
    static constexpr int kAttributeTimeLimitMs = 5'000;   // one feature's attributes
    // What the reader may take of memory in all: what it writes to (heap, stacks, private
    // mappings) and the model it writes into its memory file, a part of the bound of its own.
    static constexpr qint64 kMemoryLimitBytes = qint64(1536) << 20;
    // The descriptors the reader may hold (soft and hard alike): a read holds some 110 to 140 at
    // most (a ZIP's 32 Shapefile sets open, its reading threads' own handles, PROJ's database on
    // each).
    static constexpr int kDescriptorLimit = 512;
    // The longest line a reader writes (without its end), as untrusted as the file: while it reads,
    // "OK" or "ERR" with its reason as it cuts it (each UTF-16 unit at most 3 bytes); after that the
    // answer of a feature's attributes, its fields' names and values as the reader cuts them (each
    // UTF-16 unit at most 6 bytes in JSON, a control character escaped), with room for the rest of
    // the line. A reader that writes a longer one is dropped, its line never kept whole.
    static constexpr qint64 kLongestReasonLine = 4 + 3 * qint64(GisReader::kMaxReasonChars);
    static constexpr qint64 kLongestAnswerLine =
        qint64(Gis::kMaxAttributeFields) * 6 * (Gis::cutTextUnits(Gis::kMaxNameChars) + Gis::cutTextUnits(Gis::kMaxValueChars) + 6) + 4096;

    // A reader is started at once, to wait for the first file.
    explicit GisReadProcess(QObject* parent = nullptr);
    ~GisReadProcess() override;   // stops the reader without waiting for it

    // Starts reading `path`; finished() follows, always, unless stop() comes first. A file put
    // in its place before the model is in fails the read.
    void start(const QString& path);
    // The file the last read started on, as it was then (kept after the read has ended).
    const WorkCopy::Identity& fileRead() const { return read_; }
    // Kills the reader (if any) and forgets it; no signal follows. Returns at once.
    void stop();

    bool reading() const { return state_ == State::Reading; }
    std::shared_ptr<const Gis::Model> model() const { return model_; }   // after a read: something to draw
    QString error() const { return error_; }   // why the read failed (for the log)

    // Why the attributes of a feature were not given (attributesReady): none can be had (the file
    // cannot be opened again or is no longer the file read, the reader failed or answered beyond
    // what it can send); not within the click's bound while its reader reads on (a feature of a
    // GeoJSON read by its place among the rows, which its reader finds by reading the file from its
    // beginning; a later attributesReady of the same request brings them, or says why not); not
    // within the time a reader is given, its reader stopped.
    enum class Missing : quint8 { None, Failed, StillReading, TimedOut };
    Q_ENUM(Missing)

    // Asks for the attributes of the model's feature `feature` of its layer `layer`;
    // attributesReady(serial, ...) follows, always, within the click's bound
    // (kAttributeTimeLimitMs from this call, whatever became of its readers), and once more where
    // that one said Missing::StillReading. What the read kept of the feature
    // (Gis::Layer::answers), or that its layer has no fields, answers without a reader; else a
    // reader reads it again (a GeoJSON's feature from its bytes, where the read found them): not
    // `read` (and empty) when none can give them. A reader that reads a feature by its place or
    // from its bytes is never dropped for its time before the read's own bound (kTimeLimitMs) has
    // passed on one request (it holds the file open: a new one would begin again from nothing); one
    // that reads by id is, at the click's bound. A reader that has gone is replaced by one that
    // opens the file for attributes alone; a request pending when its reader ended (crashed,
    // killed) is asked once more of such a reader. -1 when there is no model to ask of.
    int requestAttributes(int layer, int feature);
    bool attributesPending() const { return !pending_.isEmpty(); }
    // Whether the path was found naming another file than the one the last read started on (put in
    // its place): no reader answers for that drawing's features any more.
    bool fileReplaced() const { return replaced_; }

    // Limits for tests; 0 leaves the default.
    void setTimeLimitMs(int ms) { timeLimitMs_ = ms > 0 ? ms : kTimeLimitMs; }
    void setMemoryLimitBytes(qint64 bytes) { memoryLimit_ = bytes > 0 ? bytes : kMemoryLimitBytes; }

    // The reader program: beside this program's executable, else where the build put it; "" when
    // none is found.
    static QString programPath();
    // The process id of the running reader (0: none), for tests and benchmarks.
    qint64 processId() const;
    // The process id of the reader waiting for the next file (0: none), for tests.
    qint64 spareProcessId() const;

Q_SIGNALS:
    void finished(bool ok);
    // The fields of the feature (each cut in the reader) and the number of fields not sent; `read`
    // tells a feature without fields (read, none) from one whose fields no reader could give, and
    // `why` why not (Missing::None when read).
    void attributesReady(int serial, const QList<QPair<QString, QString>>& attributes, int more, bool read, GisReadProcess::Missing why);

private:
    // Done: a model read, no reader serving its attributes (one is started when they are asked for).
    enum class State { Idle, Reading, Serving, Done };
    struct Spawned {
        QProcess* process = nullptr;
        std::shared_ptr<int> fd;   // the memory file it writes its model into
        qint64 memory = 0;         // its memory limit
    };
    Spawned spawn(const QStringList& args, QString* why) const;
    // A reader for `path`: the spare one handed the request ('R' read, 'S' serve attributes), else
    // (none, or one that has ended or is ending) a new one started with it.
    Spawned reader(char request, const QString& path, QString* why);
    void adopt(const Spawned& s);   // talks to it
    void notStarted();
    void prepareSpare();
    void readOutput();
    // The reader's next line (trimmed), false when none is in yet; a reader whose line is longer
    // than it writes is dropped (and its read or its requests failed).
    bool nextLine(QByteArray* line);
    // Drops a reader that said what nobody asked it: its requests fail, a model it has handed over
    // is still read.
    void unasked();
    void processEnded();
    void fail(const QString& why);
    void modelLoaded();
    void dropReader();
    void failAttributes(Missing why = Missing::Failed);
    void askAgain();   // of a reader that ended with requests pending
    // The requests past their click's bound told so, or their reader dropped where it is past its
    // own (requestAttributes); the timer set for the next such moment.
    void attributesTimedOut();
    void armAttributeLimit();
    bool startServer();
    bool stillTheFileRead() const;   // whether the path still names the file the read started on

    State state_ = State::Idle;
    QProcess* process_ = nullptr;
    bool greeted_ = false;           // whether the reader has said its "OK" (the file opened, a model written)
    QTimer* limit_ = nullptr;
    QTimer* attributeLimit_ = nullptr;
    QFutureWatcher<std::shared_ptr<Gis::Model>>* load_ = nullptr;
    std::shared_ptr<int> modelFd_;   // the memory file the reader writes its model into
    // A reader started before it is needed (GDAL loaded and set up, waiting for a file): the
    // next file is read without the wait for a new process.
    Spawned spare_;
    std::shared_ptr<QString> loadWhy_;
    std::shared_ptr<const Gis::Model> model_;
    QString path_;                   // the file read
    WorkCopy::Identity read_;        // what stood at path_ when its read started
    mutable bool replaced_ = false;  // path_ was found naming another file (stillTheFileRead)
    QString error_;
    struct Pending {
        int serial = 0;
        QByteArray ask;       // the request as the reader is sent it
        bool again = false;   // asked of a second reader, the first having ended under it
        int more = -1;        // the fields not sent, where the reader is not told them (-1: as it says)
        QDeadlineTimer due;   // the click's bound, whichever reader answers it
        bool told = false;    // its click was told that its reader reads on past it
        // (a feature read by its place or from its bytes, whose reader reads on past the click)
        bool patient() const { return ask.startsWith('P') || ask.startsWith('B'); }
    };
    // The request for the feature `feature` of `l`, as the reader is sent it.
    static QByteArray attributeRequest(const Gis::Layer& l, int feature);
    // What the file at `path`, of `size` bytes, may hold in a dataset (Gis::readModel's dataBytes);
    // off the window thread.
    static qint64 dataBound(const QString& path, qint64 size);
    QList<Pending> pending_;         // attribute requests in the order asked
    QElapsedTimer onFirst_;          // since the reader began on the first of them (it was sent, or the one before answered)
    int attributeSerial_ = 0;
    int timeLimitMs_ = kTimeLimitMs;
    qint64 memoryLimit_ = kMemoryLimitBytes;
};
