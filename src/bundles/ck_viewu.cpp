/*
 * Survey-map view window. The user searches parcels into the result grid (xgrid_) through
 * CkStore::search. Activating a row resets the details, loads the stored map into the picture
 * panel and, once it is in, showBundle fills the parcel grid (zgrid_), the attachment grid
 * (ygrid_), the progress bar and dpi_. The listed flags keep grid clicks idle while the grids are
 * refilled; attachmentShown_ tells whether the panel holds an attachment instead of the map. The
 * menu and context-menu commands apply CkTools edits, measuring, printing and the CAD link to the
 * picture shown; most run through guardedCommand.
 */
#include "bundles/ck_viewu.h"
#include "bundles/ck_factories.h"
#include "bundles/doc_window_blocks.h"


#include "address/address_entry.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "bundles/ck_tools.h"
#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/exif.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"
#include "shell/print_templates.h"
#include "shell/window_help.h"
#include "viewer/cad_link.h"
#include "viewer/image_panel.h"
#include "viewer/measure_tool.h"
#include "viewer/page_output.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpressionValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Background that showBundle gives every parcel and attachment row once the two grids are filled.
const QColor kDetailRow(255, 255, 247);   // $F7FFFF

// Result grid columns.
using namespace DocWindow::SheetList;
// Parcel grid columns.
enum { ZDistrict = 1, ZVillage, ZKind, ZMain, ZSub, ZZimok, ZXv, ZYv };
// Attachment grid columns.
enum { YKind = 1, YName };

// Object names of the ten info fields in caption order. infoField() finds fields by these names.
// buildUi makes the first six read-only, so only C, M, Y and K can be typed before a colour
// replacement.
const char* kInfoNames[] = {"xpt", "ypt", "rcv", "gcv", "bcv", "hcv", "cval", "mval", "yval", "kval"};

// The override cursor is restored in the destructor, so a tool that throws still gives the normal
// cursor back.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The validator admits digits only, and with maxLength 3 the value lies in 0..999. An empty field
// still passes the validator and is caught later by readInt.
QLineEdit* digitsField(const QString& text, int maxLength, const QString& hint, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setMaxLength(maxLength);
    e->setToolTip(hint);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

} // namespace

// buildUi must run first: FormCreate sets the check box, zoom and grids that it creates.
Tck_view::Tck_view(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("측량결과도 조회"));
    buildUi();
    FormCreate();
}

Tck_view::~Tck_view() = default;

// Linear search by object name; nullptr for a name outside kInfoNames, so callers pass only those
// names.
QLineEdit* Tck_view::infoField(const QString& name) const {
    for (QLineEdit* e : info_)
        if (e->objectName() == name) return e;
    return nullptr;
}

