#include "search/total_view2u.h"

#include "address/window_keys.h"
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "books/idn_store.h"
#include "bundles/ck_store.h"
#include "bundles/gdb_store.h"
#include "bundles/mz_store.h"
#include "cards/card_store.h"
#include "platform/app_paths.h"
#include "platform/gis_viewer.h"
#include "platform/image_loader.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "platform/vz_error.h"
#include "sheets/sheet_store.h"
#include "shell/c8_lib.h"
#include "shell/exif.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/print_templates.h"
#include "shell/window_help.h"
#include "viewer/cad_link.h"
#include "viewer/image_panel.h"
#include "viewer/measure.h"
#include "viewer/measure_tool.h"
#include "viewer/page_output.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// A blended copy of another layer's picture laid over layer 1 (the overlay of "레이어 1 대사").
class OverlayLayer : public PanelLayer {
public:
    explicit OverlayLayer(const QImage& picture) : picture_(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}
    void setOpacity(int alpha) {
        alpha_ = std::clamp(alpha, 0, 255);
        update();
    }
    int opacity() const { return alpha_; }
    // Turned about its own centre, in degrees clockwise (negative: anticlockwise).
    void setAngle(double degrees) {
        angle_ = degrees;
        update();
    }
    double angle() const { return angle_; }
    const QImage& picture() const { return picture_; }
    void paint(LayerPaintContext& ctx) override {
        const QRectF target = ctx.toBuffer(location());
        ctx.painter.save();
        ctx.painter.setOpacity(alpha_ / 255.0);
        if (angle_ != 0) {
            ctx.painter.setRenderHint(QPainter::SmoothPixmapTransform);
            ctx.painter.translate(target.center());
            ctx.painter.rotate(angle_);
            ctx.painter.translate(-target.center());
        }
        ctx.painter.drawImage(target, picture_);
        ctx.painter.restore();
    }

private:
    QImage picture_;
    int alpha_ = 255;
    double angle_ = 0;
};

namespace {

const QColor kResultRow(255, 255, 223);   // $DFFFFF
const QColor kDetailRow(255, 255, 247);   // $F7FFFF

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString sanText(int san) { return san ? QStringLiteral("임야") : QStringLiteral("토지"); }


int toInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The relative path fpath + fname of a card row split at its last folder separator.
std::pair<QString, QString> splitRelative(const QString& relative) {
    const int at = relative.lastIndexOf(QLatin1Char('\\'));
    if (at < 0) return {QString(), relative};
    return {relative.left(at + 1), relative.mid(at + 1)};
}

// The search tabs in the order of `sel`; the settings page last.
struct TabSpec {
    QString caption;   // the tab
    QString panel;     // the result panel; a search adds " (n건)"
    QString grid;      // the result list
    QStringList columns;
    QList<int> hidden;
    QList<int> widths;
};

const TabSpec& tabSpec(int tab) {
    static const QStringList bundleColumns = {QString(), QStringLiteral("연도"), QStringLiteral("종목"), QStringLiteral("축척"), QStringLiteral("도호"),
                                              QStringLiteral("지번"), QStringLiteral("xbun"), QStringLiteral("path"), QStringLiteral("name")};
    static const QStringList sheetColumns = {QString(), QStringLiteral("도호"), QStringLiteral("축척"), QStringLiteral("비고"), QStringLiteral("xbun"),
                                             QStringLiteral("path"), QStringLiteral("name")};
    static const TabSpec specs[] = {
        {QStringLiteral("지적통합검색"), QStringLiteral("검색된 문서 및 도면"), QStringLiteral("tgrid"),
         {QString(), QStringLiteral("서류종류"), QStringLiteral("구분"), QStringLiteral("fpath"), QStringLiteral("fname")}, {3, 4}, {30, 90, 260}},
        {QStringLiteral("GDB파일"), QStringLiteral("검색된 GDB파일"), QStringLiteral("ggrid"),
         {QString(), QStringLiteral("연도"), QStringLiteral("종목"), QStringLiteral("xbun"), QStringLiteral("path"), QStringLiteral("name")}, {3, 4, 5},
         {30, 60, 120}},
        {QStringLiteral("측량결과도"), QStringLiteral("검색된 측량결과도"), QStringLiteral("xgrid"), bundleColumns, {6, 7, 8}, {30, 50, 90, 60, 50, 40}},
        {QStringLiteral("토지대장"), QStringLiteral("검색된 토지대장"), QStringLiteral("cgrid"),
         {QString(), QStringLiteral("구분1"), QStringLiteral("구분2"), QStringLiteral("구분3"), QStringLiteral("면"), QStringLiteral("집합건물명"),
          QStringLiteral("파일경로")},
         {5, 6}, {30, 80, 80, 80, 50, 200}},
        {QStringLiteral("이동결의서"), QStringLiteral("검색된 대장"), QStringLiteral("ngrid"),
         {QString(), QStringLiteral("연도"), QStringLiteral("분류번호"), QStringLiteral("서류명칭"), QStringLiteral("xcode")}, {4}, {30, 50, 90, 200}},
        {QStringLiteral("면적측정부"), QStringLiteral("검색된 면적측정부"), QStringLiteral("mgrid"), bundleColumns, {6, 7, 8}, {30, 50, 90, 60, 50, 40}},
        {QStringLiteral("지적(임야)도"), QStringLiteral("검색된 지적(임야)도"), QStringLiteral("zigrid"), sheetColumns, {4, 5, 6}, {30, 60, 70, 200}},
        {QStringLiteral("세부측량원도"), QStringLiteral("검색된 세부측량원도"), QStringLiteral("wgrid"), sheetColumns, {4, 5, 6}, {30, 60, 70, 200}},
        {QStringLiteral("지적폐도"), QStringLiteral("검색된 지적폐도"), QStringLiteral("pgrid"), sheetColumns, {4, 5, 6}, {30, 60, 70, 200}},
        {QStringLiteral("환경설정"), QString(), QString(), {}, {}, {}},
    };
    return specs[tab];
}

} // namespace

Ttotal_view2::Ttotal_view2(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("지적 통합 검색"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    FormCreate();
    WindowHelp::install(this, QStringLiteral("3_16_h.htm"));
}

Ttotal_view2::~Ttotal_view2() = default;

Grid* Ttotal_view2::grid(const QString& name) const { return grids_.value(name); }

bool Ttotal_view2::listed(Grid* g) const { return listed_.contains(g); }

void Ttotal_view2::setListed(Grid* g, bool on) {
    if (on)
        listed_.insert(g);
    else
        listed_.remove(g);
}

// ---- construction ------------------------------------------------------------------------------

void Ttotal_view2::buildUi() {
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    sel_ = new QTabWidget(this);
    // Every tab caption shown (no scroll arrows), with compact tabs.
    sel_->tabBar()->setUsesScrollButtons(false);
    sel_->tabBar()->setExpanding(false);
    sel_->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    for (int t = TabTotal; t < TabSettings; ++t) sel_->addTab(buildTab(Tab(t)), tabSpec(t).caption);
    auto* settings = new QWidget(this);
    auto* sl = new QVBoxLayout(settings);
    sl->addWidget(new QLabel(QStringLiteral("이미지 상세 속성 :"), settings));
    memo_ = new QPlainTextEdit(settings);
    memo_->setReadOnly(true);
    sl->addWidget(memo_);
    sel_->addTab(settings, tabSpec(TabSettings).caption);
    // As wide as the widest search form and the row of tab captions need.
    int width = 470;
    for (int t = 0; t < sel_->count(); ++t) width = qMax(width, sel_->widget(t)->minimumSizeHint().width() + 12);
    width = qMax(width, sel_->tabBar()->sizeHint().width() + 6);
    sel_->setFixedWidth(width);
    top->addWidget(sel_);

    layerHost_ = new QWidget(this);
    layerHost_->setMinimumWidth(400);
    buildLayers(layerHost_);
    top->addWidget(layerHost_, 1);
    buildLayerMenus();
    for (Grid* g : grids_) attachLayerMenu(g);
    thumb_ = new QLabel(this);
    thumb_->setFixedSize(200, 200);
    thumb_->setFrameShape(QFrame::Box);
    thumb_->setAlignment(Qt::AlignCenter);
    thumb_->setStyleSheet(QStringLiteral("background: white"));
    thumb_->installEventFilter(this);
    thumb_->setVisible(false);

    WindowKeys::bindLotKeys(this, entries_[TabCk]);
    WindowKeys::bind(this, Qt::Key_F5, [this] { magnifier_->run(ViewerTool::Magnifier); });
    WindowKeys::bind(this, Qt::Key_F6, [this] { guardedCommand(this, [this] { view(1)->CancelActiveLayer(); }); });
    WindowKeys::bind(this, Qt::Key_F7, [this] {
        guardedCommand(this, [this] {
            layers_[0].picture.zoom->stepZoom(+1);
            syncFromLayer1();
        });
    });
    WindowKeys::bind(this, Qt::Key_F8, [this] {
        guardedCommand(this, [this] {
            layers_[0].picture.zoom->stepZoom(-1);
            syncFromLayer1();
        });
    });
    WindowKeys::bind(this, Qt::Key_F9, [this] { guardedCommand(this, [this] { output_->PrintUnscaled(dpi_); }); });
}

// ---- the search tabs ----------------------------------------------------------------------------
//
// Every search tab has the same frame: the "검색" box with the address entry, the tab's own rows
// and the "검색" button, then the result panel with its list. What differs stands in tabSpec() and
// in the rows each build function adds between beginSearchTab and finishSearchTab.

namespace {

QPushButton* searchButton(QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("검색"), parent);
    b->setAutoDefault(false);
    return b;
}

Grid* makeGrid(QWidget* parent, const QStringList& captions, const QList<int>& hidden, const QList<int>& widths = {}) {
    auto* g = new Grid(parent);
    g->setColumns(captions, widths);
    for (int c : hidden) g->setColumnHidden(c, true);
    return g;
}

// The parcels of a bundle; `withPoint` adds the hidden marker point (xv, yv).
Grid* makeParcelGrid(QWidget* parent, bool withPoint) {
    QStringList columns = {QString(), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"), QStringLiteral("본번"), QStringLiteral("부번"),
                           QStringLiteral("목")};
    if (!withPoint) return makeGrid(parent, columns, {});
    columns << QStringLiteral("xv") << QStringLiteral("yv");
    return makeGrid(parent, columns, {7, 8});
}

// The attached files of a bundle: kind and hidden file name.
Grid* makeFileGrid(QWidget* parent) {
    return makeGrid(parent, {QString(), QStringLiteral("서류종류"), QStringLiteral("name")}, {2}, {30, 200});
}

// "이동종목 :" with the list of kinds.
void addKindRow(QGroupBox* box, QVBoxLayout* rows, QCheckBox*& check, QComboBox*& kinds) {
    auto* row = new QHBoxLayout;
    check = new QCheckBox(QStringLiteral("이동종목 :"), box);
    kinds = new QComboBox(box);
    row->addWidget(check);
    row->addWidget(kinds, 1);
    rows->addLayout(row);
}

// A year range row ("측량연도 :", "연도범위 :") with both years at `start`.
YearRangeField* addYearRow(QGroupBox* box, QVBoxLayout* rows, const QString& caption, const QString& start) {
    YearRangeField* years = DocWindow::yearRange(caption, box);
    years->setYears(start, start);
    rows->addWidget(years);
    return years;
}

// A sheet-number range row of four digits, both numbers "0".
SheetRangeField* addSheetRow(QGroupBox* box, QVBoxLayout* rows, const QString& caption, const QString& hint) {
    auto* range = new SheetRangeField(box, 4, caption);
    for (NumberField* f : {range->firstField(), range->lastField()}) f->setToolTip(hint);
    rows->addWidget(range);
    return range;
}

// The (from, to) of a range whose box is checked.
std::optional<std::pair<int, int>> rangeValues(const RangeRead& r) {
    if (!r.active) return std::nullopt;
    return std::make_pair(int(r.first), int(r.last));
}

// The kind lists take no typing: Enter moves on to the tab's "검색", any typed character is
// swallowed; the list is chosen with the mouse or the arrow keys.
class KindListKeys : public QObject {
public:
    KindListKeys(QComboBox* list, QWidget* search) : QObject(list), search_(search) { list->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (search_) search_->setFocus();
            return true;
        }
        return !k->text().isEmpty() && k->text().at(0).isPrint();
    }

private:
    QPointer<QWidget> search_;
};

