/*
 * Lays out fixed print pages in millimetres: four plain pages, each with one picture box, on A4
 * and A3 in both orientations; the certified card copy in landscape and portrait; the certified
 * map copy; and a true-size page. Constructors only place items by name through the ReportPage
 * helpers. The fill methods later look those items up by the same names to set their text or their
 * enabled flag, so the names in a builder and in its fill must match. setTrueSizePicture sizes the
 * image box from the picture's pixels and dpi.
 */
#include "shell/print_templates.h"

#include "platform/vz_error.h"

namespace {

// Alignments used by the labels: each keeps the text vertically centred and varies only the
// horizontal placement.
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Passes the values through unchanged. The name marks the arguments as left, top, width and height
// in millimetres.
QRectF mm(double l, double t, double w, double h) { return QRectF(l, t, w, h); }

// A plain template: one image box filling the band.
void plain(ReportPage& page, QPageSize::PageSizeId id, const QSizeF& paper, bool landscape,
           const QSizeF& band, bool stretch)
{
    // Sets the paper, 1 mm margins on every side, the band size and a 100 percent preview, then
    // adds a single image box covering the whole band from its origin.
    page.setPaper(id, paper, landscape);
    page.setMargins(1.0, 1.0, 1.0, 1.0);
    page.setBandSize(band);
    page.previewZoom = 100;
    ReportItem& img = page.addImage(QStringLiteral("QRImage1"), QRectF(QPointF(0, 0), band));
    img.stretch = stretch;
    img.center = true;
}

} // namespace

Tprint_w::Tprint_w()
{
    // A4 landscape without stretching. The two portrait builders pass stretch as true, the two
    // landscape ones pass false.
    plain(*this, QPageSize::A4, {297, 210}, true, {295.01, 207.96}, false);
}

Tprint_h::Tprint_h()
{
    plain(*this, QPageSize::A4, {210, 297}, false, {207.96, 295.01}, true);
}

Tprint_wA3::Tprint_wA3()
{
    plain(*this, QPageSize::A3, {420, 297}, true, {417.78, 297.13}, false);
}

Tprint_hA3::Tprint_hA3()
{
    plain(*this, QPageSize::A3, {297, 420}, false, {295.01, 419.89}, true);
}

// ---- certified card copies --------------------------------------------------------------------

namespace {

// The boxes of a certified card copy's items (left, top, width, height in mm) on the landscape
// page (Tprint_lw) and on the portrait page (Tprint_lh).
struct CardCopyBox {
    double landscape[4], portrait[4];
    // Picks the landscape or portrait set of four values and turns it into a rectangle.
    QRectF on(bool l) const {
        const double* b = l ? landscape : portrait;
        return mm(b[0], b[1], b[2], b[3]);
    }
};
const CardCopyBox kCardShapes[6] = {
    {{5.82, 5.82, 283.37, 176.21}, {5.82, 5.82, 196.32, 262.47}},
    {{5.82, 182.03, 18.52, 10.05}, {5.82, 268.29, 18.52, 10.58}},
    {{5.82, 192.09, 18.52, 10.05}, {5.82, 278.87, 18.52, 10.58}},
    {{24.34, 182.03, 42.07, 10.05}, {24.34, 268.29, 42.07, 10.58}},
    {{24.34, 192.09, 42.07, 10.05}, {24.34, 278.87, 42.07, 10.58}},
    {{66.41, 182.03, 222.78, 20.11}, {66.41, 268.29, 135.73, 21.17}},
};
// The picture box sits just inside the first of the six shapes in both orientations.
const CardCopyBox kCardImage{{6.61, 6.61, 281.78, 174.36}, {6.61, 6.61, 194.73, 260.88}};
// QRLabel1, QRLabel2, q_name, q_tel, Label1, DTLabel, Label2.
const CardCopyBox kCardLabels[7] = {
    {{6.88, 184.68, 16.40, 4.76}, {6.88, 271.20, 16.40, 4.76}},
    {{6.88, 194.47, 16.40, 4.76}, {6.88, 281.78, 16.40, 4.76}},
    {{25.40, 184.68, 39.95, 4.76}, {25.40, 271.20, 39.95, 4.76}},
    {{25.40, 194.47, 39.95, 4.76}, {25.40, 281.78, 39.95, 4.76}},
    {{68.26, 183.89, 152.14, 4.76}, {68.00, 269.88, 112.18, 4.76}},
    {{166.42, 188.38, 50.27, 4.76}, {130.44, 275.43, 42.60, 5.29}},
    {{68.26, 193.94, 156.90, 6.35}, {67.73, 281.78, 105.30, 6.35}},
};

} // namespace

