/*
 * Gives each test a fresh database on SQLite or PostgreSQL and the helpers that fill and query it.
 * openBackend and openSqlite first do what closeBackend does, build the schema and optional lookup
 * rows through a short-lived raw connection named vz_raw, then pass the same settings to
 * Db::connect. closeBackend disconnects, drops the PostgreSQL database and deletes the SQLite
 * folder. Function-local statics hold the backend name, the SQLite folder and the PostgreSQL
 * database name that these calls share. execSql and seedCategories write fixture rows, then move
 * PostgreSQL sequences past the largest key through resetSequences.
 */
#include "test_support.h"

#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/office_export.h"
#include "platform/printer_choice.h"
#include "platform/vz_error.h"
#include "shell/login_state.h"
#include "shell/lookup_import.h"
#include "shell/schema.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace {
// A test never blocks on the question for a PDF file: unless a test answers it itself, a print
// that would ask is cancelled and says so.
// Nor on the save dialog of an export: unless a test answers it, the file goes to a temporary
// folder of the test run under the name the program suggests.
void noPdfQuestion() {
    PrinterChoice::setPdfFileAsker([](QWidget*) {
        qWarning("a print asked for a PDF file name; the test did not answer");
        return QString();
    });
    // (made at the first export: a child process of a test, killed where it stands, leaves no
    // folder behind)
    OfficeExport::setSaveChooser([](QWidget*, const QString& suggested) {
        static QTemporaryDir exports;
        // Only the file name of the suggestion is kept, so a suggested "/home/u/report.xlsx"
        // becomes "<temporary folder>/report.xlsx"; the folder is removed when the static is
        // destroyed at exit.
        return exports.filePath(QFileInfo(suggested).fileName());
    });
}
}
// Runs noPdfQuestion when the QCoreApplication is constructed, so both hooks are in place before
// any test function runs; a test that installs its own asker or chooser replaces them.
Q_COREAPP_STARTUP_FUNCTION(noPdfQuestion)

namespace vztest {

// Any non-empty VZ_SHOTS asks for pictures; a variable that is set but empty counts as not asked.
bool shotsAsked() { return !qEnvironmentVariableIsEmpty("VZ_SHOTS"); }

void saveShot(const QImage& image, const QString& name) {
    if (!shotsAsked()) return;
    const QDir dir(qEnvironmentVariable("VZ_SHOTS"));
    // mkpath also makes missing parents and succeeds when the folder already exists; a failure
    // only warns, so the test itself goes on.
    if (!QDir().mkpath(dir.path()) || !image.save(dir.filePath(name + QStringLiteral(".png"))))
        qWarning("cannot write the picture %s into %s", qPrintable(name), qPrintable(dir.path()));
}

void saveShot(QWidget* w, const QString& name) {
    // Checked here as well, so the widget is not grabbed at all when no picture is wanted.
    if (shotsAsked()) saveShot(w->grab().toImage(), name);
}

namespace {
// Replaced by openSqlite and reset by closeBackend; dropping the QTemporaryDir deletes the folder
// with the database file in it.
std::unique_ptr<QTemporaryDir>& sqliteDir() {
    static std::unique_ptr<QTemporaryDir> d;
    return d;
}
QString& pgDatabase() {
    static QString name;
    return name;
}
QString& backendName() {
    static QString n;
    return n;
}

// VZ_TEST_PG is split at spaces into key=value parts: "host=db port=5433 user=postgres" gives
// host=db, port=5433, user=postgres. A part without '=' or starting with '=' is skipped, and a
// later duplicate key wins.
QMap<QString, QString> pgParams() {
    QMap<QString, QString> m;
    for (const QString& part : qEnvironmentVariable("VZ_TEST_PG").split(' ', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq > 0) m[part.left(eq)] = part.mid(eq + 1);
    }
    return m;
}

QSqlDatabase pgAdmin() {
    const auto p = pgParams();
    // The admin connection is looked up by name and reused across calls; false fetches it without
    // opening, and it is opened below only when closed.
    QSqlDatabase db = QSqlDatabase::contains("vz_pg_admin") ? QSqlDatabase::database("vz_pg_admin", false)
                                                            : QSqlDatabase::addDatabase("QPSQL", "vz_pg_admin");
    db.setHostName(p.value("host", "127.0.0.1"));
    db.setPort(p.value("port", "5432").toInt());
    db.setUserName(p.value("user", "postgres"));
    db.setPassword(p.value("password"));
    db.setDatabaseName(p.value("dbname", "postgres"));
    // qFatal ends the whole test run, since no database test can go on without the server.
    if (!db.isOpen() && !db.open()) qFatal("PostgreSQL admin connection failed: %s", qPrintable(db.lastError().text()));
    return db;
}

void dropPg() {
    // An empty name means no PostgreSQL database is current, so a SQLite run passes through here
    // harmlessly.
    if (pgDatabase().isEmpty()) return;
    // The program's connection is closed first, because PostgreSQL refuses to drop a database that
    // still has sessions on it.
    Db::disconnect();
    QSqlQuery q(pgAdmin());
    // The name is built only from "vzt_", the process id and a counter, so it needs no quoting; a
    // failed drop is not reported.
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgDatabase()));
    pgDatabase().clear();
}

} // namespace

