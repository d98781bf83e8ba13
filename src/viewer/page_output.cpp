/*
 * Turns the image panel's picture into printed pages, previews, screen captures, Word documents
 * and copies of the stored file. ToScale cuts an A4-sized piece around a pressed point, and
 * PagePrint builds ReportPage layouts and sends them out. A Job keeps one QPainter open across
 * several pages and starts a new job on the same printer when the printer refuses a page's layout.
 * PageOutput turns the window's commands into these steps: it waits for the panel's picture before
 * sizing a page, reads PrintSettings afresh on each command, and reports faults by throwing
 * VzError.
 */
#include "viewer/page_output.h"

#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/image_reduce.h"
#include "platform/message_box.h"
#include "platform/office_export.h"
#include "platform/vz_error.h"
#include "shell/print_templates.h"
#include "viewer/image_panel.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace {

// Disables a window for the length of a print and enables it again, whatever happens.
class DisabledWhile {
public:
    explicit DisabledWhile(QWidget* w) : w_(w) {
        if (w_) w_->setEnabled(false);
    }
    ~DisabledWhile() {
        if (w_) w_->setEnabled(true);
    }

private:
    // A QPointer becomes null if the window is deleted during the print, so the destructor then
    // touches nothing.
    QPointer<QWidget> w_;
};

// The quality setting caps the dpi at kMaxImageDpi. Without quality, or with a quality of 0 or
// less, the limit itself is used: quality 200 gives 200 when that is below the limit.
int printDpi(const PrintSettings& s, bool withQuality)
{
    return withQuality && s.quality > 0 ? std::min<int>(s.quality, int(ReportPage::kMaxImageDpi))
                                        : int(ReportPage::kMaxImageDpi);
}

} // namespace

// ---- to-scale cut ------------------------------------------------------------------------------

namespace ToScale {

// Scales the 3484×2457 pixel cut, given for 300 dpi, to the picture's dpi. At 600 dpi f is 0.5,
// giving 6968×4914; at 200 dpi f is 1.5, giving 2322×1638 after truncation.
QSize A4CutSize(int dpi)
{
    // Checked before 300.0 / dpi, so a dpi of zero or less never divides.
    if (dpi <= 0)
        throw VzError(QStringLiteral("이미지의 해상도(dpi) 추출이 실패하였습니다!. 다시 실행하십시오."));
    const double f = 300.0 / dpi;
    return QSize(int(std::trunc(3484 / f)), int(std::trunc(2457 / f)));
}

// Centres the cut on the press. A press nearer than half the cut to the left or top edge pins that
// side at 1 instead. With a cut of 2322×1638 and a press at (500,2000): 500 < 1161 gives left 1
// and right 2322; 2000 ≥ 819 gives top 1181 and bottom 2819. Nothing here limits the rect by the
// picture's right or bottom edge.
CutRect A4CutRect(const QPoint& press, const QSize& cut)
{
    const double hw = cut.width() / 2.0, hh = cut.height() / 2.0;
    CutRect r;
    if (press.x() >= hw) {
        r.left = int(std::trunc(press.x() - hw));
        r.right = int(std::trunc(hw + press.x()));
    } else {
        r.left = 1;
        r.right = cut.width();
    }
    if (press.y() >= hh) {
        r.top = int(std::trunc(press.y() - hh));
        r.bottom = int(std::trunc(hh + press.y()));
    } else {
        r.top = 1;
        r.bottom = cut.height();
    }
    return r;
}

// Only rect.left and rect.top are read; the cut size fixes the extent. Parts of the cut outside
// the picture stay white.
QImage cutPicture(const QImage& picture, const CutRect& rect, const QSize& cut)
{
    QImage out(cut, QImage::Format_RGB32);
    // A null image here means the cut-sized buffer could not be allocated.
    if (out.isNull())
        throw VzError(QStringLiteral("메모리가 부족합니다."));
    out.fill(Qt::white);
    // Take a picture of 3000×2500 and a rect at (839,1181) with a cut of 2322×1638. Then src is
    // 2161×1319, drawn at (0,0), and the right 161 columns and bottom 319 rows stay white.
    const QRect src = QRect(QPoint(rect.left, rect.top), cut).intersected(picture.rect());
    if (!src.isEmpty()) {
        QPainter p(&out);
        p.drawImage(src.topLeft() - QPoint(rect.left, rect.top), picture, src);
    }
    return out;
}

} // namespace ToScale

