// The kind row, the year range and the detail lists the survey-map, GDB and area-book tabs of the
// integrated search share (see total_tab_bundle.h).
#include "search/total_tab_bundle.h"

#include "bundles/doc_window_blocks.h"
#include "shell/grid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The kind lists take no typing: Enter moves on to the tab's "검색", any typed character is
// swallowed; the list is chosen with the mouse or the arrow keys.
class KindListKeys : public QObject {
public:
    // The filter is parented to the kind list, so Qt deletes it with the list; the search widget
    // is only watched, not owned.
    KindListKeys(QComboBox* list, QWidget* search) : QObject(list), search_(search) { list->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // Only key presses are filtered; mouse, focus and other events reach the combo box
        // unchanged.
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Returning true swallows Enter, so the combo box does not act on it too. The focus
            // moves only if the search widget still exists, which the QPointer reports.
            if (search_) search_->setFocus();
            return true;
        }
        // A printable typed character is swallowed (true). Keys with no text or non-printable
        // text, such as the arrow keys, pass through (false), which is why the arrows still change
        // the choice.
        return !k->text().isEmpty() && k->text().at(0).isPrint();
    }

private:
    // QPointer turns null if the search widget is destroyed first, so the Enter branch never
    // touches a deleted widget.
    QPointer<QWidget> search_;
};

} // namespace

TotalBundleTab::TotalBundleTab(TotalContext& context, TotalListSpec spec, const QString& yearCaption, const QString& firstYear)
    : TotalTab(context, std::move(spec), AddressEntryOptions{}) {
    // "이동종목 :" with the list of kinds.
    auto* row = new QHBoxLayout;
    // Both widgets are children of box_ and sit in rows_, below the address entry that TotalTab
    // lays out.
    kindBox_ = new QCheckBox(QStringLiteral("이동종목 :"), box_);
    kindList_ = new QComboBox(box_);
    row->addWidget(kindBox_);
    // Stretch 1 gives the kind list the row's spare width beside the check box.
    row->addWidget(kindList_, 1);
    rows_->addLayout(row);
    years_ = DocWindow::yearRange(yearCaption, box_);
    // Both ends start at the same year; the survey-map and GDB tabs pass "0000".
    years_->setYears(firstYear, firstYear);
    rows_->addWidget(years_);
}

// Nine columns: an unnamed first one, then year, kind, scale, sheet, lot count, and xbun, path and
// name, which the survey-map tab hides as 6, 7 and 8.
QStringList TotalBundleTab::bundleColumns() {
    return {QString(), QStringLiteral("연도"), QStringLiteral("종목"), QStringLiteral("축척"), QStringLiteral("도호"),
            QStringLiteral("지번"), QStringLiteral("xbun"), QStringLiteral("path"), QStringLiteral("name")};
}

void TotalBundleTab::finishBundle(const Wiring& wiring, std::function<void()> search, std::function<void()> open) {
    // finish runs first, so searchButton() is available to the year range and the kind-list filter
    // below.
    finish(&AddressEntry::setAfterSubNumber, search, std::move(open));
    years_->setSearchButton(searchButton());
    // The filter's QObject parent is kindList_, so this bare new is owned by the list.
    new KindListKeys(kindList_, searchButton());
    StepConfig step;
    step.table = wiring.table;
    step.trimmed = wiring.trimmed;
    step.kindBox = kindBox_;
    step.kindCombo = kindList_;
    step.years = years_;
    step.search = std::move(search);
    // The address entry's stepping gets the kind box, kind list and year range, so stepping
    // through a lot searches with the current kind and years.
    entry_->setStepping(step);
    // Only when the wiring asks for it. Using kindList_ as the context object drops the connection
    // when the list is destroyed.
    if (wiring.boxFocusesKinds) connect(kindBox_, &QCheckBox::clicked, kindList_, [this] { kindList_->setFocus(); });
}

// Ordering by xcode keeps the list in the store's code order.
void TotalBundleTab::fillKinds() { DocWindow::fillNames(kindList_, QStringLiteral("select * from c_ckkind order by xcode")); }

Grid* TotalBundleTab::makeParcelGrid(QWidget* parent, bool withPoint) {
    QStringList columns = {QString(), QStringLiteral("구읍면"), QStringLiteral("동리"), QStringLiteral("구분"), QStringLiteral("본번"), QStringLiteral("부번"),
                           QStringLiteral("목")};
    // Without the point there are seven columns and none is hidden.
    if (!withPoint) return makeGrid(parent, columns, {});
    // xv and yv become columns 7 and 8, which are hidden and are read by the survey-map tab for
    // marking and centring.
    columns << QStringLiteral("xv") << QStringLiteral("yv");
    return makeGrid(parent, columns, {7, 8});
}

Grid* TotalBundleTab::makeFileGrid(QWidget* parent) {
    // Column 2, the file name, is hidden; widths 30 and 200 go to the first two columns.
    return makeGrid(parent, {QString(), QStringLiteral("서류종류"), QStringLiteral("name")}, {2}, {30, 200});
}