void Tck_view::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    // ---- search ----
    find_ = DocWindow::KindSearch::create(this, QStringLiteral(" 측량연도 :"), DocWindow::KindSearch::AfterYears);
    auto* lastRow = new QHBoxLayout;
    // The marker check box and the search button go on one extra line inside the search box that
    // KindSearch::create built.
    marked_ = new QCheckBox(QStringLiteral(" 검색 지번 마커 표기"), find_.box);
    find_.search = new QPushButton(QStringLiteral("검색"), find_.box);
    find_.search->setObjectName(QStringLiteral("suiButton18"));
    lastRow->addWidget(marked_);
    lastRow->addWidget(find_.search);
    find_.layout->addLayout(lastRow);
    left->addWidget(find_.box);

    // sheetListPanel hands back the result grid through &xgrid_; every later use of xgrid_ depends
    // on this call.
    resultPanel_ = DocWindow::sheetListPanel(QStringLiteral("검색된 측량결과도"), this, &xgrid_, 100);
    left->addWidget(resultPanel_, 3);

    details_ = new QTabWidget(this);
    // The extra xv and yv columns hold each parcel's marker centre; markParcelRow and zgridClick
    // read them through ZXv and ZYv.
    parcelPanel_ = DocWindow::parcelPanel(nullptr, &zgrid_, QStringLiteral("목"), 50, {QStringLiteral("xv"), QStringLiteral("yv")});
    details_->addTab(parcelPanel_, QStringLiteral("등록된 지번"));
    attachmentPanel_ = DocWindow::attachmentTab(details_, QStringLiteral("뒷면, 첨부서류"), QStringLiteral("등록된 첨부 서류"), 150, &ygrid_);
    auto* remarkBox = new QGroupBox(QStringLiteral("등록된 좌표 및 비고"));
    auto* rml = new QVBoxLayout(remarkBox);
    remark_ = new QPlainTextEdit(remarkBox);
    rml->addWidget(remark_);
    // The EXIF lines of the shown map, under the remark.
    memo1_ = new QPlainTextEdit(remarkBox);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo1_->setMaximumHeight(60);
    memo1_->setToolTip(QStringLiteral("EXIF"));
    rml->addWidget(memo1_);
    details_->addTab(remarkBox, QStringLiteral("비고"));
    // The pages under the found maps may shrink to a few lines each (they scroll), so the list
    // of found maps keeps the free height when the window is not maximized.
    const int line = fontMetrics().height();
    // The memo gets two text lines and the three grids or editors four, each with 8 pixels added.
    for (QAbstractScrollArea* a : std::initializer_list<QAbstractScrollArea*>{zgrid_, ygrid_, remark_, memo1_})
        a->setMinimumHeight(a == memo1_ ? 2 * line + 8 : 4 * line + 8);
    left->addWidget(details_, 2);

    // ---- tools ----
    auto* menuBox = new QGroupBox(QStringLiteral("메뉴"), this);
    auto* ml = new QFormLayout(menuBox);
    // Default threshold 220 for black and white and default range 50 for the red colour change,
    // three digits each.
    cutValue_ = digitsField(QStringLiteral("220"), 3, QStringLiteral("흑백가중치 숫자 3자리"), menuBox);
    toval_ = digitsField(QStringLiteral("50"), 3, QStringLiteral("변경범위 숫자 3자리"), menuBox);
    // both values on one line, so the found maps keep the height of the column
    auto* values = new QHBoxLayout;
    values->addWidget(new QLabel(QStringLiteral("흑백적용값 :"), menuBox));
    values->addWidget(cutValue_, 1);
    values->addWidget(new QLabel(QStringLiteral("변경범위 :"), menuBox));
    values->addWidget(toval_, 1);
    ml->addRow(values);
    auto* buttons = new QGridLayout;
    // The helper returns the button, so the manager-only buttons can be collected in
    // managerButtons_ and handed to showForUser on first show.
    auto button = [&](const QString& caption, const QString& hint, std::function<void()> f, int r, int c) {
        return DocWindow::gridButton(this, buttons, menuBox, caption, hint, std::move(f), r, c);
    };
    button(QStringLiteral("거리, 면적 측정"), QStringLiteral("거리, 면적 측정"), [this] { startMeasure(); }, 0, 0);
    button(QStringLiteral("종료 (계산)"), QString(), [this] { finishMeasure(); }, 0, 1);
    button(QStringLiteral("원본(축척) 출력"), QStringLiteral("도면 출력"), [this] { printUnscaled(); }, 1, 0);
    button(QStringLiteral("A3 축소 출력"), QString(), [this] { A31Click(); }, 1, 1);
    managerButtons_ << button(QStringLiteral("AutoCAD 연결"), QString(), [this] { sendToCad(); }, 2, 0);
    managerButtons_ << button(QStringLiteral("화면 캡쳐 MicroSoft Word로 보내기"), QString(), [this] { output_->CaptureToWord(); }, 2, 1);
    managerButtons_ << button(QStringLiteral("화면 캡쳐 저장"), QString(), [this] { output_->CaptureSave(); }, 3, 0);
    managerButtons_ << button(QStringLiteral("화면 캡쳐 출력"), QString(), [this] { output_->CapturePrint(true); }, 3, 1);
    button(QStringLiteral("프린터 변경"), QString(), [this] { PrinterChoice::choose(this); }, 4, 0);
    ml->addRow(buttons);
    left->addWidget(menuBox);

    auto* infoBox = new QGroupBox(QStringLiteral("정보"), this);
    auto* il = new QGridLayout(infoBox);
    const QStringList captions = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B"),
                                  QStringLiteral("HEX"), QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("Y"), QStringLiteral("K")};
    // Label and field of entry i sit side by side in columns 2i and 2i+1 of a single row.
    for (int i = 0; i < 10; ++i) {
        auto* e = new QLineEdit(QStringLiteral("0"), infoBox);
        e->setObjectName(QString::fromLatin1(kInfoNames[i]));
        e->setReadOnly(i < 6);
        info_ << e;
        il->addWidget(new QLabel(captions[i], infoBox), 0, i * 2);
        il->addWidget(e, 0, i * 2 + 1);
    }

    // ---- picture ----
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    picture_ = DocPicture::create(this);
    right->addLayout(picture_.top);
    scalePanel_ = new ScalePanel(ScaleTable::Survey, this);
    right->addWidget(scalePanel_);
    prtpanel_ = new QGroupBox(QStringLiteral("축척 변경 출력"), this);
    auto* pp = new QHBoxLayout(prtpanel_);
    pscale_ = new QComboBox(prtpanel_);
    // Combo index i is the scale code i; N16Click selects by TextToScale, and suiButton15Click
    // passes currentIndex() to scaleChangeSize as the chosen code.
    pscale_->addItems(CkStore::scaleTexts());
    auto* prt = new QPushButton(QStringLiteral("출력"), prtpanel_);
    prt->setToolTip(QStringLiteral("도면 출력"));
    auto* prtCancel = new QPushButton(QStringLiteral("취소"), prtpanel_);
    pp->addWidget(new QLabel(QStringLiteral("축척변경 :"), prtpanel_));
    pp->addWidget(pscale_, 1);
    pp->addWidget(prt);
    pp->addWidget(prtCancel);
    // Stays hidden until "축척변경출력" (N16Click) shows it; printing or cancelling hides it again.
    prtpanel_->hide();
    right->addWidget(prtpanel_);
    ViewerToolSpec spec;
    spec.buttons = {{ViewerTool::Magnifier, QStringLiteral("돋보기"), QStringLiteral("돋보기 활성화")},
                    {ViewerTool::Cancel, QStringLiteral("취소"), QStringLiteral("활성화 된 기능 취소")},
                    {ViewerTool::Smoothing, QStringLiteral(" 화면보정")},
                    {ViewerTool::Rotate90, QStringLiteral("90˚"), QStringLiteral("90도 회전")},
                    {ViewerTool::Rotate180, QStringLiteral("180˚"), QStringLiteral("180도 회전")},
                    {ViewerTool::Stamp, QStringLiteral("마커"), QStringLiteral("마커 활성화")},
                    {ViewerTool::Apply, QStringLiteral("적용"), QStringLiteral("활성화 된 기능 적용")},
                    {ViewerTool::Brightness, QStringLiteral("명도:")}};
    spec.keys = ViewerToolSpec::viewKeys();
    spec.lens = ViewerToolSpec::LensByMagnifier;
    spec.lensTitle = QStringLiteral("돋보기");
    spec.stampFile = QStringLiteral("NameMarker01.bmp");
    // The tool set reopens the map through N7Click, the same path as the context-menu item "다시
    // 열기".
    spec.reopen = [this] { N7Click(); };
    viewerTools_ = new ViewerToolSet(this, picture_.view, picture_.zoom, spec);
    // Inserted at index 1, directly after the zoom line that picture_.top added.
    right->insertWidget(1, viewerTools_->toolBar(), 0, Qt::AlignLeft);   // its own line under the zoom: the window fits a 1280-wide screen
    picture_.top->addStretch(1);
    right->addWidget(viewerTools_->lensPanel());
    right->addWidget(picture_.view, 1);
    measure_ = new MeasureTool(picture_.view, this, this);
    right->addWidget(measure_);
    right->addWidget(infoBox);   // the picked point and its colour, under the picture
    output_ = new PageOutput(picture_.view, this);

    // ---- context menu ----
    menu_ = new QMenu(this);
    // Each context-menu action runs inside guardedCommand, as the grid and button handlers below
    // do.
    auto item = [this](const QString& text, std::function<void()> f) {
        QAction* a = menu_->addAction(text);
        connect(a, &QAction::triggered, this, [this, f] { guardedCommand(this, f); });
    };
    item(QStringLiteral("다시 열기"), [this] { N7Click(); });
    item(QStringLiteral("돋보기"), [this] { viewerTools_->run(ViewerTool::Magnifier); });
    item(QStringLiteral("돋보기 취소"), [this] { viewerTools_->run(ViewerTool::Cancel); });
    menu_->addSeparator();
    item(QStringLiteral("거리, 면적 측정"), [this] { startMeasure(); });
    item(QStringLiteral("종료 (계산)"), [this] { finishMeasure(); });
    menu_->addSeparator();
    item(QStringLiteral("흑백도면으로 변환"), [this] { N9Click(); });
    menu_->addSeparator();
    item(QStringLiteral("사용자 색상변경 - 선택"), [this] { N10Click(); });
    item(QStringLiteral("사용자 색상변경 - 변경 (흰색)"), [this] { N11Click(); });
    item(QStringLiteral("사용자 색상변경 - 변경 (적색)"), [this] { N12Click(); });
    menu_->addSeparator();
    item(QStringLiteral("원본(축척) 출력"), [this] { printUnscaled(); });
    item(QStringLiteral("축척변경출력"), [this] { N16Click(); });
    // The A4 print takes dpi_ and lastPress_ as they stand when the item is triggered, not when
    // the menu is built.
    item(QStringLiteral("A4 원본(축척)출력"), [this] { output_->PrintA4ToScale(dpi_, lastPress_); });
    item(QStringLiteral("A3 축소 출력"), [this] { A31Click(); });
    item(QStringLiteral("A3 양측 분할 출력"), [this] { A32Click(); });
    menu_->addSeparator();
    item(QStringLiteral("원본파일 저장"), [this] { output_->SaveStoredCopy(storedFileOfCurrentRow(), false); });
    picture_.view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(picture_.view, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { menu_->popup(picture_.view->mapToGlobal(p)); });

    // ---- wiring ----
    connect(find_.search, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { suiButton18Click(); }); });
    connect(xgrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { xgridDblClick(); }); });
    connect(ygrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { ygridDblClick(); }); });
    connect(zgrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { zgridClick(); }); });
    connect(prt, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { suiButton15Click(); }); });
    // The cancel button only hides the panel, so it is not wrapped in guardedCommand.
    connect(prtCancel, &QPushButton::clicked, this, [this] { suiButton16Click(); });
    connect(picture_.view, &ImagePanel::viewPressed, this,
            [this](const QPoint& px, const QPointF&, Qt::MouseButton button, Qt::KeyboardModifiers) {
                // lastPress_ records every press except a left press in pan mode 1, so a right
                // click that opens the menu records its point. The colour picker fires only on
                // that left press while pickMode_ is set.
                const bool panPress = button == Qt::LeftButton && picture_.view->PanMode() == 1;
                if (!panPress) lastPress_ = px;
                if (pickMode_ && panPress) guardedCommand(this, [&] { ShowPickedColour(px.x(), px.y()); });
            });
    StepConfig step;
    step.table = StepTable::CkJoined;
    step.search = [this] { guardedCommand(this, [this] { suiButton18Click(); }); };
    find_.wire(this, step);
    // The measuring tool takes the selected row's scale text, and its results go into the remark
    // tab, which is index 2 after the parcel and attachment tabs.
    measure_->scaleText = [this] { return currentScaleText(); };
    measure_->appendRemark = [this](const QString& line) {
        if (details_->currentIndex() < 2) details_->setCurrentIndex(2);   // "비고"
        remark_->appendPlainText(line);
    };
    measure_->onChangeScale = [this] {
        scalePanel_->mscale()->setCurrentIndex(C8_Lib::TextToScale(currentScaleText()));
        scalePanel_->show();
    };
    // A key of 0 means no row is selected.
    scalePanel_->currentKey = [this]() -> qint64 {
        const int row = xgrid_->selectedDataRow();
        return row ? xgrid_->cell(RXbun, row).toLongLong() : 0;
    };
    // After the scale panel stores a new scale: scaleChanged_ makes suiButton18Click rebuild the
    // list even for a single unchanged result. The row with the same serial text is then selected
    // and opened again. If no row matches, nothing opens.
    scalePanel_->stored = [this] {
        // Search again (the list is rebuilt), make the same bundle current and open it.
        const QString key = xgrid_->cell(RXbun, xgrid_->selectedDataRow());
        scaleChanged_ = true;
        suiButton18Click();
        for (int r = 1; r <= xgrid_->dataRowCount(); ++r)
            if (xgrid_->cell(RXbun, r) == key) {
                xgrid_->selectDataRow(r);
                xgridDblClick();
                break;
            }
    };

    WindowKeys::bindLotKeys(this, find_.entry);
    // the screen captures take the view without the magnifier settings and the scale panel over
    // it; both stay closed afterwards
    for (QPushButton* b : managerButtons_)
        if (b->text().contains(QStringLiteral("캡쳐"))) {
            connect(b, &QPushButton::pressed, viewerTools_->lensPanel(), &QWidget::hide);
            connect(b, &QPushButton::pressed, scalePanel_, &QWidget::hide);
        }
    WindowKeys::bind(this, Qt::Key_F9, [this] { printUnscaled(); });
    WindowHelp::install(this, QStringLiteral("3_16_h.htm"));
    DocWindow::onFirstShow(this, [this] { DocWindow::showForUser(managerButtons_, find_.entry); });
}

