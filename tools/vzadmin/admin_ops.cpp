/*
 * Carries out the admin tool's work on the system database and on a demo home folder. Every
 * failure goes through fail, which throws VzError with a one-line message, so callers catch a
 * single exception type. All database work runs on one named connection, kConnection: open drops
 * any earlier one first, and close closes and removes it, which needs every QSqlDatabase and
 * QSqlQuery handle on it released beforehand (hence the empty objects assigned before each close).
 * makeDemo drives the rest in order: SQLite file and schema, lookups, categories and
 * administrator, then the ini, folders, pictures, sample scans, cards and documents.
 */
#include "admin_ops.h"
#include "bundles/ck_demo.h"
#include "demo_documents.h"
#include "demo_pictures.h"
#include "demo_survey.h"

#include "platform/password_hash.h"
#include "platform/profile_file.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"
#include "shell/lookup_import.h"
#include "shell/schema.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <functional>

namespace VzAdmin {

namespace {

// Folds a multi-line text, such as a driver's error, into one line: "a\r\nb\nc" becomes "a; b; c",
// and a lone CR becomes a space.
QString oneLine(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String("; "));
    s.replace('\n', QLatin1String("; "));
    s.replace('\r', ' ');
    return s.trimmed();
}

[[noreturn]] void fail(const QString& message) { throw VzError(oneLine(message)); }

// The driver's text of a failed connection without the server's address, account, database or
// password, which are never printed.
QString withoutSecrets(QString text, const DbConfig& cfg) {
    // A SQLite error holds only the file path, so its text is returned as it is.
    if (cfg.driver == DbConfig::Driver::Sqlite) return text;
    // Values shorter than two characters are left alone, so a one-letter field does not mask that
    // letter everywhere in the text.
    for (const QString& s : {cfg.password, cfg.host, cfg.user, cfg.name})
        if (s.size() >= 2) text.replace(s, QStringLiteral("***"));
    // The port is masked by pattern because cfg.port is a number that is not in the list above:
    // "port 5432" becomes "port ***".
    text.replace(QRegularExpression(QStringLiteral("port \\d+")), QStringLiteral("port ***"));
    return text;
}

QString what(const DbConfig& cfg) {
    return cfg.driver == DbConfig::Driver::Sqlite ? cfg.sqlitePath : QStringLiteral("the PostgreSQL database");
}

qint64 count(const QSqlDatabase& db, const QString& table) {
    // Table names here come from the program's own list, never from outside.
    QSqlQuery q(db);
    // Fails unless the query runs and yields a row; the message names the table and the driver's
    // error.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
        fail(QStringLiteral("%1: %2").arg(table, q.lastError().text()));
    return q.value(0).toLongLong();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any earlier
    // file unchanged.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

void makeDir(const QString& path) {
    if (!QDir().mkpath(path)) fail(QStringLiteral("cannot create folder %1").arg(path));
}

bool isZip(const QString& path) {
    QFile f(path);
    // True only when the first four bytes are the ZIP local-header signature; a missing,
    // unreadable or shorter file gives false.
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArrayLiteral("PK\x03\x04");
}

bool sameBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The sizes are compared first, so a file of a different length is never read in whole.
    return f.open(QIODevice::ReadOnly) && f.size() == bytes.size() && f.readAll() == bytes;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection and schema

QSqlDatabase open(const DbConfig& cfg, bool requireSchema) {
    // Dropping any earlier connection first means addDatabase below never meets a registered
    // connection of the same name.
    close();
    QSqlDatabase db;
    if (cfg.driver == DbConfig::Driver::Sqlite) {
        // A missing file is refused here only when a schema is required; with requireSchema false,
        // the driver is left to create the file, which initSqlite relies on.
        if (requireSchema && !QFileInfo(cfg.sqlitePath).isFile())
            fail(QStringLiteral("database file not found: %1").arg(cfg.sqlitePath));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
        db.setDatabaseName(cfg.sqlitePath);
        db.setConnectOptions(cfg.connectOptions());
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(kConnection));
        db.setHostName(cfg.host);
        db.setPort(cfg.port);
        db.setDatabaseName(cfg.name);
        db.setUserName(cfg.user);
        if (!cfg.password.isEmpty()) db.setPassword(cfg.password);
        db.setConnectOptions(cfg.connectOptions());
    }
    if (!db.open()) {
        // The error text is read before the handle is dropped, and the handle is dropped before
        // close so removeDatabase finds no copy still in use.
        const QString err = db.lastError().text();
        db = QSqlDatabase();
        close();
        fail(QStringLiteral("cannot open %1: %2").arg(what(cfg), withoutSecrets(err, cfg)));
    }
    if (requireSchema) {
        QSqlQuery probe(db);
        // c_member stands for the schema: a database without it is refused, and probe and db are
        // released before close for the same reason as above.
        if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM c_member"))) {
            probe = QSqlQuery();
            db = QSqlDatabase();
            close();
            fail(QStringLiteral("%1 holds no schema of this system (create it with init-sqlite or init-postgres)")
                     .arg(what(cfg)));
        }
    }
    return db;
}

