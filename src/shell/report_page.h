#pragma once
// A printed page laid out in millimetres: the paper, its margins, one band placed at the top-left
// margin corner and the items on the band (image boxes, rectangles, text labels). The page is
// painted with QPainter on a printer (a real one or a PDF file), on an image, or in the print
// preview. The page templates (print_templates.h) are pages with their items set up.
//
// Item positions are millimetres from the band's top-left corner. Pen widths are given in design
// pixels (1/96 inch), as the layouts were drawn.
//
// Pictures never go to the printer larger than needed: before painting, the part of a picture that
// shows is reduced to the device's resolution (at most kMaxImageDpi), so a 100-megapixel scan
// sends a few megapixels. A monochrome page sends its pictures as grey levels.
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <deque>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

// One item of a page.
struct ReportItem {
    enum Kind { Image, Shape, Label };
    Kind kind = Label;
    QString name;
    QRectF rect;             // mm from the band's top-left corner
    bool enabled = true;     // switched-off items are not painted

    // Shape (a rectangle) and the frame of an image box
    double penPixels = 1.0;  // design pixels

    // Label
    QString text;
    QString family;
    double pointSize = 10.0;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = true;
    bool transparent = false;   // when false the label's rectangle is filled white first

    // Image box
    QImage picture;
    bool stretch = false;    // the picture fills the box
    bool center = true;      // an unstretched picture is centred in the box (else top-left)
    bool frame = false;      // a thin black line round the box
    // An unstretched picture is painted at this many picture pixels per inch (design pixels).
    double naturalDpi = 96.0;
};

// The aspect fit of an image box to a picture of W x H pixels, in design pixels. The result keeps
// the box's top edge and the picture's aspect ratio in every case: a picture larger than the box in
// one direction shrinks the box in the other, a picture smaller than the box in both directions
// gets the largest box of its aspect inside the design box. The box moves right by half the width
// it lost. Every quotient is truncated.
QRect FitImageBox(const QRect& box, int W, int H);

class ReportPage {
public:
    enum ColorOption { ColorUnset = 0, Monochrome = 1, Colour = 2 };
    static constexpr double kDesignDpi = 96.0;
    static constexpr double kMaxImageDpi = 600.0;

    ReportPage();
    virtual ~ReportPage();
    ReportPage(const ReportPage&) = delete;
    ReportPage& operator=(const ReportPage&) = delete;

    // ---- page ------------------------------------------------------------------------------
    // Paper as it lies (width x length in mm), the standard size it is (A4, A3, or Custom) and the
    // orientation the printer is told.
    void setPaper(QPageSize::PageSizeId id, const QSizeF& sizeMm, bool landscape);
    QSizeF paperSize() const { return paperMm_; }
    bool isLandscape() const { return landscape_; }
    void setMargins(double left, double top, double right, double bottom);
    QMarginsF margins() const { return margins_; }
    void setBandSize(const QSizeF& mm) { bandMm_ = mm; }
    QSizeF bandSize() const { return bandMm_; }
    QRectF bandRect() const;                   // mm on the paper

    // The zoom the preview opens with (percent; 0 fits the page) and its window size in pixels.
    int previewZoom = 0;
    QSize previewSize{800, 600};

    ColorOption colorOption = ColorUnset;       // unset prints as the printer is set
    int printQuality = 0;                       // dots per inch; 0 leaves the printer's own
    QString title = QStringLiteral("vezizeder");

    // ---- items -----------------------------------------------------------------------------
    ReportItem& addImage(const QString& name, const QRectF& mm);
    ReportItem& addShape(const QString& name, const QRectF& mm, double penPixels);
    ReportItem& addLabel(const QString& name, const QRectF& mm, const QString& text,
                         const QString& family, double pointSize, Qt::Alignment alignment,
                         bool bold = false);
    // The item of that name; throws VzError when the page has none.
    ReportItem& item(const QString& name);
    const ReportItem& item(const QString& name) const;
    bool hasItem(const QString& name) const;
    std::deque<ReportItem>& items() { return items_; }
    const std::deque<ReportItem>& items() const { return items_; }
    ReportItem& QRImage1() { return item(QStringLiteral("QRImage1")); }

    // Fits an image box to a picture of W x H pixels (FitImageBox on design pixels).
    void fitImageBox(ReportItem& box, int W, int H);
    // Scales the band and every item's position and size by the factor (the "print at the view's
    // zoom" of the map-sheet viewers).
    void scaleLayout(double factor);

    // ---- output ----------------------------------------------------------------------------
    // Sets paper, orientation, full-page mode, colour and quality on the printer.
    void configure(QPrinter& printer) const;
    // The paper and orientation of the page with no margins (what configure() gives the printer);
    // a job of several pages sets it before each further page.
    QPageLayout pageLayout() const;
    // Prints the page on the printer (configure() first). Throws VzError when the printer cannot
    // start (no printer, unwritable PDF file).
    void print(QPrinter& printer) const;
    // Paints the page with the paper's top-left corner at the painter's origin, at dotsPerMm device
    // pixels per millimetre. maxImageDpi caps the resolution pictures are sent at.
    void paint(QPainter& painter, double dotsPerMm, double maxImageDpi = kMaxImageDpi) const;
    // The page as a white image at dpi dots per inch.
    QImage renderImage(double dpi) const;
    // Shows the print preview (modal) on the printer; the preview offers printing. Returns when it
    // closes.
    void preview(QPrinter& printer, QWidget* parent) const;
    // Test seam: while set, preview() calls the hook instead of showing the dialog.
    using PreviewHook = std::function<void(const ReportPage& page, QPrinter& printer)>;
    static void setPreviewHook(PreviewHook hook);

    static double mmToDesign(double mm) { return mm / 25.4 * kDesignDpi; }
    static double designToMm(double px) { return px * 25.4 / kDesignDpi; }

private:
    void paintItem(QPainter& p, const ReportItem& it, double dpm, double maxImageDpi) const;
    void paintPicture(QPainter& p, const ReportItem& it, const QRectF& box, double dpm,
                      double maxImageDpi) const;

    QPageSize::PageSizeId pageId_ = QPageSize::A4;
    QSizeF paperMm_{210, 297};
    bool landscape_ = false;
    QMarginsF margins_{1, 1, 1, 1};
    QSizeF bandMm_{208, 295};
    std::deque<ReportItem> items_;
};
