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

static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace {
QString definition() {
    initSchemaResource();
    QFile f(QStringLiteral(":/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw VzError(QStringLiteral("schema definition missing"));
    return QString::fromUtf8(f.readAll());
}
} // namespace

namespace Schema {

QStringList statements(bool postgres) {
    QString text = definition();
    // Drop comment lines, then split at ';' ending a line.
    QStringList kept;
    for (const QString& line : text.split('\n'))
        if (!line.trimmed().startsWith(QLatin1String("--"))) kept << line;
    text = kept.join('\n');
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

void create(const QSqlDatabase& db) {
    DbTransaction tx(db);
    for (const QString& s : statements(Db::isPostgres(db))) {
        QSqlQuery q(db);
        if (!q.exec(s)) throw VzError(q.lastError().text() + QStringLiteral("\n") + s.left(200));
    }
    tx.commit();
}

namespace {

struct Table {
    QString name;
    QStringList columns;
    QString statement;
};

QList<Table> tables(bool postgres) {
    static const QRegularExpression head(QStringLiteral("^CREATE TABLE\\s+(\\w+)\\s*\\((.*)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QList<Table> out;
    for (const QString& s : statements(postgres)) {
        const auto m = head.match(s);
        if (!m.hasMatch()) continue;
        Table t{m.captured(1).toLower(), {}, s};
        for (const QString& line : m.captured(2).split(QLatin1Char('\n'))) {
            const QString col = line.trimmed().section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(','));
            if (!col.isEmpty()) t.columns << col.toLower();
        }
        out << t;
    }
    return out;
}

void run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw VzError(q.lastError().text() + QStringLiteral("\n") + sql.left(200));
}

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
    QMap<QString, QPair<bool, QStringList>> out;
    if (Db::isPostgres(db)) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral(
                "select ic.relname, x.indisunique, a.attname from pg_index x "
                "join pg_class ic on ic.oid = x.indexrelid join pg_class tc on tc.oid = x.indrelid "
                "join pg_namespace ns on ns.oid = tc.relnamespace "
                "cross join lateral unnest(x.indkey::int2[]) with ordinality as k(attnum, n) "
                "join pg_attribute a on a.attrelid = tc.oid and a.attnum = k.attnum "
                "where ns.nspname = current_schema() order by ic.relname, k.n")))
            throw VzError(q.lastError().text());
        while (q.next()) {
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

// The values that stand more than once in the columns of a unique index ("" when none).
QString duplicates(const QSqlDatabase& db, const Index& ix) {
    const QString cols = ix.columns.join(QStringLiteral(", "));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select %1, count(*) from %2 group by %1 having count(*) > 1 order by %1").arg(cols, ix.table)))
        return QString();
    QStringList values;
    while (q.next()) {
        QStringList parts;
        for (int i = 0; i < ix.columns.size(); ++i) parts << QStringLiteral("%1='%2'").arg(ix.columns[i], q.value(i).toString());
        values << QStringLiteral("%1 (%2건)").arg(parts.join(QStringLiteral(", "))).arg(q.value(ix.columns.size()).toLongLong());
    }
    return values.join(QStringLiteral("; "));
}

} // namespace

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

UpgradeReport upgrade(const QSqlDatabase& db) {
    UpgradeReport report;
    const bool pg = Db::isPostgres(db);
    QSet<QString> present = existingTables(db);
    for (const Table& t : tables(pg)) {
        if (present.contains(t.name)) {
            // Columns are only reported: data columns stand in a fixed order that an added
            // column would not keep.
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select * from %1 where 1 = 0").arg(t.name))) {
                const QSqlRecord r = q.record();
                for (const QString& c : t.columns)
                    if (r.indexOf(c) < 0) report.notes << QStringLiteral("%1: 열 %2이(가) 없습니다 (고치지 않았습니다)").arg(t.name, c);
            }
            continue;
        }
        DbTransaction tx(db);
        run(db, t.statement);
        tx.commit();
        present.insert(t.name);
        report.created << QStringLiteral("table %1").arg(t.name);
    }
    const auto existing = existingIndexes(db, present);
    for (const Index& ix : indexes()) {
        const auto found = existing.constFind(ix.name);
        const bool same = found != existing.cend() && found->first == ix.unique && found->second == ix.columns;
        if (same) continue;
        const bool rebuild = found != existing.cend();
        try {
            DbTransaction tx(db);
            if (rebuild) run(db, QStringLiteral("DROP INDEX %1").arg(ix.name));
            run(db, ix.statement);
            tx.commit();
        } catch (const VzError& e) {
            const QString dup = ix.unique ? duplicates(db, ix) : QString();
            if (dup.isEmpty()) throw;
            report.blocked << QStringLiteral("%1 (%2: %3): 같은 값이 여러 행에 있습니다: %4")
                                  .arg(ix.name, ix.table, ix.columns.join(QStringLiteral(", ")), dup);
            continue;
        }
        report.created << (rebuild ? QStringLiteral("index %1 (columns changed)").arg(ix.name) : QStringLiteral("index %1").arg(ix.name));
    }
    return report;
}

QStringList tableNames() {
    QStringList names;
    static const QRegularExpression re(QStringLiteral("CREATE TABLE\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    auto it = re.globalMatch(definition());
    while (it.hasNext()) names << it.next().captured(1);
    return names;
}

} // namespace Schema