// Stepping through the lots of a bundle table, filtered by the kind of the "이동종목 :" row.
StepConfig kindStepping(StepTable table, QCheckBox* kindBox, QComboBox* kindCombo, YearRangeField* years, std::function<void()> search,
                        bool trimmed = true) {
    StepConfig step;
    step.table = table;
    step.trimmed = trimmed;
    step.kindBox = kindBox;
    step.kindCombo = kindCombo;
    step.years = years;
    step.search = std::move(search);
    return step;
}

// Two exclusive choices, the first one checked; gives the second.
QRadioButton* addChoiceRow(QGroupBox* box, QVBoxLayout* rows, const QString& first, const QString& second) {
    auto* row = new QHBoxLayout;
    auto* one = new QRadioButton(first, box);
    auto* other = new QRadioButton(second, box);
    one->setChecked(true);
    row->addWidget(one);
    row->addWidget(other);
    row->addStretch();
    rows->addLayout(row);
    return other;
}

} // namespace

QWidget* Ttotal_view2::buildTab(Tab tab) {
    switch (tab) {
    case TabTotal: return buildTotalTab();
    case TabGdb: return buildGdbTab();
    case TabCk: return buildCkTab();
    case TabCard: return buildCardTab();
    case TabIdn: return buildIdnTab();
    case TabMz: return buildMzTab();
    default: return buildSheetTab(tab);
    }
}

Ttotal_view2::SearchForm Ttotal_view2::beginSearchTab(Tab tab, const AddressEntryOptions& options) {
    SearchForm f;
    f.page = new QWidget(this);
    f.layout = new QVBoxLayout(f.page);
    f.box = new QGroupBox(QStringLiteral("검색"), f.page);
    f.rows = new QVBoxLayout(f.box);
    f.entry = new AddressEntry(options, f.box);
    entries_[tab] = f.entry;
    f.rows->addWidget(f.entry);
    return f;
}

Grid* Ttotal_view2::finishSearchTab(Tab tab, const SearchForm& f, void (AddressEntry::*focusAfter)(QWidget*), std::function<void()> search,
                                    std::function<void()> open) {
    const TabSpec& spec = tabSpec(tab);
    auto* b = searchButton(f.box);
    searchButtons_[tab] = b;
    f.rows->addWidget(b);
    if (focusAfter) (f.entry->*focusAfter)(b);
    f.layout->addWidget(f.box);
    // The closed-map list is titled by its full name until a search gives it its count.
    panels_[tab] = new QGroupBox(tab == TabPd ? QStringLiteral("검색된 폐쇄지적도") : spec.panel, f.page);
    auto* pl = new QVBoxLayout(panels_[tab]);
    Grid* g = makeGrid(panels_[tab], spec.columns, spec.hidden, spec.widths);
    grids_.insert(spec.grid, g);
    pl->addWidget(g);
    f.layout->addWidget(panels_[tab], 1);
    connect(b, &QPushButton::clicked, this, [this, search] { guardedCommand(this, search); });
    connect(g, &Grid::rowActivated, this, [this, open] { guardedCommand(this, open); });
    return g;
}

QWidget* Ttotal_view2::buildTotalTab() {
    const SearchForm f = beginSearchTab(TabTotal, AddressEntryOptions{});
    finishSearchTab(TabTotal, f, &AddressEntry::setAfterSubNumber, [this] { suiButton22Click(); }, [this] { tgridDblClick(); });
    return f.page;
}

QWidget* Ttotal_view2::buildGdbTab() {
    const SearchForm f = beginSearchTab(TabGdb, AddressEntryOptions{});
    addKindRow(f.box, f.rows, gfeck_, gxkind_);
    gyears_ = addYearRow(f.box, f.rows, QStringLiteral("측량연도 :"), QStringLiteral("0000"));
    finishSearchTab(TabGdb, f, &AddressEntry::setAfterSubNumber, [this] { suiButton11Click(); }, [this] { ggridDblClick(); });
    gyears_->setSearchButton(searchButtons_[TabGdb]);
    new KindListKeys(gxkind_, searchButtons_[TabGdb]);
    auto* details = new QTabWidget(f.page);
    Grid* gj = makeParcelGrid(details, false);
    Grid* gf = makeFileGrid(details);
    gremark_ = new QPlainTextEdit(details);
    gremark_->setReadOnly(true);
    details->addTab(gj, QStringLiteral("등록지번"));
    details->addTab(gf, QStringLiteral("첨부파일"));
    details->addTab(gremark_, QStringLiteral("비고"));
    grids_.insert(QStringLiteral("gjgrid"), gj);
    grids_.insert(QStringLiteral("gfgrid"), gf);
    f.layout->addWidget(details, 1);
    f.entry->setStepping(kindStepping(StepTable::GdbJoined, gfeck_, gxkind_, gyears_, [this] { suiButton11Click(); }));
    connect(gfeck_, &QCheckBox::clicked, gxkind_, [this] { gxkind_->setFocus(); });
    connect(gf, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { gfgridDblClick(); }); });
    return f.page;
}

QWidget* Ttotal_view2::buildCkTab() {
    const SearchForm f = beginSearchTab(TabCk, AddressEntryOptions{});
    addKindRow(f.box, f.rows, dhck_, xkind_);
    ckYears_ = addYearRow(f.box, f.rows, QStringLiteral("측량연도 :"), QStringLiteral("0000"));
    ckDoho_ = addSheetRow(f.box, f.rows, QStringLiteral("도호범위 :"), QStringLiteral("도호 입력"));
    marked_ = new QCheckBox(QStringLiteral(" 검색 지번 마커 표기"), f.box);
    f.rows->addWidget(marked_);
    finishSearchTab(TabCk, f, &AddressEntry::setAfterSubNumber, [this] { suiButton18Click(); }, [this] { xgridDblClick(); });
    ckYears_->setSearchButton(searchButtons_[TabCk]);
    ckDoho_->setSearchButton(searchButtons_[TabCk]);
    new KindListKeys(xkind_, searchButtons_[TabCk]);
    extsel_ = new QTabWidget(f.page);
    Grid* z = makeParcelGrid(extsel_, true);
    Grid* y = makeFileGrid(extsel_);
    Grid* ig = makeFileGrid(extsel_);
    remark_ = new QPlainTextEdit(extsel_);
    extsel_->addTab(z, QStringLiteral("등록지번"));
    extsel_->addTab(y, QStringLiteral("뒷/첨부"));
    extsel_->addTab(remark_, QStringLiteral("비고"));
    extsel_->addTab(ig, QStringLiteral("색인표"));
    grids_.insert(QStringLiteral("zgrid"), z);
    grids_.insert(QStringLiteral("ygrid"), y);
    grids_.insert(QStringLiteral("igrid"), ig);
    f.layout->addWidget(extsel_, 1);
    f.entry->setStepping(kindStepping(StepTable::CkJoined, dhck_, xkind_, ckYears_, [this] { suiButton18Click(); }));
    connect(dhck_, &QCheckBox::clicked, xkind_, [this] { xkind_->setFocus(); });
    connect(y, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { ygridDblClick(); }); });
    connect(ig, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { igridDblClick(); }); });
    connect(z, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { zgridClick(); }); });
    return f.page;
}

QWidget* Ttotal_view2::buildCardTab() {
    AddressEntryOptions o;
    o.san = AddressEntryOptions::San::None;
    o.building = true;
    const SearchForm f = beginSearchTab(TabCard, o);
    finishSearchTab(TabCard, f, &AddressEntry::setAfterBuilding, [this] { suiButton12Click(); }, [this] { cgridDblClick(); });
    f.entry->setAfterSubNumber(searchButtons_[TabCard]);   // Enter in the sub number goes to "검색" too
    StepConfig step;
    step.table = StepTable::CardBw;
    step.search = [this] { suiButton12Click(); };
    step.upHint = QStringLiteral("전 부번");
    step.downHint = QStringLiteral("후 부번");
    f.entry->setStepping(step);
    return f.page;
}

QWidget* Ttotal_view2::buildIdnTab() {
    const SearchForm f = beginSearchTab(TabIdn, AddressEntryOptions{});
    idnAfter_ = addChoiceRow(f.box, f.rows, QStringLiteral("이동전"), QStringLiteral("이동후"));
    finishSearchTab(TabIdn, f, &AddressEntry::setAfterSubNumber, [this] { suiButton19Click(); }, [this] { ngridDblClick(); });
    auto* pages = new QHBoxLayout;
    pagesPanel_ = new QGroupBox(QStringLiteral("검색된 서류"), f.page);
    auto* pgl = new QVBoxLayout(pagesPanel_);
    Grid* nj = makeGrid(pagesPanel_, {QString(), QStringLiteral("순번"), QStringLiteral("문서종류"), QStringLiteral("fpath"), QStringLiteral("fname")}, {3, 4},
                        {30, 50, 150});
    pgl->addWidget(nj);
    auto* own = new QGroupBox(QStringLiteral("중복 서류"), f.page);
    auto* ol = new QVBoxLayout(own);
    Grid* ow = makeGrid(own, {QString(), QStringLiteral("순번")}, {}, {30, 50});
    ol->addWidget(ow);
    pages->addWidget(pagesPanel_, 3);
    pages->addWidget(own, 1);
    f.layout->addLayout(pages, 1);
    grids_.insert(QStringLiteral("njgrid"), nj);
    grids_.insert(QStringLiteral("owngrid"), ow);
    StepConfig step;
    step.table = StepTable::IdnBook;
    step.trimmed = false;
    step.afterSide = [this] { return idnAfter_->isChecked(); };
    step.search = [this] { suiButton19Click(); };
    f.entry->setStepping(step);
    connect(nj, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { njgridDblClick(); }); });
    connect(ow, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { owngridClick(); }); });
    return f.page;
}