// ---- pages -------------------------------------------------------------------------------------

namespace PagePrint {

// Texts shown or thrown by the printing commands; noPageInRangeMessage puts the failing row number
// into its text.
QString printerErrorMessage() { return PrinterChoice::faultMessage(); }
QString rangeErrorMessage() { return QStringLiteral("잘못된 인쇄범위 지정입니다!"); }
QString largePrintQuestion() { return QStringLiteral("대용량 이미지 출력입니다. 출력하겠습니까?"); }
QString noPageInRangeMessage(int row)
{
    return QStringLiteral("인쇄범위의 %1번 서류가 없습니다! 인쇄범위를 확인하십시오.").arg(row);
}
QString cardMissingMessage() { return QStringLiteral("토지대장을 찾을 수 없습니다! 담당자에게 문의하십시오."); }
QString areaBookMissingMessage() { return QStringLiteral("면적측정부를 찾을 수 없습니다! 담당자에게 문의하십시오."); }
QString hwpCaptureQuestion() { return QStringLiteral("캡쳐된 이미지를 한글 문서로 저장하겠습니까?"); }
QString hwpUnsupportedMessage() { return QStringLiteral("한글97버전 이후 배급사에서 기능을 제공하지 않고 있습니다."); }

// Kind names are trimmed first. Names ending in "도" or "도면" follow the fitDrawings setting, and
// every other kind always stretches. "도면" ends in "면", so it needs its own test.
bool kindStretches(const QString& kindName, bool fitDrawings)
{
    const QString k = kindName.trimmed();
    if (k.endsWith(QStringLiteral("도")) || k.endsWith(QStringLiteral("도면")))
        return fitDrawings;
    return true;
}

// Both fields must parse as integers after trimming, so empty text throws with the raw text in the
// message. A reversed range returns nullopt, while equal bounds give one row. Rows are not checked
// against the row count here.
std::optional<Range> parseRange(const QString& first, const QString& last)
{
    bool ok1 = false, ok2 = false;
    const int a = first.trimmed().toInt(&ok1);
    const int b = last.trimmed().toInt(&ok2);
    if (!ok1)
        throw VzError(QStringLiteral("'%1' is not a valid integer value").arg(first));
    if (!ok2)
        throw VzError(QStringLiteral("'%1' is not a valid integer value").arg(last));
    if (b < a)
        return std::nullopt;
    return Range{a, b};
}

// One of four layouts, chosen by paper and by the shown shape. Wider than tall gives the _w
// variants, and a square picture gets a portrait layout. The box is fitted to the shown size
// before any picture is set, so callers can read box.rect before choosing a picture.
std::unique_ptr<ReportPage> fittedPage(const QImage& picture, const QSize& shown, bool stretch, Paper paper)
{
    std::unique_ptr<ReportPage> page;
    const bool landscape = shown.width() > shown.height();
    if (paper == Paper::A4)
        page = landscape ? std::unique_ptr<ReportPage>(new Tprint_w) : std::unique_ptr<ReportPage>(new Tprint_h);
    else
        page = landscape ? std::unique_ptr<ReportPage>(new Tprint_wA3) : std::unique_ptr<ReportPage>(new Tprint_hA3);
    ReportItem& box = page->QRImage1();
    page->fitImageBox(box, shown.width(), shown.height());
    box.picture = picture;
    box.stretch = stretch;
    box.center = true;
    return page;
}

// Converts millimetres to pixels at dpi, capped at kMaxImageDpi, with a dpi of 0 or less taken as
// the limit. Each side is rounded up, with at least 1. Example: 200×100 mm at 300 dpi, within the
// limit, gives 2363×1182.
QSize boxPixels(const QSizeF& boxMm, int dpi)
{
    const double d = std::min<double>(dpi > 0 ? dpi : ReportPage::kMaxImageDpi, ReportPage::kMaxImageDpi);
    return QSize(std::max(1, int(std::ceil(boxMm.width() / 25.4 * d))),
                 std::max(1, int(std::ceil(boxMm.height() / 25.4 * d))));
}

// The file's own size is probed first. A file larger than the bound on either side loads as a
// preview within it; otherwise it loads whole.
QImage loadForPage(const QString& file, const QSize& bound, double* naturalDpi)
{
    const ImageLoader::Probe probe = ImageLoader::probe(file);
    QImage img;
    if (probe.size.width() > bound.width() || probe.size.height() > bound.height())
        img = ImageLoader::loadPreview(file, bound);
    else
        img = ImageLoader::load(file);
    if (img.isNull())
        throw VzError(ImageLoader::badFileMessage());
    // naturalDpi scales kDesignDpi by loaded width over true width. A 4000-pixel file loaded at
    // 2000 reports half of kDesignDpi. A zero probed width avoids the division and reports
    // kDesignDpi.
    if (naturalDpi)
        *naturalDpi = probe.size.width() > 0 ? ReportPage::kDesignDpi * img.width() / probe.size.width()
                                             : ReportPage::kDesignDpi;
    return img;
}

namespace {
void applySettings(ReportPage& page, const PrintSettings& s, bool withQuality)
{
    page.colorOption = s.colour ? ReportPage::Colour : ReportPage::Monochrome;
    // Quality 0 is written when the caller prints without quality.
    page.printQuality = withQuality ? s.quality : 0;
}
}

// A one-page job; if add throws, the Job destructor still ends the painter.
void print(ReportPage& page, const PrintSettings& settings, bool withQuality, const QString& what, QWidget* parent)
{
    Job job(parent, what);
    job.add(page, settings, withQuality);
    job.finish();
}

// No printer is made until the first add, so a job that gets no page never asks for a printer.
Job::Job(QWidget* parent, const QString& what) : parent_(parent), what_(what) {}

// Ends any open painting when a job is left by an exception, but does not call
// PrinterChoice::printed; only finish does.
Job::~Job()
{
    end();
}

// The first page creates the printer and begins painting. Each later page first tries its own
// layout on the same printer and starts a new page. If the printer refuses that layout, the
// painting is ended and begun again.
void Job::add(ReportPage& page, const PrintSettings& settings, bool withQuality)
{
    applySettings(page, settings, withQuality);
    if (!printer_) {
        printer_ = PrinterChoice::makePrinter(parent_, what_);
        // configure runs before begin, so the first page's layout is on the printer before
        // painting starts.
        page.configure(*printer_);
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(printer_.get())) {
            painter_.reset();
            throw VzError(printerErrorMessage());
        }
    } else if (!painter_) {
        // Once a begin has failed, painter_ stays null and every later page of this job throws.
        throw VzError(printerErrorMessage());
    } else if (printer_->setPageLayout(page.pageLayout())) {
        // The next page on paper of its own size and orientation, in the same job (PDF and the
        // system's printers take that).
        if (!printer_->newPage())
            throw VzError(printerErrorMessage());
    } else {
        // A printer that takes no other paper within a job: the page starts a job of its own.
        if (!end())
            throw VzError(printerErrorMessage());
        // As for the first page, the layout is set before the new begin.
        page.configure(*printer_);
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(printer_.get())) {
            painter_.reset();
            throw VzError(printerErrorMessage());
        }
    }
    // The scale is printer dots per millimetre: a 600 dpi printer gives 600 / 25.4 ≈ 23.62.
    page.paint(*painter_, printer_->resolution() / 25.4);
    ++pages_;
}

