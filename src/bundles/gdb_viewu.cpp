/*
 * Finds GDB bundles and shows them read-only. buildUi lays out the search box, the result, parcel
 * and attachment grids, a remark tab and the GIS viewer, then FormCreate builds a GdbStore from
 * the [gdb] savedir setting. A search fills the result grid in survey-year order; activating a
 * result row loads that bundle's remark, GDB file, parcels and attachments and remembers its xbun
 * and year folder in openXbun_ and openPath_. Activating an attachment joins that remembered
 * folder with the attachment name, so it only works after a bundle was opened. clearResults resets
 * both fields.
 */
#include "bundles/gdb_viewu.h"
#include "bundles/gdb_factories.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "bundles/doc_window_blocks.h"
#include "bundles/gdb_common.h"
#include "platform/app_paths.h"
#include "gis/gis_viewer.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Result grid columns (Grid column = data column + 1).
enum { RYear = 1, RKind, RXbun, RPath, RName };
enum { YKind = 1, YName };   // attachments
} // namespace

Tgdb_view::Tgdb_view(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("GDB파일 조회"));
    // buildUi must run first: FormCreate's clearResults uses the grids, tabs and remark it
    // creates.
    buildUi();
    FormCreate();
}

Tgdb_view::~Tgdb_view() = default;

void Tgdb_view::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    find_ = DocWindow::KindSearch::create(this, QStringLiteral(" 측량연도 :"), DocWindow::KindSearch::BeforeYears);
    auto* buttons = new QHBoxLayout;
    find_.search = new QPushButton(QStringLiteral("검색"), find_.box);
    auto* overlap = new QPushButton(QStringLiteral("오버랩"), find_.box);
    buttons->addStretch();
    buttons->addWidget(find_.search);
    buttons->addWidget(overlap);
    find_.layout->addLayout(buttons);
    left->addWidget(find_.box);

    resultPanel_ = DocWindow::gridPanel(QStringLiteral("검색된 GDB파일 목록"), this, &xgrid_);
    xgrid_->setColumns({QString(), QStringLiteral("연도"), QStringLiteral("종목"), QStringLiteral("xbun"), QStringLiteral("path"),
                        QStringLiteral("name")},
                       {30, 60, 160});
    // The hidden columns keep each row's xbun, year folder and file name for xgridDblClick to read
    // back.
    for (int c : {RXbun, RPath, RName}) xgrid_->setColumnHidden(c, true);
    left->addWidget(resultPanel_, 1);

    parcelPanel_ = DocWindow::parcelPanel(this, &zgrid_, QStringLiteral("목"), 50);
    left->addWidget(parcelPanel_, 1);

    tabs_ = new QTabWidget(this);
    attachmentPanel_ = DocWindow::attachmentTab(tabs_, QStringLiteral("뒷면, 첨부파일"), QStringLiteral("등록된 첨부 파일"), 200, &ygrid_);
    auto* remarkBox = new QGroupBox(QStringLiteral("비고"));
    auto* ml = new QVBoxLayout(remarkBox);
    remark_ = new QPlainTextEdit(remarkBox);
    remark_->setReadOnly(true);
    ml->addWidget(remark_);
    tabs_->addTab(remarkBox, QStringLiteral("비고"));
    left->addWidget(tabs_, 1);

    root->addWidget(GdbUi::viewerFrame(QStringLiteral("GDB 파일 뷰어"), this, &viewer_), 1);

    connect(find_.search, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { suiButton1Click(); }); });
    connect(overlap, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { overlapClick(); }); });
    connect(xgrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { xgridDblClick(); }); });
    connect(ygrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { ygridDblClick(); }); });
    StepConfig step;
    step.table = StepTable::GdbJoined;
    step.search = [this] { guardedCommand(this, [this] { suiButton1Click(); }); };
    find_.wire(this, step);
    DocWindow::onFirstShow(this, [this] { DocWindow::showForUser({}, find_.entry); });
}

void Tgdb_view::FormCreate() {
    const QString savedir = Ini().readString(QStringLiteral("gdb"), QStringLiteral("savedir"), QString());
    // Only savedir is read; the restore folder stays empty, and only withdrawals need it.
    store_ = std::make_unique<GdbStore>(savedir);
    clearResults();
    find_.start();
}

void Tgdb_view::closeEvent(QCloseEvent* e) {
    // The viewer is closed before the close is accepted, and WA_DeleteOnClose then deletes the
    // window.
    viewer_->closeViewer();
    e->accept();
}

