#pragma once
// The users table as the user window works it: listing, registering, changing, deleting, with
// the rights of the acting user checked here and passwords kept only as hashes.
#include <QList>
#include <QString>

struct MemberRow {
    int xcode = 0;
    QString xname, xid, xpart, xtel;
    int xpower = 2;
};

struct MemberForm {
    QString name, id, password, part, tel;
    int power = 2;   // from the rights list
};

// The user who acts (the login state).
struct MemberActor {
    int power = -1;
    int usercode = 0;
    QString userid;
};

// What a command ended with: nothing done silently, refused with a message (and the field that
// gets the focus), or done.
struct MemberResult {
    enum Kind { Nothing, Refused, Done } kind = Nothing;
    QString message;
    enum Field { NoField, Name, Id, Password, Power } focus = NoField;
    static MemberResult refused(const QString& m, Field f) { return {Refused, m, f}; }
};

namespace MemberStore {
// Level 0 sees every user ordered by name; anyone else only his own row.
QList<MemberRow> list(const MemberActor& actor);
// "등록" (level 0 only). Checks run in the window's order (an empty name, id or password is
// refused with its message first); the question is asked by the caller through `confirm` after
// every check has passed.
MemberResult registerMember(const MemberActor& actor, const MemberForm& form, const std::function<bool()>& confirm);
// "수정" of the row with key xcode. An empty password keeps the stored one.
MemberResult change(const MemberActor& actor, int xcode, const MemberForm& form, const std::function<bool()>& confirm);
// "삭제" (level 0 only) of the row with key xcode.
MemberResult remove(const MemberActor& actor, int xcode, const std::function<bool()>& confirm);
// True when another row than exceptXcode holds this id (compared exactly).
bool idTaken(const QString& id, int exceptXcode = 0);
}
