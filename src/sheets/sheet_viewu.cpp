#include "sheets/sheet_viewu.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/printer_choice.h"
#include "platform/vz_error.h"
#include "sheets/sheet_link.h"
#include "sheets/sheet_ui.h"
#include "shell/c8_lib.h"
#include "shell/exif.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/print_templates.h"
#include "shell/window_help.h"
#include "viewer/image_panel.h"
#include "viewer/measure_tool.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace SheetUi;

namespace {
ScaleTable scaleTable(SheetKind k) {
    switch (k) {
    case SheetKind::Zi: return ScaleTable::Cadastral;
    case SheetKind::Wd: return ScaleTable::Detailed;
    case SheetKind::Pd: return ScaleTable::Closed;
    }
    return ScaleTable::Cadastral;
}
} // namespace

Tsheet_view::Tsheet_view(SheetKind kind, QWidget* parent) : SheetWindow(kind, false, parent) {
    setWindowTitle(info().viewDocument + QStringLiteral(" 조회"));
    buildUi();
    FormCreate();
}

Tsheet_view::~Tsheet_view() = default;

void Tsheet_view::buildUi() {
    const bool zi = info().kind == SheetKind::Zi;
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* searchBox = new QGroupBox(QStringLiteral("검색"), this);
    auto* sl = new QVBoxLayout(searchBox);
    entry_ = new AddressEntry(lotEntryOptions(zi, zi), searchBox);
    sl->addWidget(entry_);
    if (zi) {
        auto* f = new QFormLayout;
        bcode_ = new QLineEdit(searchBox);
        bcode_->setMaxLength(50);
        jibon_ = new QLineEdit(searchBox);
        jibon_->setMaxLength(50);
        f->addRow(QStringLiteral("발급번호 :"), bcode_);
        f->addRow(QStringLiteral("발급지번 :"), jibon_);
        sl->addLayout(f);
    }
    sl->addLayout(newRangeRow(searchBox, &range_, &search_));
    left->addWidget(searchBox);

    resultPanel_ = newResultPanel(info().viewDocument, this, &xgrid_, &bar_);
    left->addWidget(resultPanel_, 1);

    auto* remarkBox = new QGroupBox(QStringLiteral("비고"), this);
    auto* rml = new QVBoxLayout(remarkBox);
    remark_ = new QPlainTextEdit(remarkBox);
    remark_->setMaximumHeight(90);
    remark_->setMinimumHeight(40);   // three lines: the window fits a screen of 768 lines
    rml->addWidget(remark_);
    // The EXIF lines of the shown sheet, under the remark.
    memo1_ = new QPlainTextEdit(remarkBox);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo1_->setMaximumHeight(48);
    memo1_->setToolTip(QStringLiteral("EXIF"));
    rml->addWidget(memo1_);
    left->addWidget(remarkBox);

    // ---- the viewer's tools ----
    auto* tools = new QGroupBox(QStringLiteral("뷰어 기능"), this);
    auto* tl = new QGridLayout(tools);
    // The groups of the panel in two columns, so that the window fits a screen of 768 lines:
    // "저장/내보내기", "출력" and "계산, 산출" on the right, the magnifier and "필터" (below) on the
    // left.
    auto group = [&](const QString& title, int row) {
        auto* box = new QGroupBox(title, tools);
        auto* g = new QGridLayout(box);
        g->setContentsMargins(4, 2, 4, 2);
        tl->addWidget(box, row, 1);
        return g;
    };
    QGridLayout* exportGroup = group(QStringLiteral("저장/내보내기"), 0);
    QGridLayout* printGroup = group(QStringLiteral("출력"), 1);
    QGridLayout* measureGroup = group(QStringLiteral("계산, 산출"), 2);
    auto button = [&](QGridLayout* in, const QString& caption, const QString& hint, std::function<void()> f, int r, int c) {
        auto* b = new QPushButton(caption, in->parentWidget());
        b->setToolTip(hint);
        in->addWidget(b, r, c);
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, f); });
        return b;
    };
    exportButtons_ << button(exportGroup, QStringLiteral("2D 내보내기"), QStringLiteral("MicroStation으로 보내기"), [this] { sendToMicroStation(); }, 0, 0);
    exportButtons_ << button(exportGroup, QStringLiteral("화면 내보내기"), QStringLiteral("화면 캡쳐 MicroSoft Word로 보내기"),
                             [this] { if (!Login().canManage()) throw VzError(SheetStore::rightsMessage()); output_->CaptureToWord(); }, 0, 1);
    exportButtons_ << button(exportGroup, QStringLiteral("화면 저장하기"), QStringLiteral("화면 캡쳐 저장"),
                             [this] { if (!Login().canManage()) throw VzError(SheetStore::rightsMessage()); output_->CaptureSave(); }, 1, 0);
    exportButtons_ << button(exportGroup, QStringLiteral("화면 출력하기"), QStringLiteral("화면 캡쳐 출력"),
                             [this] { if (!Login().canManage()) throw VzError(SheetStore::rightsMessage()); output_->CapturePrint(true); }, 1, 1);
    button(printGroup, QStringLiteral("도면 출력"), QString(), [this] { printDrawing(); }, 0, 0);
    ratio_ = new QCheckBox(QStringLiteral(" 비율출력"), printGroup->parentWidget());
    printGroup->addWidget(ratio_, 0, 1);
    button(printGroup, QStringLiteral("프린터 변경"), QString(), [this] { PrinterChoice::choose(this); }, 1, 1);
    button(measureGroup, QStringLiteral("거리, 면적 측정"), QStringLiteral("거리, 면적 측정"), [this] { startMeasure(); }, 0, 0);
    button(measureGroup, QStringLiteral("종료(산출)"), QStringLiteral("종료 (산출)"), [this] { finishMeasure(); }, 0, 1);
    left->addWidget(tools);
    toolsLayout_ = tl;

    // ---- picture ----
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    QHBoxLayout* top = newZoomRow(this);
    top->addStretch(1);
    right->addLayout(top);
    scalePanel_ = new ScalePanel(scaleTable(info().kind), this);
    scalePanel_->hide();
    right->addWidget(scalePanel_);
    right->addWidget(view_, 1);
    measure_ = new MeasureTool(view_, this, this);
    right->addWidget(measure_);
    output_ = new PageOutput(view_, this);

    // the viewer's tools: "돋보기" group (lens and its settings) and "필터"
    ViewerToolSpec spec;
    spec.buttons = {{ViewerTool::Magnifier, QStringLiteral("돋보기"), QStringLiteral("돋보기 활성화")},
                    {ViewerTool::Cancel, QStringLiteral("돋보기 취소"), QStringLiteral("활성화 된 기능 취소")}};
    spec.lens = ViewerToolSpec::LensShown;
    spec.lensTitle = QStringLiteral("돋보기");
    spec.lensButtonsInPanel = true;
    spec.keys = ViewerToolSpec::viewKeys();
    viewerTools_ = new ViewerToolSet(this, view_, zoom_, spec);
    ViewerToolSpec filter;
    filter.buttons = {{ViewerTool::Smoothing, QStringLiteral("화면보정")},
                      {ViewerTool::Rotate90, QStringLiteral("90˚"), QStringLiteral("90도 회전")},
                      {ViewerTool::Rotate180, QStringLiteral("180˚"), QStringLiteral("180도 회전")}};
    filter.menu = {{ViewerTool::Custom, QStringLiteral("다시 열기"), QString(), [this] { reopen(); }},
                   {ViewerTool::Magnifier, QStringLiteral("돋보기")},
                   {ViewerTool::Cancel, QStringLiteral("돋보기 취소")}};
    filterTools_ = new ViewerToolSet(this, view_, zoom_, filter);
    auto* filterBox = new QGroupBox(QStringLiteral("필터"), this);
    (new QVBoxLayout(filterBox))->addWidget(filterTools_->toolBar());
    toolsLayout_->addWidget(viewerTools_->lensPanel(), 0, 0, 2, 1);
    toolsLayout_->addWidget(filterBox, 2, 0);

    // ---- pop-up ----
    menu_ = filterTools_->menu();
    auto item = [this](const QString& text, std::function<void()> f) {
        QAction* a = menu_->addAction(text);
        connect(a, &QAction::triggered, this, [this, f] { guardedCommand(this, f); });
    };
    menu_->addSeparator();
    item(QStringLiteral("거리, 면적 측정"), [this] { startMeasure(); });
    item(QStringLiteral("종료(산출)"), [this] { finishMeasure(); });
    menu_->addSeparator();
    if (zi) {
        item(QStringLiteral("지적(임야)도 등본 발급"), [this] { IssueMapCopy(); });
        item(QStringLiteral("A3 축소 출력"), [this] {
            if (xgrid_->dataRowCount() > 0) output_->PrintPageA3(storedFileOfCurrentRow());
        });
    }
    item(QStringLiteral("프린트 출력"), [this] { printDrawing(); });
    item(QStringLiteral("원본파일 저장"), [this] { output_->SaveStoredCopy(storedFileOfCurrentRow(), true); });

    // ---- wiring ----
    connect(search_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { searchClick(); }); });
    connect(xgrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { xgridDblClick(); }); });
    connect(view_, &ImagePanel::viewPressed, this,
            [this](const QPoint& px, const QPointF&, Qt::MouseButton b, Qt::KeyboardModifiers) {
                if (!(b == Qt::LeftButton && view_->PanMode() == 1)) lastPress_ = px;
            });
    entry_->setNextField(range_->firstField(), true);
    if (zi) entry_->setCodeResolvedAction([this] { guardedCommand(this, [this] { searchClick(); }); });
    range_->setSearchButton(search_);
    measure_->scaleText = [this] { return currentScaleText(); };
    measure_->appendRemark = [this](const QString& line) { remark_->appendPlainText(line); };
    measure_->onChangeScale = [this] {
        scalePanel_->mscale()->setCurrentIndex(std::max(0, SheetStore::scaleCode(currentScaleText())));
        scalePanel_->show();
    };
    scalePanel_->currentKey = [this]() -> qint64 {
        return listedSheet(xgrid_, xgrid_->selectedDataRow()).xbun;
    };
    scalePanel_->stored = [this] {
        const QString key = xgrid_->cell(CXbun, xgrid_->selectedDataRow());
        scalePanel_->hide();
        searchClick();
        for (int r = 1; r <= xgrid_->dataRowCount(); ++r)
            if (xgrid_->cell(CXbun, r) == key) {
                xgrid_->selectDataRow(r);
                xgridDblClick();
                break;
            }
    };

    auto key = [this](int k, std::function<void()> f) { WindowKeys::bind(this, k, std::move(f)); };
    key(Qt::Key_F9, [this] { printDrawing(); });
    WindowHelp::install(this, QStringLiteral("3_16_h.htm"));
}

