/*
 * Lets a user with manage rights find survey result bundles, open one and edit it in a single
 * window. A search runs either by address, optional year range and kind, or by serial-number
 * range, and fills xgrid through fillResults. openRow reads one bundle into open_, fills the edit
 * fields, loads the parcel list (parcels_) and attachment list (attachments_) into their grids,
 * and shows the scan in ImgView. Each edit command checks rightsOk and open_, hands the change to
 * store_, then reloads the affected list. Data rows are 1-based, so grid row n pairs with
 * parcels_[n-1] or attachments_[n-1]. placing_, marker_ and attachmentShown_ track what the viewer
 * is doing.
 */
#include "bundles/ck_selectu.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "bundles/ck_select_factory.h"
#include "bundles/doc_window_blocks.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "shell/window_help.h"
#include "viewer/picture_dialog.h"
#include "viewer/image_panel.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Background given to every row filled by fillResults, LoadBundleParcels and
// LoadBundleAttachments.
const QColor kLoadedRow(0xFF, 0xFF, 0xDF); // rows read from the database
// Dashed form of a missing date; the survey-date check in suiButton15Click refuses it.
const QString kNoDate = QStringLiteral("0000-00-00");

// ---- lookups on the read-only tables ------------------------------------------------------------

// Code and name pairs of a lookup table, ordered by code.
QList<std::pair<QString, QString>> codeList(const QString& table) {
    // The table name is pasted into the SQL text; a table with no rows gives an empty list, which
    // loadLists turns into an index of -1.
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select xcode, xname from %1 order by xcode").arg(table)).exec();
    QList<std::pair<QString, QString>> out;
    while (q.next()) out.append({q.str(QStringLiteral("xcode")), q.str(QStringLiteral("xname"))});
    return out;
}

// Turns an eight-character yyyymmdd into yyyy-mm-dd, e.g. "20190305" gives "2019-03-05"; any other
// length, or all zeros, gives kNoDate. The characters are not checked to be digits.
QString ymdToDash(const QString& ymd) {
    if (ymd.size() != 8 || ymd == QLatin1String("00000000")) return kNoDate;
    return ymd.left(4) + QLatin1Char('-') + ymd.mid(4, 2) + QLatin1Char('-') + ymd.mid(6, 2);
}

// Same as ymdToDash, but a missing date becomes an empty string, so the result grid shows a blank
// cell instead of zeros.
QString ymdToDashOrEmpty(const QString& ymd) {
    const QString d = ymdToDash(ymd);
    return d == kNoDate ? QString() : d;
}

// Trimmed text as an int; text that is not a number gives 0, as QString::toInt does on failure.
int toInt(const QLineEdit* e) { return e->text().trimmed().toInt(); }

} // namespace

// ---- construction ---------------------------------------------------------------------------------

Tck_select::Tck_select(QWidget* parent, FileOps& ops) : QWidget(parent, Qt::Window) {
    // The three folders are read before store_ is built because CkEditStore takes the save and
    // restore folders. buildUi has to run before anything touches the widget members.
    setWindowTitle(QStringLiteral("측량결과도 수정"));
    const ProfileFile ini = Ini();
    opendir_ = ini.readString(QStringLiteral("ck"), QStringLiteral("opendir"), QString());
    savedir_ = ini.readString(QStringLiteral("ck"), QStringLiteral("savedir"), QString());
    redir_ = ini.readString(QStringLiteral("ck"), QStringLiteral("redir"), QString());
    store_ = std::make_unique<CkEditStore>(savedir_, redir_, ops);
    buildUi();
    // FormShow is deferred to the first show, since it switches tabs and moves focus, which needs
    // a visible window.
    DocWindow::onFirstShow(this, [this] { FormShow(); });
    // A missing key reads as "1", so the marker box starts ticked; closeEvent writes the value
    // back.
    marked->setChecked(ini.readString(QStringLiteral("ck"), QStringLiteral("marked"), QStringLiteral("1"))
                       == QLatin1String("1"));
    installKeys();
    // The lookup lists come from the database, so loading them goes through guardedCommand like
    // every command handler.
    guardedCommand(this, [&] { loadLists(); });
    // Also runs ClearCkEdit, which puts every edit field, both lists and the viewer into their
    // empty state before the first search.
    ClearCkSearch();
    // Only the buttons are hidden here; each of these commands also calls rightsOk itself.
    if (!Login().canManage()) {
        // The edit commands are not this user's: the buttons go, the commands refuse as well.
        for (QPushButton* b : {suiButton15, suiButton26, suiButton10, suiButton4, suiButton7, suiButton5,
                               suiButton6, suiButton11, suiButton12, suiButton3, suiButton2})
            b->setVisible(false);
    }
}

Tck_select::~Tck_select() = default;