// Chooses the A4 paper and band for the orientation, then adds the six frame shapes, the picture
// and the seven labels, taking every box from the tables above for that orientation.
void CertifiedCardPage::build(bool landscape)
{
    if (landscape) {
        setPaper(QPageSize::A4, {297, 210}, true);
        setBandSize({295.01, 207.96});
    } else {
        setPaper(QPageSize::A4, {210, 297}, false);
        setBandSize({207.96, 295.01});
    }
    setMargins(1.0, 1.0, 1.0, 1.0);
    previewZoom = 100;
    const QString serif = ReportFonts::serif();
    for (int i = 0; i < 6; ++i) {
        // Each frame shape gets the name QRShape1 to QRShape6, drawn with the width argument 3.
        addShape(QStringLiteral("QRShape%1").arg(i + 1), kCardShapes[i].on(landscape), 3);
        if (i == 0) {
            // The picture is added directly after QRShape1 and takes the name that QRImage1()
            // reaches later in fill.
            ReportItem& img = addImage(QStringLiteral("QRImage1"), kCardImage.on(landscape));
            img.stretch = true;
            img.center = true;
        }
    }
    const auto box = [landscape](int i) { return kCardLabels[i].on(landscape); };
    addLabel(QStringLiteral("QRLabel1"), box(0), QStringLiteral("담당자"), serif, 13, kCentre);
    addLabel(QStringLiteral("QRLabel2"), box(1), QStringLiteral("연락처"), serif, 13, kCentre);
    addLabel(QStringLiteral("q_name"), box(2), QString(), serif, 13, kCentre);
    addLabel(QStringLiteral("q_tel"), box(3), QString(), serif, 13, kCentre);
    addLabel(QStringLiteral("Label1"), box(4), sentence(), serif, 13, kLeft);
    // The date label uses size 14 on the portrait page and 13 on the landscape page.
    addLabel(QStringLiteral("DTLabel"), box(5), QString(), serif, landscape ? 13 : 14, kRight);
    addLabel(QStringLiteral("Label2"), box(6), QString(), serif, 17, kRight, true);
}

QString CertifiedCardPage::copyLine(const QString& registerName)
{
    // A category already named as a whole register ("토지대장", "대지권등록부") takes the rest of
    // the sentence only; a short name ("토지") takes the whole sentence.
    const QString name = registerName.trimmed();
    if (name.endsWith(QStringLiteral("대장")) || name.endsWith(QStringLiteral("등록부"))
        || name.endsWith(QStringLiteral("명부")))
        return name + QStringLiteral("에 의하여 작성한 등본입니다.");
    return name + sentence();
}

void CertifiedCardPage::fill(const CertifiedCardFields& f)
{
    item(QStringLiteral("Label1")).text = copyLine(f.registerName);
    item(QStringLiteral("DTLabel")).text = f.date;
    item(QStringLiteral("Label2")).text = f.issuer;
    item(QStringLiteral("q_name")).text = f.officerName;
    item(QStringLiteral("q_tel")).text = f.officerTel;
    // The officer block needs both flags. With labels true and frame false, the shapes and the
    // officer labels are turned off while the sentence, date and issuer stay on. With labels
    // false, every item is off and the picture box is widened to the whole band.
    const bool officer = f.labels && f.frame;
    for (int i = 1; i <= 6; ++i)
        item(QStringLiteral("QRShape%1").arg(i)).enabled = officer;
    for (const char* n : {"QRLabel1", "QRLabel2", "q_name", "q_tel"})
        item(QLatin1String(n)).enabled = officer;
    for (const char* n : {"Label1", "DTLabel", "Label2"})
        item(QLatin1String(n)).enabled = f.labels;
    if (!f.labels)
        QRImage1().rect = QRectF(QPointF(0, 0), bandSize());
}

