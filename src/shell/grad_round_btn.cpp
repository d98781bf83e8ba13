/*
 * Paints a button with rounded corners. paintEvent picks a colour pair by state: a pressed button
 * uses the begin colour flat, a hovered one uses the mouse-in pair, and any other uses the begin
 * to end pair. paintGradient fills the button row by row, with rowSpan cutting the corners and
 * rowColor interpolating through mulDiv. The caption is drawn next, then either the single bitmap
 * or an image-list entry. The enter and leave handlers keep mouseIn_ in step and emit the hover
 * signals, and every setter requests a repaint.
 */
#include "shell/grad_round_btn.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QPainter>

TGradRoundBtn::TGradRoundBtn(QWidget* parent) : QAbstractButton(parent) {
    resize(50, 25);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

// Each generated setter skips the repaint when the colour is unchanged.
#define VZ_SETTER(name, member)                                                                    \
    void TGradRoundBtn::name(const QColor& c) {                                                    \
        if (member == c) return;                                                                   \
        member = c;                                                                                \
        update();                                                                                  \
    }
VZ_SETTER(setBeginColor, begin_)
VZ_SETTER(setEndColor, end_)
VZ_SETTER(setMouseInBeginColor, inBegin_)
VZ_SETTER(setMouseInEndColor, inEnd_)
VZ_SETTER(setHighLightLineColor, highlight_)
VZ_SETTER(setShadowLineColor, shadow_)
#undef VZ_SETTER

void TGradRoundBtn::setGradType(GradType) { update(); }

void TGradRoundBtn::setRoundDegree(int r) {
    // Values outside 0 to 10, and the current value, are ignored and the old degree stays.
    if (r < 0 || r > 10 || r == round_) return;
    round_ = r;
    update();
}

void TGradRoundBtn::setTextOffSetX(int x) {
    if (x == textOffsetX_) return;
    textOffsetX_ = x;
    update();
}

void TGradRoundBtn::setBitmap(const QPixmap& pm) {
    // A null pixmap clears the picture, so paintEvent skips it.
    bitmap_ = pm.isNull() ? QPixmap() : pm.copy();
    update();
}

void TGradRoundBtn::setImageList(ImageListPtr list) {
    images_ = std::move(list);
    update();
}

void TGradRoundBtn::setImageIndex(int index) {
    imageIndex_ = index;
    update();
}

// Rounds a*b/c half away from zero by adding half the divisor to the magnitude before dividing.
// For example, 3*1/2 gives q = 8 and r = 8/4 = 2. The 64-bit product keeps a*b from overflowing,
// and c = 0 returns -1.
int TGradRoundBtn::mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const qint64 n = qint64(a) * b;
    const qint64 q = (n < 0 ? -n : n) * 2 + (c < 0 ? -c : c);
    const qint64 r = q / (2 * qint64(c < 0 ? -c : c));
    return int(((n < 0) != (c < 0)) ? -r : r);
}

std::pair<int, int> TGradRoundBtn::rowSpan(int i, int w, int h, int r) {
    // Rows above r are inset by r - i on both sides; with w = 50 and r = 3, row 0 spans [3, 47)
    // and row 2 spans [1, 49).
    if (i < r) return {r - i, w - r + i};
    // Rows below h - r are inset by i - (h - r); with h = 25 and r = 3, row 24 spans [2, 48), and
    // the middle rows span the full width.
    if (i > h - r) return {i - (h - r), w + (h - r) - i};
    return {0, w};
}

QColor TGradRoundBtn::rowColor(const QColor& b, const QColor& e, int i, int h) {
    // Each channel moves from its begin value by (end - begin) * i / h, rounded and clamped to
    // 0..255; e.g. 255 to 155 at row 12 of 25 gives 255 - 48 = 207.
    const auto part = [&](int from, int to) { return qBound(0, from + mulDiv(to - from, i, h), 255); };
    return QColor(part(b.red(), e.red()), part(b.green(), e.green()), part(b.blue(), e.blue()));
}

void TGradRoundBtn::paintGradient(QPainter& p, const QColor& b, const QColor& e) {
    const int w = width(), h = height(), r = round_;
    for (int i = 0; i < h; ++i) {
        const auto [left, right] = rowSpan(i, w, h, r);
        // Rows whose span is empty are skipped, which happens once the corner inset reaches the
        // width.
        if (right > left) p.fillRect(left, i, right - left, 1, rowColor(b, e, i, h));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // The grey outline is drawn over the filled rows with the same corner radius.
    p.drawRoundedRect(QRect(0, 0, w - 1, h - 1), r, r);
    // A pressed button gets no highlight or shadow lines, so it looks flat.
    if (isDown()) return;
    p.setPen(highlight_);
    p.drawLine(r, 1, w - r, 1);
    p.drawLine(1, r, 1, h - r);
    p.drawLine(1, r, r, 1);
    p.setPen(shadow_);
    p.drawLine(w - 2, r, w - 2, h - r);
    p.drawLine(r, h - 2, w - r, h - 2);
    p.drawLine(w - r - 1, h - 1, w - 1, h - r - 1);
}

void TGradRoundBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (isDown()) paintGradient(p, begin_, begin_);
    else if (mouseIn_) paintGradient(p, inBegin_, inEnd_);
    else paintGradient(p, begin_, end_);

    const QString caption = text();
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::ButtonText));
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(caption), th = fm.height();
    // The caption is centred when it fits; text wider or taller than the button starts 2 pixels in
    // instead.
    const int x = tw < width() ? (width() - tw) / 2 : 2;
    const int y = th < height() ? (height() - th) / 2 : 2;
    p.drawText(QRect(x + textOffsetX_, y, tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);

    // The single bitmap is drawn only while no image list is set, so an image list takes
    // precedence.
    if (!bitmap_.isNull() && !images_) {
        // The colour of the top-left pixel is transparent.
        QPixmap pm = bitmap_;
        const QImage img = pm.toImage();
        // Every pixel with the top-left pixel's colour is masked out.
        pm.setMask(QBitmap::fromImage(img.createMaskFromColor(img.pixel(0, 0), Qt::MaskInColor)));
        p.drawPixmap(4, (height() - pm.height()) / 2, pm);
    }
    // An index the list does not have draws no picture.
    if (images_ && images_->has(imageIndex_)) {
        const QPixmap pm = images_->images[imageIndex_].scaled(images_->size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The vertical offset comes from the list's height, not from the scaled pixmap's.
        p.drawPixmap(4, (height() - images_->height()) / 2, pm);
    }
}

void TGradRoundBtn::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    // mouseIn_ selects the mouse-in gradient on the next paint.
    mouseIn_ = true;
    Q_EMIT mouseEntered();
    update();
}

void TGradRoundBtn::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    mouseIn_ = false;
    Q_EMIT mouseLeft();
    update();
}