void close() {
    if (!QSqlDatabase::contains(QLatin1String(kConnection))) return;
    {
        // Passing false fetches the connection without opening it; the block ends this copy before
        // removeDatabase, which needs no handle left alive.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

void initSqlite(const QString& file) {
    const QFileInfo fi(file);
    // An existing file is never touched, whatever it holds.
    if (fi.exists()) fail(QStringLiteral("%1 exists already; it is left as it is").arg(file));
    makeDir(fi.absolutePath());
    DbConfig cfg;
    cfg.sqlitePath = fi.absoluteFilePath();
    try {
        QSqlDatabase db = open(cfg, false);
        Schema::create(db);
        db = QSqlDatabase();
        close();
    } catch (...) {
        close();
        QFile::remove(cfg.sqlitePath);
        throw;
    }
}

void initPostgres(const DbConfig& cfg) {
    QSqlDatabase db = open(cfg, false);
    QSqlQuery q(db);
    // Counts every table in the current schema; a single table of any kind makes the database
    // count as not empty.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()"))
        || !q.next())
        fail(withoutSecrets(q.lastError().text(), cfg));
    if (q.value(0).toLongLong() > 0)
        fail(QStringLiteral("the database is not empty; the schema goes only into an empty database"));
    q = QSqlQuery();
    Schema::create(db);
}

// ---------------------------------------------------------------------------------------------
// Lookups and categories

int importLookups(const QSqlDatabase& db, const QString& dir) {
    // Every table that has a CSV here is checked for rows before any import starts, so a refusal
    // leaves all tables as they were; tables with no CSV are skipped.
    if (!QFileInfo(dir).isDir()) fail(QStringLiteral("no such folder: %1").arg(dir));
    int files = 0;
    for (const QString& t : LookupImport::lookupTables()) {
        if (!QFile::exists(dir + '/' + t + QStringLiteral(".csv"))) continue;
        ++files;
        if (count(db, t) > 0) fail(QStringLiteral("%1 already holds rows; nothing was imported").arg(t));
    }
    // A folder with none of the lookup CSVs is an error rather than an import of nothing.
    if (files == 0) fail(QStringLiteral("no lookup file (<table>.csv) in %1").arg(dir));
    return LookupImport::importAll(db, dir);
}

int seedCategories(const QSqlDatabase& db, const QString& csvPath) {
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1").arg(csvPath));
    const QList<QStringList> rows = LookupImport::parseCsv(TextCodec::decodeExternal(f.readAll()));
    const QStringList header{QStringLiteral("code3"), QStringLiteral("name1"), QStringLiteral("name2"), QStringLiteral("name3")};
    // The header must match exactly, in this order and without spaces; a file with no lines fails
    // here too.
    if (rows.isEmpty() || rows.first() != header)
        fail(QStringLiteral("%1: the first line must be %2").arg(csvPath, header.join(',')));
    for (const char* t : {"c_gubun1", "c_gubun2", "c_gubun3"})
        if (count(db, QLatin1String(t)) > 0)
            fail(QStringLiteral("%1 already holds rows; categories are seeded only into empty tables").arg(QLatin1String(t)));

    // fail throws before tx.commit, so no category is committed unless every row passes.
    DbTransaction tx(db);
    QHash<QString, qint64> code1;   // name1 -> code1
    QHash<QString, qint64> code2;   // code1 + '\t' + name2 -> code2
    int n = 0;
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const QString where = QStringLiteral("%1 line %2").arg(csvPath).arg(r + 1);
        if (row.size() != 4) fail(where + QStringLiteral(": four values expected"));
        bool ok = false;
        const qint64 wanted = row[0].trimmed().toLongLong(&ok);
        const QString n1 = row[1].trimmed(), n2 = row[2].trimmed(), n3 = row[3].trimmed();
        if (!ok || n1.isEmpty() || n2.isEmpty() || n3.isEmpty())
            fail(where + QStringLiteral(": a code and three names expected"));
        // Each distinct level-1 name is inserted once, and its drawn code is reused for later
        // rows.
        if (!code1.contains(n1)) {
            SqlQuery q(db);
            q.add(QStringLiteral("insert into c_gubun1 (name1) values (:aa) returning code1")).bind(QStringLiteral(":aa"), n1);
            if (!q.first()) fail(where + QStringLiteral(": no level-1 code drawn"));
            code1.insert(n1, q.integer(QStringLiteral("code1")));
        }
        const qint64 c1 = code1.value(n1);
        // The key holds the level-1 code, so the same level-2 name under two level-1 names gives
        // two level-2 rows, e.g. keys "1\tA" and "2\tA".
        const QString k2 = QString::number(c1) + '\t' + n2;
        if (!code2.contains(k2)) {
            SqlQuery q(db);
            q.add(QStringLiteral("insert into c_gubun2 (code1, name2) values (:aa, :bb) returning code2"))
                .bind(QStringLiteral(":aa"), c1)
                .bind(QStringLiteral(":bb"), n2);
            if (!q.first()) fail(where + QStringLiteral(": no level-2 code drawn"));
            code2.insert(k2, q.integer(QStringLiteral("code2")));
        }
        SqlQuery q(db);
        q.add(QStringLiteral("insert into c_gubun3 (code2, name3) values (:aa, :bb) returning code3"))
            .bind(QStringLiteral(":aa"), code2.value(k2))
            .bind(QStringLiteral(":bb"), n3);
        if (!q.first()) fail(where + QStringLiteral(": no level-3 code drawn"));
        // The CSV's code is not inserted: the database draws each level-3 code, and the row's code
        // only has to match it. If the second row lists 3 where the database draws 2, the whole
        // seed fails.
        const qint64 got = q.integer(QStringLiteral("code3"));
        if (got != wanted)
            fail(where + QStringLiteral(": '%1' would get level-3 code %2, not %3; codes must be listed 1, 2, 3, ... "
                                        "into fresh tables").arg(n3).arg(got).arg(wanted));
        ++n;
    }
    // A file with only the header fails, and since commit is never reached nothing is kept.
    if (n == 0) fail(QStringLiteral("%1 lists no category").arg(csvPath));
    tx.commit();
    return n;
}