void Tck_view::FormCreate() {
    ProfileFile ini = Ini();
    // [ck] savedir becomes the store folder. The marker check box defaults to checked unless [ck]
    // marked is set to something other than "1".
    savedir_ = ini.readString(QStringLiteral("ck"), QStringLiteral("savedir"), QString());
    marked_->setChecked(ini.readString(QStringLiteral("ck"), QStringLiteral("marked"), QStringLiteral("1")) == QLatin1String("1"));
    const int cell = ini.readInteger(QStringLiteral("viewer"), QStringLiteral("cellval"), 0);
    Q_UNUSED(cell);   // the measuring tool reads the monitor model itself
    cadurl_ = ini.readString(QStringLiteral("public"), QStringLiteral("cadurl"), QString());
    try {
        // When the constructor throws, store_ stays empty; suiButton18Click and xgridDblClick
        // create it again, so the error comes up on that use.
        store_ = std::make_unique<CkStore>(savedir_);
    } catch (const VzError&) {
        store_.reset();   // opening a map then reports the folder
    }
    picture_.zoom->chooseItem(DocWindow::kFullSizeItem);
    scaleChanged_ = false;
    // Starts with an empty list and empty details before the search fields are started.
    ResetSearch();
    find_.start();
}

void Tck_view::closeEvent(QCloseEvent* e) {
    try {
        // A failing settings write is swallowed, so the window still closes.
        Ini().writeSwitch(QStringLiteral("ck"), QStringLiteral("marked"), marked_->isChecked());
    } catch (const VzError&) {
    }
    // Removes the four LumoLink01 files from AppPaths::linkDir() when they are present.
    for (const char* name : {"LumoLink01.jpg", "LumoLink01.jgw", "LumoLink01.txt", "LumoLink01.mvba"}) {
        const QString f = AppPaths::linkDir() + QString::fromLatin1(name);
        if (QFile::exists(f)) QFile::remove(f);
    }
    e->accept();
}

