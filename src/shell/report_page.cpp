/*
 * Lays out and paints a page measured in millimetres. Items go into a deque, are found by name and
 * are painted in the order they were added onto any QPainter device at a given number of dots per
 * millimetre. print(), preview() and renderImage() all pass through paint(), which whitens the
 * band and hands each enabled item to paintItem(); pictures then go through paintPicture(), which
 * crops them to their visible part and reduces that to the device resolution. print() expects
 * configure() to have run first, so that full-page mode puts the paper's top-left corner at the
 * painter origin.
 */
#include "shell/report_page.h"

#include "platform/printer_choice.h"
#include "platform/image_reduce.h"
#include "platform/vz_error.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <cmath>

// Example: for a 400 x 300 box and an 800 x 1200 picture, h = 1200*400/800 = 600, which is more
// than 300, so w = 300*400/600 = 200, h = 300 and left moves by (400-200)/2 = 100.
QRect FitImageBox(const QRect& box, int W, int H)
{
    // A degenerate picture or box returns the box unchanged, which also keeps every division below
    // away from zero.
    if (W <= 0 || H <= 0 || box.width() <= 0 || box.height() <= 0)
        return box;
    // 64-bit values keep products such as H*Bw from overflowing int for very large scans.
    const qint64 Bw = box.width(), Bh = box.height();
    qint64 w = Bw, h = Bh;
    int left = box.left();
    if (Bw < W) {
        // Wider than the box: the height follows the width ...
        h = qint64(H) * Bw / W;
        w = Bw;
        if (Bh < h) {
            // ... and when that is still too high, the width follows the height.
            w = Bh * Bw / h;
            h = Bh;
            left += int((Bw - w) / 2);
        }
    } else if (Bh < H) {
        // Narrower than the box (or exactly as wide) but higher.
        w = Bh * W / H;
        h = Bh;
        left += int((Bw - w) / 2);
    } else if (qint64(W) * Bh >= qint64(H) * Bw) {
        // Smaller than the box both ways: the widest box of the picture's aspect.
        w = Bw;
        h = qint64(H) * Bw / W;
    } else {
        h = Bh;
        w = qint64(W) * Bh / H;
        left += int((Bw - w) / 2);
    }
    // The minimum of 1 keeps the rectangle non-empty when a truncated quotient comes to 0.
    return QRect(left, box.top(), int(std::max<qint64>(1, w)), int(std::max<qint64>(1, h)));
}

ReportPage::ReportPage() = default;
ReportPage::~ReportPage() = default;

void ReportPage::setPaper(QPageSize::PageSizeId id, const QSizeF& sizeMm, bool landscape)
{
    pageId_ = id;
    paperMm_ = sizeMm;
    landscape_ = landscape;
}

void ReportPage::setMargins(double left, double top, double right, double bottom)
{
    margins_ = QMarginsF(left, top, right, bottom);
}

QRectF ReportPage::bandRect() const
{
    return QRectF(QPointF(margins_.left(), margins_.top()), bandMm_);
}

// items_ is a deque, so push_back leaves references to earlier items valid and the returned
// reference can be kept while more items are added.
ReportItem& ReportPage::addImage(const QString& name, const QRectF& mm)
{
    ReportItem it;
    it.kind = ReportItem::Image;
    it.name = name;
    it.rect = mm;
    items_.push_back(std::move(it));
    return items_.back();
}

ReportItem& ReportPage::addShape(const QString& name, const QRectF& mm, double penPixels)
{
    ReportItem it;
    it.kind = ReportItem::Shape;
    it.name = name;
    it.rect = mm;
    it.penPixels = penPixels;
    items_.push_back(std::move(it));
    return items_.back();
}

ReportItem& ReportPage::addLabel(const QString& name, const QRectF& mm, const QString& text,
                                 const QString& family, double pointSize, Qt::Alignment alignment,
                                 bool bold)
{
    ReportItem it;
    it.kind = ReportItem::Label;
    it.name = name;
    it.rect = mm;
    it.text = text;
    it.family = family;
    it.pointSize = pointSize;
    it.alignment = alignment;
    it.bold = bold;
    items_.push_back(std::move(it));
    return items_.back();
}

// A linear search; when two items share a name, the first one added is found.
ReportItem& ReportPage::item(const QString& name)
{
    for (auto& it : items_)
        if (it.name == name)
            return it;
    throw VzError(QStringLiteral("The page has no item %1").arg(name));
}

const ReportItem& ReportPage::item(const QString& name) const
{
    // Reuses the non-const lookup, which only searches and never changes the page.
    return const_cast<ReportPage*>(this)->item(name);
}

bool ReportPage::hasItem(const QString& name) const
{
    for (const auto& it : items_)
        if (it.name == name)
            return true;
    return false;
}

