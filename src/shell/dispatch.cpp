/*
 * Holds the tool bar table and a registry of window factories keyed by entry key; the table is
 * built once on first use. For a command key and a login state, check() decides whether it may
 * run: it looks the key up, then tests rights, then the database and folder guard, and then, for
 * windows, whether a factory exists. The built-in settings window enters the registry lazily on
 * first access and again after a reset. Factories registered from outside are wrapped so that
 * their windows' buttons may shrink.
 */
#include "shell/dispatch.h"

#include "platform/vz_error.h"
#include "shell/configu.h"
#include "shell/window_fit.h"

#include <QHash>

namespace WindowDispatch {

namespace {

const QString kTabSearch = QStringLiteral("조회/출력");
const QString kTabPrograms = QStringLiteral("응용프로그램");
const QString kTabRegister = QStringLiteral("문서 등록");
const QString kTabEdit = QStringLiteral("문서 수정");
const QString kTabAdmin = QStringLiteral("분석/관리");
const QString kTabSystem = QStringLiteral("시스템");

// Lists of rights levels at which an entry is hidden: kAll hides it at none, kLevel2 only from
// PowerUser, kLevels12 from both PowerManager and PowerUser.
const QList<int> kAll = {};
const QList<int> kLevel2 = {PowerUser};
const QList<int> kLevels12 = {PowerManager, PowerUser};

// Builders for the table rows. win() rows open a window and carry a guard, while sep() and act()
// rows need nothing before they run.
Entry win(const QString& key, const QString& caption, const QString& tab, unsigned needs, const QList<int>& hidden) {
    return Entry{key, caption, tab, needs, hidden, Action::OpenWindow, {}, {}};
}
Entry sep(const QString& key, const QString& tab, const QList<int>& hidden) {
    return Entry{key, {}, tab, NeedNothing, hidden, Action::Separator, {}, {}};
}
Entry act(const QString& key, const QString& caption, const QString& tab, Action a, const QList<int>& hidden,
          const QString& program = {}) {
    return Entry{key, caption, tab, NeedNothing, hidden, a, program, {}};
}
// A drop-down item always sits on the admin tab and names its button's key in menu. With
// Action::Nothing it does nothing even when check() answers Go.
Entry menuItem(const QString& key, const QString& caption, const QString& menu, unsigned needs,
               const QList<int>& hidden, Action a) {
    return Entry{key, caption, kTabAdmin, needs, hidden, a, {}, menu};
}

// Rows are appended in tab order and left to right within a tab, which is the order entries()
// promises. Keys must be unique, since find() returns the first match.
QList<Entry> buildTable() {
    QList<Entry> t;
    // 조회/출력
    t << win(QStringLiteral("total_view2"), QStringLiteral("지적 통합 검색"), kTabSearch, NeedDb | NeedCard | NeedCk, kLevel2)
      << sep(QStringLiteral("sep_search"), kTabSearch, kLevel2)
      << win(QStringLiteral("card_view"), QStringLiteral("흑백토지대장 검색"), kTabSearch, NeedDb | NeedCard, kAll)
      << win(QStringLiteral("card_view2"), QStringLiteral("컬러토지대장 검색"), kTabSearch, NeedDb | NeedCard2, kAll)
      << win(QStringLiteral("idn_view"), QStringLiteral("이동결의서 검색"), kTabSearch, NeedDb | NeedIdn, kAll)
      << win(QStringLiteral("mz_view"), QStringLiteral("면적측정부 검색"), kTabSearch, NeedDb | NeedMz, kAll)
      << win(QStringLiteral("bb_view"), QStringLiteral("종중등록대장 검색"), kTabSearch, NeedDb | NeedBb, kAll)
      << win(QStringLiteral("kp_view"), QStringLiteral("기준점표석대장 검색"), kTabSearch, NeedDb | NeedKp, kAll)
      << win(QStringLiteral("ck_view"), QStringLiteral("측량결과도 검색"), kTabSearch, NeedDb | NeedCk, kAll)
      << win(QStringLiteral("zi_view"), QStringLiteral("지적(임야)도 검색"), kTabSearch, NeedDb | NeedZi, kAll)
      << win(QStringLiteral("wd_view"), QStringLiteral("세부측량원도 검색"), kTabSearch, NeedDb | NeedWd, kAll)
      << win(QStringLiteral("pd_view"), QStringLiteral("지적폐도 검색"), kTabSearch, NeedDb | NeedPd, kAll)
      << win(QStringLiteral("gdb_view"), QStringLiteral("GDB파일 검색"), kTabSearch, NeedDb | NeedGdb, kLevel2);
    // 응용프로그램
    t << win(QStringLiteral("cadview"), QStringLiteral("DUV Ozide®"), kTabPrograms, NeedNothing, kLevel2)
      << sep(QStringLiteral("sep_programs1"), kTabPrograms, kLevel2)
      << act(QStringLiteral("limbrix_geo"), QStringLiteral("Limbrix GEO®"), kTabPrograms, Action::StartProgram, kLevel2,
             QStringLiteral("Lib/LimbrixGEO"))
      << sep(QStringLiteral("sep_programs2"), kTabPrograms, kLevel2)
      << act(QStringLiteral("gdb_viewer"), QStringLiteral("GDB파일뷰어®"), kTabPrograms, Action::StartProgram, kLevel2,
             QStringLiteral("Lib/TerravueViewer/TerravueViewer"));
    // 문서 등록
    t << win(QStringLiteral("card_insert2"), QStringLiteral("컬러토지대장 등록"), kTabRegister, NeedDb | NeedCard2, kLevel2)
      << win(QStringLiteral("idn_insert"), QStringLiteral("이동결의서 등록"), kTabRegister, NeedDb | NeedIdn, kLevel2)
      << win(QStringLiteral("mz_insert"), QStringLiteral("면적측정부 등록"), kTabRegister, NeedDb | NeedMz, kLevel2)
      << win(QStringLiteral("bb_insert"), QStringLiteral("종중등록대장 등록"), kTabRegister, NeedDb | NeedBb, kAll)
      << win(QStringLiteral("kp_insert"), QStringLiteral("기준점표석대장 등록"), kTabRegister, NeedDb | NeedKp, kAll)
      << sep(QStringLiteral("sep_register"), kTabRegister, kLevel2)
      << win(QStringLiteral("ck_insert"), QStringLiteral("측량결과도 등록"), kTabRegister, NeedDb | NeedCk, kLevel2)
      << win(QStringLiteral("zi_insert"), QStringLiteral("지적(임야)도 등록"), kTabRegister, NeedDb | NeedZi, kLevel2)
      << win(QStringLiteral("wd_insert"), QStringLiteral("세부측량원도 등록"), kTabRegister, NeedDb | NeedWd, kAll)
      << win(QStringLiteral("pd_insert"), QStringLiteral("지적폐도 등록"), kTabRegister, NeedDb | NeedPd, kAll)
      << win(QStringLiteral("gdb_insert"), QStringLiteral("GDB파일 등록"), kTabRegister, NeedDb | NeedGdb, kLevel2);
    // 문서 수정
    t << win(QStringLiteral("card_select2"), QStringLiteral("컬러토지대장 수정"), kTabEdit, NeedDb | NeedCard2, kLevel2)
      << win(QStringLiteral("idn_select"), QStringLiteral("이동결의서 수정"), kTabEdit, NeedDb | NeedIdn, kLevel2)
      << win(QStringLiteral("mz_select"), QStringLiteral("면적측정부 수정"), kTabEdit, NeedDb | NeedMz, kLevel2)
      << win(QStringLiteral("bb_select"), QStringLiteral("종중등록대장 수정"), kTabEdit, NeedDb | NeedBb, kAll)
      << win(QStringLiteral("kp_select"), QStringLiteral("기준점표석대장 수정"), kTabEdit, NeedDb | NeedKp, kAll)
      << sep(QStringLiteral("sep_edit"), kTabEdit, kLevel2)
      << win(QStringLiteral("ck_select"), QStringLiteral("측량결과도 수정"), kTabEdit, NeedDb | NeedCk, kLevel2)
      << win(QStringLiteral("zi_select"), QStringLiteral("지적(임야)도 수정"), kTabEdit, NeedDb | NeedZi, kLevel2)
      << win(QStringLiteral("wd_select"), QStringLiteral("세부측량원도 수정"), kTabEdit, NeedDb | NeedWd, kAll)
      << win(QStringLiteral("pd_select"), QStringLiteral("지적폐도 수정"), kTabEdit, NeedDb | NeedPd, kAll)
      << win(QStringLiteral("gdb_select"), QStringLiteral("GDB파일 수정"), kTabEdit, NeedDb | NeedGdb, kLevel2);
    // 분석/관리
    t << win(QStringLiteral("fcheck"), QStringLiteral("전산화 현황 집계"), kTabAdmin, NeedDb, kLevels12)
      << sep(QStringLiteral("sep_admin1"), kTabAdmin, kLevel2)
      << act(QStringLiteral("gubun_menu"), QStringLiteral("종목/구분 관리"), kTabAdmin, Action::Nothing, kLevels12)
      << menuItem(QStringLiteral("office_code"), QStringLiteral("소관청 코드 관리"), QStringLiteral("gubun_menu"), NeedNothing,
                  kLevels12, Action::Nothing)
      << menuItem(QStringLiteral("zimok_list"), QStringLiteral("지목 리스트 관리"), QStringLiteral("gubun_menu"), NeedNothing,
                  kLevels12, Action::Nothing)
      << menuItem(QStringLiteral("ck_kind"), QStringLiteral("측량결과도 종목 관리"), QStringLiteral("gubun_menu"), NeedNothing,
                  kLevels12, Action::Nothing)
      << menuItem(QStringLiteral("gubun"), QStringLiteral("토지대장 구분 관리"), QStringLiteral("gubun_menu"), NeedDb, kLevels12,
                  Action::OpenWindow)
      << sep(QStringLiteral("sep_admin2"), kTabAdmin, kLevel2)
      << win(QStringLiteral("member"), QStringLiteral("사용자 관리"), kTabAdmin, NeedDb, kAll);
    // 시스템
    t << win(QStringLiteral("config"), QStringLiteral("환경설정"), kTabSystem, NeedNothing, kAll)
      << act(QStringLiteral("support"), QStringLiteral("기술지원"), kTabSystem, Action::SupportPage, kAll)
      << act(QStringLiteral("info"), QStringLiteral("시스템 정보"), kTabSystem, Action::InfoBox, kAll)
      << act(QStringLiteral("quit"), QStringLiteral("시스템 종료"), kTabSystem, Action::Quit, kAll);
    return t;
}

// The raw store. Other code in this block goes through factories(), which adds the built-ins on
// first use.
QHash<QString, Factory>& registry() {
    static QHash<QString, Factory> r;
    return r;
}

// The built-in window is stored unwrapped, so WindowFit::letButtonsShrink is not applied to it as
// it is to registered factories.
void addBuiltIns() {
    // The shell's own windows.
    registry().insert(QStringLiteral("config"), [](QWidget* parent) -> QWidget* { return new Tconfig(parent); });
}

// The flag makes the first call of any factory function, or of check() on a window entry, add the
// built-ins before the hash is read.
QHash<QString, Factory>& factories() {
    static bool init = false;
    if (!init) {
        init = true;
        addBuiltIns();
    }
    return registry();
}

// True when the entry does not need n; otherwise the login flag named by the member pointer f.
// Example: needs NeedDb|NeedCard with dbok true and cardok false passes for NeedDb but fails for
// NeedCard.
bool flag(const LoginState& s, unsigned needs, Need n, bool LoginState::*f) { return !(needs & n) || s.*f; }

} // namespace

const QStringList& tabs() {
    static const QStringList t = {kTabSearch, kTabPrograms, kTabRegister, kTabEdit, kTabAdmin, kTabSystem};
    return t;
}

// Built once by the first caller. The returned reference and the Entry pointers from find() stay
// valid for the program's life.
const QList<Entry>& entries() {
    static const QList<Entry> t = buildTable();
    return t;
}

// A linear scan. Separator rows are never found, so check() reports NoSuchEntry for their keys.
const Entry* find(const QString& key) {
    for (const Entry& e : entries())
        if (e.key == key && e.action != Action::Separator) return &e;
    return nullptr;
}

// Every need bit set in the entry must have its login flag true. An entry with NeedNothing always
// passes.
bool guardHolds(const Entry& e, const LoginState& s) {
    const unsigned n = e.needs;
    return flag(s, n, NeedDb, &LoginState::dbok) && flag(s, n, NeedCard, &LoginState::cardok)
           && flag(s, n, NeedCard2, &LoginState::card2ok) && flag(s, n, NeedIdn, &LoginState::idnok)
           && flag(s, n, NeedCk, &LoginState::ckok) && flag(s, n, NeedGdb, &LoginState::gdbok)
           && flag(s, n, NeedZi, &LoginState::ziok) && flag(s, n, NeedMz, &LoginState::mzok)
           && flag(s, n, NeedPd, &LoginState::pdok) && flag(s, n, NeedWd, &LoginState::wdok)
           && flag(s, n, NeedBb, &LoginState::bbok) && flag(s, n, NeedKp, &LoginState::kpok);
}

bool hiddenFor(const Entry& e, int userpower) { return e.hiddenAt.contains(userpower); }

// A logged-out user never passes, whatever the entry's hidden list.
bool rightsAllow(const Entry& e, const LoginState& s) { return s.loggedIn() && !hiddenFor(e, s.userpower); }

// Unlike check(), this looks only at the key and the rights level, with no login, guard or factory
// test. Levels outside PowerSystem to PowerUser are refused, as are unknown keys and separators.
bool offeredTo(const QString& key, int userpower) {
    const Entry* e = find(key);
    return e && userpower >= PowerSystem && userpower <= PowerUser && !hiddenFor(*e, userpower);
}

QString noRightsMessage() { return QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."); }

void requireOffered(const QString& key) {
    if (!offeredTo(key, Login().userpower)) throw VzError(noRightsMessage());
}

// The order of the tests decides the answer when several fail. A user without rights hears
// NoRights even with the database down, and a missing factory shows only after rights and guard
// hold. Example: "member" for a logged-in user whose state lacks dbok gives GuardFailed.
Verdict check(const QString& key, const LoginState& s) {
    const Entry* e = find(key);
    if (!e) return Verdict::NoSuchEntry;
    if (e->action == Action::Quit) return Verdict::Go;   // ending the program needs no right
    if (!rightsAllow(*e, s)) return Verdict::NoRights;
    if (!guardHolds(*e, s)) return Verdict::GuardFailed;
    // Only windows need a factory. StartProgram, Nothing and the other actions pass as Go here.
    if (e->action == Action::OpenWindow && !hasFactory(key)) return Verdict::NotReady;
    return Verdict::Go;
}

// An empty factory unregisters the key, so hasFactory() turns false and check() answers NotReady
// for that window.
void registerFactory(const QString& entryKey, Factory f) {
    if (!f) {
        factories().remove(entryKey);
        return;
    }
    // Every window fills the work area, also a small one: its buttons may shrink to their captions.
    factories().insert(entryKey, [f = std::move(f)](QWidget* parent) {
        QWidget* w = f(parent);
        WindowFit::letButtonsShrink(w);
        return w;
    });
}

// An unknown key gives an empty Factory; callers test it or use hasFactory() first.
Factory factory(const QString& entryKey) { return factories().value(entryKey); }

bool hasFactory(const QString& entryKey) { return bool(factories().value(entryKey)); }

// Drops every registered factory, then puts the built-in one back, unwrapped as at first use.
void resetFactories() {
    factories().clear();
    addBuiltIns();
}

} // namespace WindowDispatch
