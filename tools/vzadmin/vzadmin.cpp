// vzadmin: sets up databases and homes of the program.
//
// Exit codes: 0 done, 1 usage, 2 failure (one line on stderr), 3 check found something. Connection parameters and
// passwords are never printed; the one exception is a password the tool drew itself, shown once.
#include "admin_ops.h"

#include "platform/db.h"
#include "platform/profile_file.h"
#include "platform/vz_error.h"
#include "shell/schema.h"
#include "shell/store_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

// Printed after every usage error and for help. It goes to stderr on errors and to stdout for
// help.
const char* const kUsage =
    "usage: vzadmin COMMAND ...\n"
    "  init-sqlite FILE                         new SQLite database file with the schema\n"
    "  init-postgres --host H [--port P] --db NAME --user U\n"
    "                                           schema into an empty PostgreSQL database\n"
    "                                           (password from PGPASSWORD or ~/.pgpass)\n"
    "  import-lookups DIR [TARGET]              lookup tables from DIR/<table>.csv\n"
    "  seed-categories [--file CSV] [TARGET]    sample land-register category tree\n"
    "  add-admin ID [--name N] [--password P] [TARGET]\n"
    "                                           the system manager (level 0); without\n"
    "                                           --password one is drawn and shown once\n"
    "  demo HOMEDIR [--admin-password P]        a ready demo home\n"
    "  demo-scans HOMEDIR                       the demo's sample scans again (the missing ones)\n"
    "  upgrade [TARGET]                         a database of an earlier version brought to this\n"
    "                                           one: missing tables and indexes added; duplicates\n"
    "                                           that keep a unique index out are listed with the\n"
    "                                           keys of their rows (exit 3: not yet upgraded)\n"
    "  check [--quarantine DIR] [--grace SECONDS] [--home DIR]\n"
    "                                           rows against store files: missing files, files\n"
    "                                           no row names, files sharing data with a file\n"
    "                                           outside the store; with --quarantine the\n"
    "                                           unnamed files are moved to DIR (exit 3: findings);\n"
    "                                           files younger than the grace period (default\n"
    "                                           3600 s) are left alone\n"
    "TARGET: --sqlite FILE | --host H [--port P] --db NAME --user U | --home DIR\n"
    "        (--home reads DIR/limbrix.ini; without TARGET $VEZIZEDER_HOME is used)\n";

// Every option takes exactly one value. Anything starting with "--" that is not listed here is
// refused by parse.
const QStringList kValueOptions{"--host", "--port", "--db", "--user", "--sqlite", "--home",
                                "--name", "--password", "--admin-password", "--file", "--quarantine", "--grace"};

struct Args {
    QString command;
    QStringList positional;
    QMap<QString, QString> options;
    // value returns an empty string for an option not given, which callers treat like "not given"
    // unless they check has first.
    bool has(const QString& o) const { return options.contains(o); }
    QString value(const QString& o) const { return options.value(o); }
};

// An empty text makes main print the usage alone, with no error line before it.
struct UsageError {
    QString text;
};

// argv[0] is the program and argv[1] the command. For "vzadmin add-admin boss --name Boss",
// command is "add-admin", positional is ["boss"] and options is {"--name": "Boss"}. The word after
// an option is always taken as its value, even one starting with "--".
Args parse(const QStringList& argv) {
    Args a;
    // No command at all ends in the bare usage text and exit 1.
    if (argv.size() < 2) throw UsageError{};
    a.command = argv[1];
    for (int i = 2; i < argv.size(); ++i) {
        const QString& s = argv[i];
        if (s.startsWith(QLatin1String("--"))) {
            if (!kValueOptions.contains(s)) throw UsageError{QStringLiteral("unknown option %1").arg(s)};
            if (i + 1 >= argv.size()) throw UsageError{QStringLiteral("%1 needs a value").arg(s)};
            // A repeated option is refused rather than the later value winning.
            if (a.options.contains(s)) throw UsageError{QStringLiteral("%1 given twice").arg(s)};
            a.options.insert(s, argv[++i]);
        } else {
            a.positional << s;
        }
    }
    return a;
}

