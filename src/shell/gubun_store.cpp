/*
 * Reads and writes a three-level code tree in c_gubun1, c_gubun2 and c_gubun3, where each child
 * points at its parent through the parent's code. The listing functions left-join the parents, so
 * rows whose parent is gone still show, with the no-data text in its place. Both save overloads go
 * through saveRow. It validates, checks rights, resolves the parent from its names, checks for a
 * duplicate name and asks for confirmation. Then, inside one transaction, it locks and rechecks
 * before inserting (code 0) or updating and committing.
 */
#include "shell/gubun_store.h"

#include "shell/dispatch.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"

#include "platform/vz_error.h"

namespace {
const QString kNone = QStringLiteral("자료없슴");

// Returns 0 when no level-1 row has the name; 0 serves as the not-found value for the lookups
// here.
int code1Of(const QString& name1) {
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select code1 from c_gubun1 where name1 = :aa order by code1"))
     .bind(QStringLiteral(":aa"), name1);
    return q.first() ? static_cast<int>(q.integer(QStringLiteral("code1"))) : 0;
}

int code2Of(const QString& name1, const QString& name2) {
    const int c1 = code1Of(name1);
    // An unknown level-1 name gives 0 without querying level 2.
    if (c1 == 0) return 0;
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select code2 from c_gubun2 where code1 = :aa and name2 = :bb order by code2"))
     .bind(QStringLiteral(":aa"), c1)
     .bind(QStringLiteral(":bb"), name2);
    return q.first() ? static_cast<int>(q.integer(QStringLiteral("code2"))) : 0;
}

bool exists(const QString& sql, const QList<QVariant>& values) {
    SqlQuery q = Tmodule::query();
    q.add(sql);
    static const char* names[] = {":aa", ":bb", ":cc"};
    // Values bind in order to :aa, :bb and :cc, so the SQL must use those names and take at most
    // three values.
    for (int i = 0; i < values.size(); ++i) q.bind(QLatin1String(names[i]), values[i]);
    return q.first();
}

// Holds the SQL and messages for one level. dupSql takes the parent code (levels 2 and 3 only),
// the name and the code to exclude, so renaming a row to its own name does not count as a
// duplicate.
struct Level {
    QString dupSql;        // parent (if any), name, own code (excluded)
    QString dupMessage, regQuestion, regSql, regMessage, chgQuestion, chgSql, parentMissing;
};

const Level& levelInfo(int level) {
    static const Level l3{
        QStringLiteral("select code3 from c_gubun3 where code2 = :aa and name3 = :bb and code3 <> :cc"),
        QStringLiteral("이미 등록된 구분3명입니다! 확인하십시오."),
        QStringLiteral("입력한 구분3을 등록하겠습니까?"),
        QStringLiteral("insert into c_gubun3 (code2, name3) values (:aa, :bb)"),
        QStringLiteral("등록이 완료되었습니다."),
        QStringLiteral("선택한 구분3을 수정하겠습니까?"),
        QStringLiteral("update c_gubun3 set code2 = :aa, name3 = :bb where code3 = :cc"),
        QStringLiteral("등록할 구분2명을 선택하십시오!")};
    static const Level l2{
        QStringLiteral("select code2 from c_gubun2 where code1 = :aa and name2 = :bb and code2 <> :cc"),
        QStringLiteral("이미 등록된 구분2명입니다! 확인하십시오."),
        QStringLiteral("입력한 구분2를 등록하겠습니까?"),
        QStringLiteral("insert into c_gubun2 (code1, name2) values (:aa, :bb)"),
        QStringLiteral("추가가 완료되었습니다."),
        QStringLiteral("선택한 구분2를 수정하겠습니까?"),
        QStringLiteral("update c_gubun2 set code1 = :aa, name2 = :bb where code2 = :cc"),
        QStringLiteral("등록할 구분1명을 선택하십시오!")};
    // Level 1 has no parent, so its parent-missing message is empty and never reached.
    static const Level l1{
        QStringLiteral("select code1 from c_gubun1 where name1 = :aa and code1 <> :bb"),
        QStringLiteral("이미 등록된 구분1명입니다! 확인하십시오."),
        QStringLiteral("입력한 구분1을 등록하겠습니까?"),
        QStringLiteral("insert into c_gubun1 (name1) values (:aa)"),
        QStringLiteral("추가가 완료되었습니다."),
        QStringLiteral("선택한 구분1을 수정하겠습니까?"),
        QStringLiteral("update c_gubun1 set name1 = :aa where code1 = :bb"),
        QString()};
    // Any level other than 2 or 3 gets the level-1 entry; saveRow has already rejected levels
    // outside 1..3.
    return level == 3 ? l3 : level == 2 ? l2 : l1;
}

// GubunStore::save; shown: the row to change as the list showed it (none: as it stands).
GubunResult saveRow(int level, int code, const GubunRow* shown, const QStringList& parents, const QString& name,
                    const std::function<bool()>& confirm) {
    // An empty name, a level outside 1..3 or a negative code returns a default result with nothing
    // written; code 0 means a new row.
    if (name.isEmpty() || level < 1 || level > 3 || code < 0) return {};
    // Only the levels the main window offers the code window to change the codes.
    if (!WindowDispatch::offeredTo(QStringLiteral("gubun"), Login().userpower))
        return {GubunResult::Refused, WindowDispatch::noRightsMessage()};
    const Level& L = levelInfo(level);
    int parent = 0;
    // Parents are found by name: level 3 uses the level-1 and level-2 names, and level 2 uses the
    // level-1 name; missing entries read as empty strings.
    if (level == 3) parent = code2Of(parents.value(0), parents.value(1));
    if (level == 2) parent = code1Of(parents.value(0));
    // A code is never placed under a parent that does not exist.
    if (level > 1 && parent == 0) return {GubunResult::Refused, L.parentMissing};
    // This first duplicate check runs before the question, so the user is not asked about a save
    // that would be refused.
    const bool dup = level == 1 ? exists(L.dupSql, {name, code}) : exists(L.dupSql, {parent, name, code});
    if (dup) return {GubunResult::Refused, L.dupMessage};
    // A declined confirmation returns a default result and writes nothing.
    if (!confirm()) return {};
    // After the question, in one transaction: the row to change and the parent, read again and
    // locked (Db::lockRow), and the name checked again, so that nothing another workstation did
    // while the question stood is overwritten or doubled.
    DbTransaction tx;
    static const char* const tables[] = {"c_gubun1", "c_gubun2", "c_gubun3"};
    // Passes the table for level lv and its key column code<lv>, e.g. lv = 3 and c = 17 give
    // c_gubun3 with code3 = 17, together with the expected values and changedMessage.
    auto lock = [](int lv, int c, const Db::ColumnValues& asRead) {
        Db::lockRow(Db::database(), QLatin1String(tables[lv - 1]),
                    {{QStringLiteral("code%1").arg(lv), c}}, asRead, GubunStore::changedMessage());
    };
    // The row to change as the list showed it: another administrator's rename or move since is
    // not overwritten.
    Db::ColumnValues asRead;
    if (shown) {
        // For level 2, asRead holds name2 = the shown name and code1 = the shown parent; for level
        // 1 it holds only name1.
        asRead << qMakePair(QStringLiteral("name%1").arg(level), QVariant(shown->name));
        if (level > 1) asRead << qMakePair(QStringLiteral("code%1").arg(level - 1), QVariant(shown->parent));
    }
    try {
        // The parent is locked with no expected values to compare.
        if (level > 1) lock(level - 1, parent, {});
        // New rows (code 0) have no row of their own to lock.
        if (code != 0) lock(level, code, asRead);
    } catch (const VzError& e) {
        // A lock failure becomes a refusal carrying its text instead of propagating.
        return {GubunResult::Refused, e.text()};
    }
    // The duplicate check is repeated now that the rows are locked, because the first one ran
    // before the question.
    if (level == 1 ? exists(L.dupSql, {name, code}) : exists(L.dupSql, {parent, name, code}))
        return {GubunResult::Refused, L.dupMessage};
    SqlQuery q = Tmodule::query();
    // Code 0 inserts under the resolved parent; otherwise the row is updated, which can also move
    // it to the resolved parent.
    if (code == 0) {
        q.add(L.regSql);
        if (level == 1) q.bind(QStringLiteral(":aa"), name);
        else q.bind(QStringLiteral(":aa"), parent).bind(QStringLiteral(":bb"), name);
    } else {
        q.add(L.chgSql);
        if (level == 1) q.bind(QStringLiteral(":aa"), name).bind(QStringLiteral(":bb"), code);
        else q.bind(QStringLiteral(":aa"), parent).bind(QStringLiteral(":bb"), name).bind(QStringLiteral(":cc"), code);
    }
    try {
        q.exec();
    } catch (const DbError& e) {
        // Another administrator saved the same name under the same parent a moment ago (his
        // transaction was not yet committed when ours checked): the unique index refuses ours.
        if (e.reason() == DbError::Reason::UniqueViolation) return {GubunResult::Refused, L.dupMessage};
        // Any other database error propagates without a commit.
        throw;
    }
    // An update that did not change exactly one row returns changedMessage before the commit.
    if (code != 0 && q.rowsAffected() != 1) return {GubunResult::Refused, GubunStore::changedMessage()};
    tx.commit();
    // Inserts report the level's own message, while updates share one message.
    return {GubunResult::Done, code == 0 ? L.regMessage : QStringLiteral("수정이 완료되었습니다.")};
}

} // namespace