void Tck_view::ResetSearch() {
    remark_->clear();
    xgrid_->clearRows();
    ResetDetail();
}

void Tck_view::ResetDetail() {
    // Back to pan mode 1 with pick mode off, as both the colour picker and lastPress_ expect.
    picture_.view->setPanMode(1);
    attachmentShown_ = false;
    pickMode_ = false;
    picture_.view->viewport()->unsetCursor();
    picture_.clear();
    remark_->clear();
    details_->setCurrentIndex(0);
    zgrid_->clearRows();
    ygrid_->clearRows();
    memo1_->clear();
    // The listed flags stay false until showBundle refills the grids, so clicks on them do nothing
    // in the meantime.
    parcelsListed_ = attachmentsListed_ = false;
    // The measurement is reset only when it has vertices, and dpi_ is 0 until the next map reports
    // its resolution.
    if (!measure_->model().vertices().isEmpty()) measure_->reset();
    measure_->documentShown(0);
    dpi_ = 0;
}

QString Tck_view::currentScaleText() const {
    const int row = xgrid_->selectedDataRow();
    // Empty with no selected row; TextToScale then gives the code the scale panel and print combo
    // start at.
    return row ? xgrid_->cell(RScale, row) : QString();
}

QString Tck_view::storedFileOfCurrentRow() const { return DocWindow::storedFileOfCurrentRow(xgrid_, store_.get()); }