// Each command names the options it takes and its exact count of positional arguments. Anything
// else, including an option that is valid elsewhere, is a usage error naming the command.
void allowOnly(const Args& a, const QStringList& allowed, int positional) {
    for (auto it = a.options.cbegin(); it != a.options.cend(); ++it)
        if (!allowed.contains(it.key()))
            throw UsageError{QStringLiteral("%1 does not take %2").arg(a.command, it.key())};
    if (a.positional.size() != positional)
        throw UsageError{QStringLiteral("%1 takes %2 argument(s)").arg(a.command).arg(positional)};
}

const QStringList kTargetOptions{"--sqlite", "--host", "--port", "--db", "--user", "--home"};

// Host, database and user are required, and the port is optional. Without --port the port stays as
// DbConfig sets it by default.
DbConfig postgresConfig(const Args& a) {
    if (!a.has("--host") || !a.has("--db") || !a.has("--user"))
        throw UsageError{QStringLiteral("PostgreSQL needs --host, --db and --user")};
    DbConfig c;
    c.driver = DbConfig::Driver::Postgres;
    c.host = a.value("--host");
    c.name = a.value("--db");
    c.user = a.value("--user");
    if (a.has("--port")) {
        bool ok = false;
        const int port = a.value("--port").toInt(&ok);
        // A non-number, 0 or 70000 are all refused.
        if (!ok || port <= 0 || port > 65535) throw UsageError{QStringLiteral("--port must be 1 to 65535")};
        c.port = port;
    }
    return c;   // the password stays with the client library (PGPASSWORD, ~/.pgpass)
}

DbConfig target(const Args& a) {
    // Counts how many kinds of target were given. For example, "--sqlite a.db --home h" gives 2
    // and is refused. Any one of the four PostgreSQL options counts as that kind.
    const int kinds = int(a.has("--sqlite")) + int(a.has("--host") || a.has("--db") || a.has("--user") || a.has("--port"))
                      + int(a.has("--home"));
    if (kinds > 1) throw UsageError{QStringLiteral("give one target: --sqlite, PostgreSQL options or --home")};
    if (a.has("--sqlite")) {
        DbConfig c;
        // The SQLite path is made absolute against the folder the tool runs in.
        c.sqlitePath = QDir(a.value("--sqlite")).absolutePath();
        return c;
    }
    // The order of choice is SQLite, then PostgreSQL options, then --home, and finally
    // $VEZIZEDER_HOME.
    if (a.has("--host") || a.has("--db") || a.has("--user") || a.has("--port")) return postgresConfig(a);
    QString home = a.value("--home");
    if (home.isEmpty()) home = qEnvironmentVariable("VEZIZEDER_HOME");
    if (home.isEmpty()) throw UsageError{QStringLiteral("no database named: give --sqlite, PostgreSQL options or --home")};
    // The trailing '/' lets both the ini path and the home given to fromProfile be built by simple
    // appending.
    home = QDir(home).absolutePath() + '/';
    return DbConfig::fromProfile(ProfileFile(home + QStringLiteral("limbrix.ini")), home);
}

