/*
 * Draws the demo home's pictures with QPainter and saves them. page() makes a blank sheet at kDpi,
 * and mm() turns the millimetre layout of each drawing into pixels of that sheet, so every
 * document picture keeps its paper size when printed at 300 dpi; banner, marker and overlayPicture
 * use fixed pixel sizes instead. saveJpeg encodes a picture in memory, splices in the block from
 * exifResolution and writes the file in one commit. boundaryRegisterPdf paints the same kind of
 * layout on a QPdfWriter set to the same resolution, so mm() holds there as well.
 */
#include "demo_pictures.h"

#include "platform/vz_error.h"

#include <QBuffer>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>

namespace DemoPictures {

namespace {

// The family is only requested, and Qt substitutes another when it is not installed; sizes are in
// pixels, so callers pass mm() values to size text on the page.
QFont font(int pixelSize, bool bold = false, bool serif = false) {
    QFont f(serif ? QStringLiteral("Noto Serif CJK KR") : QStringLiteral("Noto Sans CJK KR"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Rounds to the nearest pixel: mm(25.4) is 300, and an A4 page of 210 by 297 mm becomes 2480 by
// 3508 pixels.
int mm(double v) { return int(v * kDpi / 25.4 + 0.5); }

// An EXIF block with XResolution, YResolution (300/1) and ResolutionUnit (inch), so that readers
// of EXIF find the resolution the JFIF header also carries.
QByteArray exifResolution() {
    // A little-endian TIFF structure: the "II" byte-order mark, the magic 42 and offset 8 for the
    // first IFD, which follows at once.
    QByteArray tiff;
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); tiff.append(b, 2); };
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); tiff.append(b, 4); };
    tiff.append("II", 2);
    u16(42);
    u32(8);          // first IFD
    u16(3);          // entries
    // The two rationals are stored after the IFD: 8 header bytes, 2 for the entry count, 3 entries
    // of 12 bytes and 4 for the next-IFD offset give offset 50, and the second rational, 8 bytes
    // on, sits at 58.
    const quint32 data = 8 + 2 + 3 * 12 + 4;
    u16(0x011A); u16(5); u32(1); u32(data);       // XResolution, RATIONAL
    u16(0x011B); u16(5); u32(1); u32(data + 8);   // YResolution, RATIONAL
    // A SHORT fits in the entry's 4-byte value field, so the unit is written inline and padded
    // with a zero SHORT.
    u16(0x0128); u16(3); u32(1); u16(2); u16(0);  // ResolutionUnit = inch
    u32(0);          // no next IFD
    u32(kDpi); u32(1);
    u32(kDpi); u32(1);
    // The APP1 payload starts with "Exif" and two zero bytes; the big-endian length counts itself
    // and the payload but not the FF E1 marker, so 6 + 66 TIFF bytes + 2 gives 74.
    QByteArray seg("Exif\0\0", 6);
    seg += tiff;
    QByteArray out;
    out.append(char(0xFF)).append(char(0xE1));
    const quint16 len = quint16(seg.size() + 2);
    out.append(char(len >> 8)).append(char(len & 0xFF));
    return out + seg;
}

// A sheet of paper at 300 dpi. The resolution is set here, while the picture has one owner:
// setting it later on a shared copy (saveJpeg) would copy the whole page first.
QImage page(int wmm, int hmm, QColor paper) {
    QImage img(mm(wmm), mm(hmm), QImage::Format_RGB32);
    img.setDotsPerMeterX(kDotsPerMeter);
    img.setDotsPerMeterY(kDotsPerMeter);
    img.fill(paper);
    return img;
}

void title(QPainter& p, const QRect& r, const QString& text, int px) {
    p.setFont(font(px, true, true));
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace

// Taken by value, so the caller's picture is left as it is; pictures not made by page() receive
// the 300-dpi resolution here.
void saveJpeg(QImage img, const QString& path) {
    img.setDotsPerMeterX(kDotsPerMeter);
    img.setDotsPerMeterY(kDotsPerMeter);
    QByteArray bytes;
    {
        // Encoded in memory at quality 85 so the EXIF block can be inserted before anything
        // reaches the disk; an encoding failure throws before the file is touched.
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!img.save(&buf, "JPEG", 85)) throw VzError(QStringLiteral("cannot encode %1").arg(path));
    }
    // Put the EXIF block after the JFIF header (or right after SOI when there is none).
    int at = 2;
    // Bytes 0-1 are SOI; when an APP0 marker follows, its big-endian length at bytes 4-5 covers
    // the segment from byte 4 on, so a length of 16 puts the EXIF block at 20.
    if (bytes.size() > 6 && uchar(bytes[2]) == 0xFF && uchar(bytes[3]) == 0xE0)
        at = 4 + ((uchar(bytes[4]) << 8) | uchar(bytes[5]));
    bytes.insert(at, exifResolution());
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failure leaves
    // no half-written JPEG at path.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw VzError(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

// A land register card: ruled table of owners and area changes.
QImage cardPage(bool front, const QString& village, const QString& lot) {
    QImage img = page(148, 210, QColor(252, 248, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 60, 40), mm(0.5)));
    const QRect frame(mm(8), mm(8), img.width() - mm(16), img.height() - mm(16));
    p.drawRect(frame);
    p.setPen(QColor(120, 40, 30));
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(18)), front ? QStringLiteral("토 지 대 장") : QStringLiteral("토지대장 (뒷면)"), mm(8));
    p.setFont(font(mm(3.2)));
    p.drawText(QRect(frame.left() + mm(3), frame.top() + mm(20), frame.width(), mm(6)), Qt::AlignLeft,
               QStringLiteral("소재: %1   지번: %2   축척: 1/1200").arg(village, lot));
    p.setPen(QPen(QColor(150, 60, 40), mm(0.25)));
    const int top = frame.top() + mm(30);
    const int rowH = mm(9);
    // Only whole rows below the header count: the frame ends at pixel 2384 and the table starts at
    // 448, so with 106-pixel rows it holds 18 rows.
    const int rows = (frame.bottom() - top) / rowH;
    for (int i = 0; i <= rows; ++i) p.drawLine(frame.left(), top + i * rowH, frame.right(), top + i * rowH);
    const int cols[] = {22, 48, 70, 100};
    for (int c : cols) p.drawLine(frame.left() + mm(c), top, frame.left() + mm(c), top + rows * rowH);
    p.setPen(QColor(120, 40, 30));
    p.setFont(font(mm(3), true));
    const QStringList head{QStringLiteral("연월일"), QStringLiteral("사유"), QStringLiteral("면적"), QStringLiteral("소유자"), QStringLiteral("비고")};
    // Left edges of the five columns in mm; the last column has no rule on its right, so its
    // header spans from 100 mm to the frame's right side.
    const int x0[] = {0, 22, 48, 70, 100};
    for (int i = 0; i < 5; ++i)
        p.drawText(QRect(frame.left() + mm(x0[i]), top, (i < 4 ? mm(x0[i + 1] - x0[i]) : frame.right() - frame.left() - mm(100)), rowH),
                   Qt::AlignCenter, head[i]);
    p.setPen(QColor(40, 40, 110));
    p.setFont(font(mm(3), false, true));
    const QStringList dates{QStringLiteral("1975.03.02"), QStringLiteral("1988.11.20"), QStringLiteral("2003.06.14")};
    const QStringList names{QStringLiteral("김 하늘"), QStringLiteral("이 바람"), QStringLiteral("박 구름")};
    // Rows 1 to 3 below the header get a date, a reason (the category on the front, a transfer on
    // the back), an area of 330, 342 or 354 ㎡ and an owner.
    for (int i = 0; i < 3; ++i) {
        const int y = top + (i + 1) * rowH;
        p.drawText(QRect(frame.left() + mm(1), y, mm(21), rowH), Qt::AlignCenter, dates[i]);
        p.drawText(QRect(frame.left() + mm(22), y, mm(26), rowH), Qt::AlignCenter, front ? QStringLiteral("대") : QStringLiteral("소유권이전"));
        p.drawText(QRect(frame.left() + mm(48), y, mm(22), rowH), Qt::AlignCenter, QString::number(330 + 12 * i) + QStringLiteral("㎡"));
        p.drawText(QRect(frame.left() + mm(70), y, mm(30), rowH), Qt::AlignCenter, names[i]);
    }
    return img;
}