Tprint_lw::Tprint_lw()
{
    build(true);
}

Tprint_lh::Tprint_lh()
{
    build(false);
}

// ---- certified map copy -----------------------------------------------------------------------

Tprint_ldh::Tprint_ldh()
{
    // An A4 portrait page: a title, a framed table of eleven caption and value cells, the map
    // picture, and a bottom box holding fixed notes, the date and the issuer line.
    setPaper(QPageSize::A4, {210, 297}, false);
    setMargins(1.0, 1.0, 1.0, 1.0);
    setBandSize({207.96, 295.01});
    previewZoom = 100;
    const QString serif = ReportFonts::serif();

    addLabel(QStringLiteral("QRLabel3"), mm(0.26, 10.05, 207.43, 7.41), QStringLiteral("지적도 등본"),
             serif, 20, kCentre, true);
    addShape(QStringLiteral("QRShape1"), mm(5.82, 21.96, 196.32, 235.48), 3);

    // A table cell is a thin frame shape plus a label inside it. A label with a caption gets fixed
    // text; a label with a null caption is left empty for fill to set.
    struct Cell {
        const char* shape;
        QRectF cell;
        const char* label;
        QRectF text;
        const char* caption;   // nullptr: a run-time value
        Qt::Alignment align;
    };
    const Cell cells[] = {
        {"QRShape8", mm(6.09, 22.23, 21.17, 8.20), "QRLabel4", mm(8.47, 23.81, 17.20, 5.29), "발급번호", kCentre},
        {"QRShape9", mm(26.99, 22.23, 54.50, 8.20), "q_bcode", mm(28.31, 23.81, 51.59, 5.29), nullptr, kLeft},
        {"QRShape11", mm(81.23, 22.23, 21.17, 8.20), "QRLabel7", mm(83.61, 23.81, 17.20, 5.29), "처리시간", kCentre},
        {"QRShape13", mm(102.13, 22.23, 44.19, 8.20), "q_xtime", mm(103.72, 23.81, 41.01, 5.29), nullptr, kCentre},
        {"QRShape3", mm(146.05, 22.23, 21.17, 8.20), "QRLabel8", mm(148.17, 23.81, 17.20, 5.29), "작 성 자", kCentre},
        {"QRShape2", mm(166.95, 22.23, 34.92, 8.20), "q_xname", mm(168.54, 23.81, 32.01, 5.29), nullptr, kCentre},
        {"QRShape7", mm(6.09, 30.16, 21.17, 8.20), "QRLabel6", mm(8.47, 32.01, 17.20, 5.29), "토지소재", kLeft},
        {"QRShape4", mm(26.99, 30.16, 71.17, 8.20), "q_toji", mm(28.31, 32.01, 68.53, 5.29), nullptr, kCentre},
        {"QRShape5", mm(97.90, 30.16, 21.17, 8.20), "QRLabel9", mm(100.28, 32.01, 17.20, 5.29), "지   번", kCentre},
        {"QRShape10", mm(118.80, 30.16, 27.52, 8.20), "q_jibon", mm(120.39, 32.01, 24.34, 5.29), nullptr, kCentre},
        {"QRShape12", mm(146.05, 30.16, 21.17, 8.20), "QRLabel10", mm(148.17, 32.01, 17.20, 5.29), "축   척", kCentre},
    };
    for (const Cell& c : cells) {
        // Cell frames use the width argument 1, thinner than the outer frames, which use 3.
        addShape(QLatin1String(c.shape), c.cell, 1);
        addLabel(QLatin1String(c.label), c.text, c.caption ? QString::fromUtf8(c.caption) : QString(),
                 serif, 11, c.align);
    }
    // The scale cell has no caption entry in the table. Its frame holds two short labels stacked
    // one above the other, and fill writes the same scale into both.
    addShape(QStringLiteral("QRShape14"), mm(166.95, 30.16, 34.92, 8.20), 1);
    addLabel(QStringLiteral("q_xscale1"), mm(168.54, 30.43, 32.01, 3.70), QString(), serif, 10, kLeft);
    addLabel(QStringLiteral("q_xscale2"), mm(168.54, 34.40, 32.01, 3.70), QString(), serif, 10, kLeft);

    // The map picture fills the space below the table, stretched and centred.
    ReportItem& img = addImage(QStringLiteral("QRImage1"), mm(6.61, 38.63, 194.73, 217.75));
    img.stretch = true;
    img.center = true;

    addShape(QStringLiteral("QRShape6"), mm(5.82, 256.91, 196.32, 26.46), 3);
    addLabel(QStringLiteral("QRLabel1"), mm(12.96, 257.97, 57.15, 3.97),
             QStringLiteral("지적도에 따라 작성한 등본입니다."), serif, 9, kLeft);
    addLabel(QStringLiteral("QRLabel2"), mm(126.21, 257.97, 74.08, 3.97),
             QStringLiteral("이 도면등본으로는 지적측량을 할 수 없습니다."), serif, 9, kRight);
    addLabel(QStringLiteral("q_now"), mm(72.23, 263.00, 33.87, 3.97), QString(), serif, 9, kCentre);
    addLabel(QStringLiteral("Label2"), mm(66.41, 268.29, 47.89, 7.67),
             QStringLiteral("V e l m o r 군 수"), serif, 19, kCentre);
}

