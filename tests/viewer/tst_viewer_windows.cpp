// Every document window carries the viewer tools its window description names: each button,
// pop-up item, slider and key is there, usable at every rights level, and does what it says on a
// picture in the window's own panel.
#include "books/idn_factories.h"
#include "books/kpbb_factories.h"
#include "bundles/ck_factories.h"
#include "bundles/ck_select_factory.h"
#include "bundles/mz_factories.h"
#include "cards/card_factories.h"
#include "sheets/sheet_factories.h"

#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "shell/ini.h"
#include "test_support.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// How a listed control is reached. The main test uses this to choose how to find the control and
// build its press. A Slider entry takes its own path: it checks that the slider is wired and then
// moves on without reaching the switch on the tool.
enum class Via { Button, Menu, Key, Slider };

// One expected control of a window. The caption is matched against a button's text, tool tip or
// accessible name, a menu action's text, or a slider's tool tip. The key is read only for
// Via::Key. The tool selects which check runs after the press.
struct Tool {
    Via via;
    QString caption;   // button text, hint or accessible name; menu text; slider hint
    ViewerTool tool;
    // Stays 0 for every button, item and slider entry. Only key() sets it, and only Via::Key
    // entries read it.
    int key = 0;
};

// One window of the table. The name is both the data-row label and the lookup key in makeWindow.
// make builds a new window on each call. tools is the full list that is checked one entry at a
// time against that window.
struct WindowTools {
    QString name;
    // Returns a raw pointer. Each test wraps it at once in a unique_ptr, so the window is
    // destroyed at the end of the row.
    std::function<QWidget*()> make;
    QList<Tool> tools;
};

// Builders that fill the leading Tool fields. For button and item, key keeps its default of 0.
Tool button(const QString& caption, ViewerTool tool) { return {Via::Button, caption, tool}; }
Tool item(const QString& caption, ViewerTool tool) { return {Via::Menu, caption, tool}; }
Tool key(int k, ViewerTool tool) { return {Via::Key, QString(), tool, k}; }
// The three lens sliders, all tagged Magnifier and each found by its tool tip. The Magnifier case
// in the main test looks up the same three captions as the magnification, rotation and opacity
// sliders, so the two places must keep matching text.
QList<Tool> sliders() {
    return {{Via::Slider, QStringLiteral("돋보기 배율 조절"), ViewerTool::Magnifier},
            {Via::Slider, QStringLiteral("돋보기 영역 회전"), ViewerTool::Magnifier},
            {Via::Slider, QStringLiteral("돋보기 투명도 조절"), ViewerTool::Magnifier}};
}
// The keyboard zoom entries of a window. The in and out keys are always included; F5 for the lens
// and F6 for cancel are added only when lens is true. For example, keys(F7, F8, true) gives four
// entries and keys(F10, F11, false) gives two.
QList<Tool> keys(int in, int out, bool lens) {
    QList<Tool> k = {key(in, ViewerTool::ZoomIn), key(out, ViewerTool::ZoomOut)};
    if (lens) k += {key(Qt::Key_F5, ViewerTool::Magnifier), key(Qt::Key_F6, ViewerTool::Cancel)};
    return k;
}
// The stamp, apply, lens, brightness, smoothing and rotation buttons of the view windows, and the
// pop-up items they share.
QList<Tool> viewButtons(const QString& lens, const QString& rotate90, const QString& rotate180) {
    // The two brightness buttons share one tool value. The Brightness case tells them apart by
    // whether the caption ends in '-'.
    return {button(QStringLiteral("마커"), ViewerTool::Stamp),
            button(QStringLiteral("적용"), ViewerTool::Apply),
            button(QStringLiteral("활성화 된 기능 취소"), ViewerTool::Cancel),
            button(lens, ViewerTool::Magnifier),
            button(QStringLiteral("돋보기 환경"), ViewerTool::LensSettings),
            button(QStringLiteral("명도 +"), ViewerTool::Brightness),
            button(QStringLiteral("명도 -"), ViewerTool::Brightness),
            button(QStringLiteral("화면보정"), ViewerTool::Smoothing),
            button(rotate90, ViewerTool::Rotate90),
            button(rotate180, ViewerTool::Rotate180)};
}
// Pop-up items shared by the card and book viewers. Reopen falls through to the default case, so
// it is only checked for being present and enabled.
QList<Tool> viewMenu() {
    return {item(QStringLiteral("다시 열기"), ViewerTool::Reopen),
            item(QStringLiteral("돋보기 실행"), ViewerTool::Magnifier),
            item(QStringLiteral("기능 적용"), ViewerTool::Apply),
            item(QStringLiteral("기능 취소"), ViewerTool::Cancel),
            item(QStringLiteral("90˚ 회전"), ViewerTool::Rotate90),
            item(QStringLiteral("180˚ 회전"), ViewerTool::Rotate180)};
}
// The pop-up items of the register windows. Only the lens item's caption changes from window to
// window.
QList<Tool> registerMenu(const QString& lens) {
    return {item(lens, ViewerTool::Magnifier), item(QStringLiteral("돋보기 취소"), ViewerTool::Cancel),
            item(QStringLiteral("90˚ 회전"), ViewerTool::Rotate90), item(QStringLiteral("180˚ 회전"), ViewerTool::Rotate180)};
}

