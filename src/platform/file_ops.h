#pragma once
// The file operations of the document store, behind one seam so that tests can make any of
// them fail.
//
// FileOps::real() works on the local file system. FaultyFileOps passes every call on to the
// real operations and fails the k-th call, or the n-th call of one kind: a failing operation
// throws VzError as a real one would (remove() returns false instead).
#include <QString>
#include <functional>
#include <QStringList>

class FileOps {
public:
    enum class Op { Exists, MakeDir, RemoveDir, Reserve, Link, Copy, SyncDir, Remove, Rename };
    enum class LinkResult { Linked, NameTaken, Unsupported };

    virtual ~FileOps() = default;

    // A regular file (or a folder, when dir) stands at path.
    virtual bool exists(const QString& path, bool dir = false) = 0;
    // Creates one folder level; its parent must exist. Throws VzError on failure.
    virtual void makeDir(const QString& path) = 0;
    // Removes an empty folder; false when it is not empty or cannot be removed.
    virtual bool removeDir(const QString& path) = 0;
    // Creates an empty file at path only when nothing stands there (O_EXCL). False when the
    // name is taken; throws VzError on any other failure.
    virtual bool reserve(const QString& path) = 0;
    // Gives the file at source a second name target, only when nothing stands at target, and
    // flushes its contents to the disk (throws VzError when that fails, target removed again).
    // Unsupported when the two lie on different file systems, the file system has no links, or
    // source is not a plain file with one name in a folder we may write.
    virtual LinkResult link(const QString& source, const QString& target) = 0;
    // Copies source into the reserved (existing) file target, flushes it to the disk and checks
    // that target holds exactly the source's bytes count. Throws VzError on failure.
    virtual void copyInto(const QString& source, const QString& target) = 0;
    // Flushes a folder's entries to the disk. Throws VzError on failure.
    virtual void syncDir(const QString& path) = 0;
    // Removes a file; false with the reason in *error when it cannot.
    virtual bool remove(const QString& path, QString* error = nullptr) = 0;
    // Gives the file at from the name to in the same file system, in one step; a file standing
    // at to (one this command reserved) is replaced. Throws VzError on failure.
    virtual void rename(const QString& from, const QString& to) = 0;

    static FileOps& real();
    static QString opName(Op op);
};

class RealFileOps : public FileOps {
public:
    bool exists(const QString& path, bool dir = false) override;
    void makeDir(const QString& path) override;
    bool removeDir(const QString& path) override;
    bool reserve(const QString& path) override;
    LinkResult link(const QString& source, const QString& target) override;
    void copyInto(const QString& source, const QString& target) override;
    void syncDir(const QString& path) override;
    bool remove(const QString& path, QString* error = nullptr) override;
    void rename(const QString& from, const QString& to) override;
};

// Test seam: real operations with one injected failure. Every call counts as one step
// (numbered from 1) and is logged as "op path".
class FaultyFileOps : public FileOps {
public:
    // Fail the step-th call, whatever it is (0: never).
    void failAtStep(int step) { failStep_ = step; }
    // Fail the nth call of kind op (n from 1).
    void failOn(Op op, int nth = 1) { failOp_ = op; failNth_ = nth; }
    // Never link, so every file is copied (as between two file systems).
    void setLinksUnsupported(bool on) { noLinks_ = on; }
    // Called before every step with its kind and path (tests run another workstation's command
    // at a chosen moment).
    void setHook(std::function<void(Op, const QString&)> hook) { hook_ = std::move(hook); }
    void reset();

    int steps() const { return steps_; }
    const QStringList& log() const { return log_; }
    const QList<Op>& ops() const { return ops_; }
    bool failed() const { return failed_; }

    bool exists(const QString& path, bool dir = false) override;
    void makeDir(const QString& path) override;
    bool removeDir(const QString& path) override;
    bool reserve(const QString& path) override;
    LinkResult link(const QString& source, const QString& target) override;
    void copyInto(const QString& source, const QString& target) override;
    void syncDir(const QString& path) override;
    bool remove(const QString& path, QString* error = nullptr) override;
    void rename(const QString& from, const QString& to) override;

private:
    bool hit(Op op, const QString& path); // counts the step; true when it must fail
    [[noreturn]] void fail(Op op, const QString& path);

    RealFileOps real_;
    int failStep_ = 0;
    Op failOp_ = Op::Exists;
    int failNth_ = 0;
    int opCount_ = 0;
    int steps_ = 0;
    bool noLinks_ = false;
    bool failed_ = false;
    QStringList log_;
    QList<Op> ops_;
    std::function<void(Op, const QString&)> hook_;
};