// A survey result map: parcels with lot numbers, a north arrow and a scale bar.
QImage surveyMap() {
    QImage img = page(297, 210, QColor(250, 250, 245));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, mm(0.5)));
    const QRect frame(mm(10), mm(10), img.width() - mm(20), img.height() - mm(20));
    p.drawRect(frame);
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(16)), QStringLiteral("측 량 결 과 도"), mm(7));
    // Parcels: a street grid with lots.
    p.setPen(QPen(QColor(200, 0, 0), mm(0.35)));
    p.setFont(font(mm(4), true));
    const QPoint o(frame.left() + mm(30), frame.top() + mm(30));
    int lot = 120;
    // Fifteen 40 mm cells on a 42 mm pitch, numbered 120 to 134 row by row; odd columns drop the
    // top right corner 3 mm and odd rows move the bottom left corner 2 mm in, so neighbours differ
    // in shape.
    for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
            const QRect r(o.x() + gx * mm(42), o.y() + gy * mm(42), mm(40), mm(40));
            QPolygon poly;
            poly << r.topLeft() << QPoint(r.right(), r.top() + mm(3 * (gx % 2))) << r.bottomRight()
                 << QPoint(r.left() + mm(2 * (gy % 2)), r.bottom());
            p.drawPolygon(poly);
            // Only the middle cell, lot 120 + 1·5 + 2 = 127, gets a branch number and reads
            // "127-1".
            p.drawText(r, Qt::AlignCenter, QString::number(lot++) + (gx == 2 && gy == 1 ? QStringLiteral("-1") : QString()));
        }
    // North arrow and scale bar.
    p.setPen(QPen(Qt::black, mm(0.4)));
    const QPoint n(frame.right() - mm(20), frame.top() + mm(30));
    p.drawLine(n, n + QPoint(0, mm(20)));
    p.drawLine(n, n + QPoint(-mm(3), mm(6)));
    p.drawLine(n, n + QPoint(mm(3), mm(6)));
    p.setFont(font(mm(4), true));
    p.drawText(QRect(n.x() - mm(5), n.y() - mm(8), mm(10), mm(7)), Qt::AlignCenter, QStringLiteral("N"));
    const int sx = frame.right() - mm(70), sy = frame.bottom() - mm(15);
    // Five 10 mm bars alternating black and white, outlined afterwards as one 50 mm bar.
    for (int i = 0; i < 5; ++i) p.fillRect(QRect(sx + i * mm(10), sy, mm(10), mm(2)), i % 2 ? Qt::white : Qt::black);
    p.drawRect(QRect(sx, sy, mm(50), mm(2)));
    p.setFont(font(mm(3)));
    p.drawText(QRect(sx, sy + mm(3), mm(60), mm(6)), Qt::AlignLeft, QStringLiteral("축척 1/1200   0 - 60m"));
    p.drawText(QRect(frame.left() + mm(4), frame.bottom() - mm(12), mm(150), mm(8)), Qt::AlignLeft,
               QStringLiteral("벨모르읍 중앙리 120 ~ 134   측량자: 김 측량   검사자: 이 검사"));
    return img;
}