// ---------------------------------------------------------------------------------------------
// Users

QString randomPassword(int length) {
    // The alphabet leaves out I, O, l, 0 and 1, letters easily mistaken for one another.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString pw;
    // The system generator is seeded by the operating system; bounded(n) yields an index from 0 to
    // n-1.
    for (int i = 0; i < length; ++i) pw += alphabet.at(QRandomGenerator::system()->bounded(alphabet.size()));
    return pw;
}

QString addAdmin(const QSqlDatabase& db, const QString& id, const QString& name, const QString& password) {
    // The id must be 1 to 10 characters from letters, digits, '_', '.' and '-'; the name may be
    // empty but no longer than 20 characters.
    static const QRegularExpression idRule(QStringLiteral("^[A-Za-z0-9_.-]{1,10}$"));
    if (!idRule.match(id).hasMatch())
        fail(QStringLiteral("the id must be 1 to 10 letters, digits, '_', '.' or '-'"));
    if (name.size() > 20) fail(QStringLiteral("the name may have at most 20 characters"));
    {
        SqlQuery q(db);
        q.add(QStringLiteral("select xid from c_member ")).add(QStringLiteral(" where xid = :aa")).bind(QStringLiteral(":aa"), id);
        if (q.first()) fail(QStringLiteral("the id '%1' is taken").arg(id));
    }
    {
        SqlQuery q(db);
        // Level 0 is the system manager; a second one is refused, naming the id already there.
        q.add(QStringLiteral("select xid from c_member ")).add(QStringLiteral(" where xpower = :aa")).bind(QStringLiteral(":aa"), 0);
        if (q.first())
            fail(QStringLiteral("a system manager (level 0) exists already: '%1'; there is only one").arg(q.str(QStringLiteral("xid"))));
    }
    // An empty password means a random one is made; either way it is returned to the caller, while
    // only its hash is stored.
    const QString pw = password.isEmpty() ? randomPassword() : password;
    SqlQuery q(db);
    q.add(QStringLiteral("INSERT INTO c_member(xname, xid, xpass, xpart, xtel, xpower) VALUES "))
        .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff)"))
        .bind(QStringLiteral(":aa"), name)
        .bind(QStringLiteral(":bb"), id)
        .bind(QStringLiteral(":cc"), PasswordHash::hash(pw))
        .bind(QStringLiteral(":dd"), QStringLiteral(""))
        .bind(QStringLiteral(":ee"), QStringLiteral(""))
        .bind(QStringLiteral(":ff"), 0)
        .exec();
    return pw;
}