// Each branch first checks its options and arguments, then does its work and closes the database
// it opened. Only upgrade and check can return 3. Errors leave as exceptions for main to turn into
// exit codes.
int run(const Args& a) {
    QTextStream out(stdout);
    if (a.command == QLatin1String("init-sqlite")) {
        allowOnly(a, {}, 1);
        VzAdmin::initSqlite(a.positional[0]);
        out << "created " << QDir(a.positional[0]).absolutePath() << "\n";
    } else if (a.command == QLatin1String("init-postgres")) {
        allowOnly(a, {"--host", "--port", "--db", "--user"}, 0);
        const DbConfig cfg = postgresConfig(a);
        VzAdmin::initPostgres(cfg);
        // The connection is closed before reporting, so output only follows a finished step.
        VzAdmin::close();
        out << "schema created\n";
    } else if (a.command == QLatin1String("import-lookups")) {
        allowOnly(a, kTargetOptions, 1);
        const DbConfig cfg = target(a);
        const int n = VzAdmin::importLookups(VzAdmin::open(cfg, true), a.positional[0]);
        VzAdmin::close();
        out << n << " lookup rows imported\n";
    } else if (a.command == QLatin1String("seed-categories")) {
        allowOnly(a, kTargetOptions + QStringList{"--file"}, 0);
        const DbConfig cfg = target(a);
        // Without --file, the categories come from categories.csv in VzAdmin's sample folder.
        const QString file = a.has("--file") ? a.value("--file") : QLatin1String(VzAdmin::kSampleDir) + QStringLiteral("/categories.csv");
        const int n = VzAdmin::seedCategories(VzAdmin::open(cfg, true), file);
        VzAdmin::close();
        out << n << " level-3 categories created\n";
    } else if (a.command == QLatin1String("add-admin")) {
        allowOnly(a, kTargetOptions + QStringList{"--name", "--password"}, 1);
        const DbConfig cfg = target(a);
        // An empty value would reach addAdmin the same as no option and draw a password without
        // showing it. It is refused here for that reason.
        if (a.has("--password") && a.value("--password").isEmpty()) throw UsageError{QStringLiteral("--password must not be empty")};
        const QString name = a.has("--name") ? a.value("--name") : QStringLiteral("시스템 담당자");
        const QString pw = VzAdmin::addAdmin(VzAdmin::open(cfg, true), a.positional[0], name, a.value("--password"));
        VzAdmin::close();
        out << "system manager '" << a.positional[0] << "' created\n";
        // The password is shown only when the tool drew it. A password the user gave is never
        // echoed.
        if (!a.has("--password")) out << "password (shown once): " << pw << "\n";
    } else if (a.command == QLatin1String("demo")) {
        allowOnly(a, {"--admin-password"}, 1);
        // Refused for the same reason as an empty --password: makeDemo could not tell it from no
        // option.
        if (a.has("--admin-password") && a.value("--admin-password").isEmpty())
            throw UsageError{QStringLiteral("--admin-password must not be empty")};
        const QString pw = VzAdmin::makeDemo(a.positional[0], a.value("--admin-password"));
        out << "demo home ready: " << QDir(a.positional[0]).absolutePath() << "\n"
            << "log in as 'admin'\n";
        if (!a.has("--admin-password")) out << "password (shown once): " << pw << "\n";
    } else if (a.command == QLatin1String("demo-scans")) {
        allowOnly(a, {}, 1);
        // The scans go to HOMEDIR/scans, made absolute against the current folder.
        const QString dir = QDir(a.positional[0]).absoluteFilePath(QStringLiteral("scans"));
        VzAdmin::writeSampleScans(dir);
        out << "sample scans ready: " << dir << "\n";
    } else if (a.command == QLatin1String("upgrade")) {
        allowOnly(a, kTargetOptions, 0);
        const Schema::UpgradeReport r = Schema::upgrade(VzAdmin::open(target(a), true));
        VzAdmin::close();
        for (const QString& line : r.created) out << "created\t" << line << "\n";
        for (const QString& line : r.blocked) out << "blocked\t" << line << "\n";
        for (const QString& line : r.notes) out << "note\t" << line << "\n";
        // Exit 3 when any unique index could not be made, after every created, blocked and note
        // line has been printed.
        if (!r.blocked.isEmpty()) {
            // Not "upgraded": the program still refuses the database until these indexes stand.
            out << "database not upgraded: still blocked: " << r.blockedIndexes.join(", ")
                << " (the rows named above hold the same values; change or delete all but one of each, "
                   "then run upgrade again)\n";
            return 3;
        }
        // Exit 0 either way; the text says whether anything was created.
        out << (r.changed() ? "database upgraded\n" : "database already up to date\n");
        return 0;
    } else if (a.command == QLatin1String("check")) {
        // check takes only a home, not a SQLite or PostgreSQL target, because the stores' folders
        // come from that home's limbrix.ini.
        allowOnly(a, {"--home", "--quarantine", "--grace"}, 0);
        QString home = a.has("--home") ? a.value("--home") : qEnvironmentVariable("VEZIZEDER_HOME");
        if (home.isEmpty()) throw UsageError{QStringLiteral("check needs --home (or $VEZIZEDER_HOME)")};
        home = QDir(home).absolutePath() + '/';
        StoreCheck::Options options;
        options.quarantineDir = a.value("--quarantine");
        if (a.has("--grace")) {
            bool ok = false;
            // Without --grace the default from StoreCheck::Options stays. Negative values and
            // non-numbers are usage errors.
            options.graceSeconds = a.value("--grace").toInt(&ok);
            if (!ok || options.graceSeconds < 0) throw UsageError{QStringLiteral("--grace takes a number of seconds (0 or more)")};
        }
        const ProfileFile ini(home + QStringLiteral("limbrix.ini"));
        QList<StoreCheck::KindStore> stores;
        // One store per kind StoreCheck knows. Its savedir and redir are read from the ini section
        // of that kind, and missing keys give empty strings.
        for (const QString& k : StoreCheck::kinds())
            stores << StoreCheck::KindStore{k, ini.readString(k, QStringLiteral("savedir"), QString()),
                                            ini.readString(k, QStringLiteral("redir"), QString())};
        // The database is the one named by the same ini file, so rows and files come from one
        // home.
        const StoreCheck::Report r = StoreCheck::check(VzAdmin::open(DbConfig::fromProfile(ini, home), true), stores, options);
        VzAdmin::close();
        for (const QString& line : r.lines()) out << line << "\n";
        for (const QString& line : r.quarantined) out << "quarantined\t" << line << "\n";
        out << r.rows << " rows, " << r.files << " files, " << r.findings.size() << " findings";
        if (r.recent > 0) out << ", " << r.recent << " recent files left alone";
        if (r.withdrawn > 0) out << ", " << r.withdrawn << " withdrawn files left alone";
        out << "\n";
        // Exit 3 whenever the report is not clean, whether or not files were quarantined.
        return r.clean() ? 0 : 3;
    } else if (a.command == QLatin1String("help") || a.command == QLatin1String("--help") || a.command == QLatin1String("-h")) {
        out << kUsage;
    } else {
        throw UsageError{QStringLiteral("unknown command %1").arg(a.command)};
    }
    return 0;
}

