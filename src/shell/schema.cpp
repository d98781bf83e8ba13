/*
 * Reads the SQL definition from a Qt resource and splits it into statements, with the id
 * placeholders filled in for PostgreSQL or SQLite. The same statements create a fresh database and
 * serve to compare an existing one. tables() and indexes() parse the CREATE statements back into
 * names, columns and row keys. pending() lists what the database lacks, while upgrade() creates
 * missing tables and missing or changed indexes, each in its own transaction, and only notes
 * missing columns. When a unique index cannot be built, duplicates() looks up the clashing values
 * and their rows so that the report can name them.
 */
#include "shell/schema.h"

#include "platform/db.h"
#include "platform/vz_error.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QMap>
#include <QSet>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped here at file scope. Calling
// it before each read registers the resource even when it is linked statically.
static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace {
// Reads the whole definition on every call and throws VzError when the resource cannot be opened.
QString definition() {
    initSchemaResource();
    QFile f(QStringLiteral(":/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw VzError(QStringLiteral("schema definition missing"));
    return QString::fromUtf8(f.readAll());
}
} // namespace

namespace Schema {

// Only lines that start with "--" once trimmed are dropped. A statement ends at a ';' followed by
// nothing but whitespace up to the end of a line or of the text, so a ';' with more text after it
// on the same line does not split.
QStringList statements(bool postgres) {
    QString text = definition();
    // Drop comment lines, then split at ';' ending a line.
    QStringList kept;
    for (const QString& line : text.split('\n'))
        if (!line.trimmed().startsWith(QLatin1String("--"))) kept << line;
    text = kept.join('\n');
    // On SQLite both placeholders become the same autoincrement key. PostgreSQL gets BIGSERIAL or
    // SERIAL.
    text.replace(QLatin1String("@BIGID@"), postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                                    : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    text.replace(QLatin1String("@ID@"), postgres ? QStringLiteral("SERIAL PRIMARY KEY")
                                                 : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    QStringList out;
    for (const QString& s : text.split(QRegularExpression(QStringLiteral(";\\s*(\\n|$)")))) {
        const QString t = s.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// Every statement runs in one transaction. The first failure throws with the database's error and
// the first 200 characters of the statement, so commit() is reached only when all of them
// succeeded.
void create(const QSqlDatabase& db) {
    DbTransaction tx(db);
    for (const QString& s : statements(Db::isPostgres(db))) {
        QSqlQuery q(db);
        if (!q.exec(s)) throw VzError(q.lastError().text() + QStringLiteral("\n") + s.left(200));
    }
    tx.commit();
}

namespace {

// One table of the definition, as parsed by tables().
struct Table {
    QString name;
    QStringList columns;
    QString statement;
    // The columns that name a row: the key column, or for a table without one its leading
    // NOT NULL columns (a book's key and the page number).
    QStringList key;
};

// Expects one column per line: the first word of each line, without commas and lowercased, names a
// column. The key is the first column marked PRIMARY KEY; otherwise it is the unbroken run of NOT
// NULL columns at the top. For "book TEXT NOT NULL, page INTEGER NOT NULL, body TEXT" the key is
// [book, page].
QList<Table> tables(bool postgres) {
    static const QRegularExpression head(QStringLiteral("^CREATE TABLE\\s+(\\w+)\\s*\\((.*)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QList<Table> out;
    for (const QString& s : statements(postgres)) {
        const auto m = head.match(s);
        if (!m.hasMatch()) continue;
        Table t{m.captured(1).toLower(), {}, s, {}};
        QStringList leadingNotNull;
        bool leading = true;
        for (const QString& line : m.captured(2).split(QLatin1Char('\n'))) {
            const QString col = line.trimmed().section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(',')).toLower();
            if (col.isEmpty()) continue;
            t.columns << col;
            const QString decl = line.toUpper();
            if (decl.contains(QLatin1String("PRIMARY KEY")) && t.key.isEmpty()) t.key << col;
            if (leading && decl.contains(QLatin1String("NOT NULL"))) leadingNotNull << col;
            else leading = false;
        }
        if (t.key.isEmpty()) t.key = leadingNotNull;
        out << t;
    }
    return out;
}

void run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw VzError(q.lastError().text() + QStringLiteral("\n") + sql.left(200));
}

// Names are lowercased to compare with the parsed definition. PostgreSQL is asked only about the
// current schema.
QSet<QString> existingTables(const QSqlDatabase& db) {
    QSqlQuery q(db);
    const bool ok = Db::isPostgres(db)
                        ? q.exec(QStringLiteral("select tablename from pg_tables where schemaname = current_schema()"))
                        : q.exec(QStringLiteral("select name from sqlite_master where type = 'table'"));
    if (!ok) throw VzError(q.lastError().text());
    QSet<QString> out;
    while (q.next()) out.insert(q.value(0).toString().toLower());
    return out;
}

// The indexes of the database: name -> (unique, columns in order).
QMap<QString, QPair<bool, QStringList>> existingIndexes(const QSqlDatabase& db, const QSet<QString>& tableNames) {
    // An index that is missing from the result counts as absent for pending() and upgrade().
    QMap<QString, QPair<bool, QStringList>> out;
    if (Db::isPostgres(db)) {
        QSqlQuery q(db);
        // Unnesting indkey with its ordinality and ordering by it returns each index's columns in
        // index order, one row per column.
        if (!q.exec(QStringLiteral(
                "select ic.relname, x.indisunique, a.attname from pg_index x "
                "join pg_class ic on ic.oid = x.indexrelid join pg_class tc on tc.oid = x.indrelid "
                "join pg_namespace ns on ns.oid = tc.relnamespace "
                "cross join lateral unnest(x.indkey::int2[]) with ordinality as k(attnum, n) "
                "join pg_attribute a on a.attrelid = tc.oid and a.attnum = k.attnum "
                "where ns.nspname = current_schema() order by ic.relname, k.n")))
            throw VzError(q.lastError().text());
        while (q.next()) {
            // Each row appends one column to its index; the unique flag repeats on every row.
            auto& e = out[q.value(0).toString().toLower()];
            e.first = q.value(1).toBool();
            e.second << q.value(2).toString().toLower();
        }
        return out;
    }
    // SQLite: the tables are the definition's own names (fixed text); index names read from the
    // database are quoted.
    for (const QString& t : tableNames) {
        QSqlQuery list(db);
        if (!list.exec(QStringLiteral("PRAGMA index_list(%1)").arg(t))) throw VzError(list.lastError().text());
        while (list.next()) {
            const QString name = list.value(1).toString();
            QSqlQuery info(db);
            if (!info.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")))))
                throw VzError(info.lastError().text());
            QStringList cols;
            while (info.next()) cols << info.value(2).toString().toLower();
            out[name.toLower()] = {list.value(2).toInt() != 0, cols};
        }
    }
    return out;
}

// The values that stand more than once in the columns of a unique index, each with the keys of
// the rows that hold them ("" when none). `key` names a row of the table (empty: no keys given).
QString duplicates(const QSqlDatabase& db, const Index& ix, const QStringList& key) {
    // The GROUP BY and the count run over the index's columns. When this query fails the result is
    // empty, which makes upgrade() rethrow its original error.
    const QString cols = ix.columns.join(QStringLiteral(", "));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select %1, count(*) from %2 group by %1 having count(*) > 1 order by %1").arg(cols, ix.table)))
        return QString();
    QStringList values;
    while (q.next()) {
        QStringList parts;
        for (int i = 0; i < ix.columns.size(); ++i) parts << QStringLiteral("%1='%2'").arg(ix.columns[i], q.value(i).toString());
        // Each group reads, for example, "code='A1', year='2020' (3건", and the closing parenthesis
        // is added after any keys.
        QString group = QStringLiteral("%1 (%2건").arg(parts.join(QStringLiteral(", "))).arg(q.value(ix.columns.size()).toLongLong());
        if (!key.isEmpty()) {
            // The rows of this group: the table's key of each, the values bound, never pasted.
            QStringList where;
            for (int i = 0; i < ix.columns.size(); ++i)
                where << QStringLiteral("%1 = :%2").arg(ix.columns[i], QString(2, QChar(u'a' + i)));
            QSqlQuery rows(db);
            rows.prepare(QStringLiteral("select %1 from %2 where %3 order by %1")
                             .arg(key.join(QStringLiteral(", ")), ix.table, where.join(QStringLiteral(" and "))));
            for (int i = 0; i < ix.columns.size(); ++i)
                rows.bindValue(QLatin1Char(':') + QString(2, QChar(u'a' + i)), q.value(i));
            QStringList keys;
            // When the row query fails, the group is still reported, only without keys.
            if (rows.exec()) {
                while (rows.next()) {
                    QStringList k;
                    for (int i = 0; i < key.size(); ++i) k << QStringLiteral("%1=%2").arg(key[i], rows.value(i).toString());
                    keys << k.join(QLatin1Char(' '));
                }
            }
            if (!keys.isEmpty()) group += QStringLiteral(": ") + keys.join(QStringLiteral(", "));
        }
        values << group + QLatin1Char(')');
    }
    return values.join(QStringLiteral("; "));
}

} // namespace

// Parsed from the SQLite form of the statements; the placeholders only touch table columns. Index,
// table and column names are lowercased to match existingIndexes().
QList<Index> indexes() {
    static const QRegularExpression re(QStringLiteral("^CREATE (UNIQUE )?INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)\\s*\\(([^)]*)\\)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QList<Index> out;
    for (const QString& s : statements(false)) {
        const auto m = re.match(s);
        if (!m.hasMatch()) continue;
        Index ix;
        ix.unique = !m.captured(1).isEmpty();
        ix.name = m.captured(2).toLower();
        ix.table = m.captured(3).toLower();
        for (const QString& c : m.captured(4).split(QLatin1Char(','))) ix.columns << c.trimmed().toLower();
        ix.statement = s;
        out << ix;
    }
    return out;
}

// An index counts as changed when its unique flag or its column list, order included, differs from
// the definition.
QStringList pending(const QSqlDatabase& db) {
    QStringList out;
    const QSet<QString> present = existingTables(db);
    for (const Table& t : tables(Db::isPostgres(db)))
        if (!present.contains(t.name)) out << QStringLiteral("table %1").arg(t.name);
    const auto existing = existingIndexes(db, present);
    for (const Index& ix : indexes()) {
        const auto found = existing.constFind(ix.name);
        if (found == existing.cend()) out << QStringLiteral("index %1").arg(ix.name);
        else if (found->first != ix.unique || found->second != ix.columns)
            out << QStringLiteral("index %1 (columns changed)").arg(ix.name);
    }
    return out;
}

QString upgradeNeededMessage() {
    return QStringLiteral("데이터베이스가 이 프로그램보다 이전 버전입니다. 이대로는 사용할 수 없습니다.\n"
                          "시스템 담당자가 명령줄에서 'vzadmin upgrade'를 실행하여 데이터베이스를 갱신한 뒤 "
                          "프로그램을 다시 시작하십시오.");
}

// The keys of all tables are gathered first so that duplicates() can name rows for any table.
UpgradeReport upgrade(const QSqlDatabase& db) {
    UpgradeReport report;
    const bool pg = Db::isPostgres(db);
    QSet<QString> present = existingTables(db);
    QMap<QString, QStringList> keys;
    for (const Table& t : tables(pg)) keys.insert(t.name, t.key);
    for (const Table& t : tables(pg)) {
        if (present.contains(t.name)) {
            // Columns are only reported: data columns stand in a fixed order that an added
            // column would not keep.
            QSqlQuery q(db);
            // WHERE 1 = 0 returns no rows, but the record still lists the table's columns. When
            // this query fails, the table is skipped without notes.
            if (q.exec(QStringLiteral("select * from %1 where 1 = 0").arg(t.name))) {
                const QSqlRecord r = q.record();
                for (const QString& c : t.columns)
                    if (r.indexOf(c) < 0) report.notes << QStringLiteral("%1: 열 %2이(가) 없습니다 (고치지 않았습니다)").arg(t.name, c);
            }
            continue;
        }
        // Each new table is committed on its own, so tables created earlier remain when a later
        // statement throws.
        DbTransaction tx(db);
        run(db, t.statement);
        tx.commit();
        present.insert(t.name);
        report.created << QStringLiteral("table %1").arg(t.name);
    }
    // Indexes are read after the tables are created, because the SQLite path lists indexes only
    // for the tables in present.
    const auto existing = existingIndexes(db, present);
    for (const Index& ix : indexes()) {
        const auto found = existing.constFind(ix.name);
        const bool same = found != existing.cend() && found->first == ix.unique && found->second == ix.columns;
        if (same) continue;
        // The old index is dropped and the new one created inside the same transaction.
        const bool rebuild = found != existing.cend();
        try {
            DbTransaction tx(db);
            if (rebuild) run(db, QStringLiteral("DROP INDEX %1").arg(ix.name));
            run(db, ix.statement);
            tx.commit();
        } catch (const VzError& e) {
            // Only a unique index whose duplicates can be listed is reported as blocked, and the
            // upgrade goes on. Any other failure rethrows and ends the upgrade.
            const QString dup = ix.unique ? duplicates(db, ix, keys.value(ix.table)) : QString();
            if (dup.isEmpty()) throw;
            report.blocked << QStringLiteral("%1 (%2: %3): 같은 값이 여러 행에 있습니다: %4")
                                  .arg(ix.name, ix.table, ix.columns.join(QStringLiteral(", ")), dup);
            report.blockedIndexes << ix.name;
            continue;
        }
        report.created << (rebuild ? QStringLiteral("index %1 (columns changed)").arg(ix.name) : QStringLiteral("index %1").arg(ix.name));
    }
    return report;
}

// Scans the raw definition and keeps the table names with their case as written, in the order they
// appear.
QStringList tableNames() {
    QStringList names;
    static const QRegularExpression re(QStringLiteral("CREATE TABLE\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    auto it = re.globalMatch(definition());
    while (it.hasNext()) names << it.next().captured(1);
    return names;
}

} // namespace Schema