// Sets only the run-time value labels. The captions and fixed notes keep their text from the
// constructor.
void Tprint_ldh::fill(const CertifiedMapFields& f)
{
    item(QStringLiteral("q_bcode")).text = f.issueNumber;
    item(QStringLiteral("q_xtime")).text = f.time;
    item(QStringLiteral("q_xname")).text = f.officerName;
    item(QStringLiteral("q_toji")).text = f.location;
    item(QStringLiteral("q_jibon")).text = f.parcelNumber;
    item(QStringLiteral("q_xscale1")).text = f.scale;
    item(QStringLiteral("q_xscale2")).text = f.scale;
    item(QStringLiteral("q_now")).text = f.date;
}

// ---- true-size page ---------------------------------------------------------------------------

Tprint_dm::Tprint_dm()
{
    // Custom square paper with no margins. The preview opens at 30 percent in a 1000 by 700 view
    // so the large page fits on screen.
    setPaper(QPageSize::Custom, {841, 841}, false);
    setMargins(0, 0, 0, 0);
    setBandSize({841.0, 841.4});
    previewZoom = 30;
    previewSize = QSize(1000, 700);
    // A framed box at a fixed place that is neither stretched nor centred. setTrueSizePicture
    // later changes only its size.
    ReportItem& img = addImage(QStringLiteral("QRImage1"), mm(70.56, 42.33, 692.33, 551.22));
    img.frame = true;
    img.stretch = false;
    img.center = false;
}

void Tprint_dm::setTrueSizePicture(const QImage& picture, int dpi)
{
    // A dpi of zero or less would make the size below meaningless, so the picture is refused with
    // a message instead.
    if (dpi <= 0)
        throw VzError(QStringLiteral("이미지의 해상도(dpi) 추출이 실패하였습니다!. 다시 실행하십시오."));
    // The width must exceed the height, so square pictures are refused as well as tall ones.
    if (picture.width() <= picture.height())
        throw VzError(QStringLiteral("가로로 긴 도면만 실제 크기로 출력할 수 있습니다."));
    ReportItem& img = QRImage1();
    img.picture = picture;
    // Size in millimetres is pixels times 25.4 divided by dpi. A 2000 by 1500 picture at 200 dpi
    // becomes 254 by 190.5 mm. setSize keeps the box's top-left corner where it was.
    img.rect.setSize(QSizeF(picture.width() * 25.4 / dpi, picture.height() * 25.4 / dpi));
    // The box has the picture's physical size: filling it prints one to one.
    img.stretch = true;
}
