#include "platform/office_export.h"

#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextImageFormat>
#include <QUrl>

#include <xlsxwriter.h>

namespace OfficeExport {

namespace {

ProgramFinder& finderHook()
{
    static ProgramFinder f;
    return f;
}

Opener& openerHook()
{
    static Opener o;
    return o;
}

QString& lastPath()
{
    static QString p;
    return p;
}

bool desktopHasProgram(const QString& mimeType)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}

bool hasProgram(const QString& mimeType)
{
    return finderHook() ? finderHook()(mimeType) : desktopHasProgram(mimeType);
}

bool openFile(const QString& path)
{
    lastPath() = path;
    if (openerHook())
        return openerHook()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The widest a picture is embedded at (pixels on its long side); a page-wide picture at this size
// is far sharper than any print of it.
constexpr int kMaxEmbeddedSide = 6000;
// Text area of an A4 page with 2.5 cm margins, in the writer's 96-per-inch units.
constexpr double kTextWidth = 16.0 / 2.54 * 96;
constexpr double kTextHeight = 24.7 / 2.54 * 96;

bool isWide(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
        || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x3130 && u <= 0x318F);
}

} // namespace

QString wordMissingMessage() { return QStringLiteral("MicroSoft Word가 설치되어 있지 않습니다!"); }
QString spreadsheetMissingMessage() { return QStringLiteral("MicroSoft Exel이 설치되어 있지 않습니다!"); }
QString odtMimeType() { return QStringLiteral("application/vnd.oasis.opendocument.text"); }
QString xlsxMimeType()
{
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

void setProgramFinder(ProgramFinder finder) { finderHook() = std::move(finder); }
void setOpener(Opener opener) { openerHook() = std::move(opener); }
QString lastExportPath() { return lastPath(); }

// ---- word processor -----------------------------------------------------------------------------

void writeWordDocument(const QString& picturePath, const QString& odtPath)
{
    QImageReader reader(picturePath);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw VzError(QStringLiteral("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"));
    writeWordDocument(picture, odtPath, QString::fromLatin1(reader.format()));
}

void writeWordDocument(const QImage& source, const QString& odtPath, const QString& pictureSuffix)
{
    if (source.isNull())
        throw VzError(QStringLiteral("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"));
    QImage picture = source;
    // Natural size on paper from the picture's own resolution, then no wider than the text.
    const double dpi = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() * 0.0254 : 96.0;
    double w = picture.width() * 96.0 / dpi, h = picture.height() * 96.0 / dpi;
    const double shrink = std::min({1.0, kTextWidth / w, kTextHeight / h});
    w *= shrink;
    h *= shrink;
    if (std::max(picture.width(), picture.height()) > kMaxEmbeddedSide)
        picture = picture.scaled(kMaxEmbeddedSide, kMaxEmbeddedSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);

    QTextDocument doc;
    const QString name = QStringLiteral("vz-picture");
    doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
    QTextCursor cursor(&doc);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(block);
    QTextImageFormat image;
    image.setName(name);
    image.setWidth(w);
    image.setHeight(h);
    const QString suffix = pictureSuffix.toLower();
    // Photographs and scans read from JPEG stay JPEG in the document; everything else is PNG.
    const bool jpeg = suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg");
    image.setQuality(jpeg && !picture.hasAlphaChannel() ? 92 : 100);
    cursor.insertImage(image);

    QDir().mkpath(QFileInfo(odtPath).absolutePath());
    QTextDocumentWriter writer(odtPath, "odf");
    if (!writer.write(&doc)) {
        QFile::remove(odtPath);
        throw VzError(QStringLiteral("Unable to write to %1").arg(odtPath));
    }
}

// ---- spreadsheet ----------------------------------------------------------------------------------

double columnWidth(const QStringList& texts)
{
    double widest = 0;
    for (const QString& t : texts) {
        double w = 0;
        for (QChar c : t)
            w += isWide(c) ? 2.0 : 1.0;
        widest = std::max(widest, w);
    }
    return std::min(255.0, std::max(2.0, widest + 1.5));
}

void writeSpreadsheet(const QStringList& header, const QList<QStringList>& rows, const QString& xlsxPath)
{
    int columns = int(header.size());
    for (const QStringList& r : rows)
        columns = std::max(columns, int(r.size()));
    QDir().mkpath(QFileInfo(xlsxPath).absolutePath());
    const QByteArray file = QFile::encodeName(xlsxPath);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        throw VzError(QStringLiteral("Unable to write to %1").arg(xlsxPath));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);

    lxw_format* cell = workbook_add_format(wb);
    format_set_num_format_index(cell, 49);   // the built-in text format "@"
    format_set_border(cell, LXW_BORDER_HAIR);
    lxw_format* head = workbook_add_format(wb);
    format_set_num_format_index(head, 49);
    format_set_border(head, LXW_BORDER_HAIR);
    format_set_pattern(head, LXW_PATTERN_SOLID);
    format_set_bg_color(head, 0xFFFF99);

    QList<QStringList> all;
    all.reserve(rows.size() + 1);
    all.append(header);
    all.append(rows);
    QList<QStringList> byColumn(columns);
    for (int r = 0; r < all.size(); ++r) {
        worksheet_set_row(ws, lxw_row_t(r), 20, nullptr);
        lxw_format* fmt = r == 0 ? head : cell;
        for (int c = 0; c < columns; ++c) {
            const QString text = c < all[r].size() ? all[r][c] : QString();
            byColumn[c].append(text);
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), fmt);
        }
    }
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columnWidth(byColumn[c]), nullptr);
    worksheet_set_selection(ws, 0, 0, 0, 0);

    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(xlsxPath);
        throw VzError(QStringLiteral("Unable to write to %1 (%2)").arg(xlsxPath, QString::fromUtf8(lxw_strerror(err))));
    }
}