void Tck_view::suiButton18Click() {
    const std::optional<BundleSearch> input = find_.read(this);
    // No search when find_.read gives no input.
    if (!input) return;

    qint64 remembered = 0;
    // Only a list of exactly one row is remembered: its selected row, or row 1 when nothing is
    // selected.
    if (xgrid_->dataRowCount() == 1) remembered = xgrid_->cell(RXbun, xgrid_->selectedDataRow() ? xgrid_->selectedDataRow() : 1).toLongLong();
    if (scaleChanged_) {
        // A stored scale change drops the remembered row, so the list and the open map are always
        // rebuilt.
        scaleChanged_ = false;
        remembered = 0;
    }

    if (!store_) store_ = std::make_unique<CkStore>(savedir_);
    const QList<CkFound> found = store_->search(CkSearch{*input});

    // The same single bundle found again, for example another lot on the same map: the list and
    // the open map stay, and only the searched parcel is marked.
    if (remembered != 0 && found.size() == 1 && found.first().xbun == remembered) {
        MarkSearchedParcel();
        return;
    }
    ResetSearch();
    QList<DocWindow::ListedSheet> sheets;
    for (const CkFound& f : found)
        sheets << DocWindow::ListedSheet{f.edate.left(4), f.xkind, f.xscale, f.doho, f.parcels, f.xbun, f.fpath, f.fname};
    // resultsListed_ is handed over by pointer; xgridDblClick ignores rows until it is set.
    DocWindow::listSheets(xgrid_, resultPanel_, QStringLiteral("검색된 측량결과도"), sheets, &resultsListed_, [this] { xgridDblClick(); });
    picture_.zoom->setFocus();
}

void Tck_view::markParcelRow(int row) {
    // Nothing is stamped when the marker box is off, no picture is shown or row is 0. An empty xv
    // or yv cell reads as 0.
    if (!marked_->isChecked() || picture_.view->isEmpty() || row == 0) return;
    const QPoint at(zgrid_->cell(ZXv, row).toInt(), zgrid_->cell(ZYv, row).toInt());
    const QString label = DocWindow::parcelLabelOfRow(zgrid_, row, ZDistrict);
    DocWindow::stampMarker(picture_.view, [at, label](PositionedLayer& l, LayerPaintContext& ctx) { PaintParcelMarker(l, ctx, at, label); });
}

void Tck_view::MarkSearchedParcel() {
    picture_.view->waitForLoad();   // the parcels of a bundle still opening come with its map
    // The key joins district, village, kind text, main and sub in the same order as grid columns
    // ZDistrict..ZSub, so rowOfKey can match a row. A result of 0 means no row matches.
    const QString key = find_.entry->districtText() + find_.entry->villageText() +
                        (find_.entry->san() ? QStringLiteral("임야") : QStringLiteral("토지")) + find_.entry->mainText() + find_.entry->subText();
    if (const int r = DocWindow::rowOfKey(zgrid_, ZDistrict, ZSub, key)) {
        zgrid_->selectDataRow(r);
        markParcelRow(r);
    }
}