QStringList writeSampleScans(const QString& dir) {
    makeDir(dir);
    makeDir(dir + QStringLiteral("/book_2012_1"));
    makeDir(dir + QStringLiteral("/gdb"));
    // Each picture is a lambda, so only the files that are missing below are ever drawn.
    const QList<QPair<QString, std::function<QImage()>>> scans{
        // A card of a parcel that has none yet: the name and the picture say where it belongs.
        {QStringLiteral("card_25021_12-4_front.jpg"), [] { return DemoPictures::cardPage(true, DemoDocuments::kPlace, QStringLiteral("12-4")); }},
        {QStringLiteral("card_25021_12-4_back.jpg"), [] { return DemoPictures::cardPage(false, DemoDocuments::kPlace, QStringLiteral("12-4")); }},
        {QStringLiteral("survey_map_25021.jpg"), [] { return DemoPictures::surveyMap(); }},
        {QStringLiteral("area_sheet_25022.jpg"), [] {
             QList<DemoPictures::AreaRow> rows;
             // Lots 201 to 207: a lot divisible by 3 (201, 204, 207) is marked "전", the others
             // "대".
             for (int lot = 201; lot <= 207; ++lot)
                 rows << DemoPictures::AreaRow{QString::number(lot), lot % 3 ? QStringLiteral("대") : QStringLiteral("전")};
             return DemoPictures::areaSheet(rows);
         }},
        {QStringLiteral("map_sheet_25031_7.jpg"), [] { return DemoPictures::mapSheet(QStringLiteral("지적도   하늘면 구름리   도호 7   축척 1/1200")); }},
        {QStringLiteral("book_2012_1/page_001.jpg"), [] { return DemoPictures::bookPage(1, QString()); }},
        {QStringLiteral("book_2012_1/page_002.jpg"), [] { return DemoPictures::bookPage(2, QStringLiteral("벨모르읍 중앙리 102")); }},
        {QStringLiteral("book_2012_1/page_003.jpg"), [] { return DemoPictures::bookPage(3, QStringLiteral("벨모르읍 중앙리 103")); }},
    };
    // Registering moves a scan into the store: only what is missing is drawn again, so the
    // samples are there for the next try (scripts/demo.sh runs this at every start).
    QStringList names;
    for (const auto& [name, draw] : scans) {
        if (!QFileInfo::exists(dir + '/' + name)) DemoPictures::saveJpeg(draw(), dir + '/' + name);
        names << name;
    }
    // A GDB survey file with its attachments: the boundary-point register (PDF) and the
    // coordinate list (DAT) of the file's boundary points. A survey file of an earlier demo that
    // is no ZIP, and a coordinate list that is not the file's, are written again.
    const QString survey = QStringLiteral("gdb/survey_25021_12-3.gdb");
    // A missing file also counts as no ZIP, so the survey file is written when absent or not a
    // ZIP.
    if (!isZip(dir + '/' + survey)) DemoSurvey::writeGdbFile(dir + '/' + survey);
    names << survey;
    const QList<QPair<QString, QByteArray>> attachments{
        {QStringLiteral("gdb/survey_25021_12-3.pdf"), DemoSurvey::registerPdf()},
        {QStringLiteral("gdb/survey_25021_12-3.dat"), DemoSurvey::datText()},
    };
    for (const auto& [name, bytes] : attachments) {
        const QString path = dir + '/' + name;
        // The PDF is written only when missing; the DAT is also written again whenever its bytes
        // differ from the expected list.
        if (!QFileInfo::exists(path) || (name.endsWith(QLatin1String(".dat")) && !sameBytes(path, bytes))) writeFile(path, bytes);
        names << name;
    }
    return names;
}