bool postgresAvailable() { return !qEnvironmentVariable("VZ_TEST_PG").isEmpty(); }

// Each row fills the "backend" column that VZ_OPEN_BACKEND reads with QFETCH_GLOBAL.
void addBackendRows() {
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    if (postgresAvailable()) QTest::newRow("postgres") << QStringLiteral("postgres");
}

QString currentBackend() { return backendName(); }


void openSqlite(bool withLookups) {
    // Closing first drops the previous test's database and folder even when its cleanup did not
    // call closeBackend.
    closeBackend();
    backendName() = QStringLiteral("sqlite");
    sqliteDir() = std::make_unique<QTemporaryDir>();
    DbConfig cfg;
    cfg.sqlitePath = sqliteDir()->filePath("VMDB.sqlite");
    // Connect needs c_member; create the schema through a raw connection first.
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "vz_raw");
        raw.setDatabaseName(cfg.sqlitePath);
        raw.open();
        Schema::create(raw);
        if (withLookups) LookupImport::importAll(raw, QStringLiteral(VZ_SOURCE_DIR "/data/sample"));
        raw.close();
    }
    // Removed only after the block has ended, so the QSqlDatabase handle named raw no longer
    // exists when Qt removes the connection.
    QSqlDatabase::removeDatabase("vz_raw");
    QString err;
    if (!Db::connect(cfg, &err)) qFatal("sqlite connect: %s", qPrintable(err));
}

void openBackend(const QString& backend, bool withLookups) {
    // Any name other than "postgres", including an empty one, opens SQLite.
    if (backend != QLatin1String("postgres")) { openSqlite(withLookups); return; }
    closeBackend();
    backendName() = backend;
    // The post routine is registered once per process; Qt runs it while the application object is
    // destroyed.
    static bool routineAdded = false;
    if (!routineAdded) {
        // Drop the test database while Qt is still alive, even when a test forgot closeBackend().
        qAddPostRoutine([] { dropPg(); });
        routineAdded = true;
    }
    static int counter = 0;
    // Process id 4711 on its third open gives vzt_4711_3: the id keeps parallel test processes
    // apart, the counter keeps successive tests of one process apart.
    pgDatabase() = QStringLiteral("vzt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    {
        QSqlQuery q(pgAdmin());
        // template0 is used because PostgreSQL refuses a UTF8 database copied from template1 when
        // that template has another encoding.
        if (!q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(pgDatabase())))
            qFatal("create database: %s", qPrintable(q.lastError().text()));
    }
    const auto p = pgParams();
    DbConfig cfg;
    cfg.driver = DbConfig::Driver::Postgres;
    cfg.host = p.value("host", "127.0.0.1");
    cfg.port = p.value("port", "5432").toInt();
    cfg.user = p.value("user", "postgres");
    cfg.password = p.value("password");
    cfg.name = pgDatabase();
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QPSQL", "vz_raw");
        raw.setHostName(cfg.host);
        raw.setPort(cfg.port);
        raw.setUserName(cfg.user);
        raw.setPassword(cfg.password);
        raw.setDatabaseName(cfg.name);
        if (!raw.open()) qFatal("pg open: %s", qPrintable(raw.lastError().text()));
        Schema::create(raw);
        if (withLookups) LookupImport::importAll(raw, QStringLiteral(VZ_SOURCE_DIR "/data/sample"));
        raw.close();
    }
    QSqlDatabase::removeDatabase("vz_raw");
    QString err;
    if (!Db::connect(cfg, &err)) qFatal("pg connect: %s", qPrintable(err));
}

// Can be called repeatedly: dropPg returns on an empty name and reset on an empty pointer does
// nothing.
void closeBackend() {
    Db::disconnect();
    dropPg();
    sqliteDir().reset();
}

QString makeHome() {
    // Every home made stays in this static list, so each folder lives until program exit even
    // after a later call points AppPaths elsewhere.
    static std::vector<std::unique_ptr<QTemporaryDir>> homes;
    homes.push_back(std::make_unique<QTemporaryDir>());
    AppPaths::setHome(homes.back()->path());
    return AppPaths::home();
}

QVariant scalar(const QString& sql) {
    QSqlQuery q(Db::database());
    if (!q.exec(sql)) throw VzError(q.lastError().text());
    // A failed statement throws VzError; a statement that returns no row gives an invalid
    // QVariant.
    return q.next() ? q.value(0) : QVariant();
}