// The table is built once, on the first call, as a function-local static. The data function stores
// row indices rather than names, so the test body depends on this order being the same on every
// call.
const QList<WindowTools>& inventory() {
    // The lambda is invoked at once, so the static is set up from the finished list.
    static const QList<WindowTools> table = [] {
        QList<WindowTools> t;
        // colour card register and change windows
        const QList<Tool> cardEdit = QList<Tool>{button(QStringLiteral("90˚"), ViewerTool::Rotate90),
                                                 button(QStringLiteral("180˚"), ViewerTool::Rotate180),
                                                 button(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                                                 button(QStringLiteral("취소"), ViewerTool::Cancel),
                                                 button(QStringLiteral("화면보정"), ViewerTool::Smoothing)}
                                     + registerMenu(QStringLiteral("돋보기 실행")) + keys(Qt::Key_F10, Qt::Key_F11, false)
                                     + sliders();
        // Both card keys share one tool list. k is captured by value, so each make still opens its
        // own kind after the loop variable is gone.
        for (const QString& k : {QStringLiteral("card_insert2"), QStringLiteral("card_select2")})
            t.append({k, [k] { return createCardWindow(k, nullptr); }, cardEdit});
        // card viewers
        const QList<Tool> cardView = viewButtons(QStringLiteral("돋보기 활성화"), QStringLiteral("90˚"), QStringLiteral("180˚"))
                                     + QList<Tool>{button(QStringLiteral("비율저장"), ViewerTool::ZoomStore),
                                                   button(QStringLiteral("흑/백 (그레이스케일) 이미지로 변환"), ViewerTool::BlackWhite),
                                                   item(QStringLiteral("흑/백 이미지 변환"), ViewerTool::BlackWhite),
                                                   item(QStringLiteral("마커 실행"), ViewerTool::Stamp)}
                                     + viewMenu() + keys(Qt::Key_F7, Qt::Key_F8, true) + sliders();
        // Same pattern as the register loop: two keys, one shared list, and k captured per row.
        for (const QString& k : {QStringLiteral("card_view2"), QStringLiteral("card_view")})
            t.append({k, [k] { return createCardWindow(k, nullptr); }, cardView});
        // survey-map viewer
        t.append({QStringLiteral("ck_view"), [] { return createCkViewWindow(nullptr); },
                  QList<Tool>{button(QStringLiteral("돋보기 활성화"), ViewerTool::Magnifier),
                              button(QStringLiteral("활성화 된 기능 취소"), ViewerTool::Cancel),
                              button(QStringLiteral(" 화면보정"), ViewerTool::Smoothing),
                              button(QStringLiteral("90˚"), ViewerTool::Rotate90),
                              button(QStringLiteral("180˚"), ViewerTool::Rotate180),
                              button(QStringLiteral("마커"), ViewerTool::Stamp),
                              button(QStringLiteral("적용"), ViewerTool::Apply),
                              button(QStringLiteral("명도 +"), ViewerTool::Brightness),
                              button(QStringLiteral("명도 -"), ViewerTool::Brightness),
                              item(QStringLiteral("다시 열기"), ViewerTool::Reopen),
                              item(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                              item(QStringLiteral("돋보기 취소"), ViewerTool::Cancel)}
                      + keys(Qt::Key_F7, Qt::Key_F8, true) + sliders()});
        // area-book viewer
        t.append({QStringLiteral("mz_view"), [] { return createMzViewWindow(nullptr); },
                  viewButtons(QStringLiteral("돋보기 활성화"), QStringLiteral("90도 회전"), QStringLiteral("180도 회전"))
                      + QList<Tool>{item(QStringLiteral("다시 열기"), ViewerTool::Reopen),
                                    item(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                                    item(QStringLiteral("돋보기 취소"), ViewerTool::Cancel)}
                      + keys(Qt::Key_F7, Qt::Key_F8, true) + sliders()});
        // area-book register and change windows: the lens settings stand visible beside the tools
        const QList<Tool> mzEdit = QList<Tool>{button(QStringLiteral("화면보정"), ViewerTool::Smoothing),
                                               button(QStringLiteral("90도 회전"), ViewerTool::Rotate90),
                                               button(QStringLiteral("180도 회전"), ViewerTool::Rotate180),
                                               button(QStringLiteral("돋보기 활성화"), ViewerTool::Magnifier),
                                               button(QStringLiteral("활성화 된 기능 취소"), ViewerTool::Cancel),
                                               button(QStringLiteral("화면 출력"), ViewerTool::Custom),
                                               item(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                                               item(QStringLiteral("돋보기 취소"), ViewerTool::Cancel),
                                               item(QStringLiteral("화면 출력"), ViewerTool::Custom)}
                                   + sliders();
        // mz_insert and mz_select share mzEdit. That list adds no keys, so no keyboard zoom or
        // lens key is checked in these two windows.
        t.append({QStringLiteral("mz_insert"), [] { return createMzInsertWindow(nullptr); }, mzEdit});
        t.append({QStringLiteral("mz_select"), [] { return createMzSelectWindow(nullptr); }, mzEdit});
        // map-sheet register, change and view windows
        for (const QString& kind : {QStringLiteral("wd"), QStringLiteral("pd"), QStringLiteral("zi")}) {
            // kind is captured by value, and the row name and factory key are built from it in the
            // same way. For example, "wd" gives wd_select, wd_insert and wd_view, so the loop adds
            // nine rows in all.
            t.append({kind + QStringLiteral("_select"), [kind] { return createSheetWindow(kind + QStringLiteral("_select"), nullptr); },
                      QList<Tool>{button(QStringLiteral("돋보기 활성화"), ViewerTool::Magnifier),
                                  button(QStringLiteral("활성화 된 기능 취소"), ViewerTool::Cancel),
                                  button(QStringLiteral(" 화면보정"), ViewerTool::Smoothing),
                                  button(QStringLiteral("90도 회전"), ViewerTool::Rotate90),
                                  button(QStringLiteral("180도 회전"), ViewerTool::Rotate180),
                                  button(QStringLiteral("화면 캡쳐 출력"), ViewerTool::Custom),
                                  item(QStringLiteral("다시 열기"), ViewerTool::Reopen),
                                  item(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                                  item(QStringLiteral("돋보기 취소"), ViewerTool::Cancel)}
                          + keys(Qt::Key_F7, Qt::Key_F8, true) + sliders()});
            // The insert rows use F10/F11 without the F5/F6 lens keys, unlike the select and view
            // rows.
            t.append({kind + QStringLiteral("_insert"), [kind] { return createSheetWindow(kind + QStringLiteral("_insert"), nullptr); },
                      QList<Tool>{button(QStringLiteral("화면보정"), ViewerTool::Smoothing),
                                  button(QStringLiteral("90˚"), ViewerTool::Rotate90),
                                  button(QStringLiteral("180˚"), ViewerTool::Rotate180),
                                  button(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                                  button(QStringLiteral("취소"), ViewerTool::Cancel),
                                  item(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                                  item(QStringLiteral("돋보기 취소"), ViewerTool::Cancel),
                                  item(QStringLiteral("화면 출력"), ViewerTool::Custom)}
                          + keys(Qt::Key_F10, Qt::Key_F11, false) + sliders()});
            // The view rows reuse F7/F8 with the lens keys, like the select rows.
            t.append({kind + QStringLiteral("_view"), [kind] { return createSheetWindow(kind + QStringLiteral("_view"), nullptr); },
                      QList<Tool>{button(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                                  button(QStringLiteral("돋보기 취소"), ViewerTool::Cancel),
                                  button(QStringLiteral("화면보정"), ViewerTool::Smoothing),
                                  button(QStringLiteral("90˚"), ViewerTool::Rotate90),
                                  button(QStringLiteral("180˚"), ViewerTool::Rotate180),
                                  item(QStringLiteral("다시 열기"), ViewerTool::Reopen),
                                  item(QStringLiteral("돋보기"), ViewerTool::Magnifier),
                                  item(QStringLiteral("돋보기 취소"), ViewerTool::Cancel)}
                          + keys(Qt::Key_F7, Qt::Key_F8, true) + sliders()});
        }
        // book register windows
        const QList<Tool> bookRegister = QList<Tool>{button(QStringLiteral(" 화면보정"), ViewerTool::Smoothing),
                                                     button(QStringLiteral("90도 회전"), ViewerTool::Rotate90),
                                                     button(QStringLiteral("180도 회전"), ViewerTool::Rotate180),
                                                     button(QStringLiteral("돋보기 활성화"), ViewerTool::Magnifier),
                                                     button(QStringLiteral("돋보기 기능 취소"), ViewerTool::Cancel)}
                                         + registerMenu(QStringLiteral("돋보기 실행")) + keys(Qt::Key_F7, Qt::Key_F8, false)
                                         + sliders();
        // idn_insert, kp_insert and bb_insert all check the same register list, with F7/F8 zoom
        // keys and no lens keys.
        t.append({QStringLiteral("idn_insert"), [] { return createIdnInsertWindow(nullptr); }, bookRegister});
        // kp and bb come from one factory that picks the window by the key it is given.
        for (const QString& k : {QStringLiteral("kp_insert"), QStringLiteral("bb_insert")})
            t.append({k, [k] { return createKpBbWindow(k, nullptr); }, bookRegister});
        // book viewers
        const QList<Tool> bookView = viewButtons(QStringLiteral("돋보기 활성화"), QStringLiteral("90도 회전"), QStringLiteral("180도 회전"))
                                     + viewMenu() + QList<Tool>{item(QStringLiteral("마커 실행"), ViewerTool::Custom)} + sliders();
        // idn_view and kp_view add a print-preview item and the F7/F8 keys with lens keys. bb_view
        // below gets neither, so no keys are tested there.
        t.append({QStringLiteral("idn_view"), [] { return createIdnViewWindow(nullptr); },
                  bookView + QList<Tool>{item(QStringLiteral("인쇄 미리보기"), ViewerTool::Custom)} + keys(Qt::Key_F7, Qt::Key_F8, true)});
        t.append({QStringLiteral("kp_view"), [] { return createKpBbWindow(QStringLiteral("kp_view"), nullptr); },
                  bookView + QList<Tool>{item(QStringLiteral("인쇄 미리보기"), ViewerTool::Custom)} + keys(Qt::Key_F7, Qt::Key_F8, true)});
        // bb_view is checked against bookView alone.
        t.append({QStringLiteral("bb_view"), [] { return createKpBbWindow(QStringLiteral("bb_view"), nullptr); }, bookView});
        // The finished list is moved into the static at its one-time initialisation.
        return t;
    }();
    // Every caller sees the same table object.
    return table;
}

// A window of the inventory, or one of the register and edit windows whose panel has no
// viewer tool set of its own, by its key.
QWidget* makeWindow(const QString& key) {
    // Windows in the table are built by their own make. Only keys missing from the table fall
    // through to the factories below.
    for (const WindowTools& row : inventory())
        if (row.name == key) return row.make();
    if (key == QStringLiteral("ck_insert")) return createCkInsertWindow(nullptr);
    if (key == QStringLiteral("ck_select")) return createCkSelectWindow(nullptr);
    if (key == QStringLiteral("idn_select")) return createIdnSelectWindow(nullptr);
    // kp_select and bb_select go to the shared factory with the key passed through unchanged.
    if (key == QStringLiteral("kp_select") || key == QStringLiteral("bb_select")) return createKpBbWindow(key, nullptr);
    // An unknown key gives nullptr, which each caller catches with QVERIFY.
    return nullptr;
}

// A 120x80 picture in one fill colour with two marked corners: red at the top left and blue at the
// bottom right. A 90° turn must give 80x120. A 180° turn must bring the blue pixel to (0,0). The
// brightness and black-and-white checks read (5,5), which is plain fill.
QImage testPicture() {
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(qRgb(100, 120, 140));
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(119, 79, qRgb(0, 0, 255));
    return img;
}

// findChildren searches recursively, so tool sets nested anywhere under the window are found.
QList<ViewerToolSet*> toolSets(QWidget* w) { return w->findChildren<ViewerToolSet*>(); }

// A button made by one of the window's tool sets whose text, hint or accessible name is `caption`.
QAbstractButton* findButton(QWidget* w, const QString& caption) {
    // Only the tool sets' tool bars and lens panels are searched, so a button with the same
    // caption elsewhere in the window is not matched. The first match in tool-set order is
    // returned.
    for (ViewerToolSet* set : toolSets(w)) {
        QList<QAbstractButton*> all = set->toolBar()->findChildren<QAbstractButton*>();
        // Buttons inside the lens panel are searched as well, because some rows list lens-panel
        // controls as buttons.
        if (set->lensPanel()) all += set->lensPanel()->findChildren<QAbstractButton*>();
        for (QAbstractButton* b : all)
            if (b->text() == caption || b->toolTip() == caption || b->accessibleName() == caption) return b;
    }
    return nullptr;
}

// Every QMenu child of the window is searched. The menu does not have to be open, and the first
// action with a matching text is returned.
QAction* findAction(QWidget* w, const QString& caption) {
    for (QMenu* m : w->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->text() == caption) return a;
    return nullptr;
}

// Searches the whole window rather than only the tool sets, matching on tool tip, and returns the
// first hit.
QSlider* findSlider(QWidget* w, const QString& hint) {
    for (QSlider* s : w->findChildren<QSlider*>())
        if (s->toolTip() == hint) return s;
    return nullptr;
}

// The first tool set that has a lens panel. Returns nullptr when none has one.
QGroupBox* lensPanel(QWidget* w) {
    for (ViewerToolSet* set : toolSets(w))
        if (set->lensPanel()) return set->lensPanel();
    return nullptr;
}

// The first tool set that has a brightness field. The Brightness case reads its text as the step
// count.
QLineEdit* brightnessField(QWidget* w) {
    for (ViewerToolSet* set : toolSets(w))
        if (set->brightnessField()) return set->brightnessField();
    return nullptr;
}

// Found by text. When a window has no such box this returns nullptr, and the Apply check skips
// that step.
QCheckBox* editedBox(QWidget* w) {
    for (QCheckBox* c : w->findChildren<QCheckBox*>())
        if (c->text() == QStringLiteral("수정출력")) return c;
    return nullptr;
}

} // namespace

// folders_ lives as long as the test object. The folders written to the profile in init therefore
// stay valid for every row and are removed only when the object is destroyed.
class TestViewerWindows : public QObject {
    Q_OBJECT
    QTemporaryDir folders_;
private slots:
    // Global data: each test function runs once for every backend row.
    void initTestCase_data() { VZ_BACKENDS(); }
    // Runs before every data row. The backend, the home folder, the stamp bitmaps and the profile
    // folders are all set up again, so rows do not depend on one another.
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        QDir().mkpath(AppPaths::toolsDir());
        // A 16x12 magenta bitmap saved under three names in the tools folder. A failed save fails
        // the row at once.
        QImage stamp(16, 12, QImage::Format_RGB32);
        stamp.fill(Qt::magenta);
        for (const char* n : {"NameMarker01.bmp", "NameMarker06.bmp", "NameMarker07.bmp"})
            QVERIFY(stamp.save(AppPaths::toolsDir() + QLatin1String(n), "BMP"));
        // every kind's store, restore and scan folders
        ProfileFile ini = Ini();
        // Each of the ten kinds gets three keys, each pointing at its own subfolder with a
        // trailing slash. For example, kind "card" with key "savedir" gives <temp>/card/savedir/.
        for (const char* kind : {"card", "card2", "ck", "mz", "wd", "pd", "zi", "idn", "kp", "bb"}) {
            for (const char* key : {"savedir", "redir", "opendir"}) {
                const QString dir = folders_.path() + QStringLiteral("/%1/%2").arg(QLatin1String(kind), QLatin1String(key));
                QDir().mkpath(dir);
                ini.writeString(QLatin1String(kind), QLatin1String(key), dir + QLatin1Char('/'));
            }
        }
    }

    // One row for each table window at each of the levels 0 and 2, so there are twice as many rows
    // as table entries. Rows carry the index, which the test uses to look the window up again.
    void everyViewerToolIsThereEnabledAndWired_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("level");
        for (int i = 0; i < inventory().size(); ++i)
            for (int level : {0, 2})
                QTest::newRow(qPrintable(QStringLiteral("%1 level %2").arg(inventory()[i].name).arg(level))) << i << level;
    }
    // Checks each listed control in turn: it must be found, visible and enabled, and pressing it
    // on a freshly loaded picture must have its tool's effect.
    void everyViewerToolIsThereEnabledAndWired() {
        QFETCH(int, window);
        QFETCH(int, level);
        const WindowTools& row = inventory()[window];
        // The row's level is set before the window is built, so the visibility and enabled checks
        // hold at both levels.
        vztest::setUser(level, 3);
        MessageRecorder msgs(true);
        std::unique_ptr<QWidget> w(row.make());
        QVERIFY(w);
        w->resize(1400, 900);
        w->show();
        w->activateWindow();
        // Key presses are sent to the window, so it must be active before the first press.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The first image panel and zoom list under the window are the ones every check works on.
        ImagePanel* view = w->findChild<ImagePanel*>();
        ScaleCombo* zoom = w->findChild<ScaleCombo*>();
        QVERIFY(view && zoom);
        QVERIFY2(!toolSets(w.get()).isEmpty(), "the window builds its viewer tools from the shared tool set");
        // the register and change windows of the books, area books and map sheets and the map-sheet
        // viewers keep their lens settings in sight
        static const QStringList lensAlwaysShown = {
            QStringLiteral("idn_insert"), QStringLiteral("kp_insert"), QStringLiteral("bb_insert"),
            QStringLiteral("mz_insert"),  QStringLiteral("mz_select"), QStringLiteral("wd_insert"),
            QStringLiteral("pd_insert"),  QStringLiteral("zi_insert"), QStringLiteral("wd_select"),
            QStringLiteral("pd_select"),  QStringLiteral("zi_select"), QStringLiteral("wd_view"),
            QStringLiteral("pd_view"),    QStringLiteral("zi_view")};
        // Only windows on this list must show the lens panel and its sliders before any press. For
        // other windows the LensSettings case checks that the panel's visibility toggles instead.
        if (lensAlwaysShown.contains(row.name)) {
            QVERIFY2(lensPanel(w.get()) && lensPanel(w.get())->isVisibleTo(w.get()),
                     qPrintable(row.name + QStringLiteral(": lens settings not shown")));
            for (const Tool& t : row.tools)
                if (t.via == Via::Slider)
                    QVERIFY2(findSlider(w.get(), t.caption)->isVisibleTo(w.get()), qPrintable(row.name + QStringLiteral(": hidden ") + t.caption));
        }

        // Each tool starts from the same reset state, so one tool's effect cannot hide or fake
        // another's.
        for (const Tool& t : row.tools) {
            const QString what = t.via == Via::Key ? QKeySequence(t.key).toString() : t.caption;
            // a fresh picture at 100 % for every tool
            view->ClearLayers();
            view->setImage(testPicture());
            // Pan mode 1 is the starting point that the Magnifier, Stamp and Cancel checks compare
            // against (0 after the lens or stamp, 1 after cancel).
            view->setPanMode(1);
            zoom->chooseItem(zoom->findText(QStringLiteral("100%")));
            // Choosing the item alone is followed by ScaleComboChange, so the view scale is
            // applied before the next press.
            zoom->ScaleComboChange();
            // Taken after the reset and converted to RGB32, so the pixel comparisons below use one
            // format.
            const QImage before = view->image().convertToFormat(QImage::Format_RGB32);

            // Lookup and press are kept apart, so each case can prepare state first, for example
            // adding a magnifier before cancel.
            std::function<void()> press;
            if (t.via == Via::Button) {
                QAbstractButton* b = findButton(w.get(), t.caption);
                QVERIFY2(b, qPrintable(row.name + QStringLiteral(": no button ") + what));
                QVERIFY2(b->isVisibleTo(w.get()), qPrintable(row.name + QStringLiteral(": hidden ") + what));
                QVERIFY2(b->isEnabled(), qPrintable(row.name + QStringLiteral(": disabled ") + what));
                // a check box is clicked on its box, a button anywhere
                const QPoint at = qobject_cast<QCheckBox*>(b) ? QPoint(6, b->height() / 2) : b->rect().center();
                press = [b, at] { QTest::mouseClick(b, Qt::LeftButton, {}, at); };
            } else if (t.via == Via::Menu) {
                QAction* a = findAction(w.get(), t.caption);
                QVERIFY2(a, qPrintable(row.name + QStringLiteral(": no pop-up item ") + what));
                QVERIFY2(a->isEnabled(), qPrintable(row.name + QStringLiteral(": disabled ") + what));
                // trigger() fires the action without opening its menu.
                press = [a] { a->trigger(); };
            } else if (t.via == Via::Key) {
                // w is captured by reference and t by value; the int key is cast to Qt::Key for
                // keyClick.
                press = [&w, t] { QTest::keyClick(w.get(), Qt::Key(t.key)); };
            } else {
                QSlider* s = findSlider(w.get(), t.caption);
                QVERIFY2(s, qPrintable(row.name + QStringLiteral(": no slider ") + what));
                const MagnifierSettings old = view->magnifierSettings();
                // End is pressed when the slider is at its minimum, and Home otherwise, so the
                // value moves to the opposite end of its range.
                QTest::keyClick(s, s->value() == s->minimum() ? Qt::Key_End : Qt::Key_Home);
                const MagnifierSettings now = view->magnifierSettings();
                // Passes if any one of the three lens settings changed, since each slider drives a
                // different field.
                QVERIFY2(now.magnification != old.magnification || now.rotation != old.rotation || now.opacity != old.opacity,
                         qPrintable(row.name + QStringLiteral(": slider not wired ") + what));
                // The defaults are restored and continue skips the tool switch, so the next entry
                // starts from default lens settings.
                view->setMagnifierSettings(MagnifierSettings());
                continue;
            }

            // The message shared by the plain failure checks below.
            const QString fail = row.name + QStringLiteral(": nothing happened on ") + what;
            switch (t.tool) {
            // The sliders are set away from their defaults (50, -90, 40) and the smoothing box is
            // checked first. Switching the lens on must select a layer, set pan mode 0, put the
            // view's settings and the sliders back to 10, 0 and 255, and keep smoothing on.
            case ViewerTool::Magnifier: {
                // The sliders and the smoothing box as the clerk left them from an earlier lens:
                // magnifier on puts the three sliders back (opacity 255, magnification 10, turn 0)
                // and keeps the box.
                QSlider* magnification = findSlider(w.get(), QStringLiteral("돋보기 배율 조절"));
                QSlider* rotation = findSlider(w.get(), QStringLiteral("돋보기 영역 회전"));
                QSlider* opacity = findSlider(w.get(), QStringLiteral("돋보기 투명도 조절"));
                // The smoothing box is found by tool tip; if more than one matches, the last one
                // wins.
                QCheckBox* smooth = nullptr;
                for (QCheckBox* c : w->findChildren<QCheckBox*>())
                    if (c->toolTip() == QStringLiteral("돋보기 영역을 부드럽게 필터링")) smooth = c;
                QVERIFY2(magnification && rotation && opacity && smooth, qPrintable(row.name + QStringLiteral(": lens controls")));
                magnification->setValue(50);
                rotation->setValue(-90);
                opacity->setValue(40);
                smooth->setChecked(true);
                press();
                QVERIFY2(view->SelectedLayer() && view->PanMode() == 0, qPrintable(fail));
                const MagnifierSettings now = view->magnifierSettings();
                QVERIFY2(now.magnification == 10 && now.rotation == 0 && now.opacity == 255 && now.smooth,
                         qPrintable(row.name + QStringLiteral(": lens settings after ") + what
                                    + QStringLiteral(": %1 %2 %3 %4").arg(now.magnification).arg(now.rotation).arg(now.opacity).arg(now.smooth)));
                QVERIFY2(magnification->value() == 10 && rotation->value() == 0 && opacity->value() == 255 && smooth->isChecked(),
                         qPrintable(row.name + QStringLiteral(": sliders after ") + what));
                // Cleared again, so later lens entries in the same window also start from a
                // changed box.
                smooth->setChecked(false);
                break;
            }
            case ViewerTool::Cancel:
                // A magnifier is added first so there is something to cancel. Afterwards no layer
                // may be selected and the pan mode must be back to 1.
                view->addMagnifier(100);
                press();
                QVERIFY2(!view->SelectedLayer() && view->PanMode() == 1, qPrintable(fail));
                break;
            case ViewerTool::Rotate90:
                press();
                // 120x80 must become 80x120.
                QVERIFY2(view->imageSize() == QSize(80, 120), qPrintable(fail));
                break;
            case ViewerTool::Rotate180:
                press();
                // The blue pixel that sat at (119,79) before must now be at (0,0).
                QVERIFY2(view->image().pixel(0, 0) == before.pixel(119, 79), qPrintable(fail));
                break;
            case ViewerTool::Smoothing: {
                const bool was = view->smoothing();
                press();
                QVERIFY2(view->smoothing() != was, qPrintable(fail));
                // Pressed a second time to restore the original state, because the per-tool reset
                // does not touch smoothing.
                press();
                break;
            }
            case ViewerTool::LensSettings: {
                QGroupBox* panel = lensPanel(w.get());
                QVERIFY(panel);
                const bool was = panel->isVisible();
                press();
                // Only a change in visibility is required, in either direction.
                QVERIFY2(panel->isVisible() != was, qPrintable(fail));
                break;
            }
            case ViewerTool::Stamp:
                press();
                // The stamp tool must leave a selected layer and pan mode 0, as the lens does.
                QVERIFY2(view->SelectedLayer() && view->PanMode() == 0, qPrintable(fail));
                break;
            case ViewerTool::Apply: {
                QImage stamp(20, 20, QImage::Format_RGB32);
                stamp.fill(Qt::green);
                // A green 20x20 stamp placed at (50,30) covers (60,40). After applying, no layers
                // may remain and that pixel must be green in the picture itself.
                view->addStamp(stamp)->setLocation(QRectF(50, 30, 20, 20));
                press();
                QVERIFY2(view->layerCount() == 0 && view->image().pixel(60, 40) == qRgb(0, 255, 0), qPrintable(fail));
                // Windows with the edited-output box must have it ticked by the apply.
                if (QCheckBox* edited = editedBox(w.get())) QVERIFY2(edited->isChecked(), qPrintable(fail));
                break;
            }
            case ViewerTool::Brightness: {
                QLineEdit* counter = brightnessField(w.get());
                QVERIFY(counter);
                // Each brightness entry starts at "0". The plus case undoes its own step below, so
                // the next entry finds the counter at zero again.
                QCOMPARE(counter->text(), QStringLiteral("0"));
                if (t.caption.endsWith(QLatin1Char('-'))) {
                    // The first minus press comes with the count at 0. After the plus and minus
                    // pair, both the counter and pixel (5,5) must be back at their starting
                    // values.
                    press();   // nothing lightened yet: nothing to undo
                    QCOMPARE(counter->text(), QStringLiteral("0"));
                    QCOMPARE(view->image().pixel(5, 5), before.pixel(5, 5));
                    QTest::mouseClick(findButton(w.get(), QStringLiteral("명도 +")), Qt::LeftButton);
                    press();
                    QCOMPARE(counter->text(), QStringLiteral("0"));
                    QCOMPARE(view->image().pixel(5, 5), before.pixel(5, 5));
                } else {
                    press();
                    // One step lightens each channel by 5: (100,120,140) becomes (105,125,145),
                    // and the counter shows "1".
                    QVERIFY2(counter->text() == QStringLiteral("1") && view->image().pixel(5, 5) == qRgb(105, 125, 145),
                             qPrintable(fail));
                    QTest::mouseClick(findButton(w.get(), QStringLiteral("명도 -")), Qt::LeftButton);
                }
                break;
            }
            case ViewerTool::BlackWhite:
                press();
                // The fill colour at (5,5) must be black after conversion, read back in RGB32.
                QVERIFY2(view->image().convertToFormat(QImage::Format_RGB32).pixel(5, 5) == qRgb(0, 0, 0), qPrintable(fail));
                break;
            case ViewerTool::ZoomStore:
                // Index 3 is chosen, and the store must write it as the text "3" under card/vscale
                // in the profile.
                zoom->chooseItem(3);
                press();
                QVERIFY2(Ini().readString(QStringLiteral("card"), QStringLiteral("vscale"), QString()) == QStringLiteral("3"),
                         qPrintable(fail));
                break;
            case ViewerTool::ZoomIn:
            case ViewerTool::ZoomOut: {
                const int at = zoom->currentIndex();
                press();
                // The index must move by exactly one step. Starting from the 100% item leaves room
                // both ways.
                QVERIFY2(zoom->currentIndex() == at + (t.tool == ViewerTool::ZoomIn ? 1 : -1), qPrintable(fail));
                // The view scale must match the list, for example a 150 entry means a scale of
                // 1.5.
                QCOMPARE(view->scale() * 100, double(zoom->zoomNumber()));
                break;
            }
            // Custom and Reopen entries are only checked for being present and enabled.
            default:
                break;   // the window's own commands (reopen, prints) have tests of their own
            }
        }
    }

    // The view's area around the picture: black in the book viewers and the survey-map register
    // and edit windows, the dark slate grey elsewhere. Checked on the rendered window, around a
    // small picture and with no picture at all.
    void viewBackgroundAroundThePicture_data() {
        // Each row names a window and the colour expected outside the picture.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QColor>("background");
        const QColor black(0, 0, 0), slate(88, 88, 103);
        // These windows expect black.
        for (const char* k : {"idn_view", "kp_view", "bb_view", "ck_insert", "ck_select"}) QTest::newRow(k) << QString::fromLatin1(k) << black;
        for (const char* k : {"idn_insert", "kp_insert", "bb_insert", "ck_view", "mz_view", "card_view", "wd_view"})
            QTest::newRow(k) << QString::fromLatin1(k) << slate;
    }
    // Renders the window itself and reads pixels from the grab, so what is tested is what is
    // actually drawn.
    void viewBackgroundAroundThePicture() {
        QFETCH(QString, window);
        QFETCH(QColor, background);
        vztest::setUser(0, 3);
        MessageRecorder msgs(true);
        std::unique_ptr<QWidget> w(makeWindow(window));
        QVERIFY(w);
        // Clears any maximised or minimised state, so the resize below sets the size.
        w->setWindowState(Qt::WindowNoState);
        w->resize(1400, 900);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ImagePanel* view = w->findChild<ImagePanel*>();
        ScaleCombo* zoom = w->findChild<ScaleCombo*>();
        QVERIFY(view && zoom);
        // The viewport must be over 200 px each way, so the probes near its corners lie outside a
        // 120x80 picture at 100%.
        QVERIFY(view->isVisible() && view->viewport()->width() > 200 && view->viewport()->height() > 200);

        // The whole window is grabbed on each call. The viewport point is mapped to window
        // coordinates and scaled by the grab's device pixel ratio, so the reading stays correct on
        // high-DPI screens.
        auto shownAt = [&](const QPointF& inViewport) {
            const QImage shot = w->grab().toImage();
            const QPoint p = view->viewport()->mapTo(w.get(), inViewport.toPoint()) * shot.devicePixelRatio();
            return QColor(shot.pixel(p));
        };
        const QRect vp = view->viewport()->rect();
        // Probes 2 px in from the bottom-right, top-right and bottom-left corners; the top-left
        // corner is not probed.
        const QList<QPointF> around = {QPointF(vp.right() - 2, vp.bottom() - 2), QPointF(vp.right() - 2, 2), QPointF(2, vp.bottom() - 2)};

        // With no picture, the whole viewport must show the background.
        view->clearImage();
        for (const QPointF& at : around) QCOMPARE(shownAt(at), background);

        view->setImage(testPicture());
        zoom->chooseItem(zoom->findText(QStringLiteral("100%")));
        zoom->ScaleComboChange();
        // The picture's centre, (60,40), mapped to the view, must show the fill colour.
        QCOMPARE(shownAt(view->imageToView(QPointF(60, 40))), QColor(100, 120, 140));
        for (const QPointF& at : around) QCOMPARE(shownAt(at), background);
        // Saves a picture of the rendered window for each row.
        vztest::saveShot(w.get(), QStringLiteral("background_%1").arg(window));
    }

    // A click on the picture gives the zoom list the keyboard focus, so the clerk can type a zoom
    // at once: in every window with an image panel.
    void viewClickFocusesTheZoomList_data() {
        // Rows for every table window plus five windows built only through makeWindow.
        QTest::addColumn<QString>("window");
        for (const WindowTools& row : inventory()) QTest::newRow(qPrintable(row.name)) << row.name;
        for (const char* k : {"ck_insert", "ck_select", "idn_select", "kp_select", "bb_select"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    // Moves the focus to another field, clicks the picture, and expects the zoom list to take the
    // focus.
    void viewClickFocusesTheZoomList() {
        QFETCH(QString, window);
        vztest::setUser(0, 3);
        MessageRecorder msgs(true);
        std::unique_ptr<QWidget> w(makeWindow(window));
        QVERIFY(w);
        w->resize(1400, 900);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        ImagePanel* view = w->findChild<ImagePanel*>();
        ScaleCombo* zoom = w->findChild<ScaleCombo*>();
        // The zoom list must be bound to this same image panel.
        QVERIFY(view && zoom && zoom->panel() == view);
        view->setImage(testPicture());
        view->setPanMode(1);
        // The last visible, enabled, focusable line edit is used. The zoom list's own editor is
        // skipped, because it is a child of the list. The row fails if no such field exists.
        QWidget* elsewhere = nullptr;   // any other field of the window that takes the focus
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->isVisibleTo(w.get()) && e->isEnabled() && e->parent() != zoom && e->focusPolicy() != Qt::NoFocus) elsewhere = e;
        QVERIFY(elsewhere);
        elsewhere->setFocus();
        QVERIFY(!zoom->hasFocus());
        // The click goes to the viewport while the view is in pan mode 1.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY2(zoom->hasFocus(), qPrintable(window + QStringLiteral(": the zoom list did not take the focus")));
    }

    // The output and measuring controls of the view windows carry the hints the clerk reads on them.
    void outputControlsCarryTheirHints_data() {
        // Each row names a window and a flat list of caption and hint pairs.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("pairs");   // caption, hint, caption, hint, ...
        const QStringList card = {QStringLiteral("프린터변경"), QStringLiteral("기본 프린터 변경"),
                                  QStringLiteral("수정출력"), QStringLiteral("수정된 이미지 출력")};
        const QStringList book = {QStringLiteral("프린터 변경"), QStringLiteral("기본 프린터 변경"),
                                  QStringLiteral("출력"), QStringLiteral("프린터 출력"),
                                  QStringLiteral("수정출력"), QStringLiteral("수정된 이미지 출력")};
        QTest::newRow("card_view2") << QStringLiteral("card_view2") << card;
        QTest::newRow("card_view") << QStringLiteral("card_view") << card;
        QTest::newRow("idn_view") << QStringLiteral("idn_view") << book;
        QTest::newRow("kp_view") << QStringLiteral("kp_view") << book;
        QTest::newRow("bb_view") << QStringLiteral("bb_view") << book;
        QTest::newRow("mz_view") << QStringLiteral("mz_view")
                                 << QStringList{QStringLiteral("설정"), QStringLiteral("기본 프린터 변경"),
                                                QStringLiteral("출력"), QStringLiteral("프린터 출력"),
                                                QStringLiteral("수정출력"), QStringLiteral("수정된 이미지 출력")};
        // the measuring buttons of the map viewers
        QTest::newRow("ck_view") << QStringLiteral("ck_view")
                                 << QStringList{QStringLiteral("거리, 면적 측정"), QStringLiteral("거리, 면적 측정")};
        for (const char* k : {"wd_view", "pd_view", "zi_view"})
            QTest::newRow(k) << QString::fromLatin1(k)
                             << QStringList{QStringLiteral("거리, 면적 측정"), QStringLiteral("거리, 면적 측정"),
                                            QStringLiteral("종료(산출)"), QStringLiteral("종료 (산출)")};
    }
    void outputControlsCarryTheirHints() {
        QFETCH(QString, window);
        QFETCH(QStringList, pairs);
        // Every row runs at level 2 only.
        vztest::setUser(2, 3);
        MessageRecorder msgs(true);
        // Built from the table only, so every row here must name a table window.
        std::unique_ptr<QWidget> w;
        for (const WindowTools& row : inventory())
            if (row.name == window) w.reset(row.make());
        QVERIFY(w);
        w->show();
        // Steps by two. The i + 1 bound ignores any unpaired final caption.
        for (int i = 0; i + 1 < pairs.size(); i += 2) {
            QAbstractButton* found = nullptr;
            // Text and tool tip must both match; if several buttons match, the last one is used.
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->text() == pairs[i] && b->toolTip() == pairs[i + 1]) found = b;
            QVERIFY2(found, qPrintable(window + QStringLiteral(": no \"") + pairs[i] + QStringLiteral("\" hinted \"") + pairs[i + 1]
                                       + QLatin1Char('"')));
            QVERIFY2(found->isVisibleTo(w.get()) && found->isEnabled(), qPrintable(window + QStringLiteral(": unusable ") + pairs[i]));
        }
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestViewerWindows)
#include "tst_viewer_windows.moc"
