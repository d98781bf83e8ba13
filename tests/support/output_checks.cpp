/*
 * Window tests find buttons, check boxes and menu items by their text and click them through
 * QTest. They answer modal dialogs with a polling timer that must be started before the click that
 * opens the dialog. Print output is checked by running pdfinfo, pdfimages and pdftoppm through run
 * and parsing their text output, and rendered pages are scanned pixel by pixel by darkBox and
 * hasStrongBlue. printWith tells whether a print wrote a new PDF by comparing
 * PrinterChoice::lastPdfFile before and after the click. saveJpegWithDpi makes input pictures by
 * splicing a hand-built EXIF block into a JPEG written by Qt.
 */
#include "output_checks.h"

#include "platform/printer_choice.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>
#include <QDialog>
#include <QPointer>
#include <QBuffer>
#include <QtEndian>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace vztest {

QPushButton* buttonOf(QWidget* window, const QString& text)
{
    // findChildren searches recursively, so buttons on nested pages are found too, and the first
    // match in its order wins. Matching the tool tip also reaches buttons that show only an icon.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text || b->toolTip() == text)
            return b;
    return nullptr;
}

QCheckBox* checkBoxOf(QWidget* window, const QString& text)
{
    for (QCheckBox* b : window->findChildren<QCheckBox*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void tick(QCheckBox* box)
{
    // A null box is ignored, and a ticked box is not clicked because a click would untick it. The
    // click point is 6 pixels from the left edge, halfway down the box.
    if (box && !box->isChecked())
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

bool pdfPageIsMm(const QString& pdf, double width, double height, int page)
{
    const QSizeF size = pdfPageSizeMm(pdf, page);
    // Each axis must be off by strictly less than 1 mm. An unreadable page gives QSizeF(), which
    // is -1 x -1, so no real size passes.
    return qAbs(size.width() - width) < 1 && qAbs(size.height() - height) < 1;
}

bool turnAndTickEdited(QWidget* window)
{
    QPushButton* turn = buttonOf(window, QStringLiteral("90도 회전"));
    QCheckBox* edited = checkBoxOf(window, QStringLiteral("수정출력"));
    if (!turn || !edited)
        return false;
    // The turn is clicked before the tick. The result is read back from the box, so a click that
    // missed reports false.
    QTest::mouseClick(turn, Qt::LeftButton);
    tick(edited);
    return edited->isChecked();
}

QString printWith(QPushButton* button)
{
    const QString before = PrinterChoice::lastPdfFile();
    // mouseClick is delivered synchronously, so the print must finish while the click is handled.
    // If it opens a dialog, onNextModal has to be armed first. A print that reuses the previous
    // file name reads as "no new file".
    QTest::mouseClick(button, Qt::LeftButton);
    const QString after = PrinterChoice::lastPdfFile();
    return after != before ? after : QString();
}

QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void onNextModal(const std::function<void(QWidget*)>& answer)
{
    // Both objects have no owner because the lambda outlives this call. The timer is released with
    // deleteLater and the clock with delete on the last tick.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // Checked every 20 ms. While no modal widget exists and less than 5000 ms have passed, the
        // timer keeps waiting. After that it stops and the answer is never run.
        if (!modal && clock->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (!modal)
            return;
        // QPointer turns null if the answer destroys the dialog, so the visibility check below
        // never touches a deleted widget.
        QPointer<QWidget> dialog(modal);
        answer(modal);
        // An answer that did not close the dialog (a failed check) must not leave the test
        // waiting for ever.
        if (dialog && dialog->isVisible())
            if (auto* d = qobject_cast<QDialog*>(dialog.data()))
                d->reject();
    });
    timer->start();
}

bool typeFileName(QWidget* dialog, const QString& path, bool pressEnter)
{
    auto* fd = qobject_cast<QFileDialog*>(dialog);
    if (!fd)
        return false;
    const QFileInfo fi(path);
    // Moving to the file's folder first lets the name field take the bare file name.
    fd->setDirectory(fi.absolutePath());
    // A dialog without a child line edit of this object name gives false, and nothing is typed.
    auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setFocus();
    // Clearing first keeps a prefilled name from being joined to the typed one.
    name->clear();
    QTest::keyClicks(name, fi.fileName());
    // The name's completion list would take the Enter.
    if (name->completer() && name->completer()->popup())
        name->completer()->popup()->hide();
    if (pressEnter)
        QTest::keyClick(name, Qt::Key_Return);
    return true;
}

bool havePdfTools()
{
    // All three tools are needed, and one missing makes the result false.
    for (const char* t : {"pdfinfo", "pdfimages", "pdftoppm"})
        if (QStandardPaths::findExecutable(QLatin1String(t)).isEmpty())
            return false;
    return true;
}

namespace {
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    // stderr is dropped. A tool that fails to start or runs past 60 s yields whatever stdout was
    // read, often empty, which the parsers below treat as no match.
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}

QSizeF pdfPageSizeMm(const QString& pdf, int page)
{
    const QString n = QString::number(page);
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf});
    // With -f and -l, pdfinfo prints a "Page N size:" line, so the page number is pinned in the
    // pattern.
    const QRegularExpression re(QStringLiteral("Page\\s+%1 size:\\s+([0-9.]+) x ([0-9.]+) pts").arg(page));
    const auto m = re.match(info);
    if (!m.hasMatch())
        return QSizeF();
    // Points to mm is pts / 72 * 25.4. For example, 595.28 x 841.89 pts gives 210.0 x 297.0 mm.
    return QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
}

