#pragma once
// The pictures of the demo home: sample scans to register, the documents already registered, the
// work pictures of Lib/ and Tools/. Drawn at 300 dpi with the texts a clerk would read on them.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace DemoPictures {

inline constexpr int kDpi = 300;
inline constexpr int kDotsPerMeter = 11811;   // 300 dpi

// A 300-dpi JPEG whose EXIF block names the resolution too (the viewers read it there). Throws
// VzError when it cannot be written.
void saveJpeg(QImage img, const QString& path);

// A land register card (front or back) of the parcel at `lot` in `village` ("벨모르읍 중앙리").
QImage cardPage(bool front, const QString& village, const QString& lot);
// A survey result map of the lots 120 to 134.
QImage surveyMap();
// A row of an area measurement sheet: the lot and its land category ("대").
struct AreaRow {
    QString lot;
    QString jimok;
};
// An area measurement sheet listing the lots with their land categories.
QImage areaSheet(const QList<AreaRow>& rows);
// A map sheet with irregular parcels under the heading ("지적도   벨모르읍 중앙리   도호 7 ...").
QImage mapSheet(const QString& heading);
// Page n of a bound book of resolutions; page 1 is its cover, the others name the place moved.
QImage bookPage(int n, const QString& place);
// A page of a register book: its heading, lines of text and the page number.
QImage registerPage(const QString& heading, const QStringList& lines, int number);
// The work pictures: a notice banner, a stamp, the GDB view's overlay.
QImage banner(const QString& text, QColor back);
QImage marker(QColor colour, const QString& text);
QImage overlayPicture();
// The boundary-point register of the demo GDB bundle: a one-page PDF in Korean (the CJK font
// embedded) naming the place, with a row of cells (number, X, Y) a point.
QByteArray boundaryRegisterPdf(const QString& place, const QList<QStringList>& points);

} // namespace DemoPictures
