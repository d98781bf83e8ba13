/*
 * Draws a caption with an optional picture from a shared image list at its left edge; the text
 * starts at the picture width plus 4 pixels. Each setter returns early when the value is
 * unchanged, then repaints and, where the size depends on the value, re-measures through
 * adjustBounds, which resizes the label while auto size is on. Vertical placement comes from
 * shifting the text rectangle by the layout setting, not from alignment flags. The accelerator is
 * a QShortcut that is rebuilt whenever the caption, the accelerator display or the focus control
 * changes.
 */
#include "shell/image_label.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QShortcut>

// The 65 x 17 size stays while no re-measure runs; an empty caption leaves it, since setCaption
// returns early.
TImageLabel::TImageLabel(QWidget* parent) : QWidget(parent) {
    color_ = palette().color(QPalette::Button);
    resize(65, 17);
}

TImageLabel::TImageLabel(const QString& caption, QWidget* parent) : TImageLabel(parent) { setCaption(caption); }

void TImageLabel::setCaption(const QString& text) {
    if (text == caption_) return;
    caption_ = text;
    update();
    adjustBounds();
    updateShortcut();
}

void TImageLabel::setAlignment(Qt::Alignment a) {
    // Vertical bits are dropped: AlignRight | AlignVCenter keeps only AlignRight.
    a &= Qt::AlignHorizontal_Mask;
    if (a == alignment_) return;
    alignment_ = a;
    update();
}

void TImageLabel::setTextLayout(Layout l) {
    if (l == layout_) return;
    layout_ = l;
    update();
}

void TImageLabel::setWordWrap(bool on) {
    if (on == wordWrap_) return;
    wordWrap_ = on;
    adjustBounds();
    update();
}

void TImageLabel::setShowAccelChar(bool on) {
    if (on == showAccel_) return;
    showAccel_ = on;
    update();
    updateShortcut();
}

void TImageLabel::setTransparent(bool on) {
    if (on == transparent_) return;
    transparent_ = on;
    update();
}

// There is no early return: turning auto size on resizes at once, and turning it off keeps the
// present size.
void TImageLabel::setAutoSize(bool on) {
    autoSize_ = on;
    adjustBounds();
}

void TImageLabel::setColor(const QColor& c) {
    color_ = c;
    update();
}

void TImageLabel::setFocusControl(QWidget* w) {
    focus_ = w;   // cleared by itself when the control goes
    updateShortcut();
}

void TImageLabel::setImageList(ImageListPtr list) {
    images_ = std::move(list);
    adjustBounds();
    update();
}

void TImageLabel::setImageIndex(int index) {
    if (index == imageIndex_) return;
    imageIndex_ = index;
    update();
}

// Measuring leaves out horizontal alignment so that the measured box starts at the left. Text is
// always set from the top, and textRect does any vertical shift.
int TImageLabel::textFlags(bool forMeasure) const {
    int f = Qt::TextExpandTabs;
    if (wordWrap_) f |= Qt::TextWordWrap;
    if (!forMeasure) f |= int(alignment_ == 0 ? Qt::AlignLeft : alignment_);
    f |= Qt::AlignTop;
    f |= showAccel_ ? Qt::TextShowMnemonic : 0;
    return f;
}

QString TImageLabel::drawnText(bool forMeasure) const {
    QString t = caption_;
    // A measured caption always has a height.
    if (forMeasure && (t.isEmpty() || (showAccel_ && t == QLatin1String("&")))) t += QLatin1Char(' ');
    return t;
}

// Without word wrap the box is made very wide, so only explicit line breaks start new lines. The
// result keeps r's top-left corner with the measured width and height.
QRect TImageLabel::measure(const QRect& r) const {
    const QFontMetrics fm(font());
    const QRect b = fm.boundingRect(QRect(r.left(), r.top(), wordWrap_ ? r.width() : 1 << 20, 1 << 20),
                                    textFlags(true), drawnText(true));
    return QRect(r.left(), r.top(), b.width(), b.height());
}

// Example: a 16 x 16 list and text measuring 80 x 15 give dx 20, a width of 20 + 80 = 100 and a
// height of max(15, 16 + 2) = 18.
QSize TImageLabel::boundsFor(int w) const {
    const int dx = images_ ? images_->width() + 4 : 0;
    QRect r(dx, 0, qMax(1, w - dx), height());
    r = measure(r);
    int bottom = r.bottom() + 1;
    if (images_) bottom = qMax(bottom, images_->height() + 2);
    return QSize(r.right() + 1, bottom);
}

