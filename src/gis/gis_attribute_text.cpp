#include "gis/gis_attribute_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

GisAttributeText::GisAttributeText(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // (as tall as its rows: a row laid out below the box's view makes it taller or shorter, which
    // repaints nothing in view; a new width repaints it all, resizeEvent)
    setAttribute(Qt::WA_StaticContents);
}

void GisAttributeText::resizeEvent(QResizeEvent* e) {
    if (e->size().width() != e->oldSize().width()) update();
    QWidget::resizeEvent(e);
}

GisAttributeText::~GisAttributeText() = default;

void GisAttributeText::setText(const QString& text) {
    text_ = text;
    rows_ = text.split(QLatin1Char('\n'));
    forgetLayout();
    anchor_ = cursor_ = Place();
    updateGeometry();
    update();
}

void GisAttributeText::forgetLayout() {
    laid_.clear();
    laid_.resize(std::size_t(rows_.size()));
    tops_.clear();
    laidWidth_ = -1;
    movedFrom_ = kNothingMoved;
    fitFor_ = QSize(-1, -1);
}

double GisAttributeText::estimate(const QString& row, int width) const {
    // Its characters at the advance of their kind (a syllable or an ideograph as "가", any other as
    // the font's average; a mark none) in lines of `width`.
    const QFontMetricsF fm(font());
    const double wide = fm.horizontalAdvance(QChar(u'가')), narrow = fm.averageCharWidth();
    double advance = 0;
    for (const QChar c : row) {
        const char16_t u = c.unicode();
        if (c.isMark() || c.isLowSurrogate()) continue;
        const bool isWide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                            || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFF60) || c.isHighSurrogate();
        advance += isWide ? wide : narrow;
    }
    return std::max(1.0, std::ceil(advance / std::max(1, width))) * fm.height();
}

void GisAttributeText::retop(std::size_t from) {
    tops_.resize(laid_.size() + 1);
    if (from == 0) tops_[0] = 0;
    for (std::size_t r = from; r < laid_.size(); ++r) tops_[r + 1] = tops_[r] + laid_[r].height;
}

void GisAttributeText::layFor(int width) {
    if (width == laidWidth_) return;
    laidWidth_ = width;
    for (std::size_t r = 0; r < laid_.size(); ++r) {
        Row& row = laid_[r];
        if (row.fits(width)) continue;
        row = Row();
        row.height = estimate(rows_[qsizetype(r)], width);
    }
    retop(0);
    if (unlaid()) layOutMoreLater();
}

void GisAttributeText::lay(std::size_t r) {
    Row& row = laid_[r];
    if (row.fits(laidWidth_)) return;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);   // (a name and its value, each in a direction of its own, in this order)
    auto layout = std::make_unique<QTextLayout>(rows_[qsizetype(r)], font());
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0, natural = 0;
    int lines = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine(), ++lines) {
        line.setLineWidth(laidWidth_);
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    layout->endLayout();
    const double was = row.height;
    row.layout = std::move(layout);
    row.width = laidWidth_;
    row.lines = lines;
    row.natural = natural;
    row.height = y;
    if (y != was) {
        retop(r);
        movedFrom_ = std::min(movedFrom_, tops_[r]);
    }
}

bool GisAttributeText::unlaid() const {
    return laidWidth_ >= 0 && std::any_of(laid_.begin(), laid_.end(), [this](const Row& row) { return !row.fits(laidWidth_); });
}

bool GisAttributeText::layingOut() const { return moreQueued_ || unlaid(); }

void GisAttributeText::layOutMoreLater() {
    if (moreQueued_) return;
    moreQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        moreQueued_ = false;
        layOutMore();
    });
}

void GisAttributeText::layOutMore() {
    QElapsedTimer t;
    t.start();
    for (std::size_t r = 0; r < laid_.size() && t.elapsed() < kSliceMs; ++r) lay(r);
    const bool moved = movedFrom_ != kNothingMoved;
    if (moved) sizeAgain();
    // (the next turn: for the rows left, or for the scroll area to have sized the text again)
    if (moved || unlaid()) layOutMoreLater();
}

void GisAttributeText::sizeAgain(const QRect& painted) {
    // (the text above the first row whose height changed stays as painted, and so does what is
    // being painted)
    update(QRegion(0, int(movedFrom_) + kMargin, width(), height()).subtracted(painted));
    movedFrom_ = kNothingMoved;
    updateGeometry();
}