// Qt's own notices (run-time folders, font hints) would break the one-line rule of stderr.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    // Only critical and fatal messages are printed, each on one "vzadmin:" line with its line
    // breaks replaced by "; ". Debug, info and warning messages are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        QString line = msg;
        line.replace('\n', QLatin1String("; "));
        std::fprintf(stderr, "vzadmin: %s\n", qPrintable(line));
    }
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietMessages);
    // The tool shows no window; pictures of the demo home are drawn off screen.
    const bool drawing = argc > 1 && (qstrcmp(argv[1], "demo") == 0 || qstrcmp(argv[1], "demo-scans") == 0);
    // The application object must exist before run so that QCoreApplication::arguments and Qt's
    // classes work. A GUI application is made only when pictures are drawn.
    std::unique_ptr<QCoreApplication> app;
    if (drawing) {
        // Must be set before the QGuiApplication is made, so it starts without a display. argv[1]
        // is read directly here because parse has not run yet.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream err(stderr);
    try {
        // run's own return value is the exit code: 0, or 3 from upgrade and check.
        return run(parse(QCoreApplication::arguments()));
    } catch (const UsageError& e) {
        if (!e.text.isEmpty()) err << "vzadmin: " << e.text << "\n";
        // The usage text always follows, with the reason first when there is one.
        err << kUsage;
        return 1;
    } catch (const VzError& e) {
        // Any connection left open by the failed command is closed before the error is reported.
        VzAdmin::close();
        QString msg = e.text();
        msg.replace('\n', QLatin1String("; "));
        err << "vzadmin: " << msg << "\n";
        return 2;
    } catch (const std::exception& e) {
        VzAdmin::close();
        // Other exceptions get the same one-line treatment and exit code 2.
        err << "vzadmin: " << QString::fromLocal8Bit(e.what()).replace('\n', QLatin1String("; ")) << "\n";
        return 2;
    }
}