void Tck_view::xgridDblClick() {
    const int row = xgrid_->selectedDataRow();
    // Ignored without a selection, on a row with an empty year cell, or while listSheets has not
    // finished the list.
    if (row == 0 || xgrid_->cell(RYear, row).isEmpty() || !resultsListed_) return;
    ResetDetail();
    if (!store_) store_ = std::make_unique<CkStore>(savedir_);
    const qint64 xbun = xgrid_->cell(RXbun, row).toLongLong();
    // The remark is written before the picture loads; an unknown serial adds nothing.
    if (const auto b = store_->bundle(xbun)) remark_->appendPlainText(b->remark);
    const QString file = store_->filePath(xgrid_->cell(RPath, row), xgrid_->cell(RName, row));
    // a file that cannot be shown ends the open with its message; the details stay reset
    // the parcel searched now, whatever the fields hold when the map is in
    SearchedParcel searched{find_.entry->san(), C8_Lib::GetZipCode(find_.entry->districtText(), find_.entry->villageText()),
                            find_.entry->mainText(), find_.entry->subText()};
    // showBundle runs only once the picture is in, and it continues the progress bar from 30.
    picture_.open(this, file, 0, 30, picture_.zoom->currentIndex(),
                  [this, xbun, file, searched] { showBundle(xbun, file, searched); });
}

void Tck_view::showBundle(qint64 xbun, const QString& file, const SearchedParcel& typed) {
    // dpi_ comes from the EXIF resolution of the file when that is above 0, else from the image
    // width; measuring and printing read it.
    dpi_ = CkStore::resolution(ReadExifDpi(file, memo1_), picture_.view->imageSize().width());
    measure_->documentShown(dpi_);

    // Parcels; the searched one is the last with the typed lot numbers as they stand.
    parcelsListed_ = false;
    const QList<CkParcel> parcels = store_->parcels(xbun);
    // Row 1 stays the searched row when no parcel matches the typed lot.
    int searched = 1;
    for (int i = 0; i < parcels.size(); ++i) {
        const CkParcel& p = parcels[i];
        // A parcel without juso2 gets an empty sub text, so it matches a search whose sub field is
        // empty.
        const QString sub = p.juso2 ? QString::number(*p.juso2) : QString();
        const QString district = C8_Lib::GetRidongName(p.xcode, 1);
        const QString village = C8_Lib::GetRidongName(p.xcode, 2);
        const int r = zgrid_->addRow({district, village, p.san ? QStringLiteral("임야") : QStringLiteral("토지"),
                                      QString::number(p.juso1), sub, C8_Lib::GetZimokName(p.zimok),
                                      p.xv ? QString::number(*p.xv) : QString(), p.yv ? QString::number(*p.yv) : QString()});
        // addRow returns the data row, one above the table row that item() takes.
        zgrid_->item(r - 1, ZKind)->setTextAlignment(Qt::AlignCenter);
        zgrid_->item(r - 1, ZZimok)->setTextAlignment(Qt::AlignCenter);
        // The loop does not stop at a match, so of several equal parcels the last one is the
        // searched row.
        if (p.san == typed.san && p.xcode == typed.xcode && QString::number(p.juso1) == typed.main && sub == typed.sub)
            searched = r;
        // With 4 parcels the bar steps 45, 60, 75, 90. With no parcels the loop body never runs,
        // so there is no division by zero.
        picture_.bar->setValue(30 + (i + 1) * 60 / parcels.size());
    }
    zgrid_->setAllRowBackground(kDetailRow);
    parcelsListed_ = true;

    attachmentsListed_ = false;
    for (const CkAttachment& a : store_->attachments(xbun)) ygrid_->addRow({CkStore::attachmentKindText(a.kind), a.fname});
    ygrid_->setAllRowBackground(kDetailRow);
    attachmentsListed_ = true;

    picture_.bar->setValue(100);
    picture_.bar->setVisible(false);
    // Selection and marking run only when there are parcel rows; the searched row is selected last
    // and stamped.
    if (zgrid_->dataRowCount() > 0) {
        zgrid_->selectDataRow(zgrid_->dataRowCount());
        zgrid_->selectDataRow(searched);
        markParcelRow(searched);
    }
    parcelPanel_->setTitle(QStringLiteral("등록된 지번 (%1건)").arg(zgrid_->dataRowCount()));
    attachmentPanel_->setTitle(QStringLiteral("등록된 첨부 서류 (%1건)").arg(ygrid_->dataRowCount()));
    picture_.zoom->setFocus();
}