int pdfPageCount(const QString& pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(info);
    // Output without a "Pages:" line, such as from a failed run, counts as 0 pages.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QSize pdfFirstImageSize(const QString& pdf)
{
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split('\n', Qt::SkipEmptyParts);
    if (lines.size() < 3)
        return QSize();
    // simplified() collapses the padding between columns, so fields 3 and 4 are the width and
    // height columns of the listing.
    const QStringList cols = lines.at(2).simplified().split(' ');
    return QSize(cols.at(3).toInt(), cols.at(4).toInt());
}

QSize pdfImageSizeOnPage(const QString& pdf, int page)
{
    const QString n = QString::number(page);
    // The same parse as pdfFirstImageSize, limited by -f and -l to the one page.
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral("-f"), n,
                                                                 QStringLiteral("-l"), n, pdf})
                                  .split('\n', Qt::SkipEmptyParts);
    if (lines.size() < 3)
        return QSize();
    const QStringList cols = lines.at(2).simplified().split(' ');
    return QSize(cols.at(3).toInt(), cols.at(4).toInt());
}

QImage renderPdf(const QString& pdf, int dpi, int page)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    const QString n = QString::number(page);
    // -singlefile makes pdftoppm write base + ".ppm" with no page-number suffix.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                     QStringLiteral("-singlefile"), pdf, base});
    // The image is loaded in the return expression, before dir is destroyed and removes the file.
    // A failed render gives a null QImage.
    return QImage(base + QStringLiteral(".ppm"));
}

QRect darkBox(const QImage& source, int level)
{
    const QImage img = source.convertToFormat(QImage::Format_Grayscale8);
    // l and t start past the far edges and r and b start at -1, so the first dark pixel sets all
    // four. If none is found, r stays -1. For example, dark pixels at (3,5) and (10,2) give
    // corners (3,2) and (10,5), an 8 x 4 rect.
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            if (line[x] < level) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

bool hasStrongBlue(const QImage& source)
{
    // RGB32 makes every scan line an array of QRgb. For example, (0,0,255) counts as strong blue,
    // while (100,100,255) fails the red and green limits.
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qBlue(line[x]) > 180 && qRed(line[x]) < 90 && qGreen(line[x]) < 90)
                return true;
    }
    return false;
}

bool saveJpegWithDpi(const QImage& image, const QString& path, int dpi)
{
    QByteArray jpeg;
    {
        // The buffer is closed at the end of this block, before jpeg is edited.
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        if (!image.save(&buf, "JPEG", 95))
            return false;
    }
    // Little-endian TIFF: one directory of two entries (Make, XResolution), then their values.
    auto u16 = [](int v) { QByteArray b(2, 0); qToLittleEndian<quint16>(quint16(v), b.data()); return b; };
    auto u32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian<quint32>(v, b.data()); return b; };
    const QByteArray maker("Vezi\0", 5);
    // The directory takes 2 bytes for the count, 12 per entry and 4 for the next-directory offset,
    // so 30 bytes at offset 8. makerAt is therefore 38, and resAt is 38 + 5 + 1 = 44. The pad byte
    // keeps the rational at an even offset.
    const int dirAt = 8, dirSize = 2 + 2 * 12 + 4;
    const int makerAt = dirAt + dirSize, resAt = makerAt + maker.size() + 1;
    QByteArray tiff("II*\0", 4);
    tiff += u32(dirAt);
    tiff += u16(2);
    // Type 2 is ASCII and type 5 is RATIONAL. Offsets count from the "II" header, not from the
    // "Exif" prefix.
    tiff += u16(0x010F) + u16(2) + u32(quint32(maker.size())) + u32(quint32(makerAt));
    tiff += u16(0x011A) + u16(5) + u32(1) + u32(quint32(resAt));
    tiff += u32(0);
    tiff += maker + QByteArray(1, 0);
    // The rational is dpi / 1.
    tiff += u32(quint32(dpi)) + u32(1);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The big-endian segment length counts its own two bytes but not the marker. With a 58-byte
    // payload, that gives 60, which is bytes 0x00 0x3C.
    app1 += char((payload.size() + 2) >> 8);
    app1 += char((payload.size() + 2) & 0xFF);
    app1 += payload;
    jpeg.insert(2, app1);   // right after the start marker
    QFile f(path);
    // False when the file cannot be opened or the write comes up short.
    return f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size();
}

} // namespace vztest
