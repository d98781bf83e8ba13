#pragma once
// The login check against c_member. Passwords are kept as argon2id hashes; a row that still
// holds a plain password is accepted once with that password and re-hashed on the spot.
#include <QString>

struct LoginOutcome {
    enum Result { Ok, Unknown, Failed } result = Unknown;
    QString xid;
    int xpower = -1;
    int xcode = 0;
    QString error;   // Failed: the database's text
};

namespace LoginCheck {
// Never throws. Ok only for a matching row whose xpower is 0, 1 or 2.
LoginOutcome check(const QString& id, const QString& password);
}