// Black-and-white cards come from an earlier scanning project and are only viewed: the demo puts
// a card (front and back, 1-bit) in their store. Colour cards get one card too, so both viewers
// find something at 벨모르읍 중앙리 12-3.
void seedDemoCards(const QString& home) {
    // Store folders come from the ini makeDemo writes, so this runs only after the ini and the
    // database exist.
    const ProfileFile ini(home + QStringLiteral("limbrix.ini"));
    DbConfig cfg;
    cfg.sqlitePath = home + QStringLiteral("VMDB.sqlite");
    QSqlDatabase db = open(cfg, true);
    struct Card {
        const char* kind;
        const char* table;
        bool mono;
    };
    for (const Card& c : {Card{"card", "c_cardfile", true}, Card{"card2", "c_cardfile2", false}}) {
        QString store = ini.readString(QLatin1String(c.kind), QStringLiteral("savedir"), QString());
        // The folder is the store, the village code and the main lot padded to four digits: a main
        // lot of 12 gives "0012/".
        const QString folder = store + QStringLiteral("%1/%2/").arg(DemoDocuments::kVillageCode).arg(DemoDocuments::kMainLot, 4, 10, QLatin1Char('0'));
        makeDir(folder);
        for (int side = 0; side < 2; ++side) {
            // The picture names the parcel the card is filed at.
            QImage img = DemoPictures::cardPage(side == 0, DemoDocuments::kPlace, DemoDocuments::kLot);
            // Names follow village_main_sub_side, both lot parts padded to four digits and the
            // side "f" or "b".
            QString name = QStringLiteral("%1_%2_%3_%4")
                               .arg(DemoDocuments::kVillageCode)
                               .arg(DemoDocuments::kMainLot, 4, 10, QLatin1Char('0'))
                               .arg(DemoDocuments::kSubLot, 4, 10, QLatin1Char('0'))
                               .arg(side ? QStringLiteral("b") : QStringLiteral("f"));
            if (c.mono) {
                // Grayscale first, then 1-bit with threshold dithering; the dots-per-metre values
                // are set so the TIFF carries a resolution.
                img = img.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
                img.setDotsPerMeterX(DemoPictures::kDotsPerMeter);
                img.setDotsPerMeterY(DemoPictures::kDotsPerMeter);
                name += QStringLiteral(".tif");
                if (!img.save(folder + name, "TIFF")) fail(QStringLiteral("cannot write %1").arg(folder + name));
            } else {
                name += QStringLiteral(".jpg");
                DemoPictures::saveJpeg(img, folder + name);
            }
            QSqlQuery q(db);
            q.prepare(QStringLiteral("insert into %1 (xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) "
                                     "values (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh)").arg(QLatin1String(c.table)));
            q.bindValue(QStringLiteral(":aa"), DemoDocuments::kVillageCode);
            q.bindValue(QStringLiteral(":bb"), 1);
            q.bindValue(QStringLiteral(":cc"), DemoDocuments::kMainLot);
            q.bindValue(QStringLiteral(":dd"), DemoDocuments::kSubLot);
            q.bindValue(QStringLiteral(":ee"), QString());
            // frck holds the side: 0 for the front, 1 for the back.
            q.bindValue(QStringLiteral(":ff"), side);
            // The stored path uses backslashes and is relative to the store, while the folder on
            // disk is built with '/'.
            q.bindValue(QStringLiteral(":gg"), QStringLiteral("%1\\%2\\").arg(DemoDocuments::kVillageCode).arg(DemoDocuments::kMainLot, 4, 10, QLatin1Char('0')));
            q.bindValue(QStringLiteral(":hh"), name);
            if (!q.exec()) fail(QStringLiteral("cannot register the demo card: %1").arg(q.lastError().text()));
        }
    }
    // The handle is released before close so the connection can be removed.
    db = QSqlDatabase();
    close();
}

