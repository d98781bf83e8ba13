/*
 * Reads and writes the c_member table for user management, applying the rules for which actor
 * level may do what. Each write first checks the actor's power, then validates the form and
 * rejects a duplicate id through idTaken, and only then calls confirm, so the caller's question is
 * asked only about a change that would be accepted. A refusal carries a message and the field to
 * correct, while an empty MemberResult means nothing was done and there is nothing to say.
 * Passwords are stored as PasswordHash::hash of the typed text. Power 0 is the system level: only
 * an actor with power 0 registers, removes or lists every row.
 */
#include "shell/member_store.h"

#include "platform/password_hash.h"
#include "shell/moduleu.h"
#include "shell/c8_lib.h"

namespace {
const QString kIdTaken = QStringLiteral("이미 등록된 아이디입니다! 확인하십시오.");
const QString kOneSystem = QStringLiteral("시스템 담당자는 한명 이상 등록할 수 없습니다! 확인하십시오.");

// Returns nullopt when no row has this xcode.
std::optional<MemberRow> readRow(int xcode) {
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select xcode, xname, xid, xpart, xtel, xpower from c_member "))
     .add(QStringLiteral(" where xcode = :aa"))
     .bind(QStringLiteral(":aa"), xcode);
    if (!q.first()) return std::nullopt;
    MemberRow r;
    r.xcode = static_cast<int>(q.integer(QStringLiteral("xcode")));
    r.xname = q.str(QStringLiteral("xname"));
    r.xid = q.str(QStringLiteral("xid"));
    r.xpart = q.str(QStringLiteral("xpart"));
    r.xtel = q.str(QStringLiteral("xtel"));
    r.xpower = static_cast<int>(q.integer(QStringLiteral("xpower")));
    return r;
}
} // namespace

namespace MemberStore {

QList<MemberRow> list(const MemberActor& actor) {
    SqlQuery q = Tmodule::query();
    // Power 0 sees all rows sorted by name, then xcode. Any other level sees only the rows with
    // its own id.
    if (actor.power == 0) {
        q.add(QStringLiteral("select xcode, xname, xid, xpart, xtel, xpower from c_member order by xname, xcode"));
    } else {
        q.add(QStringLiteral("select xcode, xname, xid, xpart, xtel, xpower from c_member where xid = :aa"))
         .bind(QStringLiteral(":aa"), actor.userid);
    }
    q.exec();
    QList<MemberRow> rows;
    while (q.next()) {
        MemberRow r;
        r.xcode = static_cast<int>(q.integer(QStringLiteral("xcode")));
        r.xname = q.str(QStringLiteral("xname"));
        r.xid = q.str(QStringLiteral("xid"));
        r.xpart = q.str(QStringLiteral("xpart"));
        r.xtel = q.str(QStringLiteral("xtel"));
        r.xpower = static_cast<int>(q.integer(QStringLiteral("xpower")));
        rows << r;
    }
    return rows;
}

bool idTaken(const QString& id, int exceptXcode) {
    SqlQuery q = Tmodule::query();
    // exceptXcode leaves out the row being edited, so keeping a row's own id is not reported as
    // taken.
    q.add(QStringLiteral("select xcode from c_member "))
     .add(QStringLiteral(" where xid = :aa and xcode <> :bb"))
     .bind(QStringLiteral(":aa"), id)
     .bind(QStringLiteral(":bb"), exceptXcode);
    return q.first();
}

MemberResult registerMember(const MemberActor& actor, const MemberForm& f, const std::function<bool()>& confirm) {
    // Actors of any level other than 0 get an empty result, with no message.
    if (actor.power != 0) return {};
    // Checks run in order name, id, password, duplicate id, then power; the first failure decides
    // the field reported.
    if (f.name.isEmpty()) return MemberResult::refused(QStringLiteral("성명을 입력하십시오!"), MemberResult::Name);
    if (f.id.isEmpty()) return MemberResult::refused(QStringLiteral("아이디를 입력하십시오!"), MemberResult::Id);
    if (f.password.isEmpty()) return MemberResult::refused(QStringLiteral("패스워드를 입력하십시오!"), MemberResult::Password);
    if (idTaken(f.id)) return MemberResult::refused(kIdTaken, MemberResult::Id);
    // A new member can never be given power 0. Any power outside 0..2 is refused silently.
    if (f.power == 0) return MemberResult::refused(kOneSystem, MemberResult::Power);
    if (f.power < 0 || f.power > 2) return {};
    if (!confirm()) return {};
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("INSERT INTO c_member(xname, xid, xpass, xpart, xtel, xpower) VALUES "))
     .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff)"))
     .bind(QStringLiteral(":aa"), f.name)
     .bind(QStringLiteral(":bb"), f.id)
     .bind(QStringLiteral(":cc"), PasswordHash::hash(f.password))
     .bind(QStringLiteral(":dd"), f.part)
     .bind(QStringLiteral(":ee"), f.tel)
     .bind(QStringLiteral(":ff"), f.power)
     .exec();
    return {MemberResult::Done, QStringLiteral("등록이 완료되었습니다.")};
}

