#include "shell/login.h"

#include "platform/password_hash.h"
#include "platform/vz_error.h"
#include "shell/moduleu.h"

namespace LoginCheck {

LoginOutcome check(const QString& id, const QString& password) {
    LoginOutcome out;
    try {
        SqlQuery q = Tmodule::query();
        q.add(QStringLiteral("select xcode, xid, xpass, xpower from c_member "))
         .add(QStringLiteral(" where xid = :aa"))
         .bind(QStringLiteral(":aa"), id);
        if (!q.first()) return out;
        const QString stored = q.str(QStringLiteral("xpass"));
        const qint64 power = q.integer(QStringLiteral("xpower"));
        const int xcode = static_cast<int>(q.integer(QStringLiteral("xcode")));
        const QString xid = q.str(QStringLiteral("xid"));
        bool match = false;
        bool rehash = false;
        if (PasswordHash::isHash(stored)) {
            match = PasswordHash::verify(stored, password);
        } else {
            // A row from before hashing: compare once, then keep only the hash.
            match = !stored.isEmpty() && stored == password;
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
