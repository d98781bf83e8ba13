#include "shell/login.h"

#include "platform/password_hash.h"
#include "platform/vz_error.h"
#include "shell/moduleu.h"

namespace LoginCheck {

namespace {

// A hash of nothing anyone types, verified when there is no real hash to verify.
const QString& timingHash() {
    static const QString h = PasswordHash::hash(QStringLiteral("\u0001timing only\u0001"));
    return h;
}

// The password field takes at most 10 bytes of printable text.
bool couldBeTyped(const QString& stored) {
    if (stored.isEmpty() || stored.toLocal8Bit().size() > 10 || stored.startsWith(QLatin1Char('$'))
        || stored.startsWith(QLatin1Char('{')))
        return false;
    for (const QChar c : stored)
        if (!c.isPrint()) return false;
    return true;
}

} // namespace

LoginOutcome check(const QString& id, const QString& password) {
    LoginOutcome out;
    try {
        SqlQuery q = Tmodule::query();
        q.add(QStringLiteral("select xcode, xid, xpass, xpower from c_member "))
         .add(QStringLiteral(" where xid = :aa"))
         .bind(QStringLiteral(":aa"), id);
        if (!q.first()) {
            // An unknown id takes as long as a known one: the answer time tells no ids.
            PasswordHash::verify(timingHash(), password);
            return out;
        }
        const QString stored = q.str(QStringLiteral("xpass"));
        const qint64 power = q.integer(QStringLiteral("xpower"));
        const int xcode = static_cast<int>(q.integer(QStringLiteral("xcode")));
        const QString xid = q.str(QStringLiteral("xid"));
        bool match = false;
        bool rehash = false;
        if (PasswordHash::isHash(stored)) {
            match = PasswordHash::verify(stored, password);
        } else {
            // A row from before hashing: compare once, then keep only the hash. Only a value the
            // password field could have taken counts; a hash of another format never matches.
            PasswordHash::verify(timingHash(), password);
            match = couldBeTyped(stored) && stored == password;
            rehash = match;
        }
        if (!match || power < 0 || power > 2) return out;
        if (rehash) {
            SqlQuery u = Tmodule::query();
            u.add(QStringLiteral("update c_member set xpass = :aa "))
             .add(QStringLiteral(" where xcode = :bb"))
             .bind(QStringLiteral(":aa"), PasswordHash::hash(password))
             .bind(QStringLiteral(":bb"), xcode)
             .exec();
        }
        out.result = LoginOutcome::Ok;
        out.xid = xid;
        out.xpower = static_cast<int>(power);
        out.xcode = xcode;
    } catch (const VzError& e) {
        out = LoginOutcome{};
        out.result = LoginOutcome::Failed;
        out.error = e.text();
    } catch (const std::exception& e) {
        out = LoginOutcome{};
        out.result = LoginOutcome::Failed;
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

} // namespace LoginCheck