void Tsheet_view::FormCreate() {
    msurl_ = Ini().readString(QStringLiteral("public"), QStringLiteral("msurl"), QStringLiteral("no"));
    zoom_->chooseItem(9);
    ClearSheetResults();
    entry_->LoadDistrictList();
}

void Tsheet_view::firstShown() {
    for (QPushButton* b : exportButtons_) b->setVisible(Login().canManage());
    entry_->xjuso1Select();
    entry_->districtBox()->setFocus();
}

void Tsheet_view::ClearSheetResults() {
    clearPicture(view_);
    bar_->setValue(0);
    xgrid_->clearRows();
    remark_->clear();
    memo1_->clear();
    if (!measure_->model().vertices().isEmpty()) measure_->reset();
    measure_->documentShown(0);
    dpi_ = 0;
}

QString Tsheet_view::currentScaleText() const {
    const int row = xgrid_->selectedDataRow();
    return row ? xgrid_->cell(CScale, row) : QString();
}

QString Tsheet_view::storedFileOfCurrentRow() const {
    const OpenSheet s = listedSheet(xgrid_, xgrid_->selectedDataRow());
    return s.isOpen() ? store_->filePath(s.fpath, s.fname) : QString();
}

void Tsheet_view::searchClick() {
    const RangeRead r = range_->ReadRange();
    if (!r.ok) return;
    WaitCursor wait;
    const SheetSearch s = lotSearch(entry_, info().viewSearchBySan, r);
    const QList<MapSheet> found = store_->search(s);
    ClearSheetResults();
    listResults(xgrid_, bar_, resultPanel_, info().viewDocument, found, &listed_);
    zoom_->setFocus();
}

