#pragma once
// Output of the shown document: fitted page prints and their preview, print ranges, the A3 reduced
// print, the A4 to-scale cut round the last pressed point, the true-size print, screen capture to
// a file, the printer or the word processor, the shown document to the word processor, the printer
// change and the copy of the stored file.
//
// The plain pieces (geometry, page building, copying) are free functions so tests drive them
// directly; PageOutput binds them to one window's image panel. Every print goes to the printer of
// PrinterChoice and sends pictures reduced to what the page needs.
#include "platform/printer_choice.h"
#include "shell/report_page.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ImagePanel;
class QLineEdit;
class QPainter;
class QPrinter;
class QWidget;

// ---- A4 to-scale cut ---------------------------------------------------------------------------
namespace ToScale {
// The cut that covers the image box of Tprint_w at the scan's own scale: trunc(3484 / (300 / dpi))
// x trunc(2457 / (300 / dpi)) pixels. A resolution of 0 throws VzError.
QSize A4CutSize(int dpi);
// The cut's rectangle round the pressed point: left = trunc(cx - w / 2) when cx >= w / 2, else 1;
// right = trunc(w / 2 + cx), else w; top and bottom likewise. No clamp at the right or bottom.
struct CutRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const CutRect& o) const = default;
};
CutRect A4CutRect(const QPoint& press, const QSize& cut);
// The cut as a w x h picture, one picture pixel per cut pixel from (left, top); what lies beyond
// the picture stays white.
QImage cutPicture(const QImage& picture, const CutRect& rect, const QSize& cut);
}