void TImageLabel::adjustBounds() {
    if (!autoSize_) return;
    const QSize s = boundsFor(width());
    resize(s);   // the left edge stays where it is whatever the alignment
    // Lets a parent layout read the new sizeHint.
    updateGeometry();
}

QSize TImageLabel::sizeHint() const { return autoSize_ ? boundsFor(width()) : size(); }

QRect TImageLabel::textRect() const {
    const int dx = images_ ? images_->width() + 4 : 0;
    QRect r = rect().adjusted(dx, 0, 0, 0);
    // Center and bottom layouts shift the text down by half or all of the height left below it.
    // Example: a height of 24 and text 15 high shift by 4 for center and 9 for bottom.
    if (layout_ != tlTop) {
        const QRect m = measure(r);
        const int shift = height() - (m.bottom() + 1);
        r.translate(0, layout_ == tlBottom ? shift : shift / 2);
    }
    return r;
}

void TImageLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!transparent_) p.fillRect(rect(), color_);
    // Without a list, or with an index that has no valid picture, no picture is drawn; the text
    // still starts after the picture space.
    if (images_ && images_->has(imageIndex_)) {
        const QPixmap pm = images_->images[imageIndex_].scaled(images_->size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap(2, qMax(0, (height() - images_->height()) / 2), pm);
    }
    const QRect r = textRect();
    const int flags = textFlags(false);
    p.setFont(font());
    // Disabled text is drawn twice, light one pixel down and to the right under dark, for an
    // engraved look.
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, flags, caption_);
    } else {
        p.setPen(palette().color(QPalette::Light));
        p.drawText(r.translated(1, 1), flags, caption_);
        p.setPen(palette().color(QPalette::Dark));
        p.drawText(r, flags, caption_);
    }
}

void TImageLabel::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) adjustBounds();
}

// Any earlier shortcut is deleted first, so at most one exists. None is made without accelerator
// display, a focus control, or a mnemonic in the caption.
void TImageLabel::updateShortcut() {
    delete shortcut_;
    shortcut_ = nullptr;
    if (!showAccel_ || !focus_) return;
    const QKeySequence key = QKeySequence::mnemonic(caption_);
    if (key.isEmpty()) return;
    shortcut_ = new QShortcut(key, this);
    shortcut_->setContext(Qt::WindowShortcut);
    // The focus control is checked again when the shortcut fires, since by then it may be gone,
    // disabled or refusing focus.
    connect(shortcut_, &QShortcut::activated, this, [this] {
        if (isEnabled() && focus_ && focus_->isEnabled() && focus_->focusPolicy() != Qt::NoFocus) focus_->setFocus(Qt::ShortcutFocusReason);
    });
}

// A press released outside the label emits nothing.
void TImageLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

void TImageLabel::mouseDoubleClickEvent(QMouseEvent*) { Q_EMIT doubleClicked(); }

void TImageLabel::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    Q_EMIT mouseEntered();
}

void TImageLabel::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    Q_EMIT mouseLeft();
}

// Built once on the first call and shared by every caller; painting the pixmap needs a running GUI
// application.
ImageListPtr fieldCaptionImages() {
    static const ImageListPtr list = [] {
        auto l = std::make_shared<ImageList>();
        l->size = QSize(16, 16);
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x2f, 0x6d, 0xb5).darker(140));
        p.setBrush(QColor(0x2f, 0x6d, 0xb5));
        p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(12, 8), QPointF(5, 13)}));   // a small pointer
        p.end();
        l->images << pm;
        return ImageListPtr(l);
    }();
    return list;
}

// The label has no parent unless one is given; adding it to a layout, as the form rows do, gives
// it one.
TImageLabel* newFieldCaption(const QString& caption, QWidget* field, QWidget* parent) {
    auto* label = new TImageLabel(caption, parent);
    label->setImageList(fieldCaptionImages());
    label->setImageIndex(0);
    label->setTextLayout(TImageLabel::tlCenter);
    label->setTransparent(true);
    label->setFocusControl(field);
    return label;
}
