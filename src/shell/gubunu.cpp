/*
 * Edits the three levels of category codes in one window, with one tab per level, deepest level
 * first. Each tab pairs a grid of the stored rows with an entry form and register and change
 * buttons. A tab switch runs selChange, which refills the parent combo boxes and reloads that
 * tab's grid through LoadGrid; LoadGrid keeps the rows it read in listed_. Clicking a row copies
 * it into the entry through RowClick. Save builds the parent names from the combos, passes the
 * request to GubunStore::save and, once the store reports it done, reloads the affected combos and
 * grid.
 */
#include "shell/gubunu.h"

#include "platform/message_box.h"
#include "shell/byte_limited_edit.h"
#include "shell/grid.h"
#include "shell/grid_export.h"
#include "shell/gubun_store.h"
#include "shell/image_label.h"
#include "shell/window_help.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Background set on every grid row after each load.
const QColor kLight(255, 255, 247);

// Each call makes a fresh button with no parent; the layout built in withRefresh takes it over.
QToolButton* refreshButton() {
    auto* b = new QToolButton;
    b->setText(QStringLiteral("↻"));
    b->setToolTip(QStringLiteral("구·읍·면 새로고침"));
    return b;
}
} // namespace

Tgubun::Tgubun(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("토지대장 구분 관리"));
    // The window and its children are deleted when it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    sel = new QTabWidget(this);

    sgrid = new Grid;
    sgrid->setColumns({QStringLiteral("번호"), QStringLiteral("코드"), QStringLiteral("구분1명"), QStringLiteral("구분2명"), QStringLiteral("구분3명")},
                      {40, 56, 130, 130, 127});
    xgrid = new Grid;
    xgrid->setColumns({QStringLiteral("번호"), QStringLiteral("코드"), QStringLiteral("구분1명"), QStringLiteral("구분2명")}, {40, 56, 130, 130});
    ygrid = new Grid;
    ygrid->setColumns({QStringLiteral("번호"), QStringLiteral("코드"), QStringLiteral("구분1명")}, {40, 56, 130});

    skind1 = new QComboBox;
    skind2 = new QComboBox;
    xkind1 = new QComboBox;
    // Category names of at most 20 bytes of the data format: ten Korean syllables.
    gname3 = new ByteLimitedEdit(20);
    gname2 = new ByteLimitedEdit(20);
    gname1 = new ByteLimitedEdit(20);
    for (QLineEdit* e : {gname1, gname2, gname3}) e->setToolTip(QStringLiteral("최대 10자리"));

    // Builds one tab for a level: the grid on the left and the entry, buttons and optional export
    // on the right. The level captured here decides which grid, name field and store call Save and
    // RowClick use.
    auto makeTab = [this](int level, Grid* grid, QFormLayout* entry, const QString& listCaption, const QString& entryCaption, bool withExport) {
        auto* page = new QWidget;
        auto* listBox = new QGroupBox(listCaption);
        (new QVBoxLayout(listBox))->addWidget(grid);
        auto* entryBox = new QGroupBox(entryCaption);
        entryBox->setLayout(entry);
        auto* reg = new QPushButton(QStringLiteral("등록"));
        auto* chg = new QPushButton(QStringLiteral("수정"));
        connect(reg, &QPushButton::clicked, this, [this, level] { guardedCommand(this, [&] { Save(level, false); }); });
        connect(chg, &QPushButton::clicked, this, [this, level] { guardedCommand(this, [&] { Save(level, true); }); });
        // Return in the name field only moves focus to the register button; it does not save.
        connect(nameOf(level), &QLineEdit::returnPressed, reg, qOverload<>(&QWidget::setFocus));
        connect(grid, &QTableWidget::cellClicked, this, [this, level](int, int) { guardedCommand(this, [&] { RowClick(level); }); });
        auto* side = new QVBoxLayout;
        side->addWidget(entryBox);
        side->addWidget(reg);
        side->addWidget(chg);
        if (withExport) {
            auto* exportBox = new QGroupBox(QStringLiteral("내보내기"));
            auto* excel = new QPushButton(QStringLiteral("엑셀"));
            excel->setToolTip(QStringLiteral("엑셀로 보내기"));
            connect(excel, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { ExcelClick(); }); });
            (new QVBoxLayout(exportBox))->addWidget(excel);
            side->addWidget(exportBox);
        }
        side->addStretch();
        auto* lay = new QHBoxLayout(page);
        lay->addWidget(listBox, 1);
        lay->addLayout(side);
        return page;
    };

    auto withRefresh = [](QComboBox* box, QToolButton* b) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(box, 1);
        l->addWidget(b);
        return w;
    };
    // Three separate buttons are needed because a widget can sit in only one layout; r1 and r3
    // both refill the level-1 combos of both tabs.
    QToolButton* r1 = refreshButton();
    QToolButton* r2 = refreshButton();
    QToolButton* r3 = refreshButton();
    connect(r1, &QToolButton::clicked, this, [this] { guardedCommand(this, [&] { FillLevel1(); }); });
    connect(r2, &QToolButton::clicked, this, [this] { guardedCommand(this, [&] { FillLevel2(); }); });
    connect(r3, &QToolButton::clicked, this, [this] { guardedCommand(this, [&] { FillLevel1(); }); });

    auto* e3 = new QFormLayout;
    e3->addRow(newFieldCaption(QStringLiteral(" 등록할 구분1명 :"), skind1), withRefresh(skind1, r1));
    e3->addRow(newFieldCaption(QStringLiteral(" 등록할 구분2명 :"), skind2), withRefresh(skind2, r2));
    e3->addRow(newFieldCaption(QStringLiteral(" 등록할 구분3명 :"), gname3), gname3);
    auto* e2 = new QFormLayout;
    e2->addRow(newFieldCaption(QStringLiteral(" 등록할 구분1명 :"), xkind1), withRefresh(xkind1, r3));
    e2->addRow(newFieldCaption(QStringLiteral(" 등록할 구분2명 :"), gname2), gname2);
    auto* e1 = new QFormLayout;
    e1->addRow(newFieldCaption(QStringLiteral(" 등록할 구분1명 :"), gname1), gname1);

    // The tabs are added deepest level first, so tab index 0 is level 3, 1 is level 2 and 2 is
    // level 1; selChange relies on this order.
    sel->addTab(makeTab(3, sgrid, e3, QStringLiteral("등록된 구분3"), QStringLiteral("구분3 등록"), true), QStringLiteral("구분3"));
    sel->addTab(makeTab(2, xgrid, e2, QStringLiteral("등록된 구분2"), QStringLiteral("구분2 등록"), false), QStringLiteral("구분2"));
    sel->addTab(makeTab(1, ygrid, e1, QStringLiteral("등록된 구분1"), QStringLiteral("구분1 등록"), false), QStringLiteral("구분1"));

    // A level-1 name chosen by hand refills the level-2 combo with its children; activated fires
    // only on a user choice, not on the setCurrentText calls in RowClick.
    connect(skind1, qOverload<int>(&QComboBox::activated), this, [this](int) {
        guardedCommand(this, [&] { FillLevel2(); });
        skind2->setFocus();
    });
    connect(skind2, qOverload<int>(&QComboBox::activated), gname3, qOverload<>(&QWidget::setFocus));
    connect(xkind1, qOverload<int>(&QComboBox::activated), gname2, qOverload<>(&QWidget::setFocus));
    // The connection is made after the tabs were added, so adding the first tab did not run
    // selChange; the constructor's last line runs it once.
    connect(sel, &QTabWidget::currentChanged, this, [this](int) { guardedCommand(this, [&] { selChange(); }); });

    auto* close = new QPushButton(QStringLiteral("닫기"));
    close->setToolTip(QStringLiteral("종료"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(sel, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    lay->addLayout(bottom);

    WindowHelp::install(this, QStringLiteral("4_5_h.htm"));
    guardedCommand(this, [&] { selChange(); });
}

// Any level other than 2 or 3 maps to the level-1 grid and field.
Grid* Tgubun::gridOf(int level) const { return level == 3 ? sgrid : level == 2 ? xgrid : ygrid; }
QLineEdit* Tgubun::nameOf(int level) const { return level == 3 ? gname3 : level == 2 ? gname2 : gname1; }

// Both level-1 combos get the same names and select the first one, or none when the list is empty.
// The level-2 combo is not refilled here; callers that need it call FillLevel2 afterwards.
void Tgubun::FillLevel1() {
    const QStringList names = GubunStore::level1Names();
    for (QComboBox* b : {xkind1, skind1}) {
        b->clear();
        b->addItems(names);
        b->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
}

// The children listed depend on skind1's current text, so this must run after any change to
// skind1's items.
void Tgubun::FillLevel2() {
    skind2->clear();
    skind2->addItems(GubunStore::level2Names(skind1->currentText()));
    skind2->setCurrentIndex(skind2->count() ? 0 : -1);
}

// Reads the level's rows from the store and keeps them in listed_ under the level's index, so that
// Save can find the row as it was shown. Each grid row is the code followed by the row's cells:
// code 12 with cells {A, B} becomes 12, A, B. RowClick and Save read the code back from column 1
// and the names from column 2 on. The name entry is cleared after each load.
void Tgubun::LoadGrid(int level) {
    Grid* g = gridOf(level);
    g->clearRows();
    const QList<GubunRow>& rows = listed_[level] =
        level == 3 ? GubunStore::list3() : level == 2 ? GubunStore::list2() : GubunStore::list1();
    for (const GubunRow& r : rows) g->addRow(QStringList{QString::number(r.code)} + r.cells);
    g->setAllRowBackground(kLight);
    nameOf(level)->clear();
}

// Index 0 is level 3 and needs both combo levels, index 1 needs only the level-1 combo, and index
// 2 needs none.
void Tgubun::selChange() {
    switch (sel->currentIndex()) {
    case 0: FillLevel1(); FillLevel2(); LoadGrid(3); gname3->setFocus(); break;
    case 1: FillLevel1(); LoadGrid(2); gname2->setFocus(); break;
    default: LoadGrid(1); gname1->setFocus(); break;
    }
}

// Row 0 means no data row is selected; a row whose code cell is empty is ignored.
void Tgubun::RowClick(int level) {
    Grid* g = gridOf(level);
    const int row = g->selectedDataRow();
    if (row == 0 || g->cell(1, row).isEmpty()) return;
    if (level == 3) {
        // When the level-1 name is not among skind1's items, setCurrentText leaves the choice
        // unchanged, so the edit text is set instead.
        skind1->setCurrentText(g->cell(2, row));
        if (skind1->currentText() != g->cell(2, row)) skind1->setEditText(g->cell(2, row));
        // Setting skind1 emitted no activated, so skind2 keeps its items. The row's level-2 name
        // is selected if present, or appended and selected when absent, so the entry shows the row
        // as listed.
        const int i2 = skind2->findText(g->cell(3, row));
        if (i2 >= 0) skind2->setCurrentIndex(i2);
        else {
            skind2->addItem(g->cell(3, row));
            skind2->setCurrentIndex(skind2->count() - 1);
        }
        gname3->setText(g->cell(4, row));
    } else if (level == 2) {
        // If the level-1 name is not among xkind1's items, xkind1 keeps its current choice.
        xkind1->setCurrentText(g->cell(2, row));
        gname2->setText(g->cell(3, row));
    } else {
        gname1->setText(g->cell(2, row));
    }
}

// Registers (change false) or changes a row. The row to change is the selected one, or the first
// row when nothing is selected. Save returns without a message when the grid is empty or the row's
// code is not among the rows read by the last LoadGrid.
void Tgubun::Save(int level, bool change) {
    Grid* g = gridOf(level);
    const GubunRow* shown = nullptr;   // the row to change as the list shows it
    if (change) {
        const int row = g->selectedDataRow() > 0 ? g->selectedDataRow() : (g->dataRowCount() > 0 ? 1 : 0);
        if (row == 0) return;
        const int code = g->cell(1, row).toInt();
        // shown points into listed_[level]. It stays valid because only LoadGrid replaces that
        // list, and LoadGrid runs after the store call. With duplicate codes the last match wins.
        for (const GubunRow& r : listed_[level])
            if (code > 0 && r.code == code) shown = &r;
        if (!shown) return;
    }
    QLineEdit* name = nameOf(level);
    QStringList parents;
    // Parent names are taken from the combos' current text; level 1 passes an empty list.
    if (level == 3) parents = {skind1->currentText(), skind2->currentText()};
    if (level == 2) parents = {xkind1->currentText()};
    const QString question = change ? (level == 3 ? QStringLiteral("선택한 구분3을 수정하겠습니까?")
                                        : level == 2 ? QStringLiteral("선택한 구분2를 수정하겠습니까?")
                                                     : QStringLiteral("선택한 구분1을 수정하겠습니까?"))
                                     : (level == 3 ? QStringLiteral("입력한 구분3을 등록하겠습니까?")
                                        : level == 2 ? QStringLiteral("입력한 구분2를 등록하겠습니까?")
                                                     : QStringLiteral("입력한 구분1을 등록하겠습니까?"));
    // Captures question by reference; question lives until save returns.
    const auto confirm = [&] { return Msg::ask(this, question); };
    // With no shown row, code 0 asks the store for a new row.
    const GubunResult r = shown ? GubunStore::save(level, *shown, parents, name->text(), confirm)
                                : GubunStore::save(level, 0, parents, name->text(), confirm);
    // Nothing returns silently. Refused shows the message and selects the name for retyping. Done
    // shows the message and reloads.
    if (r.kind == GubunResult::Nothing) return;
    Msg::info(this, r.message);
    if (r.kind == GubunResult::Refused) {
        name->setFocus();
        name->selectAll();
        return;
    }
    // A new or changed level-2 name can be a child of skind1's level-1 name, so FillLevel2
    // refreshes the level-3 tab's combo. A level-1 change refreshes both level-1 combos.
    if (level == 3) LoadGrid(3);
    if (level == 2) { FillLevel2(); LoadGrid(2); }
    if (level == 1) { FillLevel1(); LoadGrid(1); }
    name->setFocus();
}

// Only the level-3 tab has the export button, so the level-3 grid is the one exported.
void Tgubun::ExcelClick() { GridExport::toSpreadsheet(this, sgrid, QStringLiteral("구분목록")); }