void seedDemoDocuments(const QString& home) {
    // Survey maps are seeded before the other demo documents.
    seedDemoSurveyMaps(home);
    DemoDocuments::seed(home);
}

// ---------------------------------------------------------------------------------------------
// Demo home

QStringList storeKinds() {
    // demoIniText and makeDemo both walk this list, so every kind gets an ini section and the
    // matching store and restore folders.
    return {QStringLiteral("card"), QStringLiteral("card2"), QStringLiteral("idn"), QStringLiteral("ck"),
            QStringLiteral("gdb"),  QStringLiteral("mz"),    QStringLiteral("zi"),  QStringLiteral("wd"),
            QStringLiteral("pd"),   QStringLiteral("bb"),    QStringLiteral("kp")};
}

QString demoIniText(const QString& homeDir) {
    QString home = QDir(homeDir).absolutePath();
    // The trailing slash lets the paths below append "store/" and "scans/" directly.
    if (!home.endsWith('/')) home += '/';
    QStringList l;
    l << QStringLiteral("[public]")
      << QStringLiteral("db_driver=sqlite")
      << QStringLiteral("db_dir=0.0.0.0")
      << QStringLiteral("db_name=VMDB")
      << QStringLiteral("db_user=vmuser")
      << QStringLiteral("db_password=Kw580917")
      << QStringLiteral("systemid=admin")
      << QStringLiteral("local_code=25020")
      << QStringLiteral("server_dir=localhost/store")
      << QStringLiteral("net_drive=") + home + QStringLiteral("store/")
      << QStringLiteral("local_store=1")
      << QStringLiteral("stdck=0")
      << QStringLiteral("memock=1");
    // The boundary-point register of the GDB bundle (a PDF) opens with the desktop's own opener.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The pdfurl key is written only when xdg-open is on the PATH; otherwise it is left out.
    if (!opener.isEmpty()) l << QStringLiteral("pdfurl=") + opener;
    l
      << QString()
      << QStringLiteral("[viewer]")
      << QStringLiteral("cardscale=4")
      << QStringLiteral("idnscale=4")
      << QStringLiteral("ckscale=4")
      << QString()
      << QStringLiteral("[print]")
      << QStringLiteral("color=1")
      << QStringLiteral("prnqrt=300")
      << QStringLiteral("prtlabel=벨모르군수");
    // Each kind gets its own section with a store, a restore folder and the shared scans folder to
    // open from.
    for (const QString& k : storeKinds()) {
        l << QString() << QStringLiteral("[%1]").arg(k)
          << QStringLiteral("savedir=%1store/%2/").arg(home, k)
          << QStringLiteral("redir=%1store/restore/%2/").arg(home, k)
          << QStringLiteral("opendir=%1scans/").arg(home);
        // "GDB 프로그램에서 열기" opens a GDB file in the viewer program beside the home's program.
        if (k == QLatin1String("gdb")) l << QStringLiteral("gdbviewer=%1Lib/TerravueViewer/TerravueViewer").arg(home);
    }
    // The lines are joined with '\n', and a final newline ends the last one.
    return l.join('\n') + '\n';
}