// The caller receives a window it must show; WA_DeleteOnClose makes closing it destroy the object,
// so the caller keeps no ownership.
QWidget* createCkSelectWindow(QWidget* parent) {
    auto* w = new Tck_select(parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

// Builds a splitter with the three tabs on the left and the image viewer on the right, then
// connects every handler. All widget pointers used by the other methods are created here.
void Tck_select::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split);

    // ---- left: run panel and tabs ----
    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    auto* run = new QGroupBox(QStringLiteral("실행"), left);
    auto* runL = new QHBoxLayout(run);
    // Keys listed here are bound in installKeys, F5 to F8 directly and the lot-number keys through
    // bindLotKeys.
    legend_ = new QLabel(QStringLiteral("F1:본번증가  F2:부번증가  F3:부번삭제\nF5:마커시작  F6:지번추가\nF7:화면확대  F8:화면축소"), run);
    runL->addWidget(legend_, 1);
    suiButton26 = new QPushButton(QStringLiteral("묶음삭제"), run);
    suiButton26->setToolTip(QStringLiteral("선택한 도면과 지번을 삭제 (파일복구)"));
    runL->addWidget(suiButton26);
    lv->addWidget(run);

    // Tab indices matter: 0 is search and information, 1 is parcels, 2 is attachments. FormShow,
    // bundleIsOpen and suiButton26Click select tabs by these numbers.
    xsel = new QTabWidget(left);
    lv->addWidget(xsel, 1);

    // tab 0: search and information
    auto* t0 = new QWidget;
    auto* t0l = new QVBoxLayout(t0);
    auto* search = new QGroupBox(QStringLiteral("검색"), t0);
    auto* sg = new QGridLayout(search);
    AddressEntryOptions searchOpt;
    searchOpt.districtOrder = AddressEntryOptions::Order::ByName; // c_umgu order by umguname
    searchOpt.villageOrder = AddressEntryOptions::Order::ByName;
    xjuso = new AddressEntry(searchOpt, search);
    sg->addWidget(xjuso, 0, 0, 1, 3);
    // In serial mode (xswClick) the same field is the serial-number range, so both search paths
    // read their range from it.
    years = new YearRangeField(QStringLiteral(" 측량연도 :"), search);
    years->setCurrentYear();
    years->setClickFocusesFirst(false);   // outside the serial mode a click only ticks the box
    // feck, f_edate1 and f_edate2 are aliases of the range field's own widgets, kept under these
    // object names; the serial search refocuses f_edate1.
    feck = years->box();
    feck->setObjectName(QStringLiteral("feck"));
    f_edate1 = years->fdate();
    f_edate2 = years->rdate();
    f_edate1->setObjectName(QStringLiteral("f_edate1"));
    f_edate2->setObjectName(QStringLiteral("f_edate2"));
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(years);
    yearRow->addStretch(1);
    sg->addLayout(yearRow, 2, 0, 1, 3);
    dhck = new QCheckBox(QStringLiteral(" 이동종목 :"), search);
    auto* searchKinds = new ChoiceOnlyCombo(search);   // typed keys dropped; Enter moves to "검색"
    xkind = searchKinds;
    sg->addWidget(dhck, 3, 0);
    sg->addWidget(xkind, 3, 1, 1, 2);
    marked = new QCheckBox(QStringLiteral(" 검색 지번 마커 표기"), search);
    xsw = new QCheckBox(QStringLiteral(" 순번"), search);
    sg->addWidget(marked, 4, 0, 1, 2);
    sg->addWidget(xsw, 4, 2);
    ingbar = new QProgressBar(search);
    suiButton18 = new QPushButton(QStringLiteral("검색"), search);
    searchKinds->setNext(suiButton18);
    sg->addWidget(ingbar, 5, 0, 1, 2);
    sg->addWidget(suiButton18, 5, 2);
    t0l->addWidget(search);

    resultPanel = DocWindow::gridPanel(QStringLiteral("검색된 측량결과도"), t0, &xgrid);
    // addRow fills the columns from 1 onwards, so cell(1, row) is the serial number read by
    // openRow and resultRowOf. Column 0 has no caption, and only the first ten columns get widths.
    xgrid->setColumns({QString(), QStringLiteral("일련번호"), QStringLiteral("측량일자"), QStringLiteral("측량자"),
                       QStringLiteral("검사일자"), QStringLiteral("검사자"), QStringLiteral("종목"), QStringLiteral("축척"),
                       QStringLiteral("도호"), QStringLiteral("지번수"), QStringLiteral("path"), QStringLiteral("name")},
                      {30, 70, 80, 60, 80, 60, 90, 60, 40, 40});
    // Path and file name of the scan stay in the row but are not shown.
    xgrid->setColumnHidden(10, true);
    xgrid->setColumnHidden(11, true);
    t0l->addWidget(resultPanel, 1);

    auto* info = new QGroupBox(QStringLiteral("측량결과도 정보 수정"), t0);
    auto* il = new QVBoxLayout(info);
    suiButton15 = new QPushButton(QStringLiteral("수정"), info);
    il->addWidget(suiButton15, 0, Qt::AlignRight);
    resel = new QTabWidget(info);
    auto* dates = new QWidget;
    auto* df = new QFormLayout(dates);
    medate = new DashedDateField(dates);
    // The limit is 50 bytes; the tooltip counts it as 25 Hangul characters.
    mename = new ByteLimitedEdit(50, dates);
    msdate = new DashedDateField(dates);
    msname = new ByteLimitedEdit(50, dates);
    // Both date fields are judged by the store's database rules. store_ already exists here
    // because the constructor creates it before buildUi.
    for (DashedDateField* d : {medate, msdate}) d->setJudge([this](const QString& t) { return store_->base().badDate(t); });
    medate->setBadDateMessage(DashedDateField::surveyDateMessage());
    msdate->setBadDateMessage(DashedDateField::inspectionDateMessage());
    mename->setToolTip(QStringLiteral("최대 한글 25자리"));
    msname->setToolTip(QStringLiteral("최대 한글 25자리"));
    df->addRow(QStringLiteral("측량일자 :"), medate);
    df->addRow(QStringLiteral("측량자 :"), mename);
    df->addRow(QStringLiteral("검사일자 :"), msdate);
    df->addRow(QStringLiteral("검사자 :"), msname);
    resel->addTab(dates, QStringLiteral("일자"));
    auto* map = new QWidget;
    auto* mf = new QFormLayout(map);
    auto* doho = new SheetNumberField(map);
    mdoho = doho;
    auto* scales = new ChoiceOnlyCombo(map);
    mscale = scales;
    // A scale's position in this list is its stored xscale code; fillResults and openRow index the
    // same list.
    mscale->addItems(CkStore::scaleTexts());
    auto* kinds = new ChoiceOnlyCombo(map);
    kinds->setNext(mdoho, true);   // Enter or a choice moves to the sheet number
    mxkind = kinds;
    doho->setNext(mscale);
    mf->addRow(QStringLiteral("도호 :"), mdoho);
    mf->addRow(QStringLiteral("축척 :"), mscale);
    mf->addRow(QStringLiteral("종목 :"), mxkind);
    resel->addTab(map, QStringLiteral("도면정보"));
    // Builds one coordinate tab with four seven-digit fields starting at "0" and appends it to
    // resel. It is called twice, so the top corners land at tab 2 and the bottom corners at tab 3.
    auto corners = [&](const QString& caption, QLineEdit** x1, QLineEdit** y1, QLineEdit** x2, QLineEdit** y2) {
        auto* w = new QWidget;
        auto* g = new QGridLayout(w);
        for (QLineEdit** e : {x1, y1, x2, y2}) {
            *e = new NumberField(w, 7);
            (*e)->setText(QStringLiteral("0"));
        }
        g->addWidget(new QLabel(QStringLiteral("좌 X:")), 0, 0);
        g->addWidget(*x1, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Y:")), 0, 2);
        g->addWidget(*y1, 0, 3);
        g->addWidget(new QLabel(QStringLiteral("우 X:")), 1, 0);
        g->addWidget(*x2, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Y:")), 1, 2);
        g->addWidget(*y2, 1, 3);
        for (QLineEdit* e : {*x1, *y1, *x2, *y2}) e->setToolTip(QStringLiteral("최대 숫자7자리"));
        // The mark and apply buttons of each corner row are shown disabled; nothing enables them.
        for (int row : {0, 1}) {
            int column = 4;
            for (const QString& cap : {QStringLiteral("표기"), QStringLiteral("적용")}) {
                auto* b = new QPushButton(cap, w);
                b->setEnabled(false);
                g->addWidget(b, row, column++);
            }
        }
        resel->addTab(w, caption);
    };
    corners(QStringLiteral("상단좌표"), &mltx, &mlty, &mrtx, &mrty);
    corners(QStringLiteral("하단좌표"), &mlbx, &mlby, &mrbx, &mrby);
    remark = new QPlainTextEdit;
    remark->setToolTip(QStringLiteral("최대 한글 50자리"));
    // 100 bytes, the 50 Hangul characters of the tooltip.
    limitBytes(remark, 100);
    resel->addTab(remark, QStringLiteral("비고"));
    il->addWidget(resel);
    t0l->addWidget(info);
    xsel->addTab(t0, QStringLiteral("조회/정보수정"));

    // tab 1: parcels
    auto* t1 = new QWidget;
    auto* t1l = new QVBoxLayout(t1);
    parcelPanel = new QGroupBox(QStringLiteral("등록된 지번"), t1);
    auto* pl = new QVBoxLayout(parcelPanel);
    suiButton10 = new QPushButton(QStringLiteral("삭제"), parcelPanel);
    pl->addWidget(suiButton10, 0, Qt::AlignRight);
    zgrid = new Grid(parcelPanel);
    // Data cells 1 to 9 are district, village, land or forest, main number, sub number, land
    // category name, x and y on the scan, and a hidden xcode cell that LoadBundleParcels leaves
    // empty.
    zgrid->setColumns({QString(), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"),
                       QStringLiteral("본번"), QStringLiteral("부번"), QStringLiteral("목"), QStringLiteral("xp"),
                       QStringLiteral("yp"), QStringLiteral("xcode")},
                      {30, 70, 70, 40, 45, 45, 50, 50, 50});
    zgrid->setColumnHidden(9, true);
    pl->addWidget(zgrid);
    t1l->addWidget(parcelPanel, 1);
    auto* add = new QGroupBox(QStringLiteral("지번 추가"), t1);
    auto* ag = new QGridLayout(add);
    AddressEntryOptions parcelOpt;
    parcelOpt.districtOrder = AddressEntryOptions::Order::ByName;
    // The parcel entry lists villages by code, while the search entry lists them by name.
    parcelOpt.villageOrder = AddressEntryOptions::Order::ByCode;
    parcelOpt.codeTyping = false;   // the district is chosen from the list only
    rexjuso = new AddressEntry(parcelOpt, add);
    rexjuso->districtBox()->setObjectName(QStringLiteral("rexjuso1"));
    rexjuso->villageBox()->setObjectName(QStringLiteral("rexjuso2"));
    rexjuso->sanBox()->setObjectName(QStringLiteral("resan"));
    rexjuso->mainNumber()->setObjectName(QStringLiteral("rexjuso3"));
    rexjuso->subNumber()->setObjectName(QStringLiteral("rexjuso4"));
    auto* zimoks = new ChoiceOnlyCombo(add);   // typed keys dropped; Enter or a choice moves to "마커"
    zimok2 = zimoks;
    ag->addWidget(rexjuso, 0, 0, 1, 3);
    auto* zimokRow = new QHBoxLayout;
    zimokRow->addWidget(new QLabel(QStringLiteral("목 :")));
    zimokRow->addWidget(zimok2, 1);
    ag->addLayout(zimokRow, 1, 0, 1, 3);
    auto* pb = new QHBoxLayout;
    suiButton4 = new QPushButton(QStringLiteral("등록"), add);
    suiButton7 = new QPushButton(QStringLiteral("마커"), add);
    zimoks->setNext(suiButton7);
    suiButton5 = new QPushButton(QStringLiteral("수정"), add);
    suiButton6 = new QPushButton(QStringLiteral("일괄수정"), add);
    for (QPushButton* b : {suiButton4, suiButton7, suiButton5, suiButton6}) pb->addWidget(b);
    ag->addLayout(pb, 2, 0, 1, 3);
    t1l->addWidget(add);
    xsel->addTab(t1, QStringLiteral("지번수정"));

    // tab 2: attachments
    auto* t2 = new QWidget;
    auto* t2l = new QVBoxLayout(t2);
    const DocWindow::FileRow file = DocWindow::fileRow(QStringLiteral("등록된 첨부 서류"), QStringLiteral("도면선택"), t2,
                                                       DocWindow::FileRow::ButtonBefore);
    // The file row's folder and name fields hold the attachment picked in chooseAttachment;
    // suiButton12Click rebuilds the path from them.
    attachmentPanel = file.box;
    suiButton11 = file.choose;
    pathname2 = file.folder;
    imgname2 = file.name;
    t2l->addWidget(attachmentPanel);
    auto* listed = new QGroupBox(QStringLiteral("등록된 뒷면, 첨부서류"), t2);
    auto* ll = new QVBoxLayout(listed);
    auto* kr = new QHBoxLayout;
    kindbox = new ChoiceOnlyCombo(listed);   // typed keys dropped
    // The combo index is the attachment kind code: suiButton12Click and suiButton3Click store
    // currentIndex, and ygridDblClick sets it from a.kind.
    kindbox->addItems(CkStore::attachmentKindTexts());
    kr->addWidget(new QLabel(QStringLiteral("종류 :")));
    kr->addWidget(kindbox, 1);
    suiButton2 = new QPushButton(QStringLiteral("삭제"), listed);
    suiButton12 = new QPushButton(QStringLiteral("추가"), listed);
    suiButton3 = new QPushButton(QStringLiteral("수정"), listed);
    kr->addWidget(suiButton2);
    kr->addWidget(suiButton12);
    kr->addWidget(suiButton3);
    ll->addLayout(kr);
    ygrid = new Grid(listed);
    // cell(1, row) is the kind text and the hidden cell(2, row) is the file name.
    ygrid->setColumns({QString(), QStringLiteral("서류종류"), QStringLiteral("name")}, {30, 150});
    ygrid->setColumnHidden(2, true);
    ll->addWidget(ygrid, 1);
    t2l->addWidget(listed, 1);
    xsel->addTab(t2, QStringLiteral("뒷면, 첨부서류"));

    // ---- right: the viewer ----
    auto* right = new QWidget(split);
    auto* rv = new QVBoxLayout(right);
    auto* bar = new QHBoxLayout;
    ScaleCombo1 = new ScaleCombo(ScaleCombo::ListA, right);
    ScaleCombo1->setToolTip(QStringLiteral("화면비율"));
    ImgBar = new QProgressBar(right);
    // During placement the marker's paint handler writes the picture position it was drawn at into
    // these hidden fields; suiButton4Click reads them.
    vx = new QLineEdit(right);
    vy = new QLineEdit(right);
    vx->setReadOnly(true);
    vy->setReadOnly(true);
    vx->setVisible(false); // the hidden panel "마커 좌표"
    vy->setVisible(false);
    bar->addWidget(ScaleCombo1);
    bar->addWidget(ImgBar, 1);
    rv->addLayout(bar);
    ImgView = new ImagePanel(right);
    ImgView->setBackgroundColor(Qt::black);   // the map stands on black
    ScaleCombo1->setPanel(ImgView);
    rv->addWidget(ImgView, 1);
    // Extra width goes to the viewer; the left panel keeps its size.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);

    // ---- handlers ----
    auto guarded = [this](void (Tck_select::*f)()) { return [this, f] { guardedCommand(this, [&] { (this->*f)(); }); }; };
    connect(suiButton18, &QPushButton::clicked, this, guarded(&Tck_select::suiButton18Click));
    connect(suiButton15, &QPushButton::clicked, this, guarded(&Tck_select::suiButton15Click));
    connect(suiButton26, &QPushButton::clicked, this, guarded(&Tck_select::suiButton26Click));
    connect(suiButton7, &QPushButton::clicked, this, guarded(&Tck_select::suiButton7Click));
    connect(suiButton4, &QPushButton::clicked, this, guarded(&Tck_select::suiButton4Click));
    connect(suiButton5, &QPushButton::clicked, this, guarded(&Tck_select::suiButton5Click));
    connect(suiButton6, &QPushButton::clicked, this, guarded(&Tck_select::suiButton6Click));
    connect(suiButton10, &QPushButton::clicked, this, guarded(&Tck_select::suiButton10Click));
    connect(suiButton11, &QPushButton::clicked, this, guarded(&Tck_select::suiButton11Click));
    connect(suiButton12, &QPushButton::clicked, this, guarded(&Tck_select::suiButton12Click));
    connect(suiButton3, &QPushButton::clicked, this, guarded(&Tck_select::suiButton3Click));
    connect(suiButton2, &QPushButton::clicked, this, guarded(&Tck_select::suiButton2Click));
    connect(xsw, &QCheckBox::clicked, this, guarded(&Tck_select::xswClick));
    connect(xgrid, &Grid::rowActivated, this, [this](int row) { guardedCommand(this, [&] { xgridDblClick(row); }); });
    connect(ygrid, &Grid::rowActivated, this, [this](int row) { guardedCommand(this, [&] { ygridDblClick(row); }); });
    // cellClicked gives a 0-based table row, while zgridClick takes a 1-based data row, hence row
    // + 1.
    connect(zgrid, &QTableWidget::cellClicked, this, [this](int row, int) {
        guardedCommand(this, [&] { zgridClick(row + 1); });
    });
    // The search entry: Enter runs down to "검색"; the arrows step through the registered lot
    // numbers of c_ckjuso (the year range tested on each candidate's bundle) and search.
    xjuso->setAfterSubNumber(suiButton18);
    years->setSearchButton(suiButton18);
    // The arrow keys of the search entry step through the lot numbers of c_ckjuso and then run the
    // same search as the button.
    StepConfig step;
    step.table = StepTable::CkRowYear;
    step.trimmed = false;
    step.years = years;
    step.search = [this] { suiButton18Click(); };
    step.upHint = QStringLiteral("전 번지 바로 검색");
    step.downHint = QStringLiteral("후 번지 바로 검색");
    xjuso->setStepping(step);
    rexjuso->setAfterSubNumber(zimok2);
    // Clears marker_ whenever the panel drops that layer, so cancelPlacing never removes a layer
    // the panel no longer holds.
    connect(ImgView, &ImagePanel::layerRemoved, this, [this](PanelLayer* l) {
        if (l == marker_) marker_ = nullptr;
    });
    connect(resel, &QTabWidget::currentChanged, this, [this](int tab) {
        // The array index is the tab index of resel: dates, map information, top corners, bottom
        // corners, remark.
        QWidget* first[] = {msdate, mxkind, mltx, mlbx, remark};
        if (tab >= 0 && tab < 5) first[tab]->setFocus();
    });
    // Enter moves from survey date to surveyor, to inspection date, to inspector, and finally to
    // the 수정 button.
    QWidget* chain[] = {medate, mename, msdate, msname};
    for (int i = 0; i < 4; ++i) {
        QWidget* next = i < 3 ? chain[i + 1] : static_cast<QWidget*>(suiButton15);
        connect(static_cast<QLineEdit*>(chain[i]), &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
}

void Tck_select::installKeys() {
    // Each key is bound to this window through WindowKeys.
    auto key = [this](int k, std::function<void()> f) { WindowKeys::bind(this, k, std::move(f)); };
    WindowKeys::bindLotKeys(this, rexjuso);
    // F5 starts placing a marker for the parcel entry, and F6 registers the placed marker as a new
    // parcel.
    key(Qt::Key_F5, [this] { suiButton7Click(); });
    key(Qt::Key_F6, [this] { suiButton4Click(); });
    key(Qt::Key_F7, [this] { ScaleCombo1->stepZoom(+1); });
    key(Qt::Key_F8, [this] { ScaleCombo1->stepZoom(-1); });
    WindowHelp::install(this, QStringLiteral("3_15_h.htm"));
}

// Fills the district lists of both address entries and the kind and land-category combos. The
// search kinds start with "전체", carrying -1, followed by every c_ckkind row, while the edit kinds
// hold only the rows. Kind codes are stored as ints, land-category codes as strings.
void Tck_select::loadLists() {
    AddressEntry::LoadDistrictList({xjuso, rexjuso});
    xjuso->setNumbers(QString(), QString());
    rexjuso->setNumbers(QString(), QString());
    xkind->clear();
    xkind->addItem(QStringLiteral("전체"), -1);
    mxkind->clear();
    for (const auto& [code, name] : codeList(QStringLiteral("c_ckkind"))) {
        xkind->addItem(name, code.toInt());
        mxkind->addItem(name, code.toInt());
    }
    xkind->setCurrentIndex(0);
    mxkind->setCurrentIndex(mxkind->count() ? 0 : -1);
    zimok2->clear();
    for (const auto& [code, name] : codeList(QStringLiteral("c_zimok"))) zimok2->addItem(name, code);
    zimok2->setCurrentIndex(zimok2->count() ? 0 : -1);
}

// A missing restore folder is reported but does not stop the window; the delete commands check it
// again.
void Tck_select::FormShow() {
    if (!store_->restoreFolderExists()) Msg::error(this, CkEditStore::noRestoreMessage());
    // Both entries get the villages of their first district, the parcel tab's first.
    xsel->setCurrentIndex(1);
    guardedCommand(this, [&] { rexjuso->xjuso1Select(); });
    // Ends on the search tab with the focus on the district box, ready for the first search.
    xsel->setCurrentIndex(0);
    guardedCommand(this, [&] { xjuso->xjuso1Select(); });
    xjuso->districtBox()->setFocus();
}

// Stores the marker box's state for the next window, then accepts the close, which destroys the
// window through WA_DeleteOnClose.
void Tck_select::closeEvent(QCloseEvent* e) {
    guardedCommand(this, [&] {
        ProfileFile ini = Ini();
        ini.writeString(QStringLiteral("ck"), QStringLiteral("marked"),
                        marked->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    });
    e->accept();
}

// ---- state ----------------------------------------------------------------------------------------

bool Tck_select::rightsOk() {
    // Returns false after showing the store's rights message, so a caller can just return.
    if (Login().canManage()) return true;
    Msg::error(this, CkStore::rightsMessage());
    return false;
}

// With no bundle open it explains why, goes back to the search tab and puts the focus on the
// village box.
bool Tck_select::bundleIsOpen() {
    if (open_.isOpen()) return true;
    Msg::info(this, QStringLiteral("수정할 측량결과도를 먼저 선택하십시오!"));
    xsel->setCurrentIndex(0);
    xjuso->villageBox()->setFocus();
    return false;
}

// Clearing the results also closes any open bundle through ClearCkEdit.
void Tck_select::ClearCkSearch() {
    xgrid->clearRows();
    ingbar->setValue(0);
    resultPanel->setTitle(QStringLiteral("검색된 측량결과도"));
    ClearCkEdit();
}

// Resets open_ to a default bundle, which makes isOpen false and blocks every edit command.
// cancelPlacing runs before ClearLayers so the placing layer is removed while marker_ still points
// to it. The 추가 button stays disabled until chooseAttachment picks a file.
void Tck_select::ClearCkEdit() {
    open_ = CkOpenBundle{};
    cancelPlacing();
    ImgView->ClearLayers();
    ImgView->clearImage();
    ImgView->setPanMode(1);
    attachmentShown_ = false;
    ImgBar->setValue(0);
    ImgBar->setVisible(false);
    medate->setDashed(QString());
    msdate->setDashed(QString());
    mename->clear();
    msname->clear();
    mdoho->setText(QStringLiteral("0"));
    mscale->setCurrentIndex(0);
    for (QLineEdit* e : {mltx, mlty, mrtx, mrty, mlbx, mlby, mrbx, mrby}) e->setText(QStringLiteral("0"));
    remark->clear();
    zgrid->clearRows();
    parcels_.clear();
    parcelsReady_ = false;
    rexjuso->setNumbers(QString(), QString());
    ygrid->clearRows();
    attachments_.clear();
    attachmentsReady_ = false;
    pathname2->clear();
    imgname2->clear();
    kindbox->setCurrentIndex(0);
    suiButton12->setEnabled(false);
    parcelPanel->setTitle(QStringLiteral("등록된 지번"));
    attachmentPanel->setTitle(QStringLiteral("등록된 첨부 서류"));
}

// Can be called when nothing is being placed. It puts the pan mode back to 1 after suiButton7Click
// set it to 0.
void Tck_select::cancelPlacing() {
    if (marker_) ImgView->removeLayer(marker_);
    marker_ = nullptr;
    placing_ = false;
    vx->clear();
    vy->clear();
    ImgView->setPanMode(1);
}

// Linear scan of the serial-number column over data rows 1 to dataRowCount; returns 0 when the
// serial is not listed, which callers treat as no row.
int Tck_select::resultRowOf(qint64 xbun) const {
    for (int r = 1; r <= xgrid->dataRowCount(); ++r)
        if (xgrid->cell(1, r).toLongLong() == xbun) return r;
    return 0;
}

// ---- search ---------------------------------------------------------------------------------------

void Tck_select::xswClick() {
    // Serial mode hides the address entry (its arrows included), the kind filter and the marker
    // box; the year range becomes the serial-number range and back.
    const bool serial = xsw->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(xjuso), static_cast<QWidget*>(dhck), static_cast<QWidget*>(xkind),
                       static_cast<QWidget*>(marked)})
        w->setVisible(!serial);
    // The range field switches its meaning here; the search reads it through different ReadRange
    // calls in each mode.
    years->setSerialMode(serial);
}

// Serial mode searches by the serial range alone. Otherwise a district is required, the address
// must read, and the year range applies only when its box is active.
void Tck_select::suiButton18Click() {
    if (!rightsOk()) return;
    if (xsw->isChecked()) {
        const RangeRead r = years->ReadRange(); // "시작 일련번호가 끝 일련번호보다 큽니다! ..."
        if (!r.ok) return;
        // With an inactive range only the start serial is passed and the upper bound is left open.
        fillResults(store_->searchSerial(r.first, r.active ? std::optional<qint64>(r.last) : std::nullopt));
        f_edate1->setFocus();
        f_edate1->selectAll();
        return;
    }
    if (xjuso->districtText().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("조회할 지역구를 선택하십시오!"));
        xjuso->districtBox()->setFocus();
        return;
    }
    const std::optional<ParcelAddress> a = xjuso->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"));
    if (!a) return;
    // Calls the base-class ReadRange with the year message, as opposed to the serial message used
    // in serial mode.
    const RangeRead y = years->NumberRangeField::ReadRange(QStringLiteral("시작 연도가 끝 연도보다 큽니다! 확인하십시오."));
    if (!y.ok) return;
    CkEditSearch s;
    s.xcode = a->xcode;
    s.san = a->san;
    s.juso1 = a->juso1;
    s.juso2 = a->juso2;
    s.kind = CkStore::kindFilter(dhck->isChecked(), xkind->currentText(), xkind->currentData().toInt());
    if (y.active) s.years = std::make_pair(int(y.first), int(y.last));
    // Remembered so LoadBundleParcels can pick out the searched parcel's row. A serial search
    // leaves the previous values in place.
    searchedXcode_ = s.xcode;
    searchedSan_ = s.san;
    searchedMain_ = s.juso1;
    searchedSub_ = s.juso2;
    fillResults(store_->search(s));
    // The search leaves the focus on the scale combo; fillResults has already opened the bundle
    // when there was exactly one result.
    ScaleCombo1->setFocus();
}

// Replaces the results with rows and closes any open bundle. resultReady_ stays false while
// filling so openRow refuses rows that are still arriving. A single result is opened at once.
void Tck_select::fillResults(const QList<CkEditRow>& rows) {
    ClearCkSearch();
    resultReady_ = false;
    const QStringList scales = CkStore::scaleTexts();
    QHash<int, QString> kinds;
    // Kind names come from the edit combo, keyed by code; a code it does not know shows "자료없음".
    for (int i = 0; i < mxkind->count(); ++i) kinds.insert(mxkind->itemData(i).toInt(), mxkind->itemText(i));
    for (int i = 0; i < rows.size(); ++i) {
        const CkEditRow& r = rows[i];
        const int n = xgrid->addRow({QString::number(r.xbun), ymdToDashOrEmpty(r.edate), r.ename, ymdToDashOrEmpty(r.sdate),
                                     r.sname, kinds.value(r.xkind, QStringLiteral("자료없음")),
                                     r.xscale >= 0 && r.xscale < scales.size() ? scales[r.xscale] : QStringLiteral("0"),
                                     r.doho, r.parcels ? QString::number(*r.parcels) : QString(), r.fpath, r.fname});
        xgrid->setRowColors(n, kLoadedRow);
        // 측량일자 and 검사자 centred, 도호 to the right.
        xgrid->item(n - 1, 2)->setTextAlignment(Qt::AlignCenter);
        xgrid->item(n - 1, 5)->setTextAlignment(Qt::AlignCenter);
        xgrid->item(n - 1, 8)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The progress bar is set only inside the loop, so an empty list divides by nothing. For
        // four rows it shows 25, 50, 75 and 100.
        ingbar->setValue(int((i + 1) * 100 / rows.size()));
    }
    resultReady_ = true;
    resultPanel->setTitle(QStringLiteral("검색된 측량결과도 (%1건)").arg(rows.size()));
    if (rows.size() == 1) {
        xgrid->selectDataRow(1);
        openRow(1);
    }
}

// ---- opening --------------------------------------------------------------------------------------

void Tck_select::xgridDblClick(int dataRow) {
    if (!rightsOk()) return;
    openRow(dataRow);
}

// Ignores rows before the list is complete, rows out of range and serials of 0 or less. The bundle
// is read again from the database instead of from the grid, and a bundle that has disappeared
// throws the store's message. The progress bar goes 30, then up to 90 while the parcels load, then
// 100.
void Tck_select::openRow(int dataRow) {
    if (!resultReady_ || dataRow < 1 || dataRow > xgrid->dataRowCount()) return;
    const qint64 xbun = xgrid->cell(1, dataRow).toLongLong();
    if (xbun <= 0) return;
    ClearCkEdit();
    const std::optional<CkBundle> b = store_->base().bundle(xbun);
    if (!b) throw VzError(CkEditStore::goneMessage());
    open_ = CkEditStore::opened(*b);   // what the fields below show, as one read
    ImgBar->setVisible(true);
    ImgBar->setValue(30);
    medate->setText(ymdToDash(b->edate));
    mename->setText(b->ename);
    msdate->setText(ymdToDash(b->sdate));
    msname->setText(b->sname);
    mxkind->setCurrentIndex(mxkind->findData(b->xkind));   // -1 keeps an unknown code as it is
    // A scale code outside the list falls back to the first entry.
    mscale->setCurrentIndex(b->xscale >= 0 && b->xscale < mscale->count() ? b->xscale : 0);
    mdoho->setText(b->doho);
    mltx->setText(QString::number(b->ltx));
    mlty->setText(QString::number(b->lty));
    mrtx->setText(QString::number(b->rtx));
    mrty->setText(QString::number(b->rty));
    mlbx->setText(QString::number(b->lbx));
    mlby->setText(QString::number(b->lby));
    mrbx->setText(QString::number(b->rbx));
    mrby->setText(QString::number(b->rby));
    remark->setPlainText(b->remark);
    LoadBundleParcels();
    LoadBundleAttachments();
    // Selects the last parcel row, then searchedRow_, which LoadBundleParcels set to the searched
    // parcel or left at 1.
    zgrid->selectDataRow(zgrid->dataRowCount());
    zgrid->selectDataRow(searchedRow_);
    updateCaptions();
    loadScan();   // last: a scan that cannot be read still leaves the bundle open for its commands
    if (marked->isChecked()) markSearchedParcel();
    ImgBar->setValue(100);
    ImgBar->setVisible(false);
    ScaleCombo1->setFocus();
}

// Shows the bundle's own scan rather than an attachment, at the user's scale for survey maps;
// clearing attachmentShown_ allows marker placement again.
void Tck_select::loadScan() {
    attachmentShown_ = false;
    ScaleCombo1->chooseItem(Login().ckscale);
    ScaleCombo1->ScaleComboChange();
    ScanOpen::openProbed(this, ImgView, store_->base().filePath(open_.fpath, open_.fname));
}

// Draws the selected parcel's stored position on the scan. It needs a selected row inside parcels_
// and a loaded image. A missing x or y is drawn at 0, and flattening paints the marker into the
// picture.
void Tck_select::markSearchedParcel() {
    const int row = zgrid->selectedDataRow();
    if (row < 1 || row > parcels_.size() || ImgView->isEmpty()) return;
    PositionedLayer* layer = ImgView->CreateMarkerLayer();
    layer->setTag(1);
    const CkParcel p = parcels_[row - 1];
    // District, village, numbers and land category come from the grid cells; forest land is any
    // nonzero san.
    ParcelLabel label{zgrid->cell(1, row), zgrid->cell(2, row), p.san != 0, zgrid->cell(4, row), zgrid->cell(5, row),
                      zgrid->cell(6, row)};
    const QString text = parcelMarkerLabel(label, SubNumberRule::NonEmpty);
    const QPoint at(p.xv.value_or(0), p.yv.value_or(0));
    layer->setPaintHandler([at, text](PositionedLayer& l, LayerPaintContext& ctx) { PaintParcelMarker(l, ctx, at, text); });
    ImgView->SelectMarkerLayer(layer);
    ImgView->FlattenLayers();
    ImgView->setPanMode(1);
}

void Tck_select::updateCaptions() {
    parcelPanel->setTitle(QStringLiteral("등록된 지번 (%1건)").arg(parcels_.size()));
    attachmentPanel->setTitle(QStringLiteral("등록된 첨부 서류 (%1건)").arg(attachments_.size()));
}

// Reloads parcels_ and its grid from the database for open_. searchedRow_ starts at 1 and moves to
// the row that matches the searched district, san, main and sub number. A parcel without a sub
// number never matches.
void Tck_select::LoadBundleParcels() {
    zgrid->clearRows();
    rexjuso->setNumbers(QString(), QString());
    parcelsReady_ = false;
    searchedRow_ = 1;
    parcels_ = store_->base().parcels(open_.xbun);
    QHash<QString, QString> zimokNames;
    // Land-category names keyed by code; an unknown code shows "자료없슴".
    for (int i = 0; i < zimok2->count(); ++i) zimokNames.insert(zimok2->itemData(i).toString(), zimok2->itemText(i));
    for (int i = 0; i < parcels_.size(); ++i) {
        const CkParcel& p = parcels_[i];
        const QString sub = p.juso2 ? QString::number(*p.juso2) : QString();
        const int n = zgrid->addRow({C8_Lib::GetRidongName(p.xcode, 1), C8_Lib::GetRidongName(p.xcode, 2),
                                     p.san ? QStringLiteral("임야") : QStringLiteral("토지"), QString::number(p.juso1), sub,
                                     zimokNames.value(p.zimok, QStringLiteral("자료없슴")),
                                     p.xv ? QString::number(*p.xv) : QString(), p.yv ? QString::number(*p.yv) : QString(),
                                     QString()});
        zgrid->setRowColors(n, kLoadedRow);
        if (p.san == searchedSan_ && p.xcode == searchedXcode_ && p.juso1 == searchedMain_ && p.juso2
            && *p.juso2 == searchedSub_)
            searchedRow_ = n;
        // Moves the bar only while openRow shows it, from 30 to 90. With three parcels it shows
        // 50, 70 and 90.
        if (ImgBar->isVisible()) ImgBar->setValue(int((i + 1) * 60 / parcels_.size()) + 30);
    }
    parcelsReady_ = true;
    updateCaptions();
}

// Reloads attachments_ and its grid for open_ and clears any file picked but not yet added.
void Tck_select::LoadBundleAttachments() {
    ygrid->clearRows();
    pathname2->clear();
    imgname2->clear();
    kindbox->setCurrentIndex(0);
    attachmentsReady_ = false;
    attachments_ = store_->base().attachments(open_.xbun);
    for (const CkAttachment& a : attachments_) {
        const int n = ygrid->addRow({CkStore::attachmentKindText(a.kind), a.fname});
        ygrid->setRowColors(n, kLoadedRow);
    }
    attachmentsReady_ = true;
    updateCaptions();
}

// ---- the bundle -----------------------------------------------------------------------------------

void Tck_select::suiButton15Click() {
    ImgView->waitForLoad();   // the shown scan is read before any file moves
    if (!rightsOk() || !open_.isOpen()) return;
    // The survey date must be present and valid, while the inspection date may be left empty as
    // long as it is a real date when given.
    if (medate->dashed() == kNoDate || medate->refused()) {
        Msg::info(this, DashedDateField::surveyDateMessage());
        resel->setCurrentIndex(0);
        medate->setFocus();
        medate->selectAll();
        return;
    }
    if (msdate->refused()) {   // an inspection date that does not exist is not stored either
        Msg::info(this, DashedDateField::inspectionDateMessage());
        resel->setCurrentIndex(0);
        msdate->setFocus();
        msdate->selectAll();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("측량결과도 정보를 수정합니다. 수정하겠습니까?"))) return;
    CkBundleChange c;
    c.surveyDate = medate->dashed();
    c.ename = mename->text();
    c.inspectionDate = msdate->dashed();
    c.sname = msname->text();
    // With no kind chosen, because the stored code was unknown to the combo, the code is read
    // again from the database and kept, or 0 when the bundle is gone.
    if (mxkind->currentIndex() >= 0) {
        c.xkind = mxkind->currentData().toInt();
    } else {
        const std::optional<CkBundle> b = store_->base().bundle(open_.xbun);
        c.xkind = b ? b->xkind : 0;
    }
    c.xscale = mscale->currentIndex();
    // An empty sheet number is stored as "0"; corner fields that are not numbers are stored as 0
    // through toInt.
    c.doho = mdoho->text().isEmpty() ? QStringLiteral("0") : mdoho->text();
    c.ltx = toInt(mltx);
    c.lty = toInt(mlty);
    c.rtx = toInt(mrtx);
    c.rty = toInt(mrty);
    c.lbx = toInt(mlbx);
    c.lby = toInt(mlby);
    c.rbx = toInt(mrbx);
    c.rby = toInt(mrby);
    c.remark = remark->toPlainText();
    // The store returns the bundle as it now stands, which replaces open_, plus a message about
    // files it could not handle.
    const CkChangeResult r = store_->changeBundle(open_, c);
    open_ = r.opened;
    if (!r.leftoverMessage.isEmpty()) Msg::info(this, r.leftoverMessage);
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    // Searching again closes the bundle and reopens it only when the search finds exactly one row.
    suiButton18Click();
}

// Deletes the open bundle, its parcels and its files, restoring the files. It needs the restore
// folder, asks first, clears the edit side and searches again.
void Tck_select::suiButton26Click() {
    if (!rightsOk() || !bundleIsOpen()) return;
    if (!store_->restoreFolderExists()) {
        Msg::error(this, CkEditStore::noRestoreMessage());
        return;
    }
    // The question is about the open bundle: its row becomes the selected one.
    if (const int row = resultRowOf(open_.xbun)) xgrid->selectDataRow(row);
    if (!Msg::ask(this, QStringLiteral("선택한 측량결과도 한 묶음을 복구하겠습니까?"))) return;
    // The placing marker is dropped before the store moves the files.
    cancelPlacing();
    const CkWithdrawResult r = store_->withdrawBundle(open_);
    ClearCkEdit();
    if (!r.leftoverMessage.isEmpty()) Msg::info(this, r.leftoverMessage);
    Msg::info(this, QStringLiteral("한 묶음의 복구가 완료되었습니다."));
    xsel->setCurrentIndex(0);
    suiButton18Click();
}

// ---- parcels --------------------------------------------------------------------------------------

std::optional<ParcelAddress> Tck_select::readParcelEntry(QString* zimokCode) {
    // "주소를 선택하십시오!" for an empty village or main lot number, a blank sub lot number
    // becomes "0", then the two lot numbers must be numbers.
    std::optional<ParcelAddress> a = rexjuso->ReadParcelAddress(QStringLiteral("주소를 선택하십시오!"));
    // "00" is the land-category code stored when the combo has no choice.
    if (a) *zimokCode = zimok2->currentIndex() >= 0 ? zimok2->currentData().toString() : QStringLiteral("00");
    return a;
}

// Like readParcelEntry, but an address already registered on the open bundle with the same land
// category gives nullopt after a message.
std::optional<ParcelAddress> Tck_select::readNewParcel(QString* zimokCode) {
    std::optional<ParcelAddress> a = readParcelEntry(zimokCode);
    if (!a || !store_->parcelExists(open_.xbun, a->xcode, a->san, a->juso1, a->juso2, *zimokCode)) return a;
    Msg::info(this, QStringLiteral("이미 추가된 지번입니다! 확인하십시오."));
    rexjuso->mainNumber()->setFocus();
    return std::nullopt;
}

// The marker label for what the parcel entry holds right now, drawn while placing.
QString Tck_select::entryLabel() const {
    ParcelLabel l{rexjuso->districtText(), rexjuso->villageText(), rexjuso->san() == 1, rexjuso->mainText(),
                  rexjuso->subText(), zimok2->currentText()};
    return parcelMarkerLabel(l, SubNumberRule::NonEmpty);
}

// Starts placing a marker for a new parcel. It needs rights, a loaded bundle scan, no placement
// already running, and the bundle's own scan rather than an attachment. The address must be new to
// the bundle. While the marker is drawn, its picture position is written to vx and vy.
void Tck_select::suiButton7Click() {
    if (!rightsOk() || ImgView->isEmpty() || placing_ || !open_.isOpen() || attachmentShown_) return;
    QString zimok;
    const std::optional<ParcelAddress> a = readNewParcel(&zimok);
    if (!a) return;
    ImgView->setPanMode(0);
    placing_ = true;
    marker_ = ImgView->CreateMarkerLayer();
    marker_->setTag(1);
    const QString label = entryLabel();
    marker_->setPaintHandler([this, label](PositionedLayer& l, LayerPaintContext& ctx) {
        PaintNewParcelMarker(l, ctx, label, [this](int x, int y) {
            vx->setText(QString::number(x));
            vy->setText(QString::number(y));
        });
    });
    ImgView->SelectMarkerLayer(marker_);
}

// Finishes the placement started by suiButton7Click. placing_ is cleared first so any early return
// leaves no placement running. The duplicate check is repeated because the entry can change after
// the marker was started.
void Tck_select::suiButton4Click() {
    ImgView->waitForLoad();   // the shown scan is read before any file moves
    if (!rightsOk() || ImgView->isEmpty() || !placing_ || !marker_ || !open_.isOpen()) return;
    placing_ = false;
    QString zimok;
    const std::optional<ParcelAddress> a = readParcelEntry(&zimok);
    if (!a) {
        cancelPlacing();
        return;
    }
    if (store_->parcelExists(open_.xbun, a->xcode, a->san, a->juso1, a->juso2, zimok)) {
        Msg::info(this, QStringLiteral("이미 마킹된 지번입니다! 확인하십시오."));
        cancelPlacing();
        rexjuso->mainNumber()->setFocus();
        return;
    }
    // Flattening paints the marker in picture pixels: its last report is the stored centre.
    ImgView->FlattenLayers();
    marker_ = nullptr;
    ImgView->setPanMode(1);
    bool okx = false, oky = false;
    const int x = vx->text().toInt(&okx), y = vy->text().toInt(&oky);
    vx->clear();
    vy->clear();
    // Without a reported position nothing is stored, although the marker has already been
    // flattened into the picture.
    if (!okx || !oky) return;
    CkParcel p;
    p.xcode = a->xcode;
    p.san = a->san;
    p.juso1 = a->juso1;
    p.juso2 = a->juso2;
    p.zimok = zimok;
    p.xv = x;
    p.yv = y;
    store_->addParcel(open_, p);
    Msg::info(this, QStringLiteral("지번이 추가되었습니다."));
    // Reloading replaces parcels_ so its rows match the grid again.
    LoadBundleParcels();
    rexjuso->districtBox()->setFocus();
}

// Replaces the selected parcel's address and land category with the entry's. The old parcel is
// identified by its key, and the new address must not already be on the bundle.
void Tck_select::suiButton5Click() {
    if (!rightsOk() || ImgView->isEmpty() || !open_.isOpen() || parcels_.isEmpty()) return;
    const int row = zgrid->selectedDataRow();
    if (row < 1 || row > parcels_.size()) return;
    QString zimok;
    const std::optional<ParcelAddress> a = readNewParcel(&zimok);
    if (!a) return;
    if (!Msg::ask(this, QStringLiteral("선택한 지번을 수정하겠습니까?"))) return;
    store_->correctParcel(open_, CkParcelKey::of(parcels_[row - 1]), a->xcode, a->san, a->juso1, a->juso2, zimok);
    Msg::info(this, QStringLiteral("수정되었습니다."));
    LoadBundleParcels();
    rexjuso->districtBox()->setFocus();
}

// Moves every parcel of the open bundle to the village chosen in the parcel entry, using the code
// C8_Lib gives for that district and village.
void Tck_select::suiButton6Click() {
    if (!rightsOk() || ImgView->isEmpty() || !open_.isOpen() || parcels_.isEmpty()) return;
    if (rexjuso->villageText().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("지역을 선택하십시오!"));
        rexjuso->districtBox()->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("입력한 지역으로 일괄 수정하겠습니까?"))) return;
    store_->moveParcelsToVillage(open_, C8_Lib::GetZipCode(rexjuso->districtText(), rexjuso->villageText()));
    Msg::info(this, QStringLiteral("일괄 수정되었습니다."));
    LoadBundleParcels();
    rexjuso->districtBox()->setFocus();
}

