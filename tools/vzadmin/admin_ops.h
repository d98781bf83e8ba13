#pragma once
// The operations of the set-up tool, apart from its command line. Every operation throws
// VzError with a message fit for one line; none prints a password or connection secret.
#include "platform/db.h"

#include <QSqlDatabase>
#include <QString>

namespace VzAdmin {

inline constexpr const char* kConnection = "vzadmin";
inline constexpr const char* kSampleDir = ":/sample";   // lookup CSVs and categories.csv, built in

// Opens the tool's own connection. With requireSchema the database must already hold the
// tables (c_member is probed). The password of a PostgreSQL target comes from cfg, else from
// PGPASSWORD or ~/.pgpass through the client library.
QSqlDatabase open(const DbConfig& cfg, bool requireSchema);
void close();

// A new SQLite database file with the schema; refuses an existing file and removes a file it
// started when the schema fails.
void initSqlite(const QString& file);
// The schema in an existing PostgreSQL database that holds no table yet.
void initPostgres(const DbConfig& cfg);

// Imports the lookup tables from dir/<table>.csv; refuses tables that already hold rows.
int importLookups(const QSqlDatabase& db, const QString& dir);

// Seeds c_gubun1/2/3 from a CSV "code3,name1,name2,name3" listed in code3 order. The level-3
// codes carry fixed meanings (cards, bound books, forest), so the tables must be empty and each
// drawn code3 must equal the listed one; otherwise nothing is written.
int seedCategories(const QSqlDatabase& db, const QString& csvPath);

// A level-0 user with an argon2id hash. An empty password draws one; the password used is
// returned (the caller shows a drawn one once). Refuses a taken id and a second level-0 user.
QString addAdmin(const QSqlDatabase& db, const QString& id, const QString& name, const QString& password);
QString randomPassword(int length = 12);

// A ready demo home: database, settings file, store folders, work pictures (the overlay picture
// Lib/63_56.jpg among them), help page, notice, sample scans, and documents of every kind in the
// stores at 벨모르읍 중앙리 12-3 (seedDemoDocuments). Returns the administrator's password (drawn
// when adminPassword is empty).
QString makeDemo(const QString& home, const QString& adminPassword);
// The settings file of a demo home (absolute folders, each ending in '/').
QString demoIniText(const QString& home);
// Sample scans to register, written as 300-dpi JPEG files into dir (a GDB survey file with its PDF
// and DAT attachments in dir/gdb); only missing files are written, so the samples a registration
// moved into the store come back (and a GDB file or DAT list of an earlier demo that is not the
// present survey). Returns their names.
QStringList writeSampleScans(const QString& dir);
// Registers the demo documents into the stores of a demo home: survey maps (bundles/ck_demo.h)
// and every other kind but the cards (demo_documents.h).
void seedDemoDocuments(const QString& home);

// The eleven document kinds that have a store section in the settings file.
QStringList storeKinds();

} // namespace VzAdmin
