#pragma once
// The survey-map view's own picture tools, on a bare picture: black and white with a threshold,
// the colour separation of a picked pixel, colour replacement, the two halves of the A3 split
// print and the size of a print at another scale.
//
// Every tool reads the picture once over its scan lines and returns a new picture (the window
// swaps it in at the end); the result is 32-bit with opaque pixels only.
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

namespace CkTools {

// C, M, Y and K of a colour, each 0..255: C' = 255 - R, M' = 255 - G, Y' = 255 - B,
// K = min(C', M', Y'), C = C' - K, M = M' - K, Y = Y' - K.
struct Cmyk {
    int c = 0, m = 0, y = 0, k = 0;
    bool operator==(const Cmyk&) const = default;
};
Cmyk separation(QRgb colour);
// "$00" + red, green, blue as upper-case hexadecimal pairs: "$00FF0000" for pure red.
QString hexText(QRgb colour);

// Pixels whose largest channel is above `threshold` become white, the others black.
QImage blackAndWhite(const QImage& picture, int threshold);

// Pixels whose C, M, Y and K all lie within target - tolerance .. target + tolerance (both
// included) become `replacement` (opaque).
QImage replaceColour(const QImage& picture, const Cmyk& target, int tolerance, QRgb replacement);
inline constexpr int kWhiteTolerance = 10;   // "변경 (흰색)"

// The A3 split print: each half is a picture of trunc(width / 2) x height. The left one holds image
// columns 0 .. half - 2 on the same columns, the right one image columns half .. width - 1
// stretched onto columns 0 .. half - 2; the last column of both stays white.
QImage leftHalf(const QImage& picture);
QImage rightHalf(const QImage& picture);

// The size of a print at another scale: s, g the denominators of the stored and the chosen scale.
// When the chosen code is at or above the stored one both sides are divided by g / s, otherwise
// multiplied by s / g; fractions dropped. A scale "0" on either side throws VzError.
QSize scaleChangeSize(const QSize& size, int storedCode, int chosenCode);
// The picture drawn into the new size, nearest neighbour.
QImage scaleChangePicture(const QImage& picture, int storedCode, int chosenCode);

} // namespace CkTools