void Tck_view::ygridDblClick() {
    const int row = ygrid_->selectedDataRow();
    const int result = xgrid_->selectedDataRow();
    // Ignored without an attachment row, without a selected map row, or before showBundle has
    // listed the attachments.
    if (row == 0 || result == 0 || ygrid_->cell(YKind, row).isEmpty() || !attachmentsListed_) return;
    const int remembered = picture_.zoom->currentIndex();
    const QString file = store_->filePath(xgrid_->cell(RPath, result), ygrid_->cell(YName, row));
    // The back page (kind 0) opens at the zoom in use; any other attachment opens at the user's
    // Login().idnscale item.
    const int item = ygrid_->cell(YKind, row) == CkStore::attachmentKindText(0) ? remembered : Login().idnscale;
    picture_.open(this, file, 0, 60, item, [this] {
        picture_.bar->setValue(100);
        picture_.bar->setVisible(false);
        attachmentShown_ = true;
        // The attachment keeps the map's dpi_ for measuring; dpi_ is not read from the attachment
        // file.
        measure_->documentShown(dpi_);
    });
}

void Tck_view::zgridClick() {
    const int row = zgrid_->selectedDataRow();
    if (row == 0 || zgrid_->cell(ZZimok, row).isEmpty() || !parcelsListed_) return;
    // With an attachment shown, the map is opened again first. That runs ResetDetail, and
    // showBundle selects the searched row, so the clicked row is selected again afterwards.
    if (attachmentShown_) {
        xgridDblClick();
        picture_.view->waitForLoad();   // the bundle's parcels come with its map
        zgrid_->selectDataRow(row);
    }
    // Centres the view on the parcel's marker pixels; empty xv or yv cells give 0.
    picture_.view->centreOn(QPointF(zgrid_->cell(ZXv, row).toInt(), zgrid_->cell(ZYv, row).toInt()));
}

void Tck_view::N7Click() {
    // Reopening needs a picture in the panel; xgridDblClick then works from the selected result
    // row.
    if (picture_.view->isEmpty()) return;
    xgridDblClick();
    picture_.zoom->setFocus();
}

int Tck_view::readInt(QLineEdit* field) const {
    bool ok = false;
    const int v = field->text().trimmed().toInt(&ok);
    // An empty or non-numeric field, after trimming, throws VzError carrying the field's text.
    if (!ok) throw VzError(QStringLiteral("'%1' is not a valid integer value").arg(field->text()));
    return v;
}

void Tck_view::setPicture(const QImage& image) {
    // The edited picture replaces the shown one but keeps the view's file path.
    picture_.view->setImage(image, picture_.view->filePath());
}

void Tck_view::N9Click() {
    if (picture_.view->isEmpty()) return;
    // The threshold is read before the wait cursor is set, so bad input throws without changing
    // the cursor.
    const int t = readInt(cutValue_);
    WaitCursor wait;
    setPicture(CkTools::blackAndWhite(picture_.view->image(), t));
}

void Tck_view::N10Click() {
    // The next left press in pan mode reads a colour through ShowPickedColour.
    picture_.view->viewport()->setCursor(Qt::CrossCursor);
    pickMode_ = true;
}

void Tck_view::ShowPickedColour(int x, int y) {
    const QImage& img = picture_.view->image();
    // A press outside the picture changes nothing and leaves pick mode on for another try.
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
    const QRgb c = img.pixel(x, y);
    const CkTools::Cmyk s = CkTools::separation(c);
    infoField(QStringLiteral("xpt"))->setText(QString::number(x));
    infoField(QStringLiteral("ypt"))->setText(QString::number(y));
    infoField(QStringLiteral("rcv"))->setText(QString::number(qRed(c)));
    infoField(QStringLiteral("gcv"))->setText(QString::number(qGreen(c)));
    infoField(QStringLiteral("bcv"))->setText(QString::number(qBlue(c)));
    infoField(QStringLiteral("hcv"))->setText(CkTools::hexText(c));
    infoField(QStringLiteral("cval"))->setText(QString::number(s.c));
    infoField(QStringLiteral("mval"))->setText(QString::number(s.m));
    infoField(QStringLiteral("yval"))->setText(QString::number(s.y));
    infoField(QStringLiteral("kval"))->setText(QString::number(s.k));
    pickMode_ = false;
    picture_.view->viewport()->setCursor(Qt::OpenHandCursor);
}