void Tgdb_view::clearResults() {
    xgrid_->clearRows();
    remark_->clear();
    zgrid_->clearRows();
    ygrid_->clearRows();
    // Index 0 is the attachment tab, so each new search starts on it.
    tabs_->setCurrentIndex(0);
    // Zeroing openXbun_ makes ygridDblClick ignore attachments until a bundle is opened again.
    openXbun_ = 0;
    openPath_.clear();
}

void Tgdb_view::suiButton1Click() {
    const std::optional<GdbSearch> s = find_.read(this);
    if (!s) return;
    // The search runs before clearResults, so if it throws, the previous results stay on screen.
    const QList<GdbFound> found = store_->search(*s, GdbStore::Order::ByYear);
    clearResults();
    for (const GdbFound& f : found) {
        // addRow returns a 1-based data row while item takes a 0-based row, so the first row added
        // gives r = 1 and item row 0. The year is the first four characters of edate, e.g.
        // "20120315" gives "2012".
        const int r = xgrid_->addRow({f.edate.left(4), C8_Lib::GetCkKindName(f.xkind), QString::number(f.xbun), f.fpath, f.fname});
        xgrid_->item(r - 1, RYear)->setTextAlignment(Qt::AlignCenter);
    }
    xgrid_->setAllRowBackground(GdbUi::kLoadedRow);
    resultPanel_->setTitle(QStringLiteral("검색된 GDB파일 (%1건)").arg(found.size()));
    // A single hit is selected but not opened; the user still activates it.
    if (found.size() == 1) xgrid_->selectDataRow(1);
}

void Tgdb_view::xgridDblClick() {
    const int row = xgrid_->selectedDataRow();
    // Row 0 means nothing is selected; rows with an empty year cell are skipped as well.
    if (row == 0 || xgrid_->cell(RYear, row).isEmpty()) return;
    remark_->clear();
    zgrid_->clearRows();
    ygrid_->clearRows();
    const qint64 xbun = xgrid_->cell(RXbun, row).toLongLong();
    openXbun_ = xbun;
    openPath_ = xgrid_->cell(RPath, row);
    // The remark appears only if the row still exists, but parcels and attachments are read by
    // xbun either way.
    if (const auto b = store_->bundle(xbun)) remark_->appendPlainText(b->remark);
    GdbUi::showGdbFile(this, viewer_, store_->filePath(openPath_, xgrid_->cell(RName, row)));
    const QList<GdbParcel> parcels = store_->parcels(xbun);
    for (const GdbParcel& p : parcels) {
        const int r = zgrid_->addRow(GdbUi::parcelCells(p.xcode, p.san, p.juso1, p.juso2, p.zimok, false));
        zgrid_->item(r - 1, 3)->setTextAlignment(Qt::AlignCenter);
        zgrid_->item(r - 1, 6)->setTextAlignment(Qt::AlignCenter);
    }
    const QList<GdbStoredAttachment> attached = store_->attachments(xbun);
    for (const GdbStoredAttachment& at : attached) ygrid_->addRow({GdbStore::gridKindText(at.kind), at.fname});
    parcelPanel_->setTitle(QStringLiteral("등록된 지번 (%1건)").arg(parcels.size()));
    attachmentPanel_->setTitle(QStringLiteral("등록된 첨부 파일 (%1건)").arg(attached.size()));
}

void Tgdb_view::ygridDblClick() {
    const int row = ygrid_->selectedDataRow();
    // The attachment lies in the open bundle's year folder, so the path comes from openPath_ and
    // the grid's name cell.
    if (row == 0 || ygrid_->cell(YKind, row).isEmpty() || openXbun_ == 0) return;
    GdbUi::openAttachment(this, viewer_, ygrid_->cell(YKind, row), store_->filePath(openPath_, ygrid_->cell(YName, row)));
}

void Tgdb_view::overlapClick() {
    QString why;
    // The fixed picture comes from the library folder; when the import fails, the viewer's reason
    // is shown.
    if (!viewer_->importImageFile(AppPaths::libDir() + QStringLiteral("63_56.jpg"), &why)) Msg::error(this, why);
}

// The window opens as its own maximized top-level window, even when a parent is given.
QWidget* createGdbViewWindow(QWidget* parent) {
    auto* w = new Tgdb_view(parent);
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