namespace {
// A fixture row inserted with its key given leaves PostgreSQL's sequence of that key behind, so a
// later insert by the program would draw a key that is taken: after every INSERT, the sequences
// of the table go on after its largest key.
void followSequences(const QString& sql) {
    QSqlDatabase db = Db::database();
    if (!Db::isPostgres(db)) return;
    // Only statements that start with INSERT INTO and a plain name of letters, digits and
    // underscores match, in any case; "INSERT INTO C_Member ..." yields c_member. Quoted or
    // schema-qualified names are skipped.
    static const QRegularExpression insert(QStringLiteral("^\\s*insert\\s+into\\s+([a-z_0-9]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insert.match(sql);
    if (!m.hasMatch()) return;
    const QString table = m.captured(1).toLower();
    QSqlQuery q(db);
    // Columns whose default draws from nextval are the serial keys whose sequences may lag behind.
    q.prepare(QStringLiteral("select column_name from information_schema.columns "
                             "where table_name = :t and column_default like 'nextval%'"));
    q.bindValue(QStringLiteral(":t"), table);
    if (!q.exec()) throw VzError(q.lastError().text());
    QList<QPair<QString, QString>> columns;
    while (q.next()) columns.append({table, q.value(0).toString()});
    resetSequences(columns);
}
} // namespace

void execSql(const QString& sql) {
    QSqlQuery q(Db::database());
    if (!q.exec(sql)) throw VzError(q.lastError().text() + " :: " + sql);
    // Runs only after the statement succeeded; on SQLite followSequences returns at once.
    followSequences(sql);
}

void setUser(int power, int usercode, const QString& id) {
    // Login() hands back the shared login state that the windows read, so these fields change for
    // every window opened afterwards.
    LoginState& s = Login();
    s.dbok = true;
    s.userpower = power;
    s.usercode = usercode;
    s.userid = id;
}

void seedCategories() {
    QFile f(QStringLiteral(VZ_SOURCE_DIR "/data/sample/categories.csv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) throw VzError(QStringLiteral("categories.csv is missing"));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QMap<QString, int> code1;
    QMap<QPair<int, QString>, int> code2;
    // Each first-seen name1 gets the next code1 from 1; code2 is keyed by (code1, name2), so the
    // same name2 under two different name1 values gets two codes.
    for (int i = 1; i < lines.size(); ++i) {   // line 0: code3,name1,name2,name3
        const QStringList n = lines[i].trimmed().split(QLatin1Char(','));
        // Fields are split on plain commas, so a name holding a comma makes a line of more than
        // four fields and throws.
        if (n.size() != 4) throw VzError(QStringLiteral("categories.csv line %1 is not code3,name1,name2,name3").arg(i + 1));
        if (!code1.contains(n[1])) {
            code1[n[1]] = int(code1.size()) + 1;
            SqlQuery().add(QStringLiteral("INSERT INTO c_gubun1(name1, code1) VALUES (:aa, :bb)"))
                .bind(QStringLiteral("aa"), n[1]).bind(QStringLiteral("bb"), code1[n[1]]).exec();
        }
        const QPair<int, QString> k2(code1[n[1]], n[2]);
        if (!code2.contains(k2)) {
            code2[k2] = int(code2.size()) + 1;
            SqlQuery().add(QStringLiteral("INSERT INTO c_gubun2(code1, name2, code2) VALUES (:aa, :bb, :cc)"))
                .bind(QStringLiteral("aa"), k2.first).bind(QStringLiteral("bb"), n[2]).bind(QStringLiteral("cc"), code2[k2]).exec();
        }
        SqlQuery().add(QStringLiteral("INSERT INTO c_gubun3(code2, name3, code3) VALUES (:aa, :bb, :cc)"))
            .bind(QStringLiteral("aa"), code2[k2]).bind(QStringLiteral("bb"), n[3]).bind(QStringLiteral("cc"), n[0].toInt()).exec();
    }
    // The codes above were given explicitly, so the sequences of all three tables are moved past
    // them once at the end.
    resetSequences({{QStringLiteral("c_gubun1"), QStringLiteral("code1")}, {QStringLiteral("c_gubun2"), QStringLiteral("code2")},
                    {QStringLiteral("c_gubun3"), QStringLiteral("code3")}});
}

QString vzadminPath() {
    const QString dir = QCoreApplication::applicationDirPath();
    // Two places are tried, one and two folders above the test binary's folder; the first
    // executable path wins.
    for (const char* rel : {"/../tools/vzadmin/vzadmin", "/../../tools/vzadmin/vzadmin"}) {
        const QString p = QDir::cleanPath(dir + QLatin1String(rel));
        if (QFileInfo(p).isExecutable()) return p;
    }
    return {};
}

void resetSequences(const QList<QPair<QString, QString>>& columns) {
    if (!Db::isPostgres(Db::database())) return;   // SQLite numbers on from the largest key itself
    // With false as the third argument the next nextval returns the value itself: a largest key of
    // 7 gives 8 next, an empty table gives 1. These SELECTs go through execSql, whose sequence
    // step ignores anything but INSERT.
    for (const auto& c : columns)
        execSql(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                    .arg(c.first, c.second));
}

void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // Each QChar is sent on its own: ASCII as a key click, anything else as a committed
        // input-method string.
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}

} // namespace vztest
