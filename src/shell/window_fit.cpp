/*
 * Keeps rows of commands within narrow screens in two ways. letButtonsShrink lowers the minimum
 * width of captioned push buttons to what their caption, icon and style margins need. WrappingRow
 * is a height-for-width layout that flows its items left to right and starts a new line where the
 * width ends. WrappingRow owns the items given to addItem and deletes them when it is destroyed.
 * setGeometry and heightForWidth share one pass, arrange, so the height reported for a width comes
 * from the same line breaks that placement uses.
 */
#include "shell/window_fit.h"

#include <QPushButton>
#include <QStyle>
#include <QWidget>

namespace WindowFit {

void letButtonsShrink(QWidget* container) {
    if (!container) return;
    for (QPushButton* b : container->findChildren<QPushButton*>()) {
        // A button that already has a minimum width keeps it, so a second call also skips every
        // button a first call has set.
        if (b->text().isEmpty() || b->minimumWidth() > 0) continue;
        const QFontMetrics fm(b->font());
        QString text = b->text();
        // The mnemonic '&' is not drawn, so it is not measured: "&Open" is measured as "Open".
        text.remove(QLatin1Char('&'));
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
                           + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // Caption plus margin plus icon plus 4 pixels: a 50-pixel caption with a 10-pixel margin
        // and no icon gives a minimum of 64.
        b->setMinimumWidth(fm.horizontalAdvance(text) + margin + icon + 4);
    }
}

WrappingRow::WrappingRow(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt returns nullptr once the list is empty, which ends the loop.
WrappingRow::~WrappingRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRow::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* WrappingRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize WrappingRow::minimumSize() const {
    // The widest single item: everything else can go onto further lines.
    QSize s;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrappingRow::sizeHint() const {
    // All on one line.
    int w = 0, h = 0, n = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // The gap goes only between visible items: widths 40, 60 and 50 with a gap of 4 give 158.
        w += hint.width() + (n++ ? gap_ : 0);
        h = std::max(h, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Runs a cursor through the visible items in order and returns the height used from rect's top,
// including the bottom margin. With place false nothing is moved, which is how heightForWidth
// measures.
int WrappingRow::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // An item wider than the line gets the line; a line never holds less than one item.
        QSize size = item->sizeHint().boundedTo(QSize(std::max(area.width(), item->minimumSize().width()), QWIDGETSIZE_MAX));
        size = size.expandedTo(item->minimumSize());
        // Breaks only when the line already holds an item. In a 100-wide area starting at 0, an
        // item 50 wide at x = 60 would end at 110, which passes 100 (right() + 1), so it moves to
        // the next line.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap_;
        lineHeight = std::max(lineHeight, size.height());
    }
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace WindowFit
