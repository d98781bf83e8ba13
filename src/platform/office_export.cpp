#include "platform/office_export.h"

#include "platform/app_paths.h"
#include "platform/crc32.h"
#include "platform/image_loader.h"
#include "platform/image_reduce.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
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

SaveChooser& chooserHook()
{
    static SaveChooser c;
    return c;
}

// The desktop opens files through its opener (xdg-open, which the README installs); which program
// it starts for a kind is the desktop's business, and a failure to open says so afterwards.
QString desktopOpener()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

bool desktopHasProgram(const QString&)
{
    return !desktopOpener().isEmpty();
}

bool hasProgram(const QString& mimeType)
{
    return finderHook() ? finderHook()(mimeType) : desktopHasProgram(mimeType);
}

// Hands the file to the desktop's opener. The opener goes on by itself (it may run the program
// until the user closes it); when it ends in failure, because no program opens the kind or the
// program failed, `failed` runs on the window thread. False when the opener did not start.
bool openFile(const QString& path, const std::function<void()>& failed)
{
    lastPath() = path;
    if (openerHook())
        return openerHook()(path);
    const QString opener = desktopOpener();
    return !opener.isEmpty() && Launcher::startWatched(opener, {QUrl::fromLocalFile(path).toString()}, failed);
}

// Text area of an A4 page with 2.5 cm margins, in the writer's 96-per-inch units.
constexpr double kTextWidth = 16.0 / 2.54 * 96;
constexpr double kTextHeight = 24.7 / 2.54 * 96;
// A picture is embedded as it is unless it has more pixels than its size on the page needs at
// kKeepDpi; then it is reduced to kReduceDpi, which is sharper than any print of it.
constexpr double kKeepDpi = 600;
constexpr double kReduceDpi = 300;

// Size on paper (writer units) from the pixels and their resolution, no larger than the text area.
QSizeF paperSize(const QSize& pixels, double dpi)
{
    if (dpi <= 0)
        dpi = 96;
    double w = pixels.width() * 96.0 / dpi, h = pixels.height() * 96.0 / dpi;
    const double shrink = std::min({1.0, kTextWidth / w, kTextHeight / h});
    return QSizeF(w * shrink, h * shrink);
}

QSize pixelsFor(const QSizeF& paper, double dpi)
{
    return QSize(std::max(1, int(std::ceil(paper.width() / 96.0 * dpi))),
                 std::max(1, int(std::ceil(paper.height() / 96.0 * dpi))));
}

bool largerThan(const QSize& pixels, const QSize& need)
{
    return pixels.width() > need.width() || pixels.height() > need.height();
}

// What goes into the document: the stored bytes of a JPEG, or a picture encoded here.
struct Embedded {
    QByteArray bytes;
    QSizeF paper;
};

// ---- a small ODT writer: a ZIP archive of stored (uncompressed) entries -------------------------
// The document is written here rather than by QTextDocumentWriter, which encodes every picture
// again; a scan has to reach the word processor with its own bytes.

class StoredZip {
public:
    void add(const QByteArray& name, const QByteArray& data)
    {
        Entry e{name, Crc32::of(data), quint32(data.size()), quint32(out_.size())};
        put32(0x04034b50);
        put16(20); put16(0); put16(0);             // version, flags, method: stored
        put16(0); put16(0x21);                      // time, date (1980-01-01)
        put32(e.crc); put32(e.size); put32(e.size);
        put16(quint16(name.size())); put16(0);
        out_ += name;
        out_ += data;
        entries_ << e;
    }
    QByteArray finish()
    {
        const quint32 start = quint32(out_.size());
        for (const Entry& e : entries_) {
            put32(0x02014b50);
            put16(20); put16(20); put16(0); put16(0);
            put16(0); put16(0x21);
            put32(e.crc); put32(e.size); put32(e.size);
            put16(quint16(e.name.size())); put16(0); put16(0);
            put16(0); put16(0); put32(0);
            put32(e.offset);
            out_ += e.name;
        }
        const quint32 size = quint32(out_.size()) - start;
        put32(0x06054b50);
        put16(0); put16(0);
        put16(quint16(entries_.size())); put16(quint16(entries_.size()));
        put32(size); put32(start);
        put16(0);
        return out_;
    }

private:
    struct Entry {
        QByteArray name;
        quint32 crc, size, offset;
    };
    void put16(quint16 v) { out_.append(char(v & 0xFF)).append(char(v >> 8)); }
    void put32(quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); }
    QByteArray out_;
    QList<Entry> entries_;
};

QByteArray odtContent(const QString& picture, const QSizeF& paper)
{
    const QString w = QString::number(paper.width() / 96.0 * 2.54, 'f', 3);
    const QString h = QString::number(paper.height() / 96.0 * 2.54, 'f', 3);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
               "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\">"
               "<office:automatic-styles>"
               "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/></style:style>"
               "<style:style style:name=\"fr1\" style:family=\"graphic\"><style:graphic-properties style:vertical-pos=\"top\" "
               "style:vertical-rel=\"baseline\" style:horizontal-pos=\"center\" style:horizontal-rel=\"paragraph\"/></style:style>"
               "</office:automatic-styles>"
               "<office:body><office:text><text:p text:style-name=\"P1\">"
               "<draw:frame draw:style-name=\"fr1\" draw:name=\"picture\" text:anchor-type=\"as-char\" "
               "svg:width=\"%1cm\" svg:height=\"%2cm\" draw:z-index=\"0\">"
               "<draw:image xlink:href=\"%3\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>"
               "</draw:frame></text:p></office:text></office:body></office:document-content>\n")
        .arg(w, h, picture)
        .toUtf8();
}

