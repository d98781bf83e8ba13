// Picture operations over scan lines: brightness, black-and-white, rotation.
#include "viewer/image_tools.h"

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <array>

namespace {

std::array<uchar, 256> brightnessTable(int step) {
    std::array<uchar, 256> t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = uchar(std::clamp(v + step, 0, 255));
    return t;
}

bool isPaletted(const QImage& img) {
    return img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB
           || img.format() == QImage::Format_Indexed8;
}

} // namespace

namespace ImageOps {

void adjustBrightness(QImage& image, int step) {
    if (image.isNull()) return;
    const auto t = brightnessTable(step);
    if (isPaletted(image)) {
        // The pixels keep their indexes; the colours they stand for change.
        QList<QRgb> table = image.colorTable();
        for (QRgb& c : table) c = qRgba(t[qRed(c)], t[qGreen(c)], t[qBlue(c)], 255);
        image.setColorTable(table);
        return;
    }
    if (image.format() == QImage::Format_Grayscale8) {
        const int w = image.width();
        for (int y = 0; y < image.height(); ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < w; ++x) line[x] = t[line[x]];
        }
        return;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            line[x] = qRgba(t[qRed(c)], t[qGreen(c)], t[qBlue(c)], 255);
        }
    }
}

QImage blackAndWhite(const QImage& src) {
    if (src.isNull()) return QImage();
    QImage out(src.size(), QImage::Format_Mono);
    if (out.isNull()) return QImage();
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    const int w = src.width();
    auto white = [](QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) > 210; };

    // What each source value becomes, for the formats with few values.
    std::array<bool, 256> lut{};
    QImage img = src;
    if (isPaletted(img)) {
        const QList<QRgb> table = img.colorTable();
        for (int i = 0; i < table.size() && i < 256; ++i) lut[size_t(i)] = white(table[i]);
    } else if (img.format() == QImage::Format_Grayscale8) {
        for (int v = 0; v < 256; ++v) lut[size_t(v)] = v > 210;
    } else if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32
               && img.format() != QImage::Format_ARGB32_Premultiplied) {
        img = img.convertToFormat(QImage::Format_RGB32);
    }
    const QImage::Format f = img.format();
    for (int y = 0; y < img.height(); ++y) {
        uchar* o = out.scanLine(y);
        std::fill(o, o + out.bytesPerLine(), uchar(0));
        const uchar* s = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            bool on;
            switch (f) {
            case QImage::Format_Mono: on = lut[(s[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case QImage::Format_MonoLSB: on = lut[(s[x >> 3] >> (x & 7)) & 1]; break;
            case QImage::Format_Indexed8:
            case QImage::Format_Grayscale8: on = lut[s[x]]; break;
            case QImage::Format_ARGB32_Premultiplied:
                on = white(qUnpremultiply(reinterpret_cast<const QRgb*>(s)[x]));
                break;
            default: on = white(reinterpret_cast<const QRgb*>(s)[x]); break;
            }
            if (on) o[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return out;
}

QImage rotated90(const QImage& src) {
    if (src.isNull()) return QImage();
    if (src.format() != QImage::Format_Mono && src.format() != QImage::Format_MonoLSB)
        return src.transformed(QTransform().rotate(90));
    // 1-bit pictures stay 1-bit: pixel (x, y) of W x H goes to (H - 1 - y, x).
    const int w = src.width(), h = src.height();
    QImage out(h, w, QImage::Format_Mono);
    if (out.isNull()) return QImage();
    out.setColorTable(src.colorTable());
    out.setDotsPerMeterX(src.dotsPerMeterY());
    out.setDotsPerMeterY(src.dotsPerMeterX());
    const bool lsb = src.format() == QImage::Format_MonoLSB;
    for (int dy = 0; dy < w; ++dy) {   // destination row = source column x
        uchar* o = out.scanLine(dy);
        std::fill(o, o + out.bytesPerLine(), uchar(0));
        const int x = dy;
        const int byte = x >> 3;
        const int shift = lsb ? (x & 7) : 7 - (x & 7);
        for (int dx = 0; dx < h; ++dx) {
            const uchar* s = src.constScanLine(h - 1 - dx);
            if ((s[byte] >> shift) & 1) o[dx >> 3] |= uchar(0x80 >> (dx & 7));
        }
    }
    return out;
}

void rotate180(QImage& image) {
    if (image.isNull()) return;
    image.mirror(true, true);
}

} // namespace ImageOps
