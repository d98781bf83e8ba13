/*
 * Picture tools of the survey-map view. Each tool takes a bare QImage, brings it to 32-bit pixels
 * through readable(), walks its scan lines once and returns a new RGB32 picture with every alpha
 * byte forced opaque; the input is only read. separation() gives the CMYK of one pixel and is
 * reused by replaceColour() to test every pixel against a picked target. scaleChangePicture()
 * takes its size from scaleChangeSize(), which turns scale codes into denominators through CkStore
 * and throws VzError when either denominator is missing.
 */
#include "bundles/ck_tools.h"

#include "bundles/ck_store.h"
#include "platform/vz_error.h"

#include <algorithm>
#include <cmath>

namespace CkTools {
namespace {

// The picture as 32-bit pixels that can be read line by line.
QImage readable(const QImage& picture) {
    // RGB32 and ARGB32 already hold one QRgb per pixel, so they pass through as they are; any
    // other format is converted, so the loops below can cast each scan line to QRgb.
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32) return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

Cmyk separation(QRgb colour) {
    // Pure red (255,0,0) gives C'=0, M'=255, Y'=255, K=0, so C=0, M=255, Y=255, K=0. Mid grey
    // (128,128,128) gives C'=M'=Y'=127 and K=127, so C=M=Y=0 and only K remains.
    const int c1 = 255 - qRed(colour), m1 = 255 - qGreen(colour), y1 = 255 - qBlue(colour);
    const int k = std::min({c1, m1, y1});
    return {c1 - k, m1 - k, y1 - k, k};
}

QString hexText(QRgb colour) {
    // Each channel is padded to two hex digits: qRgb(10,171,255) gives "$000AABFF". toUpper only
    // changes the letters, so the "$00" prefix stays as it is.
    return QStringLiteral("$00%1%2%3")
        .arg(qRed(colour), 2, 16, QLatin1Char('0'))
        .arg(qGreen(colour), 2, 16, QLatin1Char('0'))
        .arg(qBlue(colour), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QImage blackAndWhite(const QImage& picture, int threshold) {
    if (picture.isNull()) return picture;
    const QImage src = readable(picture);
    QImage out(src.size(), QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb p = in[x];
            // The test is strictly above the threshold. With the window's default of 220,
            // (230,10,10) turns white because 230 > 220, while (220,220,220) turns black.
            o[x] = std::max({qRed(p), qGreen(p), qBlue(p)}) > threshold ? white : black;
        }
    }
    return out;
}

QImage replaceColour(const QImage& picture, const Cmyk& t, int d, QRgb replacement) {
    if (picture.isNull()) return picture;
    const QImage src = readable(picture);
    QImage out(src.size(), QImage::Format_RGB32);
    // The alpha byte is forced, so the replacement is opaque even when the caller passes a colour
    // whose top byte is zero.
    const QRgb with = replacement | 0xff000000u;
    // Both ends are included: a target of 100 with d = 10 accepts 90 through 110.
    auto within = [d](int v, int target) { return v >= target - d && v <= target + d; };
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const Cmyk s = separation(in[x]);
            // A pixel is replaced only when all four channels match. The others are copied with
            // their alpha forced opaque, so an ARGB32 source also comes out opaque.
            o[x] = within(s.c, t.c) && within(s.m, t.m) && within(s.y, t.y) && within(s.k, t.k)
                       ? with
                       : (in[x] | 0xff000000u);
        }
    }
    return out;
}

QImage leftHalf(const QImage& picture) {
    const int half = picture.width() / 2;
    // The page is at least 1 x 1, so a picture 0 or 1 pixel wide still gives a valid white page.
    // For a width of 7, half is 3: columns 0..1 are copied and column 2 stays white.
    QImage out(std::max(half, 1), std::max(picture.height(), 1), QImage::Format_RGB32);
    out.fill(Qt::white);
    // When half is below 2, the range 0 .. half - 2 is empty, so the white page is returned
    // unchanged.
    if (half < 2) return out;
    const QImage src = readable(picture);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x <= half - 2; ++x) o[x] = in[x] | 0xff000000u;
    }
    return out;
}

QImage rightHalf(const QImage& picture) {
    const int half = picture.width() / 2;
    QImage out(std::max(half, 1), std::max(picture.height(), 1), QImage::Format_RGB32);
    out.fill(Qt::white);
    if (half < 2) return out;
    const QImage src = readable(picture);
    const int from = half, count = picture.width() - half;   // source columns
    const int to = half - 1;                                  // target columns 0 .. half - 2
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The 64-bit product keeps wide scans from overflowing. For a width of 10, half = 5, count
        // = 5 and to = 4: target columns 0..3 read source columns 5, 6, 7 and 8. Source column 9
        // is never read, and target column 4 stays white.
        for (int x = 0; x < to; ++x) o[x] = in[from + int(qint64(x) * count / to)] | 0xff000000u;
    }
    return out;
}

QSize scaleChangeSize(const QSize& size, int storedCode, int chosenCode) {
    const int s = CkStore::scaleDenominator(storedCode);
    const int g = CkStore::scaleDenominator(chosenCode);
    // Either code giving a denominator of 0 or less stops the print here, before any size is
    // worked out.
    if (s <= 0 || g <= 0) throw VzError(QStringLiteral("축척이 설정되지 않았습니다! 축척을 확인하십시오."));
    // Both branches scale by s / g. With s = 500 and g = 1000, f = 2 and 2000 x 1000 becomes 1000
    // x 500. With s = 1000 and g = 500, the same size doubles to 4000 x 2000.
    if (chosenCode >= storedCode) {
        const double f = double(g) / s;
        // Fractions are dropped, so a very small picture at a much smaller scale can come out 0
        // wide or high; both callers test for that.
        return QSize(int(std::trunc(size.width() / f)), int(std::trunc(size.height() / f)));
    }
    const double f = double(s) / g;
    return QSize(int(std::trunc(size.width() * f)), int(std::trunc(size.height() * f)));
}

QImage scaleChangePicture(const QImage& picture, int storedCode, int chosenCode) {
    const QSize to = scaleChangeSize(picture.size(), storedCode, chosenCode);
    if (to.isEmpty()) throw VzError(QStringLiteral("출력할 그림의 크기가 0입니다."));
    // An unchanged size skips resampling and only normalises the format.
    if (to == picture.size()) return readable(picture);
    return readable(picture).scaled(to, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace CkTools