// ---- hand-over ----------------------------------------------------------------------------------

QString exportDir() { return AppPaths::toolsDir() + QStringLiteral("export/"); }

QString newExportPath(const QString& suffix)
{
    AppPaths::ensureDir(exportDir());
    const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    for (int n = 0;; ++n) {
        const QString path = exportDir() + stem + (n ? QStringLiteral("-%1").arg(n) : QString())
                           + QLatin1Char('.') + suffix;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            return path;
        }
        if (n > 1000)
            throw VzError(QStringLiteral("Unable to write to %1").arg(exportDir()));
    }
}

bool wordProcessorAvailable() { return hasProgram(odtMimeType()); }
bool spreadsheetAvailable() { return hasProgram(xlsxMimeType()); }

bool toWordProcessor(QWidget* parent, const QString& picturePath)
{
    if (!wordProcessorAvailable()) {
        Msg::error(parent, wordMissingMessage());
        return false;
    }
    const QString path = newExportPath(QStringLiteral("odt"));
    try {
        writeWordDocument(picturePath, path);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return openFile(path);
}

bool toWordProcessor(QWidget* parent, const QImage& picture)
{
    if (!wordProcessorAvailable()) {
        Msg::error(parent, wordMissingMessage());
        return false;
    }
    const QString path = newExportPath(QStringLiteral("odt"));
    try {
        writeWordDocument(picture, path);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return openFile(path);
}

bool toSpreadsheet(QWidget* parent, const QStringList& header, const QList<QStringList>& rows)
{
    if (rows.isEmpty())
        return false;
    if (!spreadsheetAvailable()) {
        Msg::error(parent, spreadsheetMissingMessage());
        return false;
    }
    // The list's empty last row goes along, framed like the others.
    QList<QStringList> withEmpty = rows;
    withEmpty.append(QStringList());
    const QString path = newExportPath(QStringLiteral("xlsx"));
    try {
        writeSpreadsheet(header, withEmpty, path);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return openFile(path);
}

} // namespace OfficeExport
