// Tab 4 of the integrated search: resolution books and their pages (see total_tab_idn.h).
#include "search/total_tab_idn.h"

#include "address/address_entry.h"
#include "books/idn_store.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/login_state.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

// The result list ngrid has a blank first column, then year, class number, document name and
// xcode. Column 4, the book code that ngridDblClick reads, is hidden, and the widths cover the
// first four columns.
TotalIdnTab::TotalIdnTab(TotalContext& context)
    : TotalTab(context,
               {QStringLiteral("이동결의서"), QStringLiteral("검색된 대장"), QStringLiteral("ngrid"),
                {QString(), QStringLiteral("연도"), QStringLiteral("분류번호"), QStringLiteral("서류명칭"), QStringLiteral("xcode")}, {4}, {30, 50, 90, 200}},
               AddressEntryOptions{}) {
    // The before/after choice is read at three points: at search time, by the stepping below and
    // by the duplicate-page lookup in ngridDblClick. All three therefore follow the same side.
    idnAfter_ = addChoiceRow(QStringLiteral("이동전"), QStringLiteral("이동후"));
    finish(&AddressEntry::setAfterSubNumber, [this] { suiButton19Click(); }, [this] { ngridDblClick(); });
    auto* pages = new QHBoxLayout;
    pagesPanel_ = new QGroupBox(QStringLiteral("검색된 서류"), this);
    auto* pgl = new QVBoxLayout(pagesPanel_);
    // Columns 3 and 4 (fpath, fname) are hidden; rowPicture builds the page's file from them.
    njgrid_ = addGrid(QStringLiteral("njgrid"),
                      makeGrid(pagesPanel_, {QString(), QStringLiteral("순번"), QStringLiteral("문서종류"), QStringLiteral("fpath"), QStringLiteral("fname")},
                               {3, 4}, {30, 50, 150}));
    pgl->addWidget(njgrid_);
    auto* own = new QGroupBox(QStringLiteral("중복 서류"), this);
    auto* ol = new QVBoxLayout(own);
    owngrid_ = addGrid(QStringLiteral("owngrid"), makeGrid(own, {QString(), QStringLiteral("순번")}, {}, {30, 50}));
    ol->addWidget(owngrid_);
    pages->addWidget(pagesPanel_, 3);
    pages->addWidget(own, 1);
    layout_->addLayout(pages, 1);
    // Stepping through lots on the IdnBook table uses the same before/after choice and runs the
    // search again after each step.
    StepConfig step;
    step.table = StepTable::IdnBook;
    step.trimmed = false;
    step.afterSide = [this] { return idnAfter_->isChecked(); };
    step.search = [this] { suiButton19Click(); };
    entry_->setStepping(step);
    connect(njgrid_, &Grid::rowActivated, this, [this] { guardedCommand(window_, [this] { njgridDblClick(); }); });
    connect(owngrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(window_, [this] { owngridClick(); }); });
}

std::optional<TotalPicture> TotalIdnTab::rowPicture() const {
    const int row = selectedRow(njgrid_);
    if (!row) return std::nullopt;
    return TotalPicture{roots().file(QStringLiteral("idn"), njgrid_->cell(3, row), njgrid_->cell(4, row)), Login().idnscale};
}

void TotalIdnTab::suiButton19Click() {
    ParcelAddress a;
    if (!readLot(QStringLiteral("주소를 선택하십시오!"), a, false)) return;
    WaitCursor wait;
    Grid* g = clearList(resultGrid());
    const QList<IdnFound> books = IdnStore::searchByParcel(idnAfter_->isChecked(), a.xcode, a.san, a.juso1, a.juso2);
    for (const IdnFound& b : books) {
        const int r = g->addRow({b.sdate, b.kname, b.bname, QString::number(b.xcode)});
        // addRow returns a 1-based data row while item takes the 0-based table row, hence r - 1;
        // column 1, the year, is centred.
        g->item(r - 1, 1)->setTextAlignment(Qt::AlignCenter);
        g->selectDataRow(r);
        // Progress is a percentage computed in 64 bits: the 3rd of 12 books gives 300 / 12 = 25,
        // and the last gives 100. The loop body only runs when books is not empty, so the divisor
        // is never zero here.
        layers()->setProgress(int(qint64(r) * 100 / books.size()));
    }
    showFound(g, books.size());
    layers()->hideProgress();
}

void TotalIdnTab::ngridDblClick() {
    Grid* g = resultGrid();
    const int row = listedRow(g, 4);
    if (row == 0) return;
    const qint64 book = g->cell(4, row).toLongLong();
    Grid* nj = clearList(njgrid_);
    Grid* own = owngrid_;
    const QList<IdnPage> pages = IdnStore(QDir::rootPath()).pages(book);
    for (const IdnPage& p : pages) {
        // A page with xkind 0 gets an empty document-kind cell instead of a looked-up name.
        const int r = nj->addRow({QString::number(p.fcode), p.xkind ? C8_Lib::GetIdnKindName(p.xkind) : QString(), p.fpath, p.fname});
        layers()->setProgress(int(qint64(r) * 100 / pages.size()));
    }
    layers()->hideProgress();
    nj->setAllRowBackground(kResultRow);
    setListed(nj, true);
    AddressEntry* e = entry_;
    // The duplicate lookup reads the address entry as it stands at the double-click, not as it
    // stood when the search ran.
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
        // Every page number is selected in turn as it is added, then the first is selected again
        // so it ends as the selection.
        own->selectDataRow(1);
    }
    setListed(own, true);
    pagesPanel_->setTitle(QStringLiteral("검색된 서류 (%1건)").arg(pages.size()));
}

void TotalIdnTab::njgridDblClick() {
    const int row = listedRow(njgrid_);
    if (row == 0) return;
    TotalLayers* L = layers();
    // The target layer is set before showRow so the page lands in it; that layer is shown at 300
    // dpi with scale 1200.
    const int n = L->firstFreeLayer(4);
    L->setTarget(n);
    L->setDpi(300);
    L->layer(n).scale = 1200;
    showRow();
}

void TotalIdnTab::owngridClick() {
    Grid* own = owngrid_;
    Grid* nj = njgrid_;
    const int row = listedRow(own);
    if (row == 0) return;
    // The page with that number, wherever it stands in the list (numbers may have gaps).
    const QString page = own->cell(1, row);
    // Rows are compared as text in column 1; the first match is selected and opened, and an
    // unmatched number leaves the page list as it is.
    for (int r = 1; r <= nj->dataRowCount(); ++r)
        if (nj->cell(1, r) == page) {
            nj->selectDataRow(r);
            njgridDblClick();
            return;
        }
}