// Returns false when no painting is open, so callers treat "nothing to end" as a failure. painter_
// is cleared whatever end reports.
bool Job::end()
{
    if (!painter_)
        return false;
    const bool ok = painter_->end();
    painter_.reset();
    return ok;
}

// A job with no printer or no painted page ends quietly. PrinterChoice::printed runs only after
// the painting ended successfully.
void Job::finish()
{
    if (!printer_ || pages_ == 0)
        return;
    if (!end())
        throw VzError(printerErrorMessage());
    PrinterChoice::printed(*printer_, parent_);
}

// Uses a printer of its own from makePreviewPrinter, outside any Job.
void preview(ReportPage& page, const PrintSettings& settings, bool withQuality, QWidget* parent)
{
    applySettings(page, settings, withQuality);
    auto printer = PrinterChoice::makePreviewPrinter();
    page.configure(*printer);
    page.preview(*printer, parent);
}

void printTrueSize(const QImage& picture, int dpi, QWidget* parent)
{
    printAtSize(picture, picture.size(), dpi, parent);
}

// For each side, gives the percentage of size beyond room, rounded up and kept within 1..100, or 0
// when it fits within 1e-9 or the size is 0 or less. A room below 0 counts as 0, which gives 100.
// A width of 10 in a room of 8 gives 20; a width of 8.05 in 8 gives 0.625, which rounds up to 1.
Overflow overflow(const QSizeF& size, const QSizeF& room)
{
    const auto share = [](double have, double need) {
        if (need <= have + 1e-9 || need <= 0)
            return 0;
        return std::clamp(int(std::ceil((need - std::max(0.0, have)) / need * 100 - 1e-9)), 1, 100);
    };
    return Overflow{share(room.width(), size.width()), share(room.height(), size.height())};
}