QSize GisAttributeText::fit(int most, int room) {
    const int margins = 2 * kMargin;
    if (fitFor_ != QSize(most, room) && !laid_.empty()) {
        // The rows in the room at the whole width, from the top: the box is as wide as their widest
        // line, the whole width when one of them wraps (those below wrap within it).
        const int whole = std::max(1, most - margins);
        layFor(whole);
        bool wraps = false;
        double natural = 0;
        for (std::size_t r = 0; r < laid_.size() && (r == 0 || tops_[r] < room - margins); ++r) {
            lay(r);
            wraps = wraps || laid_[r].lines > 1;
            natural = std::max(natural, laid_[r].natural);
        }
        const int w = wraps ? whole : std::clamp(int(std::ceil(natural)), 1, whole);
        layFor(w);   // (the rows laid out are one line each, the same at it)
        fitFor_ = QSize(most, room);
        fitted_ = QSize(w + margins, 0);
        if (movedFrom_ != kNothingMoved) sizeAgain();
    }
    return QSize(fitted_.width(), heightForWidth(fitted_.width()));
}

int GisAttributeText::heightForWidth(int width) const {
    // (at a width the rows are not laid out for, as its characters make likely: the box is sized by
    // fit, and a width asked for on the way there is never laid out)
    const int w = std::max(1, width - 2 * kMargin);
    double h = 0;
    if (w == laidWidth_) h = tops_.back();
    else
        for (std::size_t r = 0; r < laid_.size(); ++r) h += laid_[r].fits(w) ? laid_[r].height : estimate(rows_[qsizetype(r)], w);
    return int(std::ceil(h)) + 2 * kMargin;
}

QSize GisAttributeText::sizeHint() const {
    // As laid out, or before that as a short text
    if (laidWidth_ < 0) return QSize(2 * kMargin + fontMetrics().averageCharWidth() * 20, 2 * kMargin + fontMetrics().height());
    return QSize(laidWidth_ + 2 * kMargin, int(std::ceil(tops_.back())) + 2 * kMargin);
}

QSize GisAttributeText::minimumSizeHint() const { return QSize(2 * kMargin + fontMetrics().averageCharWidth() * 4, 2 * kMargin + fontMetrics().height()); }

void GisAttributeText::paintEvent(QPaintEvent* e) {
    if (laid_.empty()) return;
    layFor(lineWidth());
    // Only the rows the paint shows, laid out first (each moves those below it), and of them only
    // the lines it shows: of a long text most lies outside the box's view.
    const double top = e->rect().top() - kMargin, bottom = e->rect().bottom() + 1 - kMargin;
    const std::size_t first = std::size_t(std::max<std::ptrdiff_t>(0, std::upper_bound(tops_.begin(), tops_.end() - 1, top) - tops_.begin() - 1));
    for (std::size_t r = first; r < laid_.size() && tops_[r] < bottom; ++r) lay(r);
    if (movedFrom_ != kNothingMoved) sizeAgain(e->rect());
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const Place from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    for (std::size_t r = first; r < laid_.size() && tops_[r] < bottom; ++r) {
        QList<QTextLayout::FormatRange> selected;
        if (!(from == to) && int(r) >= from.row && int(r) <= to.row) {
            QTextLayout::FormatRange range;
            range.start = int(r) == from.row ? from.at : 0;
            range.length = (int(r) == to.row ? to.at : int(rows_[qsizetype(r)].size())) - range.start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selected << range;
        }
        laid_[r].layout->draw(&p, QPointF(kMargin, kMargin + tops_[r]), selected, QRectF(e->rect()));
    }
}

GisAttributeText::Place GisAttributeText::placeAt(const QPoint& at) {
    if (laid_.empty()) return Place();
    layFor(lineWidth());
    const double y = at.y() - kMargin, x = at.x() - kMargin;
    if (y < 0) return Place();
    std::size_t row = std::size_t(std::upper_bound(tops_.begin(), tops_.end() - 1, y) - tops_.begin() - 1);
    // (a row laid out now may end above the point: the point is in one below)
    for (; row < laid_.size(); ++row) {
        lay(row);
        if (y < tops_[row + 1]) break;
    }
    if (movedFrom_ != kNothingMoved) sizeAgain();
    if (row >= laid_.size()) return Place{int(laid_.size()) - 1, int(rows_.last().size())};
    const QTextLayout& layout = *laid_[row].layout;
    const double inRow = y - tops_[row];
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (inRow < line.y() + line.height() || i + 1 == layout.lineCount()) return Place{int(row), line.xToCursor(x)};
    }
    return Place{int(row), 0};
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
        forgetLayout();
        updateGeometry();
    }
    QWidget::changeEvent(e);
}