QByteArray odtStyles()
{
    // A4 with 2.5 cm margins: the text area the picture was sized for.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
        "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
        "fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" fo:margin-top=\"2.5cm\" fo:margin-bottom=\"2.5cm\" "
        "fo:margin-left=\"2.5cm\" fo:margin-right=\"2.5cm\"/></style:page-layout></office:automatic-styles>"
        "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
        "</office:master-styles></office:document-styles>\n");
}

QByteArray odtManifest(const QString& picture, const QString& pictureType)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
               "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
               "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
               "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
               "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
               "<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"%2\"/>"
               "</manifest:manifest>\n")
        .arg(picture, pictureType)
        .toUtf8();
}

QByteArray encode(const QImage& picture, bool asJpeg)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, asJpeg && !picture.hasAlphaChannel() ? "jpeg" : "png");
    if (asJpeg)
        w.setQuality(90);
    if (!w.write(picture))
        throw VzError(QStringLiteral("Unable to write the picture: %1").arg(w.errorString()));
    return out;
}

Embedded fromImage(const QImage& source, bool jpegLike)
{
    if (source.isNull())
        throw VzError(ImageLoader::badFileMessage());
    const double dpi = source.dotsPerMeterX() > 0 ? source.dotsPerMeterX() * 0.0254 : 96.0;
    Embedded e;
    e.paper = paperSize(source.size(), dpi);
    QImage picture = source;
    if (largerThan(picture.size(), pixelsFor(e.paper, kKeepDpi))) {
        // Area averages straight from the picture's own format, as the prints reduce: a 1-bit
        // page becomes grey without being widened to 32 bits first.
        const QSize target = picture.size().scaled(pixelsFor(e.paper, kReduceDpi), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        picture = ImageReduce::reduced(picture, target);
        if (picture.isNull())
            throw VzError(QStringLiteral("메모리가 부족합니다."));
    }
    e.bytes = encode(picture, jpegLike);
    return e;
}

// The density of a JPEG's JFIF header in dots per inch; 96 without one.
double jfifDpi(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 96;
    const QByteArray h = f.read(20);
    if (h.size() < 18 || quint8(h[0]) != 0xFF || quint8(h[1]) != 0xD8 || quint8(h[2]) != 0xFF || quint8(h[3]) != 0xE0
        || h.mid(6, 5) != QByteArray("JFIF\0", 5))
        return 96;
    const int units = quint8(h[13]);
    const int x = (quint8(h[14]) << 8) | quint8(h[15]);
    if (x <= 0)
        return 96;
    if (units == 1)
        return x;
    if (units == 2)
        return x * 2.54;
    return 96;
}

Embedded fromFile(const QString& path)
{
    const ImageLoader::Probe probe = ImageLoader::probe(path);
    const bool jpeg = probe.format == "jpeg" || probe.format == "jpg";
    if (!jpeg)
        return fromImage(ImageLoader::load(path, 0, probe), false);   // re-encoded as PNG anyway
    // A JPEG: its resolution is the density of its JFIF header (a decoded picture would be
    // reduced first and carry a scaled density).
    const double dpi = jfifDpi(path);
    Embedded e;
    e.paper = paperSize(probe.size, dpi);
    if (largerThan(probe.size, pixelsFor(e.paper, kKeepDpi))) {
        // More than the page can show: a reduced decode (cheap for JPEG), then encoded.
        e.bytes = encode(ImageLoader::loadPreview(path, pixelsFor(e.paper, kReduceDpi), 0, probe), true);
        return e;
    }
    // A JPEG scan goes in as it is stored: the same bytes, no second compression.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw VzError(ImageLoader::badFileMessage());
    e.bytes = f.readAll();
    return e;
}

void writeEmbedded(const Embedded& e, const QString& odtPath)
{
    const bool jpeg = e.bytes.startsWith("\xFF\xD8");
    const QString picture = jpeg ? QStringLiteral("Pictures/picture.jpg") : QStringLiteral("Pictures/picture.png");
    StoredZip zip;
    zip.add("mimetype", odtMimeType().toLatin1());   // first and stored, as the format asks
    zip.add("META-INF/manifest.xml", odtManifest(picture, jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("image/png")));
    zip.add("styles.xml", odtStyles());
    zip.add("content.xml", odtContent(picture, e.paper));
    zip.add(picture.toLatin1(), e.bytes);
    QDir().mkpath(QFileInfo(odtPath).absolutePath());
    QFile f(odtPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(zip.finish()) < 0 || !f.flush()) {
        f.close();
        QFile::remove(odtPath);
        throw VzError(QStringLiteral("Unable to write to %1").arg(odtPath));
    }
}

// Runs `work` on a worker thread while the window thread keeps painting; rethrows its error here.
void offWindowThread(const std::function<void()>& work)
{
    QString error;
    bool failed = false;
    auto job = [&] {
        try {
            work();
        } catch (const VzError& e) {
            failed = true;
            error = e.text();
        } catch (const std::exception& e) {
            failed = true;
            error = QString::fromLocal8Bit(e.what());
        }
    };
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        job();
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run(job));
        if (!watcher.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        watcher.waitForFinished();
        QApplication::restoreOverrideCursor();
    }
    if (failed)
        throw VzError(error);
}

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
    writeEmbedded(fromFile(picturePath), odtPath);
}