// Rounds the millimetre rectangle to design pixels (100 mm is 377.95, so 378 px), fits it and
// converts back. The top stays as it was, and the left moves only by the fitted offset, so
// rounding does not shift an unfitted edge.
void ReportPage::fitImageBox(ReportItem& box, int W, int H)
{
    const QRect design(int(std::lround(mmToDesign(box.rect.left()))),
                       int(std::lround(mmToDesign(box.rect.top()))),
                       int(std::lround(mmToDesign(box.rect.width()))),
                       int(std::lround(mmToDesign(box.rect.height()))));
    const QRect fitted = FitImageBox(design, W, H);
    box.rect = QRectF(box.rect.left() + designToMm(fitted.left() - design.left()), box.rect.top(),
                      designToMm(fitted.width()), designToMm(fitted.height()));
}

// The margins and the paper are not scaled, so the band stays anchored at the margin corner while
// its contents grow or shrink around it.
void ReportPage::scaleLayout(double factor)
{
    bandMm_ *= factor;
    for (auto& it : items_)
        it.rect = QRectF(it.rect.topLeft() * factor, it.rect.size() * factor);
}

// A custom size is given in portrait form because the orientation travels separately: a page of
// 297 x 210 mm marked landscape becomes 210 x 297 with Landscape.
QPageLayout ReportPage::pageLayout() const
{
    QPageSize size;
    if (pageId_ == QPageSize::Custom) {
        const QSizeF portrait(std::min(paperMm_.width(), paperMm_.height()),
                              std::max(paperMm_.width(), paperMm_.height()));
        size = QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    } else {
        size = QPageSize(pageId_);
    }
    // Zero margins, because the page places its band by its own margins_.
    return QPageLayout(size, landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Full-page mode puts the painter's origin at the paper corner rather than at the printable area.
// A requested quality of 5000 dpi becomes 2400, and ColorUnset leaves the printer's colour mode
// alone.
void ReportPage::configure(QPrinter& printer) const
{
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
    if (colorOption == Monochrome)
        printer.setColorMode(QPrinter::GrayScale);
    else if (colorOption == Colour)
        printer.setColorMode(QPrinter::Color);
    if (printQuality > 0)
        printer.setResolution(std::clamp(printQuality, 72, 2400));
    printer.setDocName(title);
}

void ReportPage::print(QPrinter& printer) const
{
    QPainter p;
    if (!p.begin(&printer))
        throw VzError(PrinterChoice::faultMessage());
    // Dots per millimetre: at 600 dpi this is 600/25.4, about 23.62.
    paint(p, printer.resolution() / 25.4);
    if (!p.end())
        throw VzError(PrinterChoice::faultMessage());
}

void ReportPage::paint(QPainter& p, double dpm, double maxImageDpi) const
{
    // save() and restore() hand the caller's painter back unchanged; only the band, not the
    // margins, is filled white.
    p.save();
    const QRectF band = bandRect();
    p.fillRect(QRectF(band.topLeft() * dpm, band.size() * dpm), Qt::white);
    for (const auto& it : items_)
        if (it.enabled)
            paintItem(p, it, dpm, maxImageDpi);
    p.restore();
}

// The image covers the whole paper as it lies, rounded up. An A4 portrait page at 96 dpi comes to
// 794 x 1123 pixels, with 96/0.0254, about 3780, dots per metre. Passing dpi as the picture cap
// keeps pictures at the image's own resolution.
QImage ReportPage::renderImage(double dpi) const
{
    const double dpm = dpi / 25.4;
    QImage img(int(std::ceil(paperMm_.width() * dpm)), int(std::ceil(paperMm_.height() * dpm)),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    paint(p, dpm, dpi);
    p.end();
    return img;
}

namespace {
// A function-local static, so a single hook serves every page and is created on first use.
ReportPage::PreviewHook& previewHook()
{
    static ReportPage::PreviewHook hook;
    return hook;
}
}

void ReportPage::setPreviewHook(PreviewHook hook)
{
    previewHook() = std::move(hook);
}

void ReportPage::preview(QPrinter& printer, QWidget* parent) const
{
    if (previewHook()) {
        previewHook()(*this, printer);
        return;
    }
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.resize(previewSize);
    // The dialog asks for a repaint whenever it redraws or prints. A painter that cannot start
    // simply leaves that rendering blank.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter* pr) {
        QPainter p;
        if (!p.begin(pr))
            return;
        paint(p, pr->resolution() / 25.4);
        p.end();
    });
    // When the preview widget cannot be found, the dialog keeps its own zoom.
    if (auto* w = dlg.findChild<QPrintPreviewWidget*>()) {
        if (previewZoom > 0)
            w->setZoomFactor(previewZoom / 100.0);
        else
            w->fitInView();
    }
    // Printed from the preview into a PDF file: the file is confirmed with its place.
    if (dlg.exec() == QDialog::Accepted)
        PrinterChoice::printed(printer, parent);
}

// Device rectangle = (band origin + item position) x dpm. One design pixel of pen is 25.4/96,
// about 0.265 mm, which is about 6.25 device pixels at 600 dpi.
void ReportPage::paintItem(QPainter& p, const ReportItem& it, double dpm, double maxImageDpi) const
{
    const QPointF origin = bandRect().topLeft();
    const QRectF r((origin + it.rect.topLeft()) * dpm, it.rect.size() * dpm);
    const auto pen = [&](double designPixels) {
        QPen pen(Qt::black);
        pen.setWidthF(designToMm(designPixels) * dpm);
        pen.setJoinStyle(Qt::MiterJoin);
        return pen;
    };
    switch (it.kind) {
    case ReportItem::Shape:
        p.setPen(pen(it.penPixels));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        break;
    case ReportItem::Label: {
        p.save();
        if (!it.transparent)
            p.fillRect(r, Qt::white);
        QFont f(it.family);
        f.setPointSizeF(it.pointSize);
        f.setBold(it.bold);
        // Binding the font to the device resolves its point size at the device's resolution, so
        // the text has the same physical size on screen, on paper and in images.
        const QFont font(f, p.device());
        p.setFont(font);
        p.setPen(Qt::black);
        int flags = int(it.alignment);
        // A label that holds one line only does not wrap (a second line could not show): a text a
        // little wider than its label runs over the sides as its alignment puts it.
        const QFontMetricsF fm(font);
        if (it.wordWrap && r.height() >= 2 * fm.lineSpacing())
            flags |= Qt::TextWordWrap;
        else
            flags |= Qt::TextDontClip;
        p.drawText(r, flags, it.text);
        p.restore();
        break;
    }
    case ReportItem::Image:
        // The frame is drawn after the picture, so it lies on top of the picture's edge.
        paintPicture(p, it, r, dpm, maxImageDpi);
        if (it.frame) {
            p.setPen(pen(1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
        break;
    }
}

void ReportPage::paintPicture(QPainter& p, const ReportItem& it, const QRectF& box, double dpm,
                              double maxImageDpi) const
{
    const QImage& pic = it.picture;
    if (pic.isNull() || box.width() <= 0 || box.height() <= 0)
        return;
    // Where the whole picture would lie on the device.
    QRectF target;
    if (it.stretch) {
        target = box;
    } else {
        // The natural size is pixels / naturalDpi inches: 960 px at 96 dpi is 10 in, 254 mm, about
        // 6000 device pixels at 600 dpi.
        const QSizeF natural(pic.width() / it.naturalDpi * 25.4 * dpm,
                             pic.height() / it.naturalDpi * 25.4 * dpm);
        target = QRectF(it.center ? box.center() - QPointF(natural.width() / 2, natural.height() / 2)
                                  : box.topLeft(),
                        natural);
    }
    // The parts of a centred or top-left picture that lie outside the box are never drawn.
    const QRectF visible = target.intersected(box);
    if (visible.isEmpty())
        return;
    // The part of the picture that shows.
    const double sx = pic.width() / target.width(), sy = pic.height() / target.height();
    QRect src(int(std::floor((visible.left() - target.left()) * sx)),
              int(std::floor((visible.top() - target.top()) * sy)),
              int(std::ceil(visible.width() * sx)), int(std::ceil(visible.height() * sy)));
    src = src.intersected(pic.rect());
    if (src.isEmpty())
        return;
    // As many pixels as the device shows, never more than maxImageDpi.
    const double deviceDpi = dpm * 25.4;
    // Example: 100 mm visible on a 1200-dpi device is about 4724 device pixels, and the cap of 600
    // dpi gives needW = 2362.
    const double useDpi = std::min(deviceDpi, maxImageDpi);
    const int needW = std::max(1, int(std::ceil(visible.width() / deviceDpi * useDpi)));
    const int needH = std::max(1, int(std::ceil(visible.height() / deviceDpi * useDpi)));
    // The picture is copied only when just a part of it shows.
    QImage part = src == pic.rect() ? pic : pic.copy(src);
    // Only shrinks: each side is capped at the pixels the source part has, so a small picture is
    // never enlarged.
    if (part.width() > needW || part.height() > needH) {
        const QSize need(std::min(needW, part.width()), std::min(needH, part.height()));
        part = ImageReduce::reduced(part, need);
    }
    if (colorOption == Monochrome && !part.isGrayscale())
        part = part.convertToFormat(QImage::Format_Grayscale8);
    p.save();
    // Smooth scaling, because the reduced part is still stretched onto the visible rectangle.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(visible, part);
    p.restore();
}