QString makeDemo(const QString& homeDir, const QString& adminPassword) {
    const QString home = QDir(homeDir).absolutePath() + '/';
    makeDir(home);
    const QString dbPath = home + QStringLiteral("VMDB.sqlite");
    // An existing database stops the whole demo before anything is written.
    if (QFileInfo::exists(dbPath)) fail(QStringLiteral("%1 exists already; the demo home is left as it is").arg(dbPath));

    initSqlite(dbPath);
    QString pw;
    try {
        DbConfig cfg;
        cfg.sqlitePath = dbPath;
        QSqlDatabase db = open(cfg, true);
        importLookups(db, QLatin1String(kSampleDir));
        seedCategories(db, QLatin1String(kSampleDir) + QStringLiteral("/categories.csv"));
        pw = addAdmin(db, QStringLiteral("admin"), QStringLiteral("시스템 담당자"), adminPassword);
        db = QSqlDatabase();
        close();
    } catch (...) {
        close();
        QFile::remove(dbPath);
        throw;
    }

    const QString ini = home + QStringLiteral("limbrix.ini");
    if (QFileInfo::exists(ini)) {
        // QFile::copy does not overwrite, so an earlier .bak is removed first; the old ini is kept
        // before the new one is written.
        QFile::remove(ini + QStringLiteral(".bak"));
        if (!QFile::copy(ini, ini + QStringLiteral(".bak"))) fail(QStringLiteral("cannot keep a copy of %1").arg(ini));
    }
    writeFile(ini, demoIniText(home).toUtf8());

    // The store folders match the savedir and redir paths the ini gives each kind.
    for (const QString& k : storeKinds()) {
        makeDir(home + QStringLiteral("store/") + k);
        makeDir(home + QStringLiteral("store/restore/") + k);
    }
    for (const char* d : {"Tools", "Lib", "Help", "scans"}) makeDir(home + QLatin1String(d));

    writeFile(home + QStringLiteral("notice.txt"),
              QStringLiteral("데모용 자료로 꾸민 시험 환경입니다. 실제 업무 자료를 등록하지 마십시오.\n"
                             "문서 저장소는 파일 서버가 아니라 이 컴퓨터의 store 폴더입니다.\n"
                             "scans 폴더의 견본 이미지(GDB파일과 첨부 파일은 scans/gdb)로 등록을 연습할 수 있습니다. "
                             "등록한 견본은 프로그램을 다시 시작하면 채워집니다.\n"
                             "벨모르읍 중앙리 12-3에 열 가지 서류가 모두 등록되어 있습니다(지적도·세부측량원도·지적폐도는 "
                             "중앙리 도호 7, 종중등록대장은 등록명칭 '김씨 종중'으로 찾습니다).\n").toUtf8());
    writeFile(home + QStringLiteral("Help/index.html"),
              QStringLiteral("<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\"><title>vezizeder 도움말</title></head>\n"
                             "<body>\n<h1>vezizeder 도움말</h1>\n"
                             "<p>지적 서류 전산 파일을 등록하고 조회하는 프로그램입니다.</p>\n<ul>\n"
                             "<li>등록: 등록 탭에서 서류 종류를 고르고 <code>scans</code> 폴더의 이미지를 선택합니다.</li>\n"
                             "<li>조회: 구·읍·면, 동·리와 지번을 입력하고 검색합니다.</li>\n"
                             "<li>출력: 조회 창의 출력 단추로 인쇄하거나 PDF로 저장합니다.</li>\n"
                             "<li>각 창에서 F12를 누르면 이 도움말이 열립니다.</li>\n</ul>\n</body></html>\n").toUtf8());

    DemoPictures::saveJpeg(DemoPictures::banner(QStringLiteral("이미지를 불러오는 중입니다..."), QColor(235, 240, 250)), home + QStringLiteral("Lib/msg01.jpg"));
    DemoPictures::saveJpeg(DemoPictures::banner(QStringLiteral("등록할 서류가 있는 폴더를 선택하십시오."), QColor(240, 250, 235)), home + QStringLiteral("Lib/msg02.jpg"));
    DemoPictures::saveJpeg(DemoPictures::banner(QStringLiteral("미리보기를 할 수 없는 파일입니다."), QColor(250, 240, 235)), home + QStringLiteral("Lib/msg03.jpg"));
    const QList<QPair<QString, QImage>> stamps{
        {QStringLiteral("Tools/NameMarker01.bmp"), DemoPictures::marker(QColor(220, 0, 0), QStringLiteral("확인"))},
        {QStringLiteral("Tools/NameMarker06.bmp"), DemoPictures::marker(QColor(0, 90, 200), QStringLiteral("확인"))},
        {QStringLiteral("Tools/NameMarker07.bmp"), DemoPictures::marker(QColor(0, 140, 60), QStringLiteral("확인"))},
    };
    // A BMP that cannot be saved fails the demo, naming the file.
    for (const auto& [name, img] : stamps)
        if (!img.save(home + name, "BMP")) fail(QStringLiteral("cannot write %1").arg(home + name));

    DemoPictures::saveJpeg(DemoPictures::overlayPicture(), home + QStringLiteral("Lib/63_56.jpg"));

    // Scans come before cards and documents; seedDemoCards reads the ini written above and opens
    // the finished database.
    writeSampleScans(home + QStringLiteral("scans"));
    seedDemoCards(home);
    seedDemoDocuments(home);
    // The password is the given one, or the one addAdmin generated when none was given.
    return pw;
}

} // namespace VzAdmin
