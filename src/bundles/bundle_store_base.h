#pragma once
// What the bundle stores (survey maps, area books, GDB files) keep alike: their document store
// and restore folder, the file operations, the seams tests replace (clock, random source, write
// probe), and the rows of the same shape in every kind.
#include "platform/document_store.h"
#include "platform/file_ops.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// A parcel as a bundle's parcel rows hold it.
struct BundleParcelAddress {
    QString xcode = QStringLiteral("00000"); // village code
    int san = 0;                             // 1 "임야", 0 "토지"
    int juso1 = 0;                           // main lot number
    std::optional<int> juso2 = 0;            // sub lot number; rows from outside may hold NULL
    QString zimok = QStringLiteral("00");    // land category code
};

// An attachment of a registration: its kind and the user's file.
struct BundleAttachmentSource {
    int kind = 0;
    QString path;
};

// A stored attachment row.
struct BundleAttachment {
    qint64 xbun = 0;
    int kind = 0;
    QString fname;
};

// The outcome of a registration: the new bundle's key and place, the stored names of its
// attachments, and the notice for user files that could not be removed after the commit ("" when
// none).
struct BundleRegistered {
    qint64 xbun = 0;
    QString fpath;
    QString fname;
    QStringList attachmentNames;
    QString leftoverMessage;
};

// A parcel search of the view and edit windows.
struct BundleSearch {
    QString xcode;
    int san = 0;
    int juso1 = 0;
    int juso2 = 0;                            // an empty sub lot number searches 0
    std::optional<int> kind;                  // the kind box ticked and a kind other than "전체"
    std::optional<std::pair<int, int>> years; // the year box ticked: from, to (both included)
};

class BundleStoreBase {
public:
    using Clock = std::function<QDateTime()>;   // local time
    using Random = std::function<int(int n)>;   // RandomPositive(n): 1 .. n-1
    // Test seam: called before each row write of a command and last with "commit"; throwing there
    // undoes the command like a failed write.
    using WriteProbe = std::function<void(const QString& step)>;

    void setClock(Clock clock);      // none: the current time
    void setRandom(Random random);   // none: the kind's own draw
    void setWriteProbe(WriteProbe probe) { probe_ = std::move(probe); }
    QDateTime now() const { return clock_(); }

    const DocumentStore& store() const { return store_; }
    const QString& redir() const { return redir_; }
    // savedir + fpath + fname of a row; a path that would leave savedir throws VzError.
    QString filePath(const QString& fpath, const QString& fname) const { return store_.filePath(fpath, fname); }
    // The restore folder exists (an empty setting never does).
    bool restoreFolderExists() const;
    // The kind filter of a search box: none while unticked or when the list shows "전체".
    static std::optional<int> kindFilter(bool ticked, const QString& kindText, int kindCode);

protected:
    // savedir, redir: the kind's settings. draw: the kind's random source when none is set.
    BundleStoreBase(const QString& savedir, const QString& redir, FileOps& ops, Random draw);

    void probe(const QString& step) const { if (probe_) probe_(step); }

    DocumentStore store_;
    QString redir_;
    FileOps& ops_;
    WriteProbe probe_;
    Clock clock_;
    Random random_;

private:
    Random draw_;
};
