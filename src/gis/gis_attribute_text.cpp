#include "gis/gis_attribute_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

GisAttributeText::GisAttributeText(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

GisAttributeText::~GisAttributeText() = default;

void GisAttributeText::setText(const QString& text) {
    text_ = text;
    rows_ = text.split(QLatin1Char('\n'));
    for (Laid& l : laid_) l = Laid();
    anchor_ = cursor_ = Place();
    updateGeometry();
    update();
}

const GisAttributeText::Laid& GisAttributeText::laidFor(int width) const {
    for (const Laid& l : laid_)
        if (l.serves(width)) return l;
    Laid& l = laid_[older_];
    older_ = 1 - older_;
    l = Laid();
    l.lineWidth = width;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    double y = 0;
    for (const QString& row : rows_) {
        l.tops.push_back(y);
        auto layout = std::make_unique<QTextLayout>(row, font());
        layout->setTextOption(option);
        layout->beginLayout();
        int lines = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine(), ++lines) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            l.natural = std::max(l.natural, line.naturalTextWidth());
        }
        layout->endLayout();
        if (lines > 1) l.oneLineEach = false;
        l.rows.push_back(std::move(layout));
    }
    l.tops.push_back(y);
    return l;
}

int GisAttributeText::naturalWidth(int most) {
    const Laid& l = laidFor(std::max(1, most - 2 * kMargin));
    return std::min(most, int(std::ceil(l.natural)) + 2 * kMargin);
}

int GisAttributeText::heightForWidth(int width) const {
    return int(std::ceil(laidFor(std::max(1, width - 2 * kMargin)).tops.back())) + 2 * kMargin;
}

QSize GisAttributeText::sizeHint() const {
    // As it stands (or as last laid out): asked before the box has its width, no row is laid out
    // again for a width of its own.
    const Laid& l = laid_[0].lineWidth >= 0 || laid_[1].lineWidth < 0 ? laid_[0] : laid_[1];
    if (l.lineWidth < 0) return QSize(2 * kMargin + fontMetrics().averageCharWidth() * 20, 2 * kMargin + fontMetrics().height());
    return QSize(int(std::ceil(l.natural)) + 2 * kMargin, int(std::ceil(l.tops.back())) + 2 * kMargin);
}

QSize GisAttributeText::minimumSizeHint() const { return QSize(2 * kMargin + fontMetrics().averageCharWidth() * 4, 2 * kMargin + fontMetrics().height()); }

void GisAttributeText::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const Laid& l = shown();
    const QPointF origin(kMargin, kMargin);
    // (only the rows the paint shows: of a long text most lie outside the box's view)
    const double top = e->rect().top() - kMargin, bottom = e->rect().bottom() + 1 - kMargin;
    const auto first = std::upper_bound(l.tops.begin(), l.tops.end() - 1, top);
    const Place from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    for (std::size_t r = std::size_t(std::max<std::ptrdiff_t>(0, first - l.tops.begin() - 1)); r < l.rows.size() && l.tops[r] < bottom; ++r) {
        QList<QTextLayout::FormatRange> selected;
        if (!(from == to) && int(r) >= from.row && int(r) <= to.row) {
            QTextLayout::FormatRange range;
            range.start = int(r) == from.row ? from.at : 0;
            range.length = (int(r) == to.row ? to.at : int(rows_[qsizetype(r)].size())) - range.start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selected << range;
        }
        l.rows[r]->draw(&p, origin, selected);
    }
}

GisAttributeText::Place GisAttributeText::placeAt(const QPoint& at) const {
    const Laid& l = shown();
    if (l.rows.empty()) return Place();
    const double y = at.y() - kMargin, x = at.x() - kMargin;
    if (y < 0) return Place();
    const auto after = std::upper_bound(l.tops.begin(), l.tops.end() - 1, y);
    const int row = int(after - l.tops.begin()) - 1;
    if (row >= int(l.rows.size())) return Place{int(l.rows.size()) - 1, int(rows_.last().size())};
    const QTextLayout& layout = *l.rows[std::size_t(row)];
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (y < line.y() + line.height() || i + 1 == layout.lineCount()) return Place{row, line.xToCursor(x)};
    }
    return Place{row, 0};
}

void GisAttributeText::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        anchor_ = cursor_ = placeAt(e->position().toPoint());
        selecting_ = true;
        update();
    }
    e->accept();   // (a press in the box is no click on the drawing under it)
}

void GisAttributeText::mouseMoveEvent(QMouseEvent* e) {
    if (selecting_) {
        cursor_ = placeAt(e->position().toPoint());
        update();
    }
    e->accept();
}

void GisAttributeText::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) selecting_ = false;
    e->accept();
}

void GisAttributeText::mouseDoubleClickEvent(QMouseEvent* e) {
    // The word under the mouse (a double click in the box does not fit the drawing again).
    const Place at = placeAt(e->position().toPoint());
    const QString& row = rows_.value(at.row);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, row);
    words.setPosition(at.at);
    const int start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem) ? at.at : int(words.toPreviousBoundary());
    words.setPosition(at.at);
    const int end = int(words.toNextBoundary());
    anchor_ = Place{at.row, std::max(0, start)};
    cursor_ = Place{at.row, end < 0 ? int(row.size()) : end};
    update();
    e->accept();
}

QString GisAttributeText::selectedText() const {
    const Place from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    if (from == to) return QString();
    QStringList parts;
    for (int r = from.row; r <= to.row && r < rows_.size(); ++r) {
        const int start = r == from.row ? from.at : 0;
        const int end = r == to.row ? to.at : int(rows_[r].size());
        parts << rows_[r].mid(start, end - start);
    }
    return parts.join(QLatin1Char('\n'));
}

void GisAttributeText::copy() const {
    if (const QString s = selectedText(); !s.isEmpty()) QApplication::clipboard()->setText(s);
}

void GisAttributeText::selectAll() {
    anchor_ = Place();
    cursor_ = Place{int(rows_.size()) - 1, int(rows_.last().size())};
    update();
}

void GisAttributeText::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) return copy();
    if (e->matches(QKeySequence::SelectAll)) return selectAll();
    e->ignore();   // (the viewer's keys: zoom, fit)
}

void GisAttributeText::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* copying = menu.addAction(QStringLiteral("복사"), this, [this] { copy(); });
    copying->setEnabled(!selectedText().isEmpty());
    menu.addAction(QStringLiteral("모두 선택"), this, [this] { selectAll(); });
    menu.exec(e->globalPos());
}

void GisAttributeText::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {   // (laid out in the font it had)
        for (Laid& l : laid_) l = Laid();
        updateGeometry();
    }
    QWidget::changeEvent(e);
}
