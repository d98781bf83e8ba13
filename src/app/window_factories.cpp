// The program's window factories: one line per tool bar entry whose window exists. The entry
// keys are those of src/shell/dispatch.cpp; an entry without a line here stays in the tool bar
// and says "준비 중인 기능입니다." when pressed. The settings window registers itself (shell).
#include "app/window_factories.h"

#include "shell/dispatch.h"

// ---- windows of the other subsystems: add their headers here ----
#include "shell/CADViewu.h"
#include "shell/fchecku.h"
#include "shell/gubunu.h"
#include "shell/memberu.h"
#include "viewer/image_demo.h"

void registerWindowFactories() {
    using WindowDispatch::registerFactory;

    // ---- register the windows here, one line each ----
    registerFactory(QStringLiteral("cadview"), createCadViewWindow);
    registerFactory(QStringLiteral("fcheck"), [](QWidget* p) -> QWidget* { return new Tfcheck(p); });
    registerFactory(QStringLiteral("gubun"), [](QWidget* p) -> QWidget* { return new Tgubun(p); });
    registerFactory(QStringLiteral("member"), [](QWidget* p) -> QWidget* { return new Tmember(p); });
    // The scan viewer with every image tool, until the survey-map viewer takes this entry.
    registerFactory(QStringLiteral("ck_view"), createImageDemoWindow);
    //
    // Keys still waiting for their window:
    //   조회/출력  total_view2 card_view card_view2 idn_view mz_view bb_view kp_view ck_view zi_view wd_view
    //              pd_view gdb_view
        //   문서 등록  card_insert2 idn_insert mz_insert bb_insert kp_insert ck_insert zi_insert wd_insert
    //              pd_insert gdb_insert
    //   문서 수정  card_select2 idn_select mz_select bb_select kp_select ck_select zi_select wd_select
    //              pd_select gdb_select
    }
