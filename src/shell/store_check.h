#pragma once
// The consistency check of the document stores: rows against the files of each store folder.
//
// It finds
//  - rows whose file is missing (the row stays; the check only reports it),
//  - files below a store folder that no row names (left by an interrupted command or copied in
//    by hand); with a quarantine folder they are moved there, below <kind>/<path in the store>,
//  - stored files that share their data with a file outside the store (a second hard link), so
//    that editing the other name would change the registered scan.
// Kinds whose folder is the same share one set of named files. Rows whose place the store
// refuses (absolute parts, "..") are reported as such.
//
// It is safe to run while clerks work: a command copies its files into the store before it
// writes the rows that name them, so a young file that no row names is a command at work. Files
// younger than the grace period are left alone (counted, not reported). Before an orphan is
// moved the check takes the store rows' lock (Db::lockStoreRows, alone) and reads the rows
// again: a command that named the file meanwhile keeps it, and a command that comes after finds
// its file gone and stops without naming it. A restore folder (any kind's redir) is never looked
// into, wherever it lies, also inside a store folder.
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
    // is made when missing and must not lie inside a store).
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