void Tsheet_view::xgridDblClick() {
    const int row = xgrid_->selectedDataRow();
    const OpenSheet s = listedSheet(xgrid_, row);
    if (!s.isOpen() || !listed_) return;
    const QString file = store_->filePath(s.fpath, s.fname);
    loadWithPlaceholder(view_, zoom_, file, zoom_->currentIndex());
    remark_->clear();
    remark_->setPlainText(xgrid_->cell(CRemark, row));
    zoom_->setFocus();
    dpi_ = ReadExifDpi(file, memo1_);
    measure_->documentShown(dpi_);
}

void Tsheet_view::reopen() {
    if (view_->isEmpty()) return;
    xgridDblClick();
    zoom_->setFocus();
}

void Tsheet_view::startMeasure() {
    if (view_->isEmpty()) return;
    measure_->start();
}

void Tsheet_view::finishMeasure() { measure_->finish(); }

void Tsheet_view::printDrawing() {
    if (xgrid_->dataRowCount() == 0) return;
    output_->PrintDrawing(storedFileOfCurrentRow(),
                          ratio_->isChecked() ? std::optional<QString>(zoom_->currentText()) : std::nullopt);
}

void Tsheet_view::sendToMicroStation() {
    const int row = xgrid_->selectedDataRow();
    SheetLink::SendToMicroStation(this, info(), row ? xgrid_->cell(CDoho, row) : QString(), !view_->isEmpty(),
                                  storedFileOfCurrentRow(), msurl_);
}

std::unique_ptr<Tprint_ldh> Tsheet_view::mapCopyPage() {
    if (view_->isEmpty()) return {};
    const QImage cut = MapCopy::cut(view_->image(), lastPress_, dpi_);
    auto page = std::make_unique<Tprint_ldh>();
    MapCopy::fillPage(*page, cut,
                      MapCopy::fields(bcode_ ? bcode_->text() : QString(), jibon_ ? jibon_->text() : QString(),
                                      entry_->districtText(), entry_->villageText(), currentScaleText(),
                                      C8_Lib::GetMemberName(Login().userid), QDateTime::currentDateTime()));
    return page;
}

void Tsheet_view::IssueMapCopy() {
    if (info().kind != SheetKind::Zi) return;
    auto page = mapCopyPage();
    if (!page) return;
    setEnabled(false);
    struct Enable {
        QWidget* w;
        ~Enable() { w->setEnabled(true); }
    } enable{this};
    PagePrint::print(*page, PrintSettings::read(), false, QString(), this);
}