QWidget* Ttotal_view2::buildMzTab() {
    const SearchForm f = beginSearchTab(TabMz, AddressEntryOptions{});
    addKindRow(f.box, f.rows, mdhck_, mxkind_);
    mYears_ = addYearRow(f.box, f.rows, QStringLiteral("연도범위 :"), QStringLiteral("0"));
    mYears_->setClickFocusesFirst(false);
    finishSearchTab(TabMz, f, &AddressEntry::setAfterSubNumber, [this] { suiButton16Click(); }, [this] { mgridDblClick(); });
    mYears_->setSearchButton(searchButtons_[TabMz]);
    new KindListKeys(mxkind_, searchButtons_[TabMz]);
    f.entry->setStepping(kindStepping(StepTable::MzJoined, mdhck_, mxkind_, mYears_, [this] { suiButton16Click(); }, false));
    return f.page;
}

QWidget* Ttotal_view2::buildSheetTab(Tab tab) {
    AddressEntryOptions o;
    o.san = AddressEntryOptions::San::None;
    o.numbers = AddressEntryOptions::Numbers::None;
    const SearchForm f = beginSearchTab(tab, o);
    if (tab == TabZi) ziForest_ = addChoiceRow(f.box, f.rows, QStringLiteral("토지"), QStringLiteral("임야"));
    const int i = tab - TabZi;
    sheetRanges_[i] = addSheetRow(f.box, f.rows, QStringLiteral(" 도호범위 :"), QStringLiteral("연도 4자리"));
    finishSearchTab(tab, f, nullptr, [this, tab] { searchSheets(tab); }, [this, tab] { sheetDblClick(tab); });
    sheetRanges_[i]->setSearchButton(searchButtons_[tab]);
    f.entry->setNextField(searchButtons_[tab]);   // a village chosen or typed by its code goes on to "검색"
    return f.page;
}

void Ttotal_view2::buildLayers(QWidget* host) {
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int n = 1; n <= 4; ++n) {
        Layer& L = layers_[n - 1];
        L.number = n;
        L.frame = new QGroupBox(n == 2 ? QStringLiteral("레이어 2 (GDB 뷰어)") : QStringLiteral("레이어 %1").arg(n), host);
        L.frame->installEventFilter(this);
        auto* v = new QVBoxLayout(L.frame);
        v->setContentsMargins(2, 2, 2, 2);
        if (n == 2) {
            auto* plTest = new QWidget(L.frame);
            plTest->setObjectName(QStringLiteral("plTest"));
            v->addWidget(plTest, 1);
            gis_ = new GisViewer(plTest);
            gis_->setProgram(Ini().readString(QStringLiteral("gdb"), QStringLiteral("gdbviewer"), QString()));
        } else {
            L.picture = DocPicture::create(L.frame);
            L.picture.bar->setVisible(false);
            v->addLayout(L.picture.top);
            if (n == 1) {
                // Tool panel "메뉴" of layer 1.
                // Two rows, so the panel fits a layer at 1600 x 1000 and at 125 % scaling.
                auto* tools = new QGridLayout;
                tools->setHorizontalSpacing(3);
                tools->setVerticalSpacing(2);
                int toolCount = 0;
                auto place = [tools, &toolCount](QWidget* w) {
                    tools->addWidget(w, toolCount / 6, toolCount % 6);
                    ++toolCount;
                };
                auto tool = [&](const QString& hint, const QString& text, std::function<void()> f, bool manager = false) {
                    auto* b = new QPushButton(text, L.frame);
                    b->setToolTip(hint);
                    b->setAutoDefault(false);
                    // As narrow as its caption allows, so the row fits beside the layer.
                    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 14);
                    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
                    place(b);
                    connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, f); });
                    if (manager) managerButtons_ << b;
                    return b;
                };
                tool(QStringLiteral("90도 회전"), QStringLiteral("90°"), [this] { view(1)->rotate90(); });
                tool(QStringLiteral("180도 회전"), QStringLiteral("180°"), [this] { view(1)->rotate180(); });
                tool(QStringLiteral("도면 출력"), QStringLiteral("도면"), [this] { output_->PrintUnscaled(dpi_); });
                tool(QStringLiteral("MicroStation으로 보내기"), QStringLiteral("CAD"), [this] { sendToCad(); }, true);
                tool(QStringLiteral("화면 캡쳐 MicroSoft Word로 보내기"), QStringLiteral("Word"), [this] { output_->CaptureToWord(); });
                tool(QStringLiteral("파일 경로 열기"), QStringLiteral("경로"), [this] { openFilePath(); }, true);
                tool(QStringLiteral("기본 프린터 변경"), QStringLiteral("프린터"), [this] { output_->ChangeDefaultPrinter(); });
                tool(QStringLiteral("파일 저장"), QStringLiteral("저장"), [this] {
                    if (view(1)->isEmpty()) return;
                    const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("JPEG (*.jpg)"));
                    if (!path.isEmpty()) saveLayer1(path);
                }, true);
                tool(QStringLiteral("화면 캡쳐 저장"), QStringLiteral("캡쳐저장"), [this] { output_->CaptureSave(); }, true);
                tool(QStringLiteral("화면 캡쳐 출력"), QStringLiteral("캡쳐출력"), [this] { output_->CapturePrint(false); });
                boejung_ = new QCheckBox(QStringLiteral("보정"), L.frame);
                place(boejung_);
                connect(boejung_, &QCheckBox::toggled, this, [this](bool on) {
                    if (on && view(1)->isEmpty()) boejung_->setChecked(false);
                });
                // The magnifier panel "돋보기": its on button, the three sliders and "보정"
                // (smoothing of the lens), shown and hidden by the box "돋보기".
                ViewerToolSpec lens;
                lens.buttons = {{ViewerTool::Magnifier, QStringLiteral("돋보기 활성화"), QStringLiteral("돋보기 활성화")}};
                lens.lens = ViewerToolSpec::LensToggled;
                lens.lensTitle = QStringLiteral("돋보기");
                lens.lensButtonsInPanel = true;
                magnifier_ = new ViewerToolSet(this, L.picture.view, L.picture.zoom, lens);
                magnifier_->toolBar()->setVisible(false);
                magnifier_->lensSmoothBox()->setText(QStringLiteral("보정"));
                lensBox_ = new QCheckBox(QStringLiteral("돋보기"), L.frame);
                lensBox_->setToolTip(QStringLiteral("화면을 부드럽게 필터링"));
                place(lensBox_);
                connect(lensBox_, &QCheckBox::toggled, magnifier_->lensPanel(), &QWidget::setVisible);
                tools->setColumnStretch(6, 1);
                v->addLayout(tools);
                // Brightness panel "조정": the counter and its up and down steps.
                adjust_ = new QGroupBox(QStringLiteral("조정"), L.frame);
                auto* al = new QHBoxLayout(adjust_);
                al->setContentsMargins(4, 0, 4, 0);
                al->addWidget(new QLabel(QStringLiteral("명도 :"), adjust_));
                bright1_ = new QLineEdit(QStringLiteral("0"), adjust_);
                bright1_->setReadOnly(true);
                bright1_->setToolTip(QStringLiteral("이미지 명도 조절"));
                bright1_->setMaximumWidth(50);
                al->addWidget(bright1_);
                auto* up = new QToolButton(adjust_);
                up->setArrowType(Qt::UpArrow);
                auto* down = new QToolButton(adjust_);
                down->setArrowType(Qt::DownArrow);
                al->addWidget(up);
                al->addWidget(down);
                al->addStretch();
                adjust_->setVisible(false);
                v->addWidget(adjust_);
                magnifier_->lensPanel()->setParent(L.frame);
                magnifier_->lensPanel()->setVisible(false);
                v->addWidget(magnifier_->lensPanel());
                connect(up, &QToolButton::clicked, this, [this] { guardedCommand(this, [this] { brightnessStep(+1); }); });
                connect(down, &QToolButton::clicked, this, [this] { guardedCommand(this, [this] { brightnessStep(-1); }); });
                brightUp_ = up;
                brightDown_ = down;
            }
            v->addWidget(L.picture.view, 1);
            if (n == 1) {
                overpan_ = new QWidget(L.frame);
                auto* ol = new QHBoxLayout(overpan_);
                ol->setContentsMargins(0, 0, 0, 0);
                ol->addWidget(new QLabel(QStringLiteral("투영 :"), overpan_));
                opacity_ = new QSlider(Qt::Horizontal, overpan_);
                opacity_->setRange(0, 255);
                opacity_->setToolTip(QStringLiteral("돋보기 배율 조절"));
                ol->addWidget(opacity_, 1);
                auto* again = new QPushButton(QStringLiteral("새로 시작"), overpan_);
                ol->addWidget(again);
                // Turning the overlay to match a scan that lies askew: the angle, its direction and
                // " 보정" that applies them.
                overlayFix_ = new QCheckBox(QStringLiteral(" 보정"), overpan_);
                overlayFix_->setToolTip(QStringLiteral("오버랩 도면 회전 적용"));
                overlayDir_ = new QComboBox(overpan_);
                overlayDir_->addItems({QStringLiteral("right"), QStringLiteral("left")});
                overlayDir_->setToolTip(QStringLiteral("right: 시계 방향, left: 반시계 방향"));
                overlayAngle_ = new QDoubleSpinBox(overpan_);
                overlayAngle_->setRange(0, 180);
                overlayAngle_->setDecimals(1);
                overlayAngle_->setSingleStep(0.1);
                overlayAngle_->setToolTip(QStringLiteral("회전 각도 (도)"));
                ol->addWidget(overlayFix_);
                ol->addWidget(new QLabel(QStringLiteral("회전 :"), overpan_));
                ol->addWidget(overlayAngle_);
                ol->addWidget(overlayDir_);
                connect(overlayFix_, &QCheckBox::toggled, this, [this] { turnOverlay(); });
                connect(overlayDir_, &QComboBox::currentIndexChanged, this, [this] { turnOverlay(); });
                connect(overlayAngle_, &QDoubleSpinBox::valueChanged, this, [this] { turnOverlay(); });
                overpan_->setVisible(false);
                v->addWidget(overpan_);
                connect(opacity_, &QSlider::valueChanged, this, [this](int value) { setOverlayOpacity(value); });
                connect(again, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { restartOverlay(); }); });
                measure_ = new MeasureTool(L.picture.view, this, L.frame);
                measure_->askForScale = false;
                measure_->scaleText = [this] { return measureScaleText(); };
                measure_->appendRemark = [this](const QString& line) { remark_->appendPlainText(line); };
                measure_->setVisible(false);
                v->addWidget(measure_);
                output_ = new PageOutput(L.picture.view, this);
                // Panning layer 1 moves the synchronised layers 3 and 4 by the same amount.
                auto panSynced = [this](int dx, int dy) {
                    for (int k : {3, 4})
                        if (layers_[k - 1].sync && !view(k)->isEmpty()) view(k)->scrollBy(dx, dy);
                };
                connect(L.picture.view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, panSynced](int value) {
                    const int d = value - lastH_;
                    lastH_ = value;
                    panSynced(d, 0);
                });
                connect(L.picture.view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, panSynced](int value) {
                    const int d = value - lastV_;
                    lastV_ = value;
                    panSynced(0, d);
                });
                connect(L.picture.zoom, &QComboBox::activated, this, [this] { syncFromLayer1(); });
                if (L.picture.zoom->lineEdit())
                    connect(L.picture.zoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { syncFromLayer1(); });
            }
        }
        grid->addWidget(L.frame, (n - 1) / 2, (n - 1) % 2);
    }
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