MemberResult change(const MemberActor& actor, int xcode, const MemberForm& f, const std::function<bool()>& confirm) {
    if (actor.power < 0 || actor.power > 2) return {};
    if (xcode <= 0 || f.name.isEmpty() || f.id.isEmpty()) return {};
    const std::optional<MemberRow> row = readRow(xcode);
    if (!row) return {};
    int power = f.power;
    if (actor.power != 0) {
        // Levels 1 and 2 change only their own row and never its id or rights.
        if (row->xcode != actor.usercode || row->xid != actor.userid) return {};
        if (f.power == 0)
            return MemberResult::refused(QStringLiteral("시스템 담당자로 수정할 수 없습니다! 담당자와 상의하십시오."), MemberResult::Power);
        if (f.id != actor.userid)
            return MemberResult::refused(QStringLiteral("사용자의 ID는 수정할 수 없습니다! 담당자와 상의하십시오."), MemberResult::Id);
        // The stored level is written back, so a level sent in the form is ignored.
        power = row->xpower;
    } else {
        // Power 0 may edit any row. Its own row must keep level 0 and its id, and no other row may
        // be raised to 0.
        const bool own = row->xid == actor.userid;
        if (!own && f.power == 0) return MemberResult::refused(kOneSystem, MemberResult::Power);
        if (own && f.power != 0)
            return MemberResult::refused(QStringLiteral("시스템 담당자는 ") + C8_Lib::PowerToText(f.power)
                                             + QStringLiteral("로 수정할 수 없습니다! 담당자와 상의하십시오."),
                                         MemberResult::Power);
        if (own && f.id != actor.userid)
            return MemberResult::refused(QStringLiteral("사용자의 ID는 수정할 수 없습니다! 담당자와 상의하십시오."), MemberResult::Id);
        if (power < 0 || power > 2) return {};
    }
    // Passing xcode lets the row keep its own id.
    if (idTaken(f.id, xcode)) return MemberResult::refused(kIdTaken, MemberResult::Id);
    if (!confirm()) return {};
    SqlQuery q = Tmodule::query();
    // An empty password leaves the stored hash unchanged.
    if (f.password.isEmpty()) {
        q.add(QStringLiteral("update c_member set "))
         .add(QStringLiteral(" xname = :aa, xid = :bb, xpart = :cc, xtel = :dd, xpower = :ee "))
         .add(QStringLiteral(" where xcode = :ff"))
         .bind(QStringLiteral(":aa"), f.name)
         .bind(QStringLiteral(":bb"), f.id)
         .bind(QStringLiteral(":cc"), f.part)
         .bind(QStringLiteral(":dd"), f.tel)
         .bind(QStringLiteral(":ee"), power)
         .bind(QStringLiteral(":ff"), xcode);
    } else {
        q.add(QStringLiteral("update c_member set "))
         .add(QStringLiteral(" xname = :aa, xid = :bb, xpass = :cc, xpart = :dd, xtel = :ee, xpower = :ff "))
         .add(QStringLiteral(" where xcode = :gg"))
         .bind(QStringLiteral(":aa"), f.name)
         .bind(QStringLiteral(":bb"), f.id)
         .bind(QStringLiteral(":cc"), PasswordHash::hash(f.password))
         .bind(QStringLiteral(":dd"), f.part)
         .bind(QStringLiteral(":ee"), f.tel)
         .bind(QStringLiteral(":ff"), power)
         .bind(QStringLiteral(":gg"), xcode);
    }
    q.exec();
    // Any count other than one row, for example when the row was deleted after readRow, gives an
    // empty result.
    if (q.rowsAffected() != 1) return {};
    return {MemberResult::Done, QStringLiteral("수정이 완료되었습니다.")};
}

MemberResult remove(const MemberActor& actor, int xcode, const std::function<bool()>& confirm) {
    // Only power 0 removes rows, and only by a positive xcode.
    if (actor.power != 0 || xcode <= 0) return {};
    const std::optional<MemberRow> row = readRow(xcode);
    if (!row) return {};
    // Rows at level 0 are never deleted; the refusal points at the name field.
    if (row->xpower == 0)
        return MemberResult::refused(QStringLiteral("관리자의 계정은 삭제할 수 없습니다! 담당자와 상의하십시오."), MemberResult::Name);
    if (!confirm()) return {};
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("delete from c_member "))
     .add(QStringLiteral(" where xcode = :aa"))
     .bind(QStringLiteral(":aa"), xcode)
     .exec();
    if (q.rowsAffected() != 1) return {};
    return {MemberResult::Done, QStringLiteral("삭제가 완료되었습니다.")};
}

} // namespace MemberStore