// An area measurement sheet: a ruled table of parcels and areas.
QImage areaSheet(const QList<AreaRow>& rows) {
    QImage img = page(210, 297, Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, mm(0.4)));
    const QRect frame(mm(15), mm(15), img.width() - mm(30), img.height() - mm(30));
    p.drawRect(frame);
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(20)), QStringLiteral("면 적 측 정 부"), mm(8));
    const int top = frame.top() + mm(25), rowH = mm(10);
    p.setPen(QPen(Qt::black, mm(0.2)));
    // Twenty-one rules make a header row and 19 data rows, so the loop below stops at r < 20 and
    // draws at most 19 lots, dropping any later rows.
    for (int i = 0; i <= 20; ++i) p.drawLine(frame.left(), top + i * rowH, frame.right(), top + i * rowH);
    for (int c : {30, 70, 110, 150}) p.drawLine(frame.left() + mm(c), top, frame.left() + mm(c), top + 20 * rowH);
    p.setFont(font(mm(3.5)));
    const QStringList head{QStringLiteral("지번"), QStringLiteral("지목"), QStringLiteral("측정1(㎡)"), QStringLiteral("측정2(㎡)"), QStringLiteral("결정(㎡)")};
    const int x0[] = {0, 30, 70, 110, 150};
    for (int i = 0; i < 5; ++i) p.drawText(QRect(frame.left() + mm(x0[i]), top, mm(35), rowH), Qt::AlignCenter, head[i]);
    for (int r = 1; r <= rows.size() && r < 20; ++r) {
        const int y = top + r * rowH;
        // Sample areas grow with the row: row 1 gives 287.5 and 287.9 as the two measurements and
        // 288 as the decided area; row 2 gives 325.0, 325.4 and 325.
        const double a = 250.0 + r * 37.5;
        p.drawText(QRect(frame.left(), y, mm(30), rowH), Qt::AlignCenter, rows[r - 1].lot);
        p.drawText(QRect(frame.left() + mm(30), y, mm(40), rowH), Qt::AlignCenter, rows[r - 1].jimok);
        p.drawText(QRect(frame.left() + mm(70), y, mm(40), rowH), Qt::AlignCenter, QString::number(a, 'f', 1));
        p.drawText(QRect(frame.left() + mm(110), y, mm(40), rowH), Qt::AlignCenter, QString::number(a + 0.4, 'f', 1));
        p.drawText(QRect(frame.left() + mm(150), y, mm(30), rowH), Qt::AlignCenter, QString::number(qRound(a)));
    }
    return img;
}

