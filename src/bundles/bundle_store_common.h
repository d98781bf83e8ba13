#pragma once
// Row commands the bundle stores share: a bundle row with its parcel rows and, for most kinds,
// its attachment rows, on tables of the same shape. The table names are fixed constants below;
// they are never taken from input.
#include "bundles/bundle_store_base.h"
#include "platform/db.h"
#include "platform/file_ops.h"
#include "platform/store_txn.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

struct BundleTables {
    const char* file;       // one row a bundle: xbun, fpath, fname, ...
    const char* parcel;     // its parcels: xbun, xcode, san, juso1, juso2, zimok, ...
    const char* attachment; // its attachments: xbun, kind, fname; nullptr where a kind has none
};

inline constexpr BundleTables kCkTables{"c_ckfile", "c_ckjuso", "c_ckextfile"};
inline constexpr BundleTables kGdbTables{"c_gdbfile", "c_gdbjuso", "c_gdbextfile"};
inline constexpr BundleTables kMzTables{"c_mzfile", "c_mzjuso", nullptr};

namespace BundleStoreCommon {

// Called before every step of a row writer, when set (tests fail a command at a chosen step).
using Probe = std::function<void(const QString& step)>;

// A text value as a text: Qt binds a null QString as NULL.
QVariant textValue(const QString& s);

// Placeholder names in order of appearance: aa, bb, ... zz, after the first `used` ones.
class Placeholders {
public:
    explicit Placeholders(int used = 0) : n_(used) {}
    QString next();
private:
    int n_;
};

// The store folder of a bundle surveyed on surveyDate ("yyyy-MM-dd"); no year ("0000") files it
// under the year of today() (asked only then).
QString yearFolder(const QString& surveyDate, const std::function<QDate()>& today);

QString rightsMessage();
QString parcelNotFoundMessage();

// The key of a row an INSERT ... RETURNING xbun made (run and not yet read); throws when none.
qint64 returnedKey(SqlQuery& ins);
QString attachmentNotFoundMessage();

// ---- the opened bundle, locked ----------------------------------------------------------------

// The columns every bundle row has besides its key and place, as a window read them
// (readBundleColumns): what a bundle's ShownRow compares.
template <class Bundle>
Db::ColumnValues bundleColumns(const Bundle& b) {
    return {{QStringLiteral("edate"), b.edate}, {QStringLiteral("ename"), b.ename},
            {QStringLiteral("sdate"), b.sdate}, {QStringLiteral("sname"), b.sname},
            {QStringLiteral("xkind"), b.xkind}, {QStringLiteral("remark"), b.remark},
            {QStringLiteral("iuser"), b.iuser}, {QStringLiteral("idate"), b.idate},
            {QStringLiteral("itime"), b.itime}};
}

// Within a command's transaction, before it touches a file or a row: the bundle row as the
// window showed it (lockShownRow), read again and locked until the transaction ends.
// attachments, when given: the stored names of its attachment rows as read (in any order).
// Throws VzError(goneMessage) when the bundle or its attachments changed or the bundle is gone.
void lockBundle(const QSqlDatabase& db, const BundleTables& t, const ShownRow& open, const QString& goneMessage,
                const QStringList* attachments = nullptr);
// The same as the first step of a StoreTxn (its Prepare).
StoreTxn::Prepare lockFirst(const BundleTables& t, const ShownRow& open, const QString& goneMessage,
                            std::optional<QStringList> attachments = std::nullopt);

// The transaction of a command that changes only rows of an opened bundle: it begins and locks
// the bundle row as the window showed it; commit() makes it stick, otherwise it rolls back.
class OpenedBundleTransaction {
public:
    OpenedBundleTransaction(const BundleTables& t, const ShownRow& open, const QString& goneMessage);
    void commit() { tx_.commit(); }

private:
    DbTransaction tx_;
};

// ---- reading ----------------------------------------------------------------------------------

// Binds the parcel and the optional kind and year range of a bundle search (placeholders aa to
// gg of the kind's search statement).
template <class Search>
void bindParcelSearch(SqlQuery& q, const Search& s) {
    q.bind(QStringLiteral("aa"), textValue(s.xcode))
        .bind(QStringLiteral("bb"), s.san ? 1 : 0)
        .bind(QStringLiteral("cc"), s.juso1)
        .bind(QStringLiteral("dd"), s.juso2);
    if (s.kind) q.bind(QStringLiteral("ee"), *s.kind);
    if (s.years) q.bind(QStringLiteral("ff"), s.years->first).bind(QStringLiteral("gg"), s.years->second);
}

// The bundle rows with the serial number from, or from..to, in serial order (not yet run).
void selectSerials(SqlQuery& q, const BundleTables& t, qint64 from, std::optional<qint64> to);

// Reads the columns every bundle listing shows into row: key and kind, survey and inspection,
// place.
template <class Row>
void readListedColumns(const SqlQuery& q, Row& row) {
    row.xbun = q.integer(QStringLiteral("xbun"));
    row.xkind = int(q.integer(QStringLiteral("xkind")));
    row.edate = q.str(QStringLiteral("edate"));
    row.ename = q.str(QStringLiteral("ename"));
    row.sdate = q.str(QStringLiteral("sdate"));
    row.sname = q.str(QStringLiteral("sname"));
    row.fpath = q.str(QStringLiteral("fpath"));
    row.fname = q.str(QStringLiteral("fname"));
}

// Reads the columns every bundle row has into b.
template <class Bundle>
void readBundleColumns(const SqlQuery& q, Bundle& b) {
    readListedColumns(q, b);
    b.remark = q.str(QStringLiteral("remark"));
    b.iuser = int(q.integer(QStringLiteral("iuser")));
    b.idate = q.str(QStringLiteral("idate"));
    b.itime = q.str(QStringLiteral("itime"));
}

// ---- parcels ----------------------------------------------------------------------------------

// Reads the address of a parcel row into p: the sub lot number as stored (NULL included).
void readParcelAddress(const SqlQuery& q, BundleParcelAddress& p);
qint64 countParcels(const BundleTables& t, qint64 xbun);
// One parcel row (xbun, xcode, san, juso1, juso2, zimok) on db.
void insertParcelRow(const QSqlDatabase& db, const BundleTables& t, qint64 xbun, const QString& xcode, int san,
                     int juso1, int juso2, const QString& zimok);
// Whether the bundle has a parcel row with exactly these values.
bool parcelExists(const BundleTables& t, qint64 xbun, const QString& xcode, int san, int juso1, int juso2,
                  const QString& zimok);
// Puts every parcel of the bundle in the village xcode; returns how many; throws when none.
int moveParcelsToVillage(const BundleTables& t, qint64 xbun, const QString& xcode);
enum class ParcelCommand { Correct, Delete };
// Runs a parcel update or delete that must hit exactly one row (in the caller's transaction,
// which a throw leaves uncommitted).
void execOneParcel(SqlQuery& q, ParcelCommand command);

// ---- attachments ------------------------------------------------------------------------------

// Within a row writer: the row of one stored attachment.
void insertAttachmentRow(QSqlDatabase& db, const BundleTables& t, qint64 xbun, int kind, const QString& fname);
// A file into the folder of the opened bundle with one attachment row. Returns the stored name.
QString addAttachment(FileOps& ops, const BundleTables& t, const ShownRow& open, int kind, const QString& sourcePath,
                      const DocumentStore& store, StoreTxn::NameGenerator names, const Probe& probe,
                      const QString& goneMessage, QString* leftoverMessage);
// Changes the kind of one attachment row of the opened bundle; throws when it is not there.
void changeAttachmentKind(const BundleTables& t, const ShownRow& open, const QString& goneMessage, int oldKind,
                          const QString& fname, int newKind);
// A stored attachment of the opened bundle into the restore folder with its row. Returns the
// restored path. Refused with goneMessage when the bundle or that attachment row no longer
// stands as the window showed it.
QString withdrawAttachment(FileOps& ops, const BundleTables& t, const ShownRow& open, int kind, const QString& fname,
                           const QString& storePath, const QString& redir, const Probe& probe,
                           const QString& goneMessage, QString* leftoverMessage);

// ---- the bundle -------------------------------------------------------------------------------

// The files of a bundle that moves to another year folder in one StoreTxn: the main file and
// its attachments. Nothing is added when the bundle stays where it is.
class BundleMove {
public:
    BundleMove(const BundleTables& t, qint64 xbun) : t_(t), xbun_(xbun) {}