void Tck_view::replaceColour(bool white) {
    // X or Y showing "0" counts as no pick, so a pixel in column 0 or row 0 cannot serve as the
    // target.
    if (infoField(QStringLiteral("xpt"))->text() == QLatin1String("0") ||
        infoField(QStringLiteral("ypt"))->text() == QLatin1String("0") || picture_.view->isEmpty())
        return;
    // The target is read from the C, M, Y and K fields, which the user may have edited after the
    // pick.
    const CkTools::Cmyk target{readInt(infoField(QStringLiteral("cval"))), readInt(infoField(QStringLiteral("mval"))),
                               readInt(infoField(QStringLiteral("yval"))), readInt(infoField(QStringLiteral("kval")))};
    // White uses the fixed tolerance kWhiteTolerance (10); red uses the typed range in toval_.
    const int d = white ? CkTools::kWhiteTolerance : readInt(toval_);
    WaitCursor wait;
    setPicture(CkTools::replaceColour(picture_.view->image(), target, d, white ? qRgb(255, 255, 255) : qRgb(255, 0, 0)));
}

void Tck_view::N11Click() { replaceColour(true); }
void Tck_view::N12Click() { replaceColour(false); }

void Tck_view::A32Click() {
    if (picture_.view->isEmpty() || xgrid_->dataRowCount() == 0) return;
    const PrintSettings settings = PrintSettings::read();
    const QImage shown = picture_.view->image();
    const QList<std::pair<QImage, QString>> halves{{CkTools::leftHalf(shown), QStringLiteral("측량결과도 왼쪽 절반")},
                                                   {CkTools::rightHalf(shown), QStringLiteral("측량결과도 오른쪽 절반")}};
    // The left page prints first, then the right, each stretched into the image box of a
    // Tprint_hA3 page.
    for (const auto& [half, what] : halves) {
        Tprint_hA3 page;
        ReportItem& box = page.QRImage1();
        box.rect.setWidth(ReportPage::designToMm(981));
        box.rect.setHeight(ReportPage::designToMm(1587));
        box.picture = half;
        box.stretch = true;
        PagePrint::print(page, settings, false, what, this);
    }
}

void Tck_view::A31Click() {
    if (picture_.view->isEmpty() || xgrid_->dataRowCount() == 0) return;
    QString file = storedFileOfCurrentRow();
    // While an attachment is shown, only a back page can be printed, from its own stored file; any
    // other kind throws the loader's bad-file message.
    if (attachmentShown_) {
        // Only the back page prints; any other attachment has no file on A3.
        const int a = ygrid_->selectedDataRow();
        const bool back = a && ygrid_->cell(YKind, a) == CkStore::attachmentKindText(0);
        if (!back) throw VzError(ImageLoader::badFileMessage());
        file = store_->filePath(xgrid_->cell(RPath, xgrid_->selectedDataRow()), ygrid_->cell(YName, a));
    }
    output_->PrintPageA3(file);
}

void Tck_view::N16Click() {
    // Preselects the row's current scale, so the panel starts at the stored scale.
    pscale_->setCurrentIndex(C8_Lib::TextToScale(currentScaleText()));
    prtpanel_->show();
}

void Tck_view::suiButton15Click() {
    const int row = xgrid_->selectedDataRow();
    if (row == 0) throw VzError(QStringLiteral("출력할 측량결과도가 없습니다."));
    if (picture_.view->isEmpty()) return;
    const QImage& shown = picture_.view->image();
    // The stored code comes from the row's scale text and the chosen code is the combo index. A
    // scale of 0 on either side throws inside scaleChangeSize.
    const QSize size = CkTools::scaleChangeSize(shown.size(), C8_Lib::TextToScale(xgrid_->cell(RScale, row)),
                                                pscale_->currentIndex());
    if (size.isEmpty()) throw VzError(QStringLiteral("출력할 그림의 크기가 0입니다."));
    // The map at the chosen scale: its new size in pixels at the scan's resolution on paper, one
    // inch from the corner of the printable area, whatever the printer's resolution.
    PagePrint::printAtSize(shown, size, dpi_, this);
    // The panel hides only after a successful print; an error leaves it open.
    prtpanel_->hide();
}

void Tck_view::suiButton16Click() { prtpanel_->hide(); }

void Tck_view::startMeasure() {
    if (picture_.view->isEmpty()) return;
    measure_->start();
}

void Tck_view::finishMeasure() { measure_->finish(); }

void Tck_view::printUnscaled() { output_->PrintUnscaled(dpi_); }

void Tck_view::sendToCad() {
    // Checked here as well, so the command refuses users without manager rights whatever buttons
    // are shown.
    if (!Login().canManage()) throw VzError(CkStore::rightsMessage());
    const int row = xgrid_->selectedDataRow();
    if (row == 0) return;
    CadLink::SendToAutoCad(this, !picture_.view->isEmpty(), xgrid_->cell(RYear, row), xgrid_->cell(RXbun, row),
                           storedFileOfCurrentRow(), cadurl_);
}

QWidget* createCkViewWindow(QWidget* parent) {
    // Tck_view sets WA_DeleteOnClose in its constructor, so the window frees itself when it
    // closes.
    auto* w = new Tck_view(parent);
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}