// ---- pages -------------------------------------------------------------------------------------
namespace PagePrint {
QString printerErrorMessage();   // "출력할 프린터 상태가 올바르지 않습니다!"
QString rangeErrorMessage();     // "잘못된 인쇄범위 지정입니다!"
QString largePrintQuestion();    // "대용량 이미지 출력입니다. 출력하겠습니까?"
// A row of a print range that holds no page (the command ends with the standard error box).
QString noPageInRangeMessage(int row);
// The shown document's file is missing when it goes to the word processor.
QString cardMissingMessage();      // card and book viewers
QString areaBookMissingMessage();  // area-book viewer
// The two 한글 buttons of the book viewers: no document is ever written.
QString hwpCaptureQuestion();      // "캡쳐된 이미지를 한글 문서로 저장하겠습니까?"
QString hwpUnsupportedMessage();   // "한글97버전 이후 배급사에서 기능을 제공하지 않고 있습니다."

// The stretch rule of the book viewers: a page kind ending in "도" or "도면" is stretched only when
// [print] psize is on; every other kind always.
bool kindStretches(const QString& kindName, bool fitDrawings);

// The print range of the two number fields; nullopt when the last is before the first. Texts that
// are not whole numbers throw VzError.
struct Range { int first = 0, last = 0; };
std::optional<Range> parseRange(const QString& first, const QString& last);

enum class Paper { A4, A3 };
// A fitted page: Tprint_w / Tprint_wA3 when W > H, else Tprint_h / Tprint_hA3; the box fitted to
// W x H (the shown picture's size); the picture set; stretch as given.
std::unique_ptr<ReportPage> fittedPage(const QImage& picture, const QSize& shown, bool stretch,
                                       Paper paper = Paper::A4);
// Reads a stored file for a page: reduced on reading when it is larger than `bound` pixels. The
// image box's natural size still follows the full picture.
QImage loadForPage(const QString& file, const QSize& bound, double* naturalDpi = nullptr);
// The pixels an image box of that size needs at `dpi` (at most ReportPage::kMaxImageDpi).
QSize boxPixels(const QSizeF& boxMm, int dpi);

// Prints the page on the chosen printer with the colour of the settings (and the quality when
// withQuality). Throws VzError(printerErrorMessage()) when the printer cannot print. `what` names
// the page for the PDF file question (PrinterChoice::makePrinter); a print into a PDF file the
// user named says where it went.
void print(ReportPage& page, const PrintSettings& settings, bool withQuality, const QString& what = QString(),
           QWidget* parent = nullptr);
// One print job of several pages (a print range): the printer is asked for, and a PDF file named,
// at the first page only; every page is laid on paper of its own size and orientation; finish()
// ends the job and, when it went into a PDF file the user named, says once where it is.
class Job {
public:
    explicit Job(QWidget* parent = nullptr, const QString& what = QString());
    ~Job();   // a job left unfinished (an error) is ended without a word; its pages stay printed
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // Adds the page, with the colour of the settings (and the quality when withQuality) of the
    // first page. Throws VzError(printerErrorMessage()) when the printer cannot print, and
    // CommandCancelled when the PDF file question is cancelled.
    void add(ReportPage& page, const PrintSettings& settings, bool withQuality);
    // Ends the job (nothing when no page was added) and confirms a PDF file the user named.
    void finish();
    int pageCount() const { return pages_; }

private:
    bool end();
    QPointer<QWidget> parent_;
    QString what_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    int pages_ = 0;
};
// The preview of the page on the chosen printer (printing from the preview window).
void preview(ReportPage& page, const PrintSettings& settings, bool withQuality, QWidget* parent);

// The true-size print: the picture with its top-left corner one inch from the printable area's
// corner at its physical size (pixels / dpi inches); without a resolution one picture pixel per
// 1/300 inch. The page takes the picture's orientation. When the picture is still larger than the
// page, the user is asked first (oversizeQuestion); No prints nothing. Only what fits on the page
// is sent, reduced to the printer's resolution.
void printTrueSize(const QImage& picture, int dpi, QWidget* parent = nullptr);
// The same for a picture drawn as `pixels` picture pixels at `dpi` (a print at another scale):
// pixels / dpi inches on paper whatever the printer's resolution.
void printAtSize(const QImage& picture, const QSize& pixels, int dpi, QWidget* parent = nullptr);
// The share of the drawing (in whole per cent, rounded up) that falls off the right and the bottom
// of a page with `room` inches for a drawing of `size` inches; 0 where it fits.
struct Overflow {
    int right = 0, bottom = 0;
    bool fits() const { return right == 0 && bottom == 0; }
};
Overflow overflow(const QSizeF& size, const QSizeF& room);
// "도면이 용지보다 큽니다. 오른쪽 40%는 용지를 벗어나 출력되지 않습니다. 출력하겠습니까?"
QString oversizeQuestion(const Overflow& o);
}

// ---- copy of the stored file ---------------------------------------------------------------------
namespace StoredCopy {
QString doneMessage();       // "저장이 완료되었습니다."
QString question();          // "원본파일을 저장하겠습니까?"
// A chosen name without a suffix gets the stored file's own suffix (".jpg" when it has none).
QString targetName(const QString& chosen, const QString& storedFile);
// Copies byte for byte; never overwrites (false when the target exists, the source is missing
// or the copy failed; a failed copy leaves no partial file).
bool copy(const QString& storedFile, const QString& target);
}

// The output commands of one window's image panel.
class PageOutput {
public:
    PageOutput(ImagePanel* panel, QWidget* window);

    // Dialog seams: the save dialogs return a path ("" when cancelled).
    using PathChooser = std::function<QString(const QString& suggestedSuffix)>;
    void setSaveChooser(PathChooser chooser) { chooser_ = std::move(chooser); }

