/*
 * Connects to the database named in the home's limbrix.ini only when no connection is open, then
 * runs the seed as a system-level user.
 */
#include "shell/demo_session.h"

#include "platform/db.h"
#include "platform/profile_file.h"
#include "platform/vz_error.h"
#include "shell/login_state.h"

#include <QDir>

namespace DemoSession {

void run(const QString& home, const std::function<void()>& seed) {
    const QString root = QDir(home).absolutePath() + QLatin1Char('/');
    const bool connectHere = !Db::isOpen();
    if (connectHere) {
        const ProfileFile ini(root + QStringLiteral("limbrix.ini"));
        QString error;
        if (!Db::connect(DbConfig::fromProfile(ini, root), &error)) throw VzError(error);
    }
    // Its destructor puts back the caller's login and closes a connection opened here, both on
    // return and when seed throws.
    struct Restore {
        LoginState state;
        bool disconnect;
        ~Restore() {
            Login() = state;
            if (disconnect) Db::disconnect();
        }
    } restore{Login(), connectHere};

    Login().userpower = PowerSystem;
    SqlQuery q;
    q.add(QStringLiteral("select xcode from c_member order by xcode")).exec();
    // The lowest member code becomes the user. With no members the code falls back to 1.
    Login().usercode = q.next() ? int(q.integer(QStringLiteral("xcode"))) : 1;
    seed();
}

} // namespace DemoSession
