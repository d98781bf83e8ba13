/*
 * Loads CSV files into a fixed list of lookup tables. parseCsv splits decoded text into rows of
 * cells. importFile takes the first row as column names, prepares one insert and binds each
 * further row to it. importAll does this inside one transaction for every table that has a file in
 * the given folder.
 */
#include "shell/lookup_import.h"

#include "platform/db.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace LookupImport {

// Only these names are ever put into SQL text as table names; importFile refuses all others.
QStringList lookupTables() {
    return {QStringLiteral("c_umgu"),    QStringLiteral("c_zipcode"),  QStringLiteral("c_zimok"),
            QStringLiteral("c_ckkind"),  QStringLiteral("c_idnkind"),  QStringLiteral("c_idngubun"),
            QStringLiteral("c_bbkind"),  QStringLiteral("c_kpkind")};
}

// Quoted cells may hold commas, line breaks and doubled quotes. CR LF counts as one break, and
// empty lines are skipped. Example: a,"b ""x""",c gives the cells a, b "x" and c. A last line
// without a break still counts.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') { cell += '"'; ++i; }
                else quoted = false;
            } else cell += c;
        } else if (c == '"') quoted = true;
        else if (c == ',') { row << cell; cell.clear(); }
        else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row << cell; cell.clear();
            if (!(row.size() == 1 && row[0].isEmpty())) rows << row;
            row.clear();
        } else cell += c;
    }
    if (!cell.isEmpty() || !row.isEmpty()) { row << cell; rows << row; }
    return rows;
}

// Returns the count of data rows inserted; an empty or header-only file gives 0. A bad column
// name, a row with a different cell count or a failed insert throws, leaving rows already inserted
// as they are.
int importFile(const QSqlDatabase& db, const QString& table, const QString& csvPath) {
    if (!lookupTables().contains(table)) throw VzError(QStringLiteral("not a lookup table: %1").arg(table));
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly)) throw VzError(QStringLiteral("cannot read %1").arg(csvPath));
    const QList<QStringList> rows = parseCsv(TextCodec::decodeExternal(f.readAll()));
    if (rows.isEmpty()) return 0;
    const QStringList cols = rows.first();
    static const QRegularExpression ident(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    QStringList holders;
    for (int i = 0; i < cols.size(); ++i) {
        if (!ident.match(cols[i].trimmed()).hasMatch())
            throw VzError(QStringLiteral("%1: bad column name '%2'").arg(csvPath, cols[i]));
        holders << QStringLiteral(":p%1").arg(i);
    }
    QSqlQuery q(db);
    // Table and column names are checked identifiers; values are bound.
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, cols.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")))))
        throw VzError(q.lastError().text());
    int n = 0;
    for (int r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != cols.size())
            throw VzError(QStringLiteral("%1 line %2: %3 values for %4 columns").arg(csvPath).arg(r + 1).arg(rows[r].size()).arg(cols.size()));
        for (int i = 0; i < cols.size(); ++i) q.bindValue(holders[i], rows[r][i].trimmed());
        if (!q.exec()) throw VzError(QStringLiteral("%1 line %2: %3").arg(csvPath).arg(r + 1).arg(q.lastError().text()));
        ++n;
    }
    return n;
}

// A missing file is skipped; an exception from any file leaves before commit().
int importAll(const QSqlDatabase& db, const QString& dir) {
    DbTransaction tx(db);
    int n = 0;
    for (const QString& t : lookupTables()) {
        const QString path = dir + '/' + t + QStringLiteral(".csv");
        if (QFile::exists(path)) n += importFile(db, t, path);
    }
    tx.commit();
    return n;
}

} // namespace LookupImport