    // ---- page prints (nothing happens while the panel is empty) ------------------------------
    struct PageRequest {
        QString file;              // stored file; "" prints the picture as shown (edited)
        QString kindName;          // page kind for the stretch rule
        enum Rule { KindAndPsize, PsizeOnly, Always } rule = Always;
        bool withQuality = true;   // print quality from [print] prnqrt
        bool preview = false;      // preview instead of a direct print
        int zoomPercent = 100;     // the map sheets' print at the view's zoom
    };
    // PrintPage: one page fitted to A4.
    void PrintPage(const PageRequest& request);
    // The book viewers' "출력": with the range on, the rows first..last of the two fields are shown
    // one after the other and printed, as one print job (one PDF file of all the pages, asked for
    // and confirmed once); pages printed through the preview get a preview each. A reversed range
    // gives "잘못된 인쇄범위 지정입니다!" and the focus goes to the first field; a row outside
    // 1..rowCount ends the command with the standard error box (pages printed before stay printed
    // and the job is ended). Without the range the current row prints.
    // `showRow` starts opening the row's page in the panel and returns its file; each page prints
    // once it is in, so it takes the template and fit of its own picture. A page that cannot be
    // opened (its message has been shown) ends the range.
    void PrintRange(bool rangeOn, QLineEdit* first, QLineEdit* last, int currentRow, int rowCount,
                    const std::function<QString(int row)>& showRow,
                    const std::function<PageRequest(int row)>& requestFor);
    // PreviewPage: the shown page (the stored file, or the picture as shown) in the preview.
    void PreviewPage(const QString& file);
    // PrintPageA3: the whole drawing reduced onto A3 (stretched).
    void PrintPageA3(const QString& file);
    // The map sheets' "도면 출력": asks "대용량 이미지 출력입니다. 출력하겠습니까?", then the stored
    // file fitted to A4, stretched when [print] psize is on, the template scaled by the zoom text
    // of the view ("50%") when `zoomText` is given. A zoom text with no number prints nothing.
    void PrintDrawing(const QString& file, const std::optional<QString>& zoomText);
    // PrintA4ToScale: the A4 cut round the last pressed point at the scan's scale.
    void PrintA4ToScale(int dpi, const QPoint& lastPress);
    // PrintUnscaled: the shown picture at its true size (see PagePrint::printTrueSize).
    void PrintUnscaled(int dpi);

    // ---- capture ---------------------------------------------------------------------------------
    // CaptureViewArea: what the view shows (picture, layers, lens), through QWidget::grab(); also
    // written to the work file Tools/imgtemp.bmp.
    QImage CaptureViewArea();
    static QString workFile();   // home + "Tools/imgtemp.bmp"
    // CaptureSave: the capture into a bitmap file the user names (replacing it).
    void CaptureSave();
    // CapturePrint: the capture on Tprint_w in the preview.
    void CapturePrint(bool stretch);
    // CaptureToWord: asks, checks for the word processor, captures, hands it over.
    void CaptureToWord();
    // The book viewers' two 한글 buttons: "한글로 저장" does nothing; "화면 캡쳐 한글로 저장" asks
    // and does nothing with the answer (land-movement and control-point books) or both show that
    // the format is not offered (clan registers).
    void HwpSave(bool capture, bool unsupported);
    // ImageToWord: asks, checks for the word processor, then the stored file (or the picture as
    // edited) goes to the word processor. A missing stored file gives `missingMessage`.
    void ImageToWord(const QString& storedFile, bool edited, const QString& missingMessage);

    // ---- printer and stored file -----------------------------------------------------------------
    void ChangeDefaultPrinter();
    // SaveStoredCopy: asks first when `ask`; the save dialog; the copy; the message after a copy
    // that worked.
    void SaveStoredCopy(const QString& storedFile, bool ask);

private:
    bool empty() const;
    // The fitted page of PrintPage for the panel's picture (null when nothing is to be printed).
    std::unique_ptr<ReportPage> pageFor(const PageRequest& request, const PrintSettings& settings);
    QImage shownForPage(const QSizeF& boxMm, int dpi);
    QString choosePath(const QString& suffix, const QString& filter);

    QPointer<ImagePanel> panel_;
    QPointer<QWidget> window_;
    PathChooser chooser_;
};
