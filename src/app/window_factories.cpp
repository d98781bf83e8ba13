// The program's window factories: one line per tool bar entry whose window exists. The entry
// keys are those of src/shell/dispatch.cpp; an entry without a line here stays in the tool bar
// and says "준비 중인 기능입니다." when pressed. The settings window registers itself (shell).
#include "app/window_factories.h"

#include "shell/dispatch.h"

// ---- windows of the other subsystems: add their headers here ----
#include "bundles/ck_factories.h"
#include "bundles/ck_select_factory.h"
#include "bundles/mz_factories.h"
#include "books/idn_factories.h"
#include "books/kpbb_factories.h"
#include "bundles/gdb_factories.h"
#include "cards/card_factories.h"
#include "search/total_view_factory.h"
#include "sheets/sheet_factories.h"
#include "shell/CADViewu.h"
#include "shell/fchecku.h"
#include "shell/gubunu.h"
#include "shell/memberu.h"

void registerWindowFactories() {
    using WindowDispatch::registerFactory;

    // ---- register the windows here, one line each ----
    registerFactory(QStringLiteral("cadview"), createCadViewWindow);
    registerFactory(QStringLiteral("fcheck"), [](QWidget* p) -> QWidget* { return new Tfcheck(p); });
    registerFactory(QStringLiteral("gubun"), [](QWidget* p) -> QWidget* { return new Tgubun(p); });
    registerFactory(QStringLiteral("member"), [](QWidget* p) -> QWidget* { return new Tmember(p); });
    registerFactory(QStringLiteral("ck_insert"), createCkInsertWindow);
    registerFactory(QStringLiteral("ck_select"), createCkSelectWindow);
    registerFactory(QStringLiteral("ck_view"), createCkViewWindow);
    registerFactory(QStringLiteral("mz_insert"), createMzInsertWindow);
    registerFactory(QStringLiteral("mz_select"), createMzSelectWindow);
    registerFactory(QStringLiteral("mz_view"), createMzViewWindow);
    for (const char* key : {"card_insert2", "card_select2", "card_view2", "card_view"}) {
        const QString k = QLatin1String(key);
        registerFactory(k, [k](QWidget* p) { return createCardWindow(k, p); });
    }
    registerFactory(QStringLiteral("idn_insert"), createIdnInsertWindow);
    registerFactory(QStringLiteral("idn_select"), createIdnSelectWindow);
    registerFactory(QStringLiteral("idn_view"), createIdnViewWindow);
    registerFactory(QStringLiteral("gdb_insert"), createGdbInsertWindow);
    registerFactory(QStringLiteral("gdb_select"), createGdbSelectWindow);
    registerFactory(QStringLiteral("gdb_view"), createGdbViewWindow);
    for (const char* key : {"kp_insert", "bb_insert", "kp_select", "bb_select", "kp_view", "bb_view"}) {
        const QString k = QLatin1String(key);
        registerFactory(k, [k](QWidget* p) { return createKpBbWindow(k, p); });
    }
    for (const char* kind : {"zi", "wd", "pd"})
        for (const char* role : {"_insert", "_select", "_view"}) {
            const QString key = QLatin1String(kind) + QLatin1String(role);
            registerFactory(key, [key](QWidget* p) { return createSheetWindow(key, p); });
        }
    registerFactory(QStringLiteral("total_view2"), createTotalViewWindow);
}