void Ttotal_view2::buildLayerMenus() {
    for (int n : {1, 3, 4}) {
        Layer& L = layers_[n - 1];
        auto* m = new QMenu(this);
        L.menu = m;
        auto add = [&](const QString& text, std::function<void()> f) {
            QAction* a = m->addAction(text);
            connect(a, &QAction::triggered, this, [this, f] { guardedCommand(this, f); });
            return a;
        };
        add(QStringLiteral("전체화면"), [this, n] { fitLayer(n); });
        add(QStringLiteral("90도 회전"), [this, n] { view(n)->rotate90(); });
        add(QStringLiteral("180도 회전"), [this, n] { view(n)->rotate180(); });
        if (n == 1) {
            adjustItem_ = add(QStringLiteral("이미지 조정"), [this] { adjust_->setVisible(adjustItem_->isChecked()); });
            adjustItem_->setCheckable(true);
            bright15_ = add(QStringLiteral("명도15 + 보정"), [this] { brightness15(bright15_->isChecked()); });
            bright15_->setCheckable(true);
            add(QStringLiteral("돋보기"), [this] { magnifier_->run(ViewerTool::Magnifier); });
            add(QStringLiteral("기능 취소"), [this] { view(1)->CancelActiveLayer(); });
            add(QStringLiteral("거리, 면적 측정"), [this] {
                measure_->setVisible(true);
                measure_->documentShown(dpi_);
                measure_->start();
            });
            add(QStringLiteral("종료 (계산)"), [this] { measure_->finish(); });
            add(QStringLiteral("GDB 뷰어 오버랩"), [this] { gdbViewerOverlay(); });
            // Switches the turn of the overlay (" 보정") on or off.
            add(QStringLiteral("오버랩 회전"), [this] {
                if (overpan_->isVisible()) overlayFix_->setChecked(!overlayFix_->isChecked());
            });
        } else {
            L.overlayItem = add(QStringLiteral("레이어 1 대사"), [this, n] { overlayLayer1(n); });
            L.overlayItem->setCheckable(true);
            QAction* second = m->addAction(n == 3 ? QStringLiteral("레이어 2 대사") : QStringLiteral("레이어2 대사"));
            second->setCheckable(n == 3);   // it only toggles its own mark
        }
        L.expandItem = add(QStringLiteral("레이어 확장"), [this, n] { expandLayer(n); });
        L.expandItem->setCheckable(true);
        add(QStringLiteral("레이어 삭제"), [this, n] { clearLayer(n); });
        if (n != 1) {
            L.syncItem = add(QStringLiteral("동기화"), [this, n] { toggleSync(n); });
            L.syncItem->setCheckable(true);
        } else {
            add(QStringLiteral("캐드 내보내기"), [this] { sendToCad(); });
        }
        add(n == 4 ? QStringLiteral("파일 열기") : QStringLiteral("파일열기"), [this, n] {
            const QString path = QFileDialog::getOpenFileName(
                this, QStringLiteral("도면 이미지 선택"), QString(),
                QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
            if (!path.isEmpty()) openFileInLayer(n, path);
        });
        if (n == 1) add(QStringLiteral("축척출력(A4분할출력)"), [this] { output_->PrintA4ToScale(dpi_, measure_->model().LastPressPoint); });
        add(n == 1 ? QStringLiteral("라벨출력") : QStringLiteral("라벨 출력"), [this, n] { printLayer(n, true); });
        add(QStringLiteral("출력"), [this, n] { printLayer(n, false); });
        L.picture.view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(L.picture.view, &QWidget::customContextMenuRequested, this,
                [this, n](const QPoint& at) { layers_[n - 1].menu->popup(view(n)->mapToGlobal(at)); });
    }
}

void Ttotal_view2::attachLayerMenu(Grid* g) {
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* m = new QMenu(g);
    for (int n = 1; n <= 4; ++n) {
        QAction* a = m->addAction(QStringLiteral("레이어 %1").arg(n));
        connect(a, &QAction::triggered, this, [this, n] { guardedCommand(this, [this, n] { chooseLayer(n); }); });
    }
    connect(g, &QWidget::customContextMenuRequested, this, [this, g, m](const QPoint& at) {
        const QPoint global = g->viewport()->mapToGlobal(at);
        guardedCommand(this, [&] { showThumbnail(mapFromGlobal(global)); });
        m->popup(global);
    });
}

void Ttotal_view2::FormCreate() {
    const ProfileFile ini = Ini();
    roots_ = TotalRoots::fromSettings();
    kinds_ = KindNames::read();
    marked_->setChecked(ini.readString(QStringLiteral("ck"), QStringLiteral("marked"), QStringLiteral("1")) == QLatin1String("1"));
    cadurl_ = ini.readString(QStringLiteral("public"), QStringLiteral("cadurl"), QString());
    vpurl_ = ini.readString(QStringLiteral("public"), QStringLiteral("vpurl"), QString());
    for (int n : {1, 3, 4}) layers_[n - 1].picture.zoom->chooseItem(DocWindow::kFullSizeItem);
    ResetCkTab();
    QList<AddressEntry*> all;
    for (AddressEntry* e : entries_)
        if (e) all << e;
    AddressEntry::LoadDistrictList(all);
    for (AddressEntry* e : all) e->setNumbers(QString(), QString());
    for (QComboBox* k : {gxkind_, xkind_, mxkind_}) DocWindow::fillNames(k, QStringLiteral("select * from c_ckkind order by xcode"));
}

void Ttotal_view2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shownOnce_) return;
    shownOnce_ = true;
    for (QPushButton* b : managerButtons_) b->setVisible(Login().userpower <= 1 && Login().loggedIn());
    for (int t = TabPd; t >= TabTotal; --t) {
        sel_->setCurrentIndex(t);
        entries_[t]->xjuso1Select();
    }
    entries_[TabTotal]->mainNumber()->setFocus();
}

void Ttotal_view2::closeEvent(QCloseEvent* e) {
    try {
        Ini().writeSwitch(QStringLiteral("ck"), QStringLiteral("marked"), marked_->isChecked());
    } catch (const VzError&) {
    }
    for (const char* name : {"LumoLink01.jpg", "LumoLink01.jgw", "LumoLink01.txt", "LumoLink01.mvba"}) {
        const QString f = AppPaths::linkDir() + QString::fromLatin1(name);
        if (QFile::exists(f)) QFile::remove(f);
    }
    const QString temp = AppPaths::libDir() + QStringLiteral("temp.jpg");
    if (QFile::exists(temp)) QFile::remove(temp);
    gis_->closeViewer();
    e->accept();
}

