#pragma once
// Helpers of the window tests that press a window's own buttons and menu items, answer the modal
// dialogs a command opens, and look at what a print wrote (PDF pages, pictures, sizes in mm).
#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QWidget;

namespace vztest {

// The visible or hidden push button of `window` whose caption or hint is `text` (nullptr if none).
QPushButton* buttonOf(QWidget* window, const QString& text);
// The check box of `window` with that caption (nullptr if none).
QCheckBox* checkBoxOf(QWidget* window, const QString& text);
// Ticks the box as a clerk does, with a click on its caption; an already ticked box stays.
void tick(QCheckBox* box);
// Turns the shown picture with the window's "90도 회전" button and ticks its "수정출력" box, as a
// clerk does before printing the picture as edited. False when either is missing.
bool turnAndTickEdited(QWidget* window);
// Presses the window's print button; the PDF that print wrote ("" when it wrote no new one).
QString printWith(QPushButton* button);
// The item of a pop-up menu with that text (nullptr if none).
QAction* menuItem(QMenu* menu, const QString& text);
// Runs `answer` on the next modal dialog that opens (polled for up to five seconds); a dialog the
// answer left open is cancelled.
void onNextModal(const std::function<void(QWidget* dialog)>& answer);
// In an open or save file dialog: goes to the file's folder, types its name into the name field
// and presses Enter. False when the dialog is no file dialog.
bool typeFileName(QWidget* dialog, const QString& path, bool pressEnter = true);

bool havePdfTools();                        // pdfinfo, pdfimages and pdftoppm are installed
QSizeF pdfPageSizeMm(const QString& pdf, int page = 1);
int pdfPageCount(const QString& pdf);
// Whether the page (the first unless told) measures width x height mm, within a millimetre.
bool pdfPageIsMm(const QString& pdf, double width, double height, int page = 1);
QSize pdfFirstImageSize(const QString& pdf);  // pixels of the first embedded picture
QSize pdfImageSizeOnPage(const QString& pdf, int page);   // pixels of the page's first picture
// The page (the first unless told) rendered at `dpi` in grey.
QImage renderPdf(const QString& pdf, int dpi, int page = 1);
// The box round every pixel darker than `level` (a null rect when there is none).
QRect darkBox(const QImage& image, int level = 100);
// Whether the picture holds a pixel of strong blue (measurement lines).
bool hasStrongBlue(const QImage& image);

// Saves the picture as a JPEG whose EXIF block names `dpi` as its XResolution (and a maker, so
// the reader lists more than one line).
bool saveJpegWithDpi(const QImage& image, const QString& path, int dpi);

} // namespace vztest