// Deletes the selected parcel, but only a row that has a land-category cell, and never the
// bundle's last parcel; the store's message sends the user to the bundle delete instead.
void Tck_select::suiButton10Click() {
    if (!rightsOk() || !open_.isOpen() || parcels_.isEmpty()) return;
    const int row = zgrid->selectedDataRow();
    if (row < 1 || row > parcels_.size() || zgrid->cell(6, row).isEmpty()) return;
    if (parcels_.size() == 1) {
        Msg::info(this, CkEditStore::lastParcelMessage());
        suiButton26->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 지번의 좌표를 삭제하겠습니까?"))) return;
    store_->withdrawParcel(open_, CkParcelKey::of(parcels_[row - 1]));
    Msg::info(this, QStringLiteral("삭제 되었습니다."));
    LoadBundleParcels();
    rexjuso->districtBox()->setFocus();
}

// Copies a parcel row into the parcel entry and centres the viewer on its stored position. If an
// attachment is on screen, the bundle's scan comes back first and the row is selected again.
void Tck_select::zgridClick(int dataRow) {
    if (!parcelsReady_ || dataRow < 1 || dataRow > parcels_.size() || zgrid->cell(1, dataRow).isEmpty()) return;
    if (attachmentShown_) {
        pathname2->clear();
        imgname2->clear();
        loadScan();
        zgrid->selectDataRow(dataRow);
    }
    // The parcel entry takes the row: its district, that district's villages, its village.
    QComboBox* district = rexjuso->districtBox();
    const int d = district->findText(zgrid->cell(1, dataRow));
    if (d >= 0) district->setCurrentIndex(d);
    else rexjuso->setDistrictText(zgrid->cell(1, dataRow));
    rexjuso->xjuso1Select();
    QComboBox* village = rexjuso->villageBox();
    const int v = village->findText(zgrid->cell(2, dataRow));
    if (v >= 0) village->setCurrentIndex(v);
    else rexjuso->setVillageText(zgrid->cell(2, dataRow));
    // Any kind other than "토지" counts as forest land.
    rexjuso->setSan(zgrid->cell(3, dataRow) != QLatin1String("토지") ? 1 : 0);
    rexjuso->setNumbers(zgrid->cell(4, dataRow), zgrid->cell(5, dataRow));
    zgrid->setFocus(); // choosing the district put the focus into the entry
    // A land-category name not in the combo, such as the missing-code text, gives index -1.
    zimok2->setCurrentIndex(zimok2->findText(zgrid->cell(6, dataRow)));
    // Empty position cells convert to 0.
    ImgView->centreOn(QPointF(zgrid->cell(7, dataRow).toInt(), zgrid->cell(8, dataRow).toInt()));
}

// ---- attachments ----------------------------------------------------------------------------------

void Tck_select::suiButton11Click() {
    // Needs an open bundle with its scan loaded; otherwise bundleIsOpen only shows its message and
    // returns to the search. The dialog starts in opendir_ when it exists, or in the home folder.
    if (!rightsOk()) return;
    if (!open_.isOpen() || ImgView->isEmpty()) {
        bundleIsOpen();
        return;
    }
    const QString start = QDir(opendir_).exists() ? opendir_ : QDir::homePath();
    const QString path = PictureFileDialog::choose(
        this, QStringLiteral("등록할 측량 결과도 선택"), start, PictureFileDialog::scanFilter(),
        PictureFileDialog::previewWanted(Ini().readString(QStringLiteral("ck"), QStringLiteral("view"), QStringLiteral("0"))));
    if (path.isEmpty()) return;
    chooseAttachment(path);
}

// Shows the picked file in the viewer and keeps its folder, with a trailing separator, and its
// name for suiButton12Click. attachmentShown_ blocks marker placement until the bundle's scan
// returns.
void Tck_select::chooseAttachment(const QString& path) {
    if (!open_.isOpen()) return;
    cancelPlacing();
    const QFileInfo fi(path);
    pathname2->setText(QDir::toNativeSeparators(fi.absolutePath()) + QDir::separator());
    imgname2->setText(fi.fileName());
    attachmentShown_ = true;
    ScaleCombo1->chooseItem(6);
    ScaleCombo1->ScaleComboChange();
    ScanOpen::openProbed(this, ImgView, fi.absoluteFilePath());
    suiButton12->setEnabled(true);
}

// Adds the picked file to the open bundle with the kind chosen in kindbox, then clears the pick
// and disables 추가 until another file is chosen.
void Tck_select::suiButton12Click() {
    if (!rightsOk() || pathname2->text().isEmpty() || imgname2->text().isEmpty() || !bundleIsOpen()) return;
    if (!Msg::ask(this, QStringLiteral("선택한 첨부 서류를 추가하겠습니까?"))) return;
    const QString path = QDir(QDir::fromNativeSeparators(pathname2->text())).filePath(imgname2->text());
    QString leftover;
    store_->addAttachment(open_, path, kindbox->currentIndex(), &leftover);
    if (!leftover.isEmpty()) Msg::info(this, leftover);
    Msg::info(this, QStringLiteral("추가가 완료되었습니다."));
    pathname2->clear();
    imgname2->clear();
    suiButton12->setEnabled(false);
    LoadBundleAttachments();
    suiButton11->setFocus();
}

// The selected attachment row, or nullopt when rights are lacking, no bundle is open, the list is
// empty or the row has no kind text.
std::optional<CkAttachment> Tck_select::selectedAttachment() {
    if (!rightsOk() || !open_.isOpen() || attachments_.isEmpty()) return std::nullopt;
    const int row = ygrid->selectedDataRow();
    if (row < 1 || row > attachments_.size() || ygrid->cell(1, row).isEmpty()) return std::nullopt;
    return attachments_[row - 1];
}

// The attachment is identified by its current kind and file name, and gets the kind chosen in
// kindbox.
void Tck_select::suiButton3Click() {
    const std::optional<CkAttachment> a = selectedAttachment();
    if (!a) return;
    if (!Msg::ask(this, QStringLiteral("선택한 첨부 서류 종류를 수정하겠습니까?"))) return;
    store_->changeAttachmentKind(open_, a->kind, a->fname, kindbox->currentIndex());
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    LoadBundleAttachments();
    suiButton11->setFocus();
}

// Deletes the selected attachment, restoring its file; the store returns the restored path shown
// in the message. The viewer is cleared because it may be showing that file.
void Tck_select::suiButton2Click() {
    const std::optional<CkAttachment> a = selectedAttachment();
    if (!a) return;
    if (!store_->restoreFolderExists()) {
        Msg::error(this, CkEditStore::noRestoreMessage());
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 첨부 서류를 삭제하겠습니까?"))) return;
    QString leftover;
    const QString restored = store_->withdrawAttachment(open_, a->kind, a->fname, &leftover);
    if (!leftover.isEmpty()) Msg::info(this, leftover);
    Msg::info(this, QDir::toNativeSeparators(restored) + QStringLiteral(" 로 삭제가 완료되었습니다."));
    LoadBundleAttachments();
    cancelPlacing();
    ImgView->clearImage();
    suiButton11->setFocus();
}

// Shows an attachment in the viewer and sets kindbox to its kind. Vector files are refused. Kind 0
// uses the user's survey-map scale, and other kinds use the second scale.
void Tck_select::ygridDblClick(int dataRow) {
    if (!rightsOk() || !attachmentsReady_ || dataRow < 1 || dataRow > attachments_.size()
        || ygrid->cell(1, dataRow).isEmpty())
        return;
    const CkAttachment a = attachments_[dataRow - 1];
    if (CkStore::isVectorName(a.fname)) {
        Msg::info(this, QStringLiteral("벡터 파일은 수정할 수 없습니다!"));
        return;
    }
    cancelPlacing();
    kindbox->setCurrentIndex(a.kind);
    attachmentShown_ = true;
    ScaleCombo1->chooseItem(a.kind == 0 ? Login().ckscale : Login().idnscale);
    ScaleCombo1->ScaleComboChange();
    ScanOpen::openProbed(this, ImgView, store_->base().filePath(open_.fpath, a.fname));
}

// The window's meta-object is compiled here, beside its code, so linking it never pulls in the
// meta-objects of other windows of this folder.
#include "moc_ck_selectu.cpp"
