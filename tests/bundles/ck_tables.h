/*
 * Creates the survey-map tables on an open test database only when c_ckfile is absent. The key
 * column's type is picked by SQL driver, and each table and index is then created in turn,
 * stopping the process on the first error.
 */
#pragma once
// The survey-map tables for databases whose schema does not declare them yet: creates c_ckfile,
// c_ckjuso and c_ckextfile with their search indexes when c_ckfile is missing, and does nothing
// when the schema already has them.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace cktest {

inline void ensureCkTables(QSqlDatabase db) {
    // Only c_ckfile is checked, ignoring case, so calling this again on the same database does
    // nothing.
    if (db.tables().contains(QStringLiteral("c_ckfile"), Qt::CaseInsensitive)) return;
    // QPSQL gets a BIGSERIAL key; any other driver gets SQLite's INTEGER PRIMARY KEY AUTOINCREMENT
    // syntax.
    const bool pg = db.driverName() == QLatin1String("QPSQL");
    const QString key = pg ? QStringLiteral("xbun BIGSERIAL PRIMARY KEY")
                           : QStringLiteral("xbun INTEGER PRIMARY KEY AUTOINCREMENT");
    // Each index follows its table's CREATE statement. The unique (fpath, fname) index makes a
    // second c_ckfile row with the same path and name fail. The c_ckjuso and c_ckextfile rows
    // point back to c_ckfile through xbun, held as BIGINT.
    const QStringList ddl = {
        QStringLiteral("CREATE TABLE c_ckfile (%1, edate VARCHAR(8) NOT NULL DEFAULT '00000000', "
                       "ename VARCHAR(50) NOT NULL DEFAULT '', sdate VARCHAR(8) NOT NULL DEFAULT '00000000', "
                       "sname VARCHAR(50) NOT NULL DEFAULT '', xkind INTEGER NOT NULL DEFAULT 0, "
                       "xscale INTEGER NOT NULL DEFAULT 0, doho VARCHAR(3) NOT NULL DEFAULT '0', "
                       "ltx INTEGER NOT NULL DEFAULT 0, lty INTEGER NOT NULL DEFAULT 0, "
                       "rtx INTEGER NOT NULL DEFAULT 0, rty INTEGER NOT NULL DEFAULT 0, "
                       "lbx INTEGER NOT NULL DEFAULT 0, lby INTEGER NOT NULL DEFAULT 0, "
                       "rbx INTEGER NOT NULL DEFAULT 0, rby INTEGER NOT NULL DEFAULT 0, "
                       "remark VARCHAR(100) NOT NULL DEFAULT '', fpath VARCHAR(20) NOT NULL, "
                       "fname VARCHAR(100) NOT NULL, iuser INTEGER NOT NULL DEFAULT 0, "
                       "idate VARCHAR(8) NOT NULL DEFAULT '', itime VARCHAR(4) NOT NULL DEFAULT '')").arg(key),
        QStringLiteral("CREATE UNIQUE INDEX ux_ckfile_name ON c_ckfile (fpath, fname)"),
        QStringLiteral("CREATE INDEX ix_ckfile_edate ON c_ckfile (edate)"),
        QStringLiteral("CREATE TABLE c_ckjuso (xbun BIGINT NOT NULL, xcode VARCHAR(5) NOT NULL, "
                       "san INTEGER NOT NULL DEFAULT 0, juso1 INTEGER NOT NULL, juso2 INTEGER, "
                       "zimok VARCHAR(2) NOT NULL DEFAULT '00', xv INTEGER, yv INTEGER)"),
        QStringLiteral("CREATE INDEX ix_ckjuso_parcel ON c_ckjuso (xcode, san, juso1, juso2)"),
        QStringLiteral("CREATE INDEX ix_ckjuso_xbun ON c_ckjuso (xbun)"),
        QStringLiteral("CREATE TABLE c_ckextfile (xbun BIGINT NOT NULL, kind INTEGER NOT NULL, "
                       "fname VARCHAR(100) NOT NULL)"),
        QStringLiteral("CREATE INDEX ix_ckextfile_xbun ON c_ckextfile (xbun)"),
    };
    for (const QString& s : ddl) {
        QSqlQuery q(db);
        // A failed statement ends the test run through qFatal with the driver's error text;
        // statements already run are left in place.
        if (!q.exec(s)) qFatal("ck tables: %s", qPrintable(q.lastError().text()));
    }
}

} // namespace cktest