void writeWordDocument(const QImage& source, const QString& odtPath, const QString& pictureSuffix)
{
    const QString suffix = pictureSuffix.toLower();
    writeEmbedded(fromImage(source, suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg")), odtPath);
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

QString notOpenedMessage(const QString& missing, const QString& path)
{
    return missing + QStringLiteral("\n파일은 다음 위치에 저장되었습니다:\n") + QDir::toNativeSeparators(path);
}

QString defaultExportFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && (QFileInfo(docs).isDir() || QDir().mkpath(docs)))
        return docs;
    return QDir::homePath();
}

QString suggestedName(const QString& stem, const QString& suffix)
{
    return stem + QLatin1Char('-') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))
         + QLatin1Char('.') + suffix;
}

QString chooseExportPath(QWidget* parent, const QString& stem, const QString& suffix)
{
    const QString name = suggestedName(stem, suffix);
    QString path;
    if (chooserHook()) {
        path = chooserHook()(parent, defaultExportFolder() + QLatin1Char('/') + name);
    } else {
        const QString filter = suffix == QLatin1String("odt") ? QStringLiteral("ODF 문서 (*.odt)")
                                                             : QStringLiteral("Excel 통합 문서 (*.xlsx)");
        QFileDialog dlg(parent ? parent : QApplication::activeWindow(), QStringLiteral("내보낼 파일 저장"),
                        defaultExportFolder(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(suffix);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.selectFile(name);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            path = dlg.selectedFiles().constFirst();
    }
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    return path;
}

bool wordProcessorAvailable() { return hasProgram(odtMimeType()); }
bool spreadsheetAvailable() { return hasProgram(xlsxMimeType()); }

namespace {
// Writes through a temporary file beside the target and replaces the target only when complete.
void writeInPlace(const QString& path, const std::function<void(const QString&)>& write)
{
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    try {
        write(part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw VzError(QStringLiteral("Unable to write to %1").arg(path));
    }
}

bool handOver(QWidget* parent, const QString& path, const QString& missing)
{
    // The file stays where the user saved it: the message says where, for another program.
    const QPointer<QWidget> window(parent);
    // The warning icon: nothing failed that the clerk did, and the file is saved.
    const auto tell = [window, path, missing] { Msg::warning(window, notOpenedMessage(missing, path)); };
    if (openFile(path, tell))
        return true;
    tell();
    return false;
}
}

bool toWordProcessor(QWidget* parent, const QString& picturePath)
{
    if (!wordProcessorAvailable()) {
        Msg::warning(parent, wordMissingMessage());
        return false;
    }
    const QString path = chooseExportPath(parent, QStringLiteral("그림"), QStringLiteral("odt"));
    if (path.isEmpty())
        return false;
    offWindowThread([&] { writeInPlace(path, [&](const QString& p) { writeWordDocument(picturePath, p); }); });
    return handOver(parent, path, wordMissingMessage());
}

bool toWordProcessor(QWidget* parent, const QImage& picture)
{
    if (!wordProcessorAvailable()) {
        Msg::warning(parent, wordMissingMessage());
        return false;
    }
    const QString path = chooseExportPath(parent, QStringLiteral("그림"), QStringLiteral("odt"));
    if (path.isEmpty())
        return false;
    offWindowThread([&] { writeInPlace(path, [&](const QString& p) { writeWordDocument(picture, p); }); });
    return handOver(parent, path, wordMissingMessage());
}

bool toSpreadsheet(QWidget* parent, const QStringList& header, const QList<QStringList>& rows, const QString& name)
{
    if (rows.isEmpty())
        return false;
    if (!spreadsheetAvailable()) {
        Msg::warning(parent, spreadsheetMissingMessage());
        return false;
    }
    const QString path = chooseExportPath(parent, name.isEmpty() ? QStringLiteral("목록") : name, QStringLiteral("xlsx"));
    if (path.isEmpty())
        return false;
    // The list's empty last row goes along, framed like the others.
    QList<QStringList> withEmpty = rows;
    withEmpty.append(QStringList());
    writeInPlace(path, [&](const QString& p) { writeSpreadsheet(header, withEmpty, p); });
    return handOver(parent, path, spreadsheetMissingMessage());
}

void setSaveChooser(SaveChooser chooser) { chooserHook() = std::move(chooser); }

} // namespace OfficeExport