// Lists only the sides that overflow: {20,0} yields "오른쪽 20%". It is called only when the drawing
// does not fit.
QString oversizeQuestion(const Overflow& o)
{
    QStringList parts;
    if (o.right > 0)
        parts << QStringLiteral("오른쪽 %1%").arg(o.right);
    if (o.bottom > 0)
        parts << QStringLiteral("아래쪽 %1%").arg(o.bottom);
    return QStringLiteral("도면이 용지보다 큽니다. 도면의 %1는 용지를 벗어나 출력되지 않습니다. 출력하겠습니까?")
        .arg(parts.join(QStringLiteral(", ")));
}

// pixels is the size the picture stands for at dpi, which can differ from picture.size() when the
// picture was reduced. The chosen printer's page is measured first and the user is asked about
// overflow. Only then is the real printer made, and the drawing is placed one inch in from the
// printable edge.
void printAtSize(const QImage& picture, const QSize& pixels, int dpi, QWidget* parent)
{
    if (picture.isNull() || pixels.isEmpty())
        return;
    // The page takes the drawing's shape; a square one prints portrait.
    const auto orientation = pixels.width() > pixels.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // A dpi of 0 or less is taken as 300. A 6000×3000 picture at 300 dpi is 20×10 inches, printed
    // landscape.
    const double picDpi = dpi > 0 ? dpi : 300.0;
    const QSizeF inches(pixels.width() / picDpi, pixels.height() / picDpi);
    {
        // The page of the chosen printer, measured before anything is asked or printed.
        QPrinter measure(QPrinter::HighResolution);
        PrinterChoice::select(measure);
        measure.setFullPage(false);
        measure.setPageOrientation(orientation);
        const QRectF paint = measure.pageLayout().paintRect(QPageLayout::Inch);
        // One inch is taken off each side, matching the one-inch offset used when drawing.
        const Overflow o = overflow(inches, QSizeF(paint.width() - 1, paint.height() - 1));
        if (!o.fits() && !Msg::ask(parent, oversizeQuestion(o)))
            return;
    }
    auto printer = PrinterChoice::makePrinter(parent);
    printer->setFullPage(false);
    printer->setPageOrientation(orientation);
    printer->setDocName(QStringLiteral("vezizeder"));
    QPainter p;
    if (!p.begin(printer.get()))
        throw VzError(printerErrorMessage());
    // With res 600, picDpi 300 and pixels equal to the picture's size, dx is 2 dots per pixel. If
    // pixels is twice the picture's width, dx becomes 4.
    const double res = printer->resolution();
    // Printer dots per picture pixel, along each side.
    const double dx = res / picDpi * pixels.width() / picture.width();
    const double dy = res / picDpi * pixels.height() / picture.height();
    const double offset = res;   // one inch
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QSizeF room(page.width() - offset, page.height() - offset);
    // A paintable page no larger than the one-inch offset leaves no room, so the painting ends
    // without drawing and PrinterChoice::printed is not called.
    if (room.width() <= 0 || room.height() <= 0) {
        p.end();
        return;
    }
    // What fits on the page, in picture pixels.
    const QRect src(0, 0, std::min(picture.width(), int(std::ceil(room.width() / dx))),
                    std::min(picture.height(), int(std::ceil(room.height() / dy))));
    QImage part = src == picture.rect() ? picture : picture.copy(src);
    // Sent at no more than the printer (or the page's limit) can show.
    const double sendDpi = std::min(res, ReportPage::kMaxImageDpi);
    const QSize need(std::max(1, int(std::ceil(src.width() * dx * sendDpi / res))),
                     std::max(1, int(std::ceil(src.height() * dy * sendDpi / res))));
    if (need.width() < part.width() || need.height() < part.height())
        part = ImageReduce::reduced(part, need.boundedTo(part.size()));
    p.drawImage(QRectF(offset, offset, src.width() * dx, src.height() * dy), part);
    if (!p.end())
        throw VzError(printerErrorMessage());
    PrinterChoice::printed(*printer, parent);
}

} // namespace PagePrint