bool Ttotal_view2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == thumb_ && event->type() == QEvent::MouseButtonPress) {
        thumb_->hide();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick)
        for (int n = 1; n <= 4; ++n)
            if (watched == layers_[n - 1].frame) {
                guardedCommand(this, [this, n] { expandLayer(n); });
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

// ---- shared pieces of the searches --------------------------------------------------------------

bool Ttotal_view2::readLot(Tab tab, const QString& emptyMessage, ParcelAddress& a, bool trimSub) {
    AddressEntry* e = entries_[tab];
    QString sub = e->subText();
    const TotalSearch::Check c = TotalSearch::checkLot(e->villageText(), e->mainText(), sub, emptyMessage, trimSub);
    if (!c.ok()) {
        Msg::info(this, c.message);
        QLineEdit* field = c.field == TotalSearch::Field::Main ? e->mainNumber() : c.field == TotalSearch::Field::Sub ? e->subNumber() : nullptr;
        if (field) {
            field->setFocus();
            field->selectAll();
        } else {
            e->districtBox()->setFocus();
        }
        return false;
    }
    e->subNumber()->setText(sub);
    a.district = e->districtText();
    a.village = e->villageText();
    a.xcode = C8_Lib::GetZipCode(a.district, a.village);
    a.san = e->san();
    a.juso1 = e->mainText().trimmed().toInt();
    a.juso2 = sub.trimmed().toInt();
    a.building = e->buildingText();
    return true;
}

QCheckBox* Ttotal_view2::ckYearBox() const { return ckYears_->box(); }
QLineEdit* Ttotal_view2::ckYear(int i) const { return i == 0 ? ckYears_->firstField() : ckYears_->lastField(); }
QCheckBox* Ttotal_view2::ckDohoBox() const { return ckDoho_->box(); }
QLineEdit* Ttotal_view2::ckDoho(int i) const { return i == 0 ? ckDoho_->firstField() : ckDoho_->lastField(); }
QCheckBox* Ttotal_view2::sheetRangeBox(Tab tab) const { return sheetRanges_[tab - TabZi]->box(); }
QLineEdit* Ttotal_view2::sheetRange(Tab tab, int i) const { return i == 0 ? sheetRanges_[tab - TabZi]->firstField() : sheetRanges_[tab - TabZi]->lastField(); }

YearRangeField* Ttotal_view2::years(Tab tab) const {
    return tab == TabCk ? ckYears_ : tab == TabGdb ? gyears_ : tab == TabMz ? mYears_ : nullptr;
}

SheetRangeField* Ttotal_view2::sheetRangeField(Tab tab) const {
    if (tab == TabCk) return ckDoho_;
    return tab >= TabZi && tab <= TabPd ? sheetRanges_[tab - TabZi] : nullptr;
}

QComboBox* Ttotal_view2::kindList(Tab tab) const { return tab == TabCk ? xkind_ : tab == TabGdb ? gxkind_ : tab == TabMz ? mxkind_ : nullptr; }
QCheckBox* Ttotal_view2::kindBox(Tab tab) const { return tab == TabCk ? dhck_ : tab == TabGdb ? gfeck_ : tab == TabMz ? mdhck_ : nullptr; }

// The village and the main number of the tab's entry, asked for before anything else.
bool Ttotal_view2::addressGiven(Tab tab) {
    AddressEntry* e = entries_[tab];
    if (!e->villageText().isEmpty() && !e->mainText().isEmpty()) return true;
    Msg::info(this, QStringLiteral("주소를 입력하십시오!"));
    e->districtBox()->setFocus();
    return false;
}

Grid* Ttotal_view2::resultGrid(Tab tab) const { return grid(tabSpec(tab).grid); }

// A search's rows are in: colour them, let the list be used and count them in the panel title.
void Ttotal_view2::showFound(Tab tab, Grid* g, qsizetype count) {
    g->setAllRowBackground(kResultRow);
    setListed(g, true);
    panels_[tab]->setTitle(tabSpec(tab).panel + QStringLiteral(" (%1건)").arg(count));
}

// The selected row of a filled list, 0 when none is selected or its `keyColumn` is empty.
int Ttotal_view2::listedRow(Grid* g, int keyColumn) const {
    const int row = g->selectedDataRow();
    if (row == 0 || g->cell(keyColumn, row).isEmpty() || !listed(g)) return 0;
    return row;
}

// A double click on a result row: the first free image layer, else layer 4.
void Ttotal_view2::showInFreeLayer(Tab tab) {
    if (listedRow(resultGrid(tab)) == 0) return;
    target_ = firstFreeLayer(4);
    showRow(tab);
}

// ---- tab 0: integrated parcel search ----------------------------------------------------------

void Ttotal_view2::suiButton22Click() {
    ParcelAddress a;
    if (!readLot(TabTotal, QStringLiteral("주소를 선택하십시오!"), a)) return;
    WaitCursor wait;
    Grid* g = grid(QStringLiteral("tgrid"));
    g->clearRows();
    setListed(g, false);
    const QList<TotalRow> rows = TotalSearch::parcel(a, kinds_, [this](int percent) { setProgress(percent); });
    for (const TotalRow& r : rows) g->selectDataRow(g->addRow({r.kind, r.description, r.fpath, r.fname}));
    showFound(TabTotal, g, rows.size());
    hideProgress();
}

void Ttotal_view2::tgridDblClick() {
    Grid* g = grid(QStringLiteral("tgrid"));
    const int row = listedRow(g);
    if (row == 0) return;
    if (g->cell(1, row) == TotalKind::Gdb) {
        showGdbFile(roots_.file(QStringLiteral("gdb"), g->cell(3, row), g->cell(4, row)));
        return;
    }
    target_ = firstFreeLayer(4);
    showRow(TabTotal);
}

// A stored GDB file goes to the GIS viewer through the work file. The viewer lets go of the work
// file before it is replaced; a copy that fails empties the viewer (it would otherwise show the
// previous file as if it were this one) and shows the file message. The file is read and drawn
// off the window thread; a file no reader takes shows the message in the viewer.
bool Ttotal_view2::showGdbFile(const QString& storedFile) {
    gis_->closeGdbFile();
    if (!GdbAttachment::prepareWorkFile(storedFile)) {
        Msg::error(this, ImageLoader::badFileMessage());
        return false;
    }
    return gis_->importGdbFile(GdbAttachment::workFile(), storedFile);
}

// The thumbnail of the parcel search's selected row, shown when a layer choice menu opens at `at`
// (window coordinates) and [viewer] sumck is not "0". Survey maps, cards and book pages load their
// picture; the other kinds show the thumbnail as it was.
void Ttotal_view2::showThumbnail(const QPoint& at) {
    Grid* t = grid(QStringLiteral("tgrid"));
    const int row = t->selectedDataRow();
    if (row == 0 || t->cell(3, row).isEmpty()) return;
    if (Ini().readString(QStringLiteral("viewer"), QStringLiteral("sumck"), QStringLiteral("0")) == QLatin1String("0")) return;
    const QString kind = t->cell(1, row);
    if (kind == TotalKind::Ck || kind == TotalKind::Card || kind == TotalKind::Idn) {
        const QString file = roots_.file(TotalKind::sectionOf(kind), t->cell(3, row), t->cell(4, row));
        const QImage small = ImageLoader::loadPreview(file, thumb_->size());
        if (small.isNull()) throw VzError(ImageLoader::badFileMessage());
        thumb_->setPixmap(QPixmap::fromImage(small.scaled(thumb_->size() - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // 100 pixels below the menu's point, kept inside the window so that all of it shows.
    thumb_->move(qBound(0, at.x(), qMax(0, width() - thumb_->width())), qBound(0, at.y() + 100, qMax(0, height() - thumb_->height())));
    thumb_->raise();
    thumb_->show();
}

// ---- layers ------------------------------------------------------------------------------------

bool Ttotal_view2::layerFree(int n) const { return n != 2 && layers_[n - 1].picture.view->isEmpty(); }

int Ttotal_view2::firstFreeLayer(int whenAllTaken) const {
    for (int n : {1, 3, 4})
        if (layerFree(n)) return n;
    return whenAllTaken;
}

void Ttotal_view2::chooseLayer(int n) {
    if (n == 2) {
        target_ = 2;
        return;
    }
    target_ = n;
    mapLayer_ = n;
    const int tab = sel_->currentIndex();
    if (tab == TabCk) {
        Grid* g = grid(QStringLiteral("xgrid"));
        if (const int row = g->selectedDataRow()) layers_[n - 1].scale = Measure::ScaleDenominator(g->cell(3, row));
    } else if (tab == TabIdn) {
        layers_[n - 1].scale = 1200;
    }
    ShowRowInLayer();
}

// Every picture of an image layer comes in here; the progress runs from `progressFrom` to 100.
void Ttotal_view2::loadPicture(int n, const QString& file, int progressFrom, int zoomItem) {
    DocPicture& p = layers_[n - 1].picture;
    p.load(file, progressFrom, 100, zoomItem);
    p.bar->setVisible(false);
}

void Ttotal_view2::loadIntoLayer(int n, const QString& file, int zoomItem) {
    loadPicture(n, file, 30, zoomItem);
    if (n == 1) {
        bright1_->setText(QStringLiteral("0"));
        if (bright15_) bright15_->setChecked(false);
        measure_->documentShown(dpi_);
        syncFromLayer1();
    }
}

int Ttotal_view2::readDpi(const QString& file, int n, bool estimateB) {
    memo_->clear();
    int exif = 0;
    try {
        const TExif reader(file);
        memo_->setPlainText(reader.Tags().join(QLatin1Char('\n')));
        exif = TExif::xResolution(reader.Tags());
    } catch (const VzError&) {
        exif = 0;   // errors of the reader are ignored
    }
    if (exif > 0) return exif;
    const int width = view(n)->imageSize().width();
    return estimateB ? TotalSearch::estimateB(width) : TotalSearch::estimateA(width);
}

void Ttotal_view2::setProgress(int percent) {
    QProgressBar* bar = layers_[0].picture.bar;
    bar->setVisible(true);
    bar->setValue(percent);
    bar->repaint();
}

void Ttotal_view2::hideProgress() {
    QProgressBar* bar = layers_[0].picture.bar;
    bar->setVisible(false);
    bar->setValue(0);
}

void Ttotal_view2::ShowRowInLayer() { showRow(sel_->currentIndex()); }

void Ttotal_view2::showRow(int tab) {
    if (target_ == 2) return;
    QString file;
    int zoom = Login().cardscale;
    enum { Keep, EstA, EstB } dpiRule = Keep;
    // The selected row of a list, 0 when none is selected or its first cell is empty.
    auto rowOf = [this](const QString& name, int& row) -> Grid* {
        Grid* g = grid(name);
        row = g->selectedDataRow();
        if (row && g->cell(1, row).isEmpty()) row = 0;
        return g;
    };
    int row = 0;
    switch (tab) {
    case TabTotal: {
        Grid* g = rowOf(QStringLiteral("tgrid"), row);
        if (!row) return;
        const QString section = TotalKind::sectionOf(g->cell(1, row));
        if (section.isEmpty()) return;   // GDB rows go to the viewer
        file = roots_.file(section, g->cell(3, row), g->cell(4, row));
        break;
    }
    case TabCk: {
        Grid* g = rowOf(QStringLiteral("xgrid"), row);
        if (!row) return;
        file = roots_.file(QStringLiteral("ck"), g->cell(7, row), g->cell(8, row));
        zoom = Login().ckscale;
        dpiRule = EstA;
        break;
    }
    case TabCard: {
        Grid* g = rowOf(QStringLiteral("cgrid"), row);
        if (!row) return;
        const auto [fpath, fname] = splitRelative(g->cell(6, row));
        file = roots_.file(QStringLiteral("card"), fpath, fname);
        break;
    }
    case TabIdn: {
        Grid* g = rowOf(QStringLiteral("njgrid"), row);
        if (!row) return;
        file = roots_.file(QStringLiteral("idn"), g->cell(3, row), g->cell(4, row));
        zoom = Login().idnscale;
        break;
    }
    case TabMz: {
        Grid* g = rowOf(QStringLiteral("mgrid"), row);
        if (!row) return;
        file = roots_.file(QStringLiteral("mz"), g->cell(7, row), g->cell(8, row));
        zoom = Login().idnscale;
        break;
    }
    case TabZi:
    case TabWd:
    case TabPd: {
        static const char* sections[] = {"zi", "wd", "pd"};
        Grid* g = rowOf(tabSpec(tab).grid, row);
        if (!row) return;
        file = roots_.file(QLatin1String(sections[tab - TabZi]), g->cell(5, row), g->cell(6, row));
        zoom = Login().ckscale;
        dpiRule = tab == TabZi ? EstA : tab == TabPd ? EstB : Keep;
        break;
    }
    default:
        return;
    }
    loadIntoLayer(target_, file, zoom);
    if (dpiRule != Keep) {
        dpi_ = readDpi(file, target_, dpiRule == EstB);
        if (target_ == 1) measure_->documentShown(dpi_);
    }
}

void Ttotal_view2::fitLayer(int n) {
    ImagePanel* v = view(n);
    if (v->isEmpty()) return;   // no picture: nothing to fit to
    const int zoom = int(qint64(v->viewRect().width()) * 100 / v->imageSize().width());
    ScaleCombo* z = layers_[n - 1].picture.zoom;
    z->setEditText(QStringLiteral("%1%").arg(zoom));
    z->ScaleComboChange();
    if (n == 1) syncFromLayer1();
}

void Ttotal_view2::syncFromLayer1() {
    if (view(1)->isEmpty()) return;
    const int percent = int(std::lround(view(1)->scale() * 100));
    for (int k : {3, 4}) {
        Layer& L = layers_[k - 1];
        if (!L.sync || L.picture.view->isEmpty()) continue;
        L.picture.zoom->setEditText(QStringLiteral("%1%").arg(percent));
        L.picture.zoom->ScaleComboChange();
    }
}

void Ttotal_view2::expandLayer(int n) {
    Layer& L = layers_[n - 1];
    L.expanded = !L.expanded;
    if (L.expandItem) L.expandItem->setChecked(L.expanded);
    auto* grid = static_cast<QGridLayout*>(layerHost_->layout());
    for (int k = 1; k <= 4; ++k)
        if (k != n) layers_[k - 1].frame->setVisible(!L.expanded);
    grid->removeWidget(L.frame);
    if (L.expanded)
        grid->addWidget(L.frame, 0, 0, 2, 2);
    else
        grid->addWidget(L.frame, (n - 1) / 2, (n - 1) % 2);
}

void Ttotal_view2::clearLayer(int n) {
    Layer& L = layers_[n - 1];
    if (n == 1) {
        for (int k : {3, 4})
            if (layers_[k - 1].overlay) overlayLayer1(k);   // its overlay goes with the picture beneath
    }
    L.picture.clear();
}

void Ttotal_view2::toggleSync(int n) {
    Layer& L = layers_[n - 1];
    L.sync = !L.sync;
    if (L.syncItem) L.syncItem->setChecked(L.sync);
}

void Ttotal_view2::openFileInLayer(int n, const QString& path) {
    Layer& L = layers_[n - 1];
    try {
        loadPicture(n, path, 30, DocWindow::kFullSizeItem);
    } catch (const VzError&) {
        L.picture.bar->setVisible(false);
        Msg::error(this, ImageLoader::badFileMessage());
        return;
    }
    if (n != 1) L.scale = 0;
    if (n == 1) bright1_->setText(QStringLiteral("0"));
}

// The scale a measurement on layer 1 uses: the selected survey map's on "측량결과도", 1/1200 on
// "이동결의서", the selected sheet's on the map-sheet tabs; "0" (no scale) on the others.
QString Ttotal_view2::measureScaleText() const {
    const int tab = sel_->currentIndex();
    if (tab == TabIdn) return QStringLiteral("1/1200");
    int column = 0;
    if (tab == TabCk) column = 3;
    else if (tab >= TabZi && tab <= TabPd) column = 2;
    else return QStringLiteral("0");
    Grid* g = resultGrid(Tab(tab));
    const int row = g->selectedDataRow();
    const QString text = row ? g->cell(column, row) : QString();
    return text.isEmpty() ? QStringLiteral("0") : text;
}

void Ttotal_view2::brightnessStep(int direction) {
    if (view(1)->isEmpty()) return;
    const int n = bright1_->text().toInt();
    // Darkening goes back only as far as the picture was lightened since the counter was "0".
    if (n < 0 || (direction < 0 && n <= 0)) return;
    bright1_->setText(QString::number(n + direction));
    view(1)->adjustBrightness(5 * direction);
}

void Ttotal_view2::brightness15(bool on) {
    if (bright15_) bright15_->setChecked(on);
    if (view(1)->isEmpty()) return;
    view(1)->adjustBrightness(on ? 70 : -70);
    bright1_->setText(on ? QStringLiteral("15") : QStringLiteral("0"));
    boejung_->setChecked(on);
}

// ---- tab 1: GDB files ----------------------------------------------------------------------------

void Ttotal_view2::ResetGdbTab() {
    target_ = 2;
    grid(QStringLiteral("ggrid"))->clearRows();
    gremark_->clear();
    grid(QStringLiteral("gjgrid"))->clearRows();
    grid(QStringLiteral("gfgrid"))->clearRows();
}

void Ttotal_view2::suiButton11Click() {
    if (!addressGiven(TabGdb)) return;
    const RangeRead years = gyears_->ReadRange();
    if (!years.ok) return;
    ParcelAddress a;
    if (!readLot(TabGdb, QStringLiteral("주소를 입력하십시오!"), a)) return;
    GdbSearch s = TotalSearch::bundleSearch<GdbSearch>(a);
    s.kind = GdbStore::kindFilter(gfeck_->isChecked(), gxkind_->currentText(), C8_Lib::GetCkKindCode(gxkind_->currentText()));
    s.years = rangeValues(years);
    Grid* g = grid(QStringLiteral("ggrid"));
    setListed(g, false);
    const QList<GdbFound> found = GdbStore(QDir::rootPath()).search(s, GdbStore::Order::ByDate);
    ResetGdbTab();
    for (const GdbFound& f : found) {
        const int r = g->addRow({f.edate.left(4), kinds_.name(f.xkind), QString::number(f.xbun), f.fpath, f.fname});
        g->item(r - 1, 1)->setTextAlignment(Qt::AlignCenter);
        g->selectDataRow(r);
    }
    showFound(TabGdb, g, found.size());
    if (found.size() == 1) g->selectDataRow(1);
}

void Ttotal_view2::ggridDblClick() {
    Grid* g = grid(QStringLiteral("ggrid"));
    const int row = listedRow(g);
    if (row == 0) return;
    Grid* gj = grid(QStringLiteral("gjgrid"));
    Grid* gf = grid(QStringLiteral("gfgrid"));
    gremark_->clear();
    gj->clearRows();
    gf->clearRows();
    setListed(gf, false);
    const qint64 xbun = g->cell(3, row).toLongLong();
    GdbStore store(QDir::rootPath());
    if (const auto b = store.bundle(xbun)) gremark_->setPlainText(b->remark);
    showGdbFile(roots_.file(QStringLiteral("gdb"), g->cell(4, row), g->cell(5, row)));
    for (const GdbParcel& p : store.parcels(xbun)) {
        const int r = gj->addRow({C8_Lib::GetRidongName(p.xcode, 1), C8_Lib::GetRidongName(p.xcode, 2), sanText(p.san), QString::number(p.juso1),
                                  QString::number(p.juso2), C8_Lib::GetZimokName(p.zimok)});
        gj->item(r - 1, 3)->setTextAlignment(Qt::AlignCenter);
        gj->item(r - 1, 6)->setTextAlignment(Qt::AlignCenter);
    }
    gj->setAllRowBackground(kDetailRow);
    for (const GdbStoredAttachment& at : store.attachments(xbun)) gf->addRow({GdbStore::gridKindText(at.kind), at.fname});
    gf->setAllRowBackground(kDetailRow);
    setListed(gf, true);
}

void Ttotal_view2::gfgridDblClick() {
    Grid* g = grid(QStringLiteral("ggrid"));
    Grid* gf = grid(QStringLiteral("gfgrid"));
    const int row = gf->selectedDataRow(), result = g->selectedDataRow();
    if (row == 0 || result == 0 || !listed(gf)) return;
    const QString file = roots_.file(QStringLiteral("gdb"), g->cell(4, result), gf->cell(2, row));
    const QString pdfurl = Ini().readString(QStringLiteral("public"), QStringLiteral("pdfurl"), QString());
    if (gf->cell(1, row) == GdbAttachment::gdbKind()) gis_->closeGdbFile();   // before the work file is replaced
    GdbAttachment::open(this, gf->cell(1, row), file, pdfurl, [this, file](const QString& work) { gis_->importGdbFile(work, file); });
}

// ---- tab 2: survey maps ------------------------------------------------------------------------

void Ttotal_view2::ClearCkDetails() {
    view(1)->setPanMode(1);
    attachmentShown_ = false;
    remark_->clear();
    grid(QStringLiteral("zgrid"))->clearRows();
    grid(QStringLiteral("ygrid"))->clearRows();
}

void Ttotal_view2::ResetCkTab() {
    target_ = 1;
    bright1_->setText(QStringLiteral("0"));
    if (measure_ && !measure_->model().vertices().isEmpty()) measure_->reset();
    grid(QStringLiteral("xgrid"))->clearRows();
    ClearCkDetails();
    for (int k : {3, 4}) {
        layers_[k - 1].sync = false;
        if (layers_[k - 1].syncItem) layers_[k - 1].syncItem->setChecked(false);
    }
}

void Ttotal_view2::suiButton18Click() {
    if (!addressGiven(TabCk)) return;
    const RangeRead years = ckYears_->ReadRange();
    if (!years.ok) return;
    ParcelAddress a;
    if (!readLot(TabCk, QStringLiteral("주소를 입력하십시오!"), a)) return;
    CkSearch s = TotalSearch::bundleSearch<CkSearch>(a);
    s.kind = CkStore::kindFilter(dhck_->isChecked(), xkind_->currentText(), C8_Lib::GetCkKindCode(xkind_->currentText()));
    s.years = rangeValues(years);
    s.order = CkSearch::Order::InspectionDate;
    QList<CkFound> found = CkStore(QDir::rootPath()).search(s);
    if (ckDoho_->checked()) {   // applied as given: a reversed sheet range finds nothing
        const int from = int(ckDoho_->firstField()->value()), to = int(ckDoho_->lastField()->value());
        found.erase(std::remove_if(found.begin(), found.end(), [&](const CkFound& f) { return !TotalSearch::dohoInRange(f.doho, from, to); }),
                    found.end());
    }
    Grid* g = grid(QStringLiteral("xgrid"));
    target_ = 1;
    if (g->dataRowCount() == 1 && found.size() == 1 && g->cell(6, 1).toLongLong() == found.first().xbun) {
        SelectSearchedParcel();
        return;
    }
    ResetCkTab();
    setListed(g, false);
    for (const CkFound& f : found) {
        const int r = g->addRow({f.edate.left(4), kinds_.name(f.xkind), C8_Lib::ScaleToText(f.xscale), f.doho, QString::number(f.parcels),
                                 QString::number(f.xbun), f.fpath, f.fname});
        g->item(r - 1, 1)->setTextAlignment(Qt::AlignCenter);
        g->item(r - 1, 4)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->item(r - 1, 5)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->selectDataRow(r);
    }
    showFound(TabCk, g, found.size());
    if (found.size() == 1) g->selectDataRow(1);
    fillIndexMaps(a.xcode);
}

void Ttotal_view2::SelectSearchedParcel() {
    AddressEntry* e = entries_[TabCk];
    Grid* z = grid(QStringLiteral("zgrid"));
    const QString key = e->districtText() + e->villageText() + sanText(e->san()) + e->mainText() + e->subText();
    for (int r = 1; r <= z->dataRowCount(); ++r) {
        QString k;
        for (int c = 1; c <= 5; ++c) k += z->cell(c, r);
        if (k == key) {
            z->selectDataRow(r);
            return;
        }
    }
}

void Ttotal_view2::markAllParcels() {
    Grid* z = grid(QStringLiteral("zgrid"));
    for (int r = 1; r <= z->dataRowCount(); ++r) {
        if (z->cell(7, r).isEmpty() || z->cell(8, r).isEmpty()) continue;   // a parcel without a marker point
        z->selectDataRow(r);
        const QPoint at(z->cell(7, r).toInt(), z->cell(8, r).toInt());
        ParcelLabel p;
        p.district = z->cell(1, r);
        p.village = z->cell(2, r);
        p.forest = z->cell(3, r) == QStringLiteral("임야");
        p.juso1 = z->cell(4, r);
        p.juso2 = z->cell(5, r);
        p.zimok = z->cell(6, r);
        const QString label = parcelMarkerLabel(p, SubNumberRule::NonEmptyNonZero);
        DocWindow::stampMarker(view(1), [at, label](PositionedLayer& l, LayerPaintContext& ctx) { PaintParcelMarker(l, ctx, at, label); });
    }
}

void Ttotal_view2::xgridDblClick() {
    Grid* g = grid(QStringLiteral("xgrid"));
    const int row = listedRow(g);
    if (row == 0) return;
    ClearCkDetails();
    const qint64 xbun = g->cell(6, row).toLongLong();
    CkStore store(QDir::rootPath());
    if (const auto b = store.bundle(xbun)) remark_->setPlainText(b->remark);
    const int n = firstFreeLayer(1);
    target_ = n;
    mapLayer_ = n;
    layers_[n - 1].scale = Measure::ScaleDenominator(g->cell(3, row));
    showRow(TabCk);

    Grid* z = grid(QStringLiteral("zgrid"));
    Grid* y = grid(QStringLiteral("ygrid"));
    setListed(z, false);
    setListed(y, false);
    AddressEntry* e = entries_[TabCk];
    const QString xcode = C8_Lib::GetZipCode(e->districtText(), e->villageText());
    int searched = 0;
    const QList<CkParcel> parcels = store.parcels(xbun);
    for (const CkParcel& p : parcels) {
        const QString sub = p.juso2 ? QString::number(*p.juso2) : QString();
        const int r = z->addRow({C8_Lib::GetRidongName(p.xcode, 1), C8_Lib::GetRidongName(p.xcode, 2), sanText(p.san), QString::number(p.juso1), sub,
                                 C8_Lib::GetZimokName(p.zimok), p.xv ? QString::number(*p.xv) : QString(), p.yv ? QString::number(*p.yv) : QString()});
        z->item(r - 1, 3)->setTextAlignment(Qt::AlignCenter);
        z->item(r - 1, 6)->setTextAlignment(Qt::AlignCenter);
        if (p.san == e->san() && p.xcode.trimmed() == xcode && QString::number(p.juso1) == e->mainText() && sub == e->subText()) searched = r;
        setProgress(30 + int(qint64(r) * 60 / parcels.size()));
    }
    z->setAllRowBackground(kDetailRow);
    setListed(z, true);
    for (const CkAttachment& at : store.attachments(xbun)) y->addRow({CkStore::attachmentKindText(at.kind), at.fname});
    y->setAllRowBackground(kDetailRow);
    setListed(y, true);
    if (z->dataRowCount() > 0) {
        z->selectDataRow(z->dataRowCount());
        if (searched) z->selectDataRow(searched);
    }
    if (marked_->isChecked() && n == 1) {
        markAllParcels();
        if (searched) z->selectDataRow(searched);
    }
    setProgress(100);
    hideProgress();
}

void Ttotal_view2::ygridDblClick() {
    Grid* g = grid(QStringLiteral("xgrid"));
    Grid* y = grid(QStringLiteral("ygrid"));
    const int row = y->selectedDataRow(), result = g->selectedDataRow();
    if (row == 0 || result == 0 || y->cell(1, row).isEmpty() || !listed(y)) return;
    const QString fname = y->cell(2, row);
    const QString file = roots_.file(QStringLiteral("ck"), g->cell(7, result), fname);
    if (CkStore::isVectorName(fname)) {
        if (!Msg::ask(this, QStringLiteral("하이브리드 포맷입니다. VP 프로그램에 연동하겠습니까?"))) return;
        if (vpurl_.trimmed().isEmpty()) {
            Msg::info(this, QStringLiteral("VP 제품군이 설치되지 않았거나 환경을 설정하지 않았습니다! 확인하십시오."));
            return;
        }
        QString why;
        if (!Launcher::startProgram(vpurl_.trimmed(), {file}, &why)) throw VzError(why);
        return;
    }
    const int n = firstFreeLayer(1);
    const int zoom = y->cell(1, row) == CkStore::attachmentKindText(0) ? Login().ckscale : Login().idnscale;
    loadPicture(n, file, 60, zoom);
    attachmentShown_ = true;
}

// The index maps ("색인표") of the searched village: the pictures in the folder "색인표" of the
// survey-map store whose names begin with the village code, by name.
void Ttotal_view2::fillIndexMaps(const QString& xcode) {
    Grid* ig = grid(QStringLiteral("igrid"));
    ig->clearRows();
    setListed(ig, false);
    if (roots_.ck.isEmpty() || xcode.trimmed().isEmpty()) return;
    const QDir folder(QDir(roots_.ck).filePath(QStringLiteral("색인표")));
    const QStringList filters = {xcode.trimmed() + QStringLiteral("*.jpg"), xcode.trimmed() + QStringLiteral("*.jpeg"),
                                 xcode.trimmed() + QStringLiteral("*.png"), xcode.trimmed() + QStringLiteral("*.bmp"),
                                 xcode.trimmed() + QStringLiteral("*.tif")};
    for (const QString& name : folder.entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase))
        ig->addRow({QStringLiteral("색인표"), name});
    ig->setAllRowBackground(kDetailRow);
    setListed(ig, true);
}

// An index map goes to the first free image layer (none when all are taken), at the zoom item
// layer 1's list had.
void Ttotal_view2::igridDblClick() {
    Grid* ig = grid(QStringLiteral("igrid"));
    const int row = ig->selectedDataRow();
    if (row == 0 || ig->cell(2, row).isEmpty() || !listed(ig)) return;
    const int n = firstFreeLayer(0);
    if (n == 0) return;
    const int zoom = layers_[0].picture.zoom->currentIndex();
    loadPicture(n, roots_.file(QStringLiteral("ck"), QStringLiteral("색인표\\"), ig->cell(2, row)), 30, zoom);
    attachmentShown_ = true;
}

void Ttotal_view2::zgridClick() {
    Grid* z = grid(QStringLiteral("zgrid"));
    const int row = z->selectedDataRow();
    if (row == 0 || z->cell(7, row).isEmpty() || z->cell(8, row).isEmpty() || !listed(z)) return;
    if (attachmentShown_) {
        xgridDblClick();
        z->selectDataRow(row);
    }
    const QPointF at(z->cell(7, row).toInt(), z->cell(8, row).toInt());
    if (mapLayer_ == 3 || mapLayer_ == 4) view(mapLayer_)->centreOn(at);
    view(1)->centreOn(at);
}

void Ttotal_view2::openFilePath() {
    Grid* g = grid(QStringLiteral("xgrid"));
    const int row = g->selectedDataRow();
    if (!Login().canManage()) throw VzError(CkStore::rightsMessage());
    if (view(1)->isEmpty() || row == 0) return;
    const QString folder = DocumentStore(roots_.ck).folderPath(g->cell(7, row));
    Launcher::openLocalFile(folder);
}

void Ttotal_view2::sendToCad() {
    if (!Login().canManage()) throw VzError(CkStore::rightsMessage());
    Grid* g = grid(QStringLiteral("xgrid"));
    const int row = g->selectedDataRow();
    if (row == 0) return;
    CadLink::SendToAutoCad(this, !view(1)->isEmpty(), g->cell(1, row), g->cell(6, row),
                           roots_.file(QStringLiteral("ck"), g->cell(7, row), g->cell(8, row)), cadurl_);
}

// ---- tab 3: black-and-white cards ---------------------------------------------------------------

void Ttotal_view2::suiButton12Click() {
    ParcelAddress a;
    if (!readLot(TabCard, QStringLiteral("주소를 선택하십시오!"), a)) return;
    WaitCursor wait;
    Grid* g = grid(QStringLiteral("cgrid"));
    g->clearRows();
    setListed(g, false);
    CardSearch s;
    s.xcode = a.xcode;
    s.juso1 = a.juso1;
    s.juso2 = a.juso2;
    s.building = a.building.trimmed().isEmpty() ? QString() : a.building;
    const QList<CardRow> rows = CardStore(CardCollection::Bw, QDir::rootPath()).search(s);
    for (const CardRow& c : rows) g->selectDataRow(g->addRow({c.name1, c.name2, c.name3, c.sideText(), c.juso3, c.relativePath()}));
    g->setColumnHidden(5, s.building.isEmpty());
    if (!s.building.isEmpty()) g->setColumnWidth(5, 200);
    showFound(TabCard, g, rows.size());
}

void Ttotal_view2::cgridDblClick() { showInFreeLayer(TabCard); }

// ---- tab 4: resolution books --------------------------------------------------------------------

void Ttotal_view2::suiButton19Click() {
    ParcelAddress a;
    if (!readLot(TabIdn, QStringLiteral("주소를 선택하십시오!"), a, false)) return;
    WaitCursor wait;
    Grid* g = grid(QStringLiteral("ngrid"));
    g->clearRows();
    setListed(g, false);
    const QList<IdnFound> books = IdnStore::searchByParcel(idnAfter_->isChecked(), a.xcode, a.san, a.juso1, a.juso2);
    for (const IdnFound& b : books) {
        const int r = g->addRow({b.sdate, b.kname, b.bname, QString::number(b.xcode)});
        g->item(r - 1, 1)->setTextAlignment(Qt::AlignCenter);
        g->selectDataRow(r);
        setProgress(int(qint64(r) * 100 / books.size()));
    }
    showFound(TabIdn, g, books.size());
    hideProgress();
}

void Ttotal_view2::ngridDblClick() {
    Grid* g = grid(QStringLiteral("ngrid"));
    const int row = listedRow(g, 4);
    if (row == 0) return;
    const qint64 book = g->cell(4, row).toLongLong();
    Grid* nj = grid(QStringLiteral("njgrid"));
    Grid* own = grid(QStringLiteral("owngrid"));
    nj->clearRows();
    setListed(nj, false);
    const QList<IdnPage> pages = IdnStore(QDir::rootPath()).pages(book);
    for (const IdnPage& p : pages) {
        const int r = nj->addRow({QString::number(p.fcode), p.xkind ? C8_Lib::GetIdnKindName(p.xkind) : QString(), p.fpath, p.fname});
        setProgress(int(qint64(r) * 100 / pages.size()));
    }
    hideProgress();
    nj->setAllRowBackground(kResultRow);
    setListed(nj, true);
    AddressEntry* e = entries_[TabIdn];
    const QString xcode = C8_Lib::GetZipCode(e->districtText(), e->villageText());
    const QList<int> dup = TotalSearch::pagesWithParcel(book, idnAfter_->isChecked(), xcode, e->san(), toInt(e->mainText()), toInt(e->subText()));
    if (!dup.isEmpty()) {
        own->clearRows();
        for (int fcode : dup) {
            const int r = own->addRow({QString::number(fcode)});
            own->item(r - 1, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            own->selectDataRow(r);
        }
        own->setAllRowBackground(kResultRow);
        if (own->dataRowCount() == 1) own->selectDataRow(1);
        else own->selectDataRow(1);
    }
    setListed(own, true);
    pagesPanel_->setTitle(QStringLiteral("검색된 서류 (%1건)").arg(pages.size()));
}

void Ttotal_view2::njgridDblClick() {
    Grid* nj = grid(QStringLiteral("njgrid"));
    const int row = listedRow(nj);
    if (row == 0) return;
    const int n = firstFreeLayer(4);
    target_ = n;
    dpi_ = 300;
    layers_[n - 1].scale = 1200;
    showRow(TabIdn);
}

void Ttotal_view2::owngridClick() {
    Grid* own = grid(QStringLiteral("owngrid"));
    Grid* nj = grid(QStringLiteral("njgrid"));
    const int row = listedRow(own);
    if (row == 0) return;
    // The page with that number, wherever it stands in the list (numbers may have gaps).
    const QString page = own->cell(1, row);
    for (int r = 1; r <= nj->dataRowCount(); ++r)
        if (nj->cell(1, r) == page) {
            nj->selectDataRow(r);
            njgridDblClick();
            return;
        }
}

// ---- tab 5: area books ----------------------------------------------------------------------------

void Ttotal_view2::suiButton16Click() {
    if (!addressGiven(TabMz)) return;
    const RangeRead years = mYears_->ReadRange();
    if (!years.ok) return;
    ParcelAddress a;
    if (!readLot(TabMz, QStringLiteral("주소를 입력하십시오!"), a, false)) return;
    MzSearch s = TotalSearch::bundleSearch<MzSearch>(a);
    s.kind = MzStore::kindFilter(mdhck_->isChecked(), mxkind_->currentText(), C8_Lib::GetCkKindCode(mxkind_->currentText()));
    s.years = rangeValues(years);
    Grid* g = grid(QStringLiteral("mgrid"));
    setListed(g, false);
    const QList<MzSheet> found = MzStore(QDir::rootPath()).searchBySerial(s);   // in key order
    g->clearRows();
    for (const MzSheet& m : found)
        g->selectDataRow(g->addRow({m.xdate, kinds_.name(m.xkind), C8_Lib::ScaleToText(m.xscale), m.doho, QString::number(m.parcels),
                                    QString::number(m.xbun), m.fpath, m.fname}));
    showFound(TabMz, g, found.size());
}

void Ttotal_view2::mgridDblClick() { showInFreeLayer(TabMz); }

// ---- tabs 6 to 8: map sheets ------------------------------------------------------------------

void Ttotal_view2::suiButton33Click() { searchSheets(TabZi); }
void Ttotal_view2::suiButton28Click() { searchSheets(TabWd); }
void Ttotal_view2::suiButton30Click() { searchSheets(TabPd); }

void Ttotal_view2::searchSheets(Tab tab) {
    const int i = tab - TabZi;
    const RangeRead range = sheetRanges_[i]->ReadRange();
    if (!range.ok) return;
    AddressEntry* e = entries_[tab];
    WaitCursor wait;
    const SheetKind kind = tab == TabZi ? SheetKind::Zi : tab == TabWd ? SheetKind::Wd : SheetKind::Pd;
    SheetSearch s;
    s.xcode = C8_Lib::GetZipCode(e->districtText(), e->villageText());
    if (tab == TabZi) s.san = ziForest_->isChecked() ? 1 : 0;
    s.range = rangeValues(range);
    s.ordered = tab != TabWd;
    s.byRemark = tab == TabZi;
    const QList<MapSheet> found = SheetStore(kind, QDir::rootPath()).search(s);
    Grid* g = resultGrid(tab);
    setListed(g, false);
    g->clearRows();
    for (const MapSheet& m : found) {
        const QString doho = tab == TabZi ? QString::number(toInt(m.doho)) : m.doho;
        g->selectDataRow(g->addRow({doho, SheetStore::scaleText(m.xscale), m.remark, QString::number(m.xbun), m.fpath, m.fname}));
    }
    showFound(tab, g, found.size());
}

void Ttotal_view2::sheetDblClick(Tab tab) {
    Grid* g = resultGrid(tab);
    const int row = listedRow(g);
    if (row == 0) return;
    const int n = firstFreeLayer(1);
    target_ = n;
    layers_[n - 1].scale = Measure::ScaleDenominator(g->cell(2, row));
    showRow(tab);
}

// ---- overlay ------------------------------------------------------------------------------------

void Ttotal_view2::placeOverlay(int source) {
    Layer& S = layers_[source - 1];
    ImagePanel* v1 = view(1);
    const QImage picture = S.picture.view->image();
    const QPointF centre = v1->viewToImageF(QPointF(v1->viewRect().center()));
    auto layer = std::make_unique<OverlayLayer>(picture);
    layer->setLocation(TotalSearch::overlayRect(centre, picture.size(), S.scale, layers_[0].scale));
    S.overlay = v1->add(std::move(layer));
    v1->SelectMarkerLayer(S.overlay);
    turnOverlay();
    opacity_->setValue(127);
    setOverlayOpacity(127);
}

void Ttotal_view2::overlayLayer1(int source) {
    Layer& S = layers_[source - 1];
    ImagePanel* v1 = view(1);
    if (!S.overlay || !v1->hasLayer(S.overlay)) {
        // Both pictures are needed: an empty source or an empty layer 1 has nothing to compare.
        if (S.picture.view->isEmpty() || v1->isEmpty()) {
            S.overlayItem->setChecked(false);
            return;
        }
        S.overlayItem->setChecked(true);
        overpan_->setVisible(true);
        v1->setPanMode(0);
        placeOverlay(source);
        return;
    }
    // Off: this overlay goes (not whatever layer happens to be selected).
    v1->removeLayer(S.overlay);
    S.overlay = nullptr;
    v1->setPanMode(1);
    S.overlayItem->setChecked(false);
    overpan_->setVisible(layers_[2].overlay || layers_[3].overlay);
}

void Ttotal_view2::restartOverlay() {
    Layer& S = layers_[2];
    if (!S.overlay || !view(1)->hasLayer(S.overlay)) return;
    view(1)->removeLayer(S.overlay);
    S.overlay = nullptr;
    view(1)->setPanMode(0);
    placeOverlay(3);
}

// The selected overlay, else the one placed last that is still there.
OverlayLayer* Ttotal_view2::activeOverlay() const {
    if (auto* o = dynamic_cast<OverlayLayer*>(layers_[0].picture.view->SelectedLayer())) return o;
    for (int k : {4, 3})
        if (layers_[k - 1].overlay && layers_[0].picture.view->hasLayer(layers_[k - 1].overlay)) return static_cast<OverlayLayer*>(layers_[k - 1].overlay);
    return nullptr;
}

void Ttotal_view2::turnOverlay() {
    OverlayLayer* o = activeOverlay();
    if (!o) return;
    const double angle = overlayAngle_->value() * (overlayDir_->currentIndex() == 1 ? -1 : 1);
    o->setAngle(overlayFix_->isChecked() ? angle : 0);
}

double Ttotal_view2::overlayAngle(int source) const {
    auto* o = static_cast<OverlayLayer*>(layers_[source - 1].overlay);
    return o && layers_[0].picture.view->hasLayer(o) ? o->angle() : 0;
}

void Ttotal_view2::setOverlayOpacity(int value) {
    if (auto* o = dynamic_cast<OverlayLayer*>(view(1)->SelectedLayer())) o->setOpacity(value);
}

void Ttotal_view2::gdbViewerOverlay() {
    if (view(1)->isEmpty()) {
        Msg::info(this, QStringLiteral("레이어 1에 오버랩을 수행할 도면이 없습니다!. 확인하십시오."));
        return;
    }
    Grid* g = grid(QStringLiteral("xgrid"));
    const int row = g->selectedDataRow();
    const QString work = AppPaths::gisPictureWorkFile();
    QDir().mkpath(AppPaths::libDir());
    QFile::remove(work);   // a failed copy must not leave an older drawing to be shown as this one
    if (row == 0 || !QFile::copy(roots_.file(QStringLiteral("ck"), g->cell(7, row), g->cell(8, row)), work))
        throw VzError(ImageLoader::badFileMessage());
    // A map whose four corners are recorded lies on its parcels (survey records write X for north,
    // Y for east); otherwise the viewer fits it to the drawing.
    std::optional<GisViewer::Corners> corners;
    if (const auto b = CkStore(QDir::rootPath()).bundle(g->cell(6, row).toLongLong())) {
        const int c[] = {b->ltx, b->lty, b->rtx, b->rty, b->lbx, b->lby, b->rbx, b->rby};
        if (std::all_of(std::begin(c), std::end(c), [](int v) { return v != 0; }))
            corners = GisViewer::Corners{QPointF(b->lty, b->ltx), QPointF(b->rty, b->rtx), QPointF(b->lby, b->lbx), QPointF(b->rby, b->rbx)};
    }
    QString why;
    if (!gis_->importImageFile(work, corners, &why)) throw VzError(why);
}

// ---- output -------------------------------------------------------------------------------------

void Ttotal_view2::printLayer(int n, bool labels, QPrinter* printer) {
    ImagePanel* v = view(n);
    if (v->isEmpty()) return;
    // The picture as shown: brightness and flattened markers are in it, layers are not.
    const QImage picture = v->image().convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return;
    const ProfileFile ini = Ini();
    const QString prtlabel = ini.readString(QStringLiteral("print"), QStringLiteral("prtlabel"), QString());
    const bool colour = ini.readString(QStringLiteral("print"), QStringLiteral("color"), QStringLiteral("0")) != QLatin1String("0");
    std::unique_ptr<CertifiedCardPage> page;
    if (picture.width() > picture.height())
        page = std::make_unique<Tprint_lw>();
    else
        page = std::make_unique<Tprint_lh>();
    CertifiedCardFields f;
    f.labels = labels;
    f.frame = labels;
    if (labels) {
        f.date = C8_Lib::YmdToKorDate(C8_Lib::today().toString(QStringLiteral("yyyyMMdd")));
        f.issuer = prtlabel;
        f.officerName = C8_Lib::GetMemberName(Login().userid);
        f.officerTel = C8_Lib::GetMemberTel(Login().userid);
    }
    page->fill(f);
    ReportItem& box = page->QRImage1();
    box.picture = picture;
    box.stretch = true;
    // Fit in design pixels, then back to millimetres.
    const double k = ReportPage::kDesignDpi / 25.4;
    const QRect design(int(box.rect.left() * k), int(box.rect.top() * k), int(box.rect.width() * k), int(box.rect.height() * k));
    const QRect fitted = TotalSearch::fitPrintBox(picture.size(), design);
    box.rect = QRectF(box.rect.left() + (fitted.left() - design.left()) / k, box.rect.top(), fitted.width() / k, fitted.height() / k);
    page->colorOption = colour ? ReportPage::Colour : ReportPage::Monochrome;
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = PrinterChoice::makePrinter(this);
        printer = own.get();
    }
    page->configure(*printer);
    try {
        page->print(*printer);
    } catch (const VzError&) {
        throw VzError(PagePrint::printerErrorMessage());
    }
    if (own) PrinterChoice::printed(*printer, this);
}

void Ttotal_view2::saveLayer1(const QString& path) {
    if (!Login().canManage()) throw VzError(CkStore::rightsMessage());
    if (view(1)->isEmpty()) return;
    const QImage picture = view(1)->image().convertToFormat(QImage::Format_RGB32);
    if (!picture.save(path, "JPG")) throw VzError(QStringLiteral("파일을 저장할 수 없습니다: %1").arg(path));
    Msg::info(this, StoredCopy::doneMessage());
}
