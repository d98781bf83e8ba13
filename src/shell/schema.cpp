#include "shell/schema.h"

#include "platform/db.h"
#include "platform/vz_error.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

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

QStringList tableNames() {
    QStringList names;
    static const QRegularExpression re(QStringLiteral("CREATE TABLE\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    auto it = re.globalMatch(definition());
    while (it.hasNext()) names << it.next().captured(1);
    return names;
}

} // namespace Schema