    void addMain(StoreTxn& txn, const DocumentStore& store, const QString& from, const QString& folder,
                 StoreTxn::NameGenerator names);
    // storedName: the attachment's name in its row now.
    void addAttachment(StoreTxn& txn, const DocumentStore& store, const QString& from, const QString& folder,
                       const QString& storedName, StoreTxn::NameGenerator names);

    bool moves() const { return main_ >= 0; }
    // The stored names of the attachments that move, as read.
    const QStringList& attachmentNames() const { return oldNames_; }
    // The main file's new name (a null text when it does not move).
    QString mainName(const QStringList& stored) const { return moves() ? stored[main_] : QString(); }
    // Within the row writer, after the bundle row: gives every moved attachment row its new name
    // and checks that no attachment was added meanwhile (it would stay behind in the old folder).
    void renameAttachments(QSqlDatabase& db, const QStringList& stored, const Probe& probe,
                           const QString& goneMessage) const;
    // After the commit: the new names of the main file and the attachments, when they moved.
    void takeNames(const StoreTxn::Result& done, QString& fname, QStringList& attachmentNames) const;

private:
    BundleTables t_;
    qint64 xbun_;
    int main_ = -1;
    QStringList oldNames_;
    QList<int> index_;
};

// Appends to an update of the bundle row the new place (when it moves) and the condition that
// finds the row as it was opened; the placeholders follow the ones the statement already uses.
void setPlaceAndFindOpen(SqlQuery& u, Placeholders& names, bool move, const QString& newFolder,
                         const QString& newName, qint64 xbun, const QString& fpath, const QString& fname);

// The opened bundle's files (storePaths: the main file first, then its attachments) into the
// restore folder, with the bundle row, its parcel rows and its attachment rows (attachmentRows of
// them, as read; any other count means it changed meanwhile and undoes everything).
StoreTxn::Result withdrawBundle(FileOps& ops, const BundleTables& t, const ShownRow& open,
                                const QStringList& storePaths, int attachmentRows, const QString& redir,
                                const Probe& probe, const QString& goneMessage);

} // namespace BundleStoreCommon