// ---- stored file copy ------------------------------------------------------------------------------

namespace StoredCopy {

QString doneMessage() { return QStringLiteral("저장이 완료되었습니다."); }
QString question() { return QStringLiteral("원본파일을 저장하겠습니까?"); }

// A chosen suffix equal to the stored file's own (any case) is kept. A known picture suffix is
// swapped, and anything else gets the stored suffix appended. For stored a.tif: out.jpg becomes
// out.tif, out becomes out.tif, out.TIF stays as is, and out.v2 becomes out.v2.tif. A stored file
// without a suffix counts as jpg.
QString targetName(const QString& chosen, const QString& storedFile)
{
    QString own = QFileInfo(storedFile).suffix();
    if (own.isEmpty())
        own = QStringLiteral("jpg");
    const QFileInfo fi(chosen);
    const QString suffix = fi.suffix();
    if (suffix.compare(own, Qt::CaseInsensitive) == 0)
        return chosen;
    static const QStringList pictureSuffixes{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("bmp"), QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jp2"),
        QStringLiteral("j2k"), QStringLiteral("webp")};
    // A picture suffix of another format is replaced: the copy is the stored file's own bytes.
    if (pictureSuffixes.contains(suffix.toLower()))
        return chosen.left(chosen.size() - suffix.size()) + own;
    return chosen + QLatin1Char('.') + own;
}

bool copy(const QString& storedFile, const QString& target)
{
    // An empty name, a stored path that is not a file, or an existing target returns false without
    // copying.
    if (storedFile.isEmpty() || target.isEmpty() || !QFileInfo(storedFile).isFile() || QFileInfo::exists(target))
        return false;
    // QFile::copy writes a temporary file beside the target and renames it only when complete,
    // never over an existing file.
    return QFile::copy(storedFile, target);
}

} // namespace StoredCopy

// ---- the window's commands ---------------------------------------------------------------------------

PageOutput::PageOutput(ImagePanel* panel, QWidget* window) : panel_(panel), window_(window) {}

// A panel that is gone or shows nothing counts as empty. Every window command below except
// ChangeDefaultPrinter returns at once in that case.
bool PageOutput::empty() const { return !panel_ || panel_->isEmpty(); }

// One fixed path, shared by the captures and the Word export; each capture writes over it.
QString PageOutput::workFile() { return AppPaths::imageWorkFile(); }

