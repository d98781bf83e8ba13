/*
 * Shows a statistics window. The combo box lists the modes named by FcheckStats, and the search
 * button runs the chosen mode through FcheckStats::run while the progress bar follows its
 * callback. showTable then fills the grid from the resulting StatTable, with a number column in
 * front. Double-clicking the empty panel beside the grid shows registrations per day instead, and
 * the spreadsheet button exports whatever the grid holds. Both command buttons and the panel
 * double click run through guardedCommand.
 */
#include "shell/fchecku.h"

#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/grid_export.h"
#include "shell/window_help.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QColor kLight(255, 255, 247);
}

Tfcheck::Tfcheck(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("파일 분석"));
    // The window is deleted when it closes, so no pointer to it may be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    gubun = new QComboBox;
    gubun->addItems(FcheckStats::modeNames());
    progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(0);
    auto* search = new QPushButton(QStringLiteral("검색"));
    connect(search, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { SearchClick(); }); });

    auto* top = new QGroupBox(QStringLiteral("전산화 현황 분석"));
    auto* tl = new QHBoxLayout(top);
    tl->addWidget(new QLabel(QStringLiteral("산출 조건 :")));
    tl->addWidget(gubun, 1);
    tl->addWidget(progress, 1);
    tl->addWidget(search);

    ygrid = new Grid;
    ygrid->setColumns({QStringLiteral("번호"), QStringLiteral("구분"), QStringLiteral("갯수")}, {40, 77, 70});
    // The fixed width is the value columns plus the 40-pixel number column, the same sum showTable
    // uses with the table's listWidth.
    ygrid->setFixedWidth(200 + 40);
    blank_ = new QWidget;
    // The filter lets eventFilter catch double clicks on this otherwise empty panel.
    blank_->installEventFilter(this);
    blank_->setToolTip(QStringLiteral("두 번 누르면 일자별 등록 현황"));
    auto* listBox = new QGroupBox(QStringLiteral("분석된 파일 갯수"));
    auto* ll = new QHBoxLayout(listBox);
    ll->addWidget(ygrid);
    ll->addWidget(blank_, 1);

    auto* excel = new QPushButton(QStringLiteral("엑셀"));
    excel->setToolTip(QStringLiteral("엑셀로 보내기"));
    connect(excel, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { ExcelClick(); }); });
    auto* exportBox = new QGroupBox(QStringLiteral("내보내기"));
    (new QVBoxLayout(exportBox))->addWidget(excel);
    auto* close = new QPushButton(QStringLiteral("닫기"));
    close->setToolTip(QStringLiteral("종료"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* endBox = new QGroupBox(QStringLiteral("종료"));
    (new QVBoxLayout(endBox))->addWidget(close);

    auto* side = new QVBoxLayout;
    side->addWidget(exportBox);
    side->addWidget(endBox);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(listBox, 1);
    middle->addLayout(side);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(top);
    lay->addLayout(middle, 1);
    WindowHelp::install(this, QStringLiteral("4_3_h.htm"));
}

void Tfcheck::showTable(const StatTable& t) {
    QStringList headers{QStringLiteral("번호")};
    headers << t.headers;
    // The number column is always 40 pixels and comes before the table's own columns; e.g. widths
    // {77, 70} become {40, 77, 70}.
    QList<int> widths{40};
    widths << t.widths;
    ygrid->setColumns(headers, widths);
    ygrid->setFixedWidth(t.listWidth + 40);
    for (const QStringList& r : t.rows) ygrid->addRow(r);
    // The light background is set before the totals are added, so only ordinary rows get it; total
    // rows keep the default background and take only a text colour.
    ygrid->setAllRowBackground(kLight);
    for (const StatTotalRow& total : t.totals) {
        const int row = ygrid->addRow(total.cells);
        // Total rows have their number blanked; e.g. after three data rows a total lands in row 4
        // with an empty number cell.
        ygrid->setCell(0, row, QString());
        // The invalid QColor leaves the background as it is.
        ygrid->setRowColors(row, QColor(), total.text);
    }
}

void Tfcheck::SearchClick() {
    // The old result is cleared before the run, so a failing run leaves an empty grid.
    progress->setValue(0);
    ygrid->clearRows();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatTable t;
    try {
        // Combo index 0 is mode 1, so the mode numbers passed on start at 1.
        t = FcheckStats::run(gubun->currentIndex() + 1, [this](int p) {
            progress->setValue(p);
            // repaint draws at once, because the run keeps the event loop busy until it returns.
            progress->repaint();
        });
    } catch (...) {
        // The wait cursor is restored before the exception goes on; otherwise it would stay after
        // a failed run.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    showTable(t);
    progress->setValue(100);
}

void Tfcheck::PanelDblClick() {
    // Rows are cleared first because showTable only appends.
    ygrid->clearRows();
    showTable(FcheckStats::registrationsPerDay());
}

void Tfcheck::ExcelClick() { GridExport::toSpreadsheet(this, ygrid, QStringLiteral("전산화현황")); }

bool Tfcheck::eventFilter(QObject* o, QEvent* e) {
    if (o == blank_ && e->type() == QEvent::MouseButtonDblClick) {
        guardedCommand(this, [&] { PanelDblClick(); });
        // Returning true consumes the double click, so the panel sees nothing further.
        return true;
    }
    return QWidget::eventFilter(o, e);
}
