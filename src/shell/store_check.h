#pragma once
// The consistency check of the document stores: rows against the files of each store folder.
//
// It finds
//  - rows whose file is missing (the row stays; the check only reports it),
//  - files below a store folder that no row names (left by an interrupted command or copied in
//    by hand); with a quarantine folder they are moved there, below <kind>/<path in the store>,
//  - stored files that share their data with a file outside the store (a second hard link), so
//    that editing the other name would change the registered scan.
// Rows whose place the store refuses (absolute parts, "..") are reported as such.
//
// Folders are compared by their canonical paths (symbolic links resolved), so one folder named
// two ways is one folder. The settings allow any folders, one inside another or one for several
// kinds (the default gives every kind the same one):
//  - a file belongs to the store folder that holds it most closely: a walk through a store
//    folder stops at another kind's store folder, which is judged by itself against its own
//    kinds' rows;
//  - kinds whose folder is the same share one set of named files: a row of any of them keeps
//    the file;
//  - a file that a row of any kind names is never moved (reported when the row is of a kind
//    whose store folder is another one).
// A restore folder (any kind's redir) is never looked into, wherever it lies, also inside a
// store folder. A restore folder that is itself a store folder does not hide the store: only
// its withdrawn files (the "re_" names withdrawal writes, directly in it) are left alone, and
// every other file below it is judged as usual.
//
// It is safe to run while clerks work: a command copies its files into the store before it
// writes the rows that name them, so a young file that no row names is a command at work. Files
// younger than the grace period are left alone (counted, not reported). Before an orphan is
// moved the check takes the store rows' lock (Db::lockStoreRows, alone) and reads the rows of
// every kind again: a command that named the file meanwhile keeps it, and a command that comes
// after finds its file gone and stops without naming it.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace StoreCheck {

struct KindStore {
    QString kind;      // "card", "card2", "idn", "ck", "gdb", "mz", "zi", "wd", "pd", "bb", "kp"
    QString savedir;   // the kind's [kind] savedir; "" when not set (the kind is skipped)
    QString redir = QString();   // the kind's [kind] redir; "" when not set
};

struct Options {
    static constexpr int kDefaultGrace = 3600;   // seconds
    // "" reports only; otherwise orphan files are moved below it (never overwriting; the folder
    // is made when missing and must neither lie inside a store folder nor hold one).
    QString quarantineDir = QString();
    // Files no row names that were written or renamed within this many seconds are left alone.
    int graceSeconds = kDefaultGrace;
};

struct Finding {
    enum Type { MissingFile, Orphan, SharedData, BadRow, NoStoreFolder };
    Type type;
    QString kind;
    QString path;    // the file (or folder) concerned
    QString detail;  // the row ("table key") or the reason
};

struct Report {
    QList<Finding> findings;
    QStringList quarantined;   // "from -> to"
    int rows = 0;              // rows looked at
    int files = 0;             // store files looked at
    int recent = 0;            // files no row names, younger than the grace period (left alone)
    int withdrawn = 0;         // withdrawn files in a restore folder that is a store folder (left alone)
    bool clean() const { return findings.isEmpty(); }
    int count(Finding::Type t) const;
    QStringList lines() const; // one line per finding, for the tool's output
};

// The kinds of the program in order.
QStringList kinds();
// Every (table, fpath, fname, key) a kind's rows name: the stored path below savedir.
struct NamedFile {
    QString table;
    QString key;
    QString fpath, fname;
};
QList<NamedFile> namedFiles(const QString& kind, const QSqlDatabase& db);

// Runs the check.
Report check(const QSqlDatabase& db, const QList<KindStore>& stores, const Options& options = Options());

} // namespace StoreCheck