// A map sheet: a cadastral map with irregular parcels and a sheet number.
QImage mapSheet(const QString& heading) {
    QImage img = page(297, 210, QColor(245, 245, 235));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, mm(0.5)));
    const QRect frame(mm(10), mm(10), img.width() - mm(20), img.height() - mm(20));
    p.drawRect(frame);
    p.setFont(font(mm(5), true, true));
    p.drawText(QRect(frame.left() + mm(5), frame.top() + mm(3), mm(150), mm(10)), Qt::AlignLeft,
               heading);
    QRandomGenerator rng(7);   // the same sheet every time
    p.setPen(QPen(QColor(20, 20, 20), mm(0.3)));
    p.setFont(font(mm(3)));
    int lot = 1;
    for (int gy = 0; gy < 4; ++gy)
        for (int gx = 0; gx < 7; ++gx) {
            const int x = frame.left() + mm(12) + gx * mm(38), y = frame.top() + mm(20) + gy * mm(40);
            // Each corner is pulled inward by 0 to 4 whole millimetres (bounded excludes 5) inside
            // a 36 by 38 mm cell on a 38 by 40 mm pitch, so neighbouring parcels never overlap.
            auto j = [&] { return mm(rng.bounded(0, 5)); };
            QPolygon poly;
            poly << QPoint(x + j(), y + j()) << QPoint(x + mm(36) - j(), y + j()) << QPoint(x + mm(36) - j(), y + mm(38) - j())
                 << QPoint(x + j(), y + mm(38) - j());
            p.drawPolygon(poly);
            // Lots run 1 to 28 row by row; columns 0, 3 and 6 are labelled "전", the others "대".
            p.drawText(poly.boundingRect(), Qt::AlignCenter, QString::number(lot++) + (gx % 3 ? QStringLiteral("대") : QStringLiteral("전")));
        }
    return img;
}

// A page of a bound book of resolutions.
QImage bookPage(int n, const QString& place) {
    QImage img = page(210, 297, QColor(250, 250, 250));
    QPainter p(&img);
    p.setPen(Qt::black);
    const QRect frame(mm(20), mm(20), img.width() - mm(40), img.height() - mm(40));
    // Page 1 is the cover: its title is centred in the whole frame and nothing else is drawn.
    if (n == 1) {
        title(p, frame, QStringLiteral("토지이동결의서\n\n2012년  제1권"), mm(10));
        return img;
    }
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(20)), QStringLiteral("토 지 이 동 결 의 서"), mm(7));
    p.setFont(font(mm(4)));
    p.drawText(QRect(frame.left(), frame.top() + mm(30), frame.width(), mm(10)), Qt::AlignLeft,
               QStringLiteral("이동종목: 분할     소재: %1").arg(place));
    p.setPen(QPen(Qt::black, mm(0.25)));
    // Twelve rules 12 mm apart, starting 50 mm below the frame's top, then the page number at the
    // bottom right.
    for (int i = 0; i < 12; ++i) p.drawLine(frame.left(), frame.top() + mm(50 + i * 12), frame.right(), frame.top() + mm(50 + i * 12));
    p.drawText(QRect(frame.left(), frame.bottom() - mm(20), frame.width(), mm(10)), Qt::AlignRight, QStringLiteral("- %1 -").arg(n));
    return img;
}

QImage registerPage(const QString& heading, const QStringList& lines, int number) {
    QImage img = page(210, 297, QColor(250, 250, 246));
    QPainter p(&img);
    p.setPen(Qt::black);
    const QRect frame(mm(20), mm(20), img.width() - mm(40), img.height() - mm(40));
    p.drawRect(frame);
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(22)), heading, mm(8));
    p.setFont(font(mm(4.5)));
    int y = frame.top() + mm(35);
    // Each line gets a 10 mm band and the next starts 14 mm lower, so the eight rules after the
    // text begin 10 mm below where a further line would start.
    for (const QString& line : lines) {
        p.drawText(QRect(frame.left() + mm(8), y, frame.width() - mm(16), mm(10)), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += mm(14);
    }
    p.setPen(QPen(Qt::black, mm(0.25)));
    for (int i = 0; i < 8; ++i) p.drawLine(frame.left(), y + mm(10 + i * 12), frame.right(), y + mm(10 + i * 12));
    p.drawText(QRect(frame.left(), frame.bottom() - mm(20), frame.width() - mm(5), mm(10)), Qt::AlignRight,
               QStringLiteral("- %1 -").arg(number));
    return img;
}