// When chooser_ is set it replaces the dialog and gets only the suffix. The dialog does not
// confirm overwriting, and a cancel returns an empty string, which callers treat as giving up.
QString PageOutput::choosePath(const QString& suffix, const QString& filter)
{
    if (chooser_)
        return chooser_(suffix);
    QFileDialog dlg(window_, QString(), QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(suffix);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

// The shown picture (with its layers) for an image box of that size: reduced to what the box
// needs at dpi.
QImage PageOutput::shownForPage(const QSizeF& boxMm, int dpi)
{
    const QSize full = panel_->imageSize();
    const QSize need = PagePrint::boxPixels(boxMm, dpi);
    // The larger of the two needed ratios keeps both sides sharp enough, and 1.0 caps it so the
    // picture is never enlarged. A full 8000×6000 picture with a need of 2363×1182 gives
    // max(0.295, 0.197) = 0.295.
    const double s = std::min(1.0, std::max(double(need.width()) / full.width(),
                                            double(need.height()) / full.height()));
    return panel_->renderImage(QRectF(QPointF(0, 0), QSizeF(full)), s);
}

// Returns null for a zoom of zero or less, and callers then print nothing. A rule other than
// KindAndPsize or PsizeOnly keeps stretch true.
std::unique_ptr<ReportPage> PageOutput::pageFor(const PageRequest& r, const PrintSettings& settings)
{
    panel_->waitForPicture();   // its size is the size once loaded and edited
    const QSize shown = panel_->imageSize();
    bool stretch = true;
    if (r.rule == PageRequest::KindAndPsize)
        stretch = PagePrint::kindStretches(r.kindName, settings.fitDrawings);
    else if (r.rule == PageRequest::PsizeOnly)
        stretch = settings.fitDrawings;
    auto page = PagePrint::fittedPage(QImage(), shown, stretch);
    if (r.zoomPercent != 100) {
        if (r.zoomPercent <= 0)
            return nullptr;
        // Scaled before the box is read, so box.rect below is the zoomed size.
        page->scaleLayout(r.zoomPercent / 100.0);
    }
    ReportItem& box = page->QRImage1();
    const int dpi = printDpi(settings, r.withQuality);
    // A given file is loaded within the box's pixels at the print dpi. Without one, the panel's
    // picture is used: rendered whole when stretched, or cut from its middle at natural size
    // otherwise.
    if (!r.file.isEmpty()) {
        double natural = ReportPage::kDesignDpi;
        box.picture = PagePrint::loadForPage(r.file, PagePrint::boxPixels(box.rect.size(), dpi), &natural);
        box.naturalDpi = natural;
    } else if (stretch) {
        box.picture = shownForPage(box.rect.size(), dpi);
    } else {
        // Unscaled and centred: only the middle of the picture that the box shows.
        const QSizeF naturalBox(ReportPage::mmToDesign(box.rect.width()), ReportPage::mmToDesign(box.rect.height()));
        // The offsets go negative when the box is larger than the picture, and intersecting clips
        // them. Shown 1000×800 with a natural box of 600×900 gives (200,-50) 600×900, clipped to
        // (200,0) 600×800.
        QRectF src(QPointF((shown.width() - naturalBox.width()) / 2, (shown.height() - naturalBox.height()) / 2),
                   naturalBox);
        src = src.intersected(QRectF(QPointF(0, 0), QSizeF(shown)));
        box.picture = panel_->renderImage(src, 1.0);
    }
    return page;
}

void PageOutput::PrintPage(const PageRequest& r)
{
    if (empty())
        return;
    const PrintSettings settings = PrintSettings::read();
    const std::unique_ptr<ReportPage> page = pageFor(r, settings);
    if (!page)
        return;
    // Only the preview disables the window; a direct print leaves it enabled.
    if (r.preview) {
        DisabledWhile off(window_);
        page->previewSize = QSize(800, 600);
        PagePrint::preview(*page, settings, r.withQuality, window_);
    } else {
        PagePrint::print(*page, settings, r.withQuality, QString(), window_);
    }
}

// With the range off, only the current row prints. Otherwise rows are 1-based and checked one by
// one, so rows before a bad one are already printed when it throws. Preview rows go through
// PrintPage on their own; direct rows share one Job.
void PageOutput::PrintRange(bool rangeOn, QLineEdit* first, QLineEdit* last, int currentRow, int rowCount,
                            const std::function<QString(int row)>& showRow,
                            const std::function<PageRequest(int row)>& requestFor)
{
    if (empty())
        return;
    if (!rangeOn) {
        PrintPage(requestFor(currentRow));
        return;
    }
    // A missing line edit counts as empty text, which parseRange rejects by throwing.
    const auto range = PagePrint::parseRange(first ? first->text() : QString(), last ? last->text() : QString());
    if (!range) {
        Msg::info(window_, PagePrint::rangeErrorMessage());
        if (first) {
            first->setFocus();
            first->selectAll();
        }
        return;
    }
    // The pages printed directly form one job: one printer question, one PDF file, one word.
    const PrintSettings settings = PrintSettings::read();
    PagePrint::Job job(window_);
    try {
        // With rowCount 5 and the range 4..7, pages 4 and 5 are added, then row 6 throws. The
        // catch below finishes the job, so 4 and 5 still print.
        for (int row = range->first; row <= range->last; ++row) {
            if (row < 1 || row > rowCount)
                throw VzError(PagePrint::noPageInRangeMessage(row));
            // The page opens off the window thread; until it is in, the panel still holds the page
            // before it.
            const QString file = showRow(row);
            if (!panel_)
                break;
            panel_->waitForLoad();
            // A load that did not put this row's file in the panel stops the loop without a
            // message; the pages so far still print at job.finish.
            if (panel_->isEmpty() || panel_->filePath() != file)
                break;
            const PageRequest r = requestFor(row);
            if (r.preview) {
                PrintPage(r);
                continue;
            }
            if (const std::unique_ptr<ReportPage> page = pageFor(r, settings))
                job.add(*page, settings, r.withQuality);
        }
    } catch (...) {
        // What was printed before the fault stays printed: the job is ended and its file named.
        try {
            job.finish();
        } catch (const VzError& e) {
            // Only logged, so the fault that ended the loop, not this one, reaches the caller.
            qWarning("print range: ending the job after a fault failed: %s", qPrintable(e.text()));
        }
        throw;
    }
    // A range of preview rows only adds no page, and finish then does nothing.
    job.finish();
}

// Always a stretched A4 page without quality: the given file loaded, or the shown picture when the
// file name is empty.
void PageOutput::PreviewPage(const QString& file)
{
    if (empty())
        return;
    panel_->waitForPicture();   // its size is the size once loaded and edited
    DisabledWhile off(window_);
    const PrintSettings settings = PrintSettings::read();
    auto page = PagePrint::fittedPage(QImage(), panel_->imageSize(), true);
    ReportItem& box = page->QRImage1();
    const int dpi = printDpi(settings, false);
    box.picture = file.isEmpty() ? shownForPage(box.rect.size(), dpi)
                                 : PagePrint::loadForPage(file, PagePrint::boxPixels(box.rect.size(), dpi));
    page->previewSize = QSize(800, 600);
    PagePrint::preview(*page, settings, false, window_);
}

// A stretched A3 page that is always loaded from the file, never rendered from the panel.
void PageOutput::PrintPageA3(const QString& file)
{
    if (empty())
        return;
    panel_->waitForPicture();   // its size is the size once loaded and edited
    const PrintSettings settings = PrintSettings::read();
    auto page = PagePrint::fittedPage(QImage(), panel_->imageSize(), true, PagePrint::Paper::A3);
    ReportItem& box = page->QRImage1();
    box.picture = PagePrint::loadForPage(file, PagePrint::boxPixels(box.rect.size(), printDpi(settings, false)));
    PagePrint::print(*page, settings, false, QString(), window_);
}

// Asks before anything else. Zoom text such as "150 %" becomes 150, and text that is unreadable or
// not positive ends the command silently. The page is sized by paper alone, without quality.
void PageOutput::PrintDrawing(const QString& file, const std::optional<QString>& zoomText)
{
    if (empty())
        return;
    if (!Msg::ask(window_, PagePrint::largePrintQuestion()))
        return;
    PageRequest r;
    r.file = file;
    r.rule = PageRequest::PsizeOnly;
    r.withQuality = false;
    if (zoomText) {
        QString digits = *zoomText;
        digits.remove(QLatin1Char('%')).remove(QLatin1Char(' '));
        bool ok = false;
        r.zoomPercent = digits.toInt(&ok);
        if (!ok || r.zoomPercent <= 0)
            return;
    }
    if (r.file.isEmpty())
        throw VzError(ImageLoader::badFileMessage());
    PrintPage(r);
}

// A dpi of zero or less throws in A4CutSize before the window is disabled. The cut is centred on
// the last press and stretched onto a landscape A4 page.
void PageOutput::PrintA4ToScale(int dpi, const QPoint& lastPress)
{
    if (empty())
        return;
    const PrintSettings settings = PrintSettings::read();
    const QSize cut = ToScale::A4CutSize(dpi);
    const ToScale::CutRect rect = ToScale::A4CutRect(lastPress, cut);
    DisabledWhile off(window_);
    Tprint_w page;
    ReportItem& box = page.QRImage1();
    box.picture = ToScale::cutPicture(panel_->image(), rect, cut);
    box.stretch = true;
    box.center = true;
    PagePrint::print(page, settings, false, QString(), window_);
}

void PageOutput::PrintUnscaled(int dpi)
{
    if (empty())
        return;
    PagePrint::printTrueSize(panel_->image(), dpi, window_);
}

// Grabs the viewport as it is seen on screen, not the whole image. The grab is written as BMP to
// the work file and returned; a failed save throws.
QImage PageOutput::CaptureViewArea()
{
    if (empty())
        return QImage();
    QImage shot = panel_->viewport()->grab().toImage();
    AppPaths::ensureDir(AppPaths::toolsDir());
    if (!shot.save(workFile(), "BMP"))
        throw VzError(QStringLiteral("Unable to write to %1").arg(workFile()));
    return shot;
}

// The capture, and its write to the work file, happen before the path is asked for, so a cancel
// still leaves the work file written.
void PageOutput::CaptureSave()
{
    if (empty())
        return;
    const QImage shot = CaptureViewArea();
    QString path = choosePath(QStringLiteral("bmp"), QStringLiteral("Bitmaps (*.bmp)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".bmp");
    shot.save(path, "BMP");   // replaces the file; a failed save is not reported
}

// Goes to the preview, not straight to the printer; stretch decides whether the capture fills the
// box.
void PageOutput::CapturePrint(bool stretch)
{
    if (empty())
        return;
    const PrintSettings settings = PrintSettings::read();
    const QImage shot = CaptureViewArea();
    DisabledWhile off(window_);
    Tprint_w page;
    ReportItem& box = page.QRImage1();
    box.picture = shot;
    box.stretch = stretch;
    box.center = true;
    page.previewSize = QSize(800, 600);
    PagePrint::preview(page, settings, false, window_);
}

void PageOutput::CaptureToWord()
{
    if (empty())
        return;
    if (!Msg::ask(window_, QStringLiteral("캡쳐된 이미지를 MicroSoft Word의 새로운 문서로 연결하겠습니까?")))
        return;
    if (!OfficeExport::wordProcessorAvailable()) {
        Msg::warning(window_, OfficeExport::wordMissingMessage());
        return;
    }
    // The viewport is painted at once, before the grab, so pending drawing is in the captured
    // image.
    panel_->viewport()->repaint();
    CaptureViewArea();
    OfficeExport::toWordProcessor(window_, workFile());
}

void PageOutput::HwpSave(bool capture, bool unsupported)
{
    if (empty())
        return;
    // The unsupported case only informs; otherwise at most a question is shown.
    if (unsupported) {
        Msg::info(window_, PagePrint::hwpUnsupportedMessage());
        return;
    }
    if (capture)
        Msg::ask(window_, PagePrint::hwpCaptureQuestion());   // no document is written either way
}

// Edited pictures are sent from the panel's image in memory. Unedited ones go as the stored file's
// bytes through the work file.
void PageOutput::ImageToWord(const QString& storedFile, bool edited, const QString& missingMessage)
{
    if (empty())
        return;
    if (!Msg::ask(window_, QStringLiteral("선택한 이미지를 MicroSoft Word의 새로운 문서로 연결하겠습니까?")))
        return;
    if (!OfficeExport::wordProcessorAvailable()) {
        Msg::warning(window_, OfficeExport::wordMissingMessage());
        return;
    }
    if (storedFile.isEmpty() || !QFileInfo(storedFile).isFile()) {
        Msg::info(window_, missingMessage);
        return;
    }
    if (edited) {
        OfficeExport::toWordProcessor(window_, panel_->image());
        return;
    }
    // The stored file's bytes go through the work file unchanged, whatever their format.
    AppPaths::ensureDir(AppPaths::toolsDir());
    // Removed first because QFile::copy does not replace an existing file.
    QFile::remove(workFile());
    if (!QFile::copy(storedFile, workFile()))
        throw VzError(QStringLiteral("Unable to write to %1").arg(workFile()));
    OfficeExport::toWordProcessor(window_, workFile());
}

void PageOutput::ChangeDefaultPrinter()
{
    PrinterChoice::choose(window_);
}

// The suffix is lowercased for the dialog's filter, such as "TIF (*.tif)", while targetName
// compares against the stored suffix as written. When the target already exists, copy returns
// false and no message is shown.
void PageOutput::SaveStoredCopy(const QString& storedFile, bool ask)
{
    if (empty() || storedFile.isEmpty())
        return;
    if (ask && !Msg::ask(window_, StoredCopy::question()))
        return;
    QString own = QFileInfo(storedFile).suffix().toLower();
    if (own.isEmpty())
        own = QStringLiteral("jpg");
    const QString chosen = choosePath(own, QStringLiteral("%1 (*.%2)").arg(own.toUpper(), own));
    if (chosen.isEmpty())
        return;
    if (StoredCopy::copy(storedFile, StoredCopy::targetName(chosen, storedFile)))
        Msg::info(window_, StoredCopy::doneMessage());
}