namespace GubunStore {

QString changedMessage() {
    return QStringLiteral("선택한 구분이 다른 곳에서 변경되었거나 삭제되었습니다! 다시 조회하십시오.");
}

QStringList level1Names() {
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select name1 from c_gubun1 order by code1")).exec();
    QStringList out;
    while (q.next()) out << q.str(QStringLiteral("name1"));
    return out;
}

QStringList level2Names(const QString& name1) {
    // An unknown level-1 name binds code1 = 0.
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select name2 from c_gubun2 where code1 = :aa order by code2"))
     .bind(QStringLiteral(":aa"), code1Of(name1))
     .exec();
    QStringList out;
    while (q.next()) out << q.str(QStringLiteral("name2"));
    return out;
}

QList<GubunRow> list3() {
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select g3.code3, g3.code2, g3.name3, g2.name2, g1.name1 from c_gubun3 g3 "))
     .add(QStringLiteral(" left join c_gubun2 g2 on g2.code2 = g3.code2 "))
     .add(QStringLiteral(" left join c_gubun1 g1 on g1.code1 = g2.code1 "))
     .add(QStringLiteral(" order by g3.code3, g3.code2"))
     .exec();
    QList<GubunRow> rows;
    while (q.next()) {
        // Parent names missing from the left joins show as kNone; name3 never needs this because
        // c_gubun3 is the base table.
        const auto orNone = [&](const char* c) { return q.isNull(QLatin1String(c)) ? kNone : q.str(QLatin1String(c)); };
        // Each row keeps code3 as its code, the names from level 1 down as its cells, code2 as its
        // parent and name3 as its name; the second save overload compares the row against these
        // parent and name values.
        rows << GubunRow{static_cast<int>(q.integer(QStringLiteral("code3"))), {orNone("name1"), orNone("name2"), q.str(QStringLiteral("name3"))},
                         static_cast<int>(q.integer(QStringLiteral("code2"))), q.str(QStringLiteral("name3"))};
    }
    return rows;
}

QList<GubunRow> list2() {
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select g2.code2, g2.code1, g2.name2, g1.name1 from c_gubun2 g2 "))
     .add(QStringLiteral(" left join c_gubun1 g1 on g1.code1 = g2.code1 "))
     .add(QStringLiteral(" order by g2.code1, g2.code2"))
     .exec();
    QList<GubunRow> rows;
    while (q.next())
        rows << GubunRow{static_cast<int>(q.integer(QStringLiteral("code2"))),
                         {q.isNull(QStringLiteral("name1")) ? kNone : q.str(QStringLiteral("name1")), q.str(QStringLiteral("name2"))},
                         static_cast<int>(q.integer(QStringLiteral("code1"))), q.str(QStringLiteral("name2"))};
    return rows;
}

QList<GubunRow> list1() {
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select code1, name1 from c_gubun1 order by code1")).exec();
    // Level-1 rows carry parent 0 because they have no parent.
    QList<GubunRow> rows;
    while (q.next())
        rows << GubunRow{static_cast<int>(q.integer(QStringLiteral("code1"))), {q.str(QStringLiteral("name1"))}, 0,
                         q.str(QStringLiteral("name1"))};
    return rows;
}

GubunResult save(int level, int code, const QStringList& parents, const QString& name, const std::function<bool()>& confirm) {
    // With no shown row, the row is changed as it currently stands, with no comparison against a
    // list.
    return saveRow(level, code, nullptr, parents, name, confirm);
}

GubunResult save(int level, const GubunRow& shown, const QStringList& parents, const QString& name,
                 const std::function<bool()>& confirm) {
    // A row without a positive code is not an existing row, so this overload only ever updates.
    if (shown.code <= 0) return {};
    return saveRow(level, shown.code, &shown, parents, name, confirm);
}

} // namespace GubunStore