QImage banner(const QString& text, QColor back) {
    // Fixed pixel size with no resolution set; word wrap lets a long notice break onto several
    // lines inside the 800 by 600 picture.
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(back);
    QPainter p(&img);
    p.setPen(Qt::darkGray);
    p.setFont(font(36, true));
    p.drawText(img.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    return img;
}

QImage marker(QColor colour, const QString& text) {
    // Stamps are opaque bitmaps: a white ground under the mark.
    QImage img(160, 160, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A ring of radius 60 around the centre (80, 80), a cross reaching to 8 pixels from each edge,
    // and the text in the band from y 96 to 136.
    p.setPen(QPen(colour, 6));
    p.drawEllipse(QPointF(80, 80), 60, 60);
    p.drawLine(80, 8, 80, 152);
    p.drawLine(8, 80, 152, 80);
    p.setFont(font(28, true));
    p.drawText(QRect(0, 96, 160, 40), Qt::AlignCenter, text);
    return img;
}

// The boundary-point register: an A4 page in Korean with the place and the points' coordinates.
QByteArray boundaryRegisterPdf(const QString& place, const QList<QStringList>& points) {
    QByteArray pdf;
    QBuffer buf(&pdf);
    buf.open(QIODevice::WriteOnly);
    {
        // The writer and its painter live in this block so that leaving it ends the painting and
        // finishes the PDF into pdf before it is returned; the painter, declared last, is
        // destroyed first.
        QPdfWriter writer(&buf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // With the resolution at kDpi, the same mm() units used for the images lay out the A4
        // page.
        writer.setResolution(kDpi);
        writer.setTitle(QStringLiteral("지상경계점등록부"));
        writer.setCreator(QStringLiteral("vzadmin"));
        QPainter p(&writer);
        // A4 less 20 mm on each side: 210 - 40 = 170 and 297 - 40 = 257.
        const QRect frame(mm(20), mm(20), mm(170), mm(257));
        p.setPen(QPen(Qt::black, mm(0.4)));
        p.drawRect(frame);
        title(p, QRect(frame.left(), frame.top(), frame.width(), mm(22)), QStringLiteral("지상경계점등록부"), mm(8));
        p.setFont(font(mm(4)));
        const QStringList lines{QStringLiteral("토지 소재: %1").arg(place),
                                QStringLiteral("좌표계: 세계측지계 중부원점 (EPSG:5186)"),
                                QStringLiteral("경계점 좌표 (단위: m)")};
        int y = frame.top() + mm(30);
        for (const QString& line : lines) {
            p.drawText(QRect(frame.left() + mm(8), y, frame.width() - mm(16), mm(8)), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += mm(10);
        }
        const int rowH = mm(9), x0 = frame.left() + mm(8), widths[] = {mm(30), mm(62), mm(62)};
        const QStringList head{QStringLiteral("점번호"), QStringLiteral("X (북)"), QStringLiteral("Y (동)")};
        p.setPen(QPen(Qt::black, mm(0.25)));
        // Row 0 is the header, then one row per point; cells.value yields an empty string for a
        // point with fewer than three entries, and the three columns take 30 + 62 + 62 = 154 mm of
        // the 170 mm frame.
        for (int r = 0; r <= points.size(); ++r) {
            const QStringList& cells = r == 0 ? head : points[r - 1];
            int x = x0;
            for (int c = 0; c < 3; ++c) {
                const QRect cell(x, y + r * rowH, widths[c], rowH);
                p.drawRect(cell);
                p.drawText(cell, Qt::AlignCenter, cells.value(c));
                x += widths[c];
            }
        }
    }
    return pdf;
}

// The fixed picture that the GDB view lays over its viewer ("오버랩"): a coordinate grid.
QImage overlayPicture() {
    QImage img(1200, 900, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(QColor(0, 120, 200), 2));
    // Inclusive bounds draw lines every 100 pixels from 0 to 1200 and from 0 to 900: 13 vertical
    // and 10 horizontal; the label sits centred 20 pixels above the bottom.
    for (int x = 0; x <= img.width(); x += 100) p.drawLine(x, 0, x, img.height());
    for (int y = 0; y <= img.height(); y += 100) p.drawLine(0, y, img.width(), y);
    p.setFont(font(28, true));
    p.drawText(img.rect().adjusted(0, 0, 0, -20), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("도곽 63-56"));
    return img;
}

} // namespace DemoPictures
