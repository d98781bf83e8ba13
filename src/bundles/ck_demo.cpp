/*
 * Seeds the survey-map store with three sample maps. Each map is drawn as a JPEG in a work folder
 * and registered through CkStore with its parcels; the first map also gets a back-side attachment
 * and the corner coordinates of the ground. The work folder is removed once all maps are
 * registered. DemoSurveyGround supplies the first map's lots and the pixel-to-ground conversion.
 * seedDemoSurveyMaps reads the store folder from the profile and runs the registration inside
 * DemoSession::run.
 */
#include "bundles/ck_demo.h"

#include "bundles/ck_store.h"
#include "platform/profile_file.h"
#include "platform/vz_error.h"
#include "shell/demo_session.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace {

// One parcel as drawn and registered: its address fields go unchanged into CkParcel, and its
// outline gives both the drawing and the stored position.
struct DemoParcel {
    QString xcode;
    int san;
    int juso1;
    int juso2;
    QString zimok;
    QPolygon outline;   // in scan pixels
};

struct DemoMap {
    QString surveyDate;
    QString surveyor;
    int kind;
    int scale;
    QString doho;
    QString remark;
    QList<DemoParcel> parcels;
    bool placed = false;   // stored with the corner coordinates of DemoSurveyGround
};

// 3990 pixels wide: the width estimate gives 200 dpi, so measuring works on the demo maps.
constexpr int kWidth = DemoSurveyGround::kMapWidth;
constexpr int kHeight = DemoSurveyGround::kMapHeight;

// The rectangle from (x, y) to (x + w, y + h).
QPolygon box(int x, int y, int w, int h) { return QPolygon({QPoint(x, y), QPoint(x + w, y), QPoint(x + w, y + h), QPoint(x, y + h)}); }

// Example: san 1, juso1 8, juso2 2 gives the san prefix followed by "8-2"; juso1 12 with juso2 0
// gives just "12".
QString lot(const DemoParcel& p) {
    return (p.san ? QStringLiteral("산") : QString()) + QString::number(p.juso1) +
           (p.juso2 ? QStringLiteral("-") + QString::number(p.juso2) : QString());
}

QImage drawMap(const DemoMap& m, int number) {
    // Same size as the ground's map, so the lots' pixel outlines line up with toWorld.
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(QColor(252, 250, 240));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 6));
    p.drawRect(60, 60, kWidth - 120, kHeight - 120);
    QFont title(QStringLiteral("Noto Sans CJK KR"));
    title.setPixelSize(90);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(60, 90, kWidth - 120, 120), Qt::AlignCenter, QStringLiteral("측량결과도 (견본 %1)").arg(number));
    QFont small(QStringLiteral("Noto Sans CJK KR"));
    small.setPixelSize(44);
    p.setFont(small);
    p.drawText(QRect(120, kHeight - 200, kWidth - 240, 80), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("측량일자 %1   측량자 %2   도호 %3").arg(m.surveyDate, m.surveyor, m.doho));
    p.setPen(QPen(QColor(200, 200, 210), 2));
    // Grid lines every 200 pixels fill the area between the title band and the caption.
    for (int x = 200; x < kWidth - 100; x += 200) p.drawLine(x, 260, x, kHeight - 240);
    for (int y = 260; y < kHeight - 240; y += 200) p.drawLine(100, y, kWidth - 100, y);
    QFont label(QStringLiteral("Noto Sans CJK KR"));
    label.setPixelSize(60);
    p.setFont(label);
    for (const DemoParcel& d : m.parcels) {
        p.setPen(QPen(QColor(180, 30, 30), 8));
        p.setBrush(QColor(255, 235, 200));
        p.drawPolygon(d.outline);
        p.setPen(QColor(20, 20, 20));
        // The lot text is centred on the outline's bounding rectangle, the same centre
        // registerMaps stores as the parcel's position.
        p.drawText(d.outline.boundingRect(), Qt::AlignCenter, lot(d));
    }
    return img;
}

QList<DemoMap> demoMaps() {
    // The first map shows the ground of the demo GDB survey file.
    DemoMap first{QStringLiteral("2009-05-12"), QStringLiteral("김측량"), 1, 4, QStringLiteral("12"), QStringLiteral("분할 측량 견본"), {}, true};
    // Only lots with onMap set are drawn, four of the six, and all of them take the same xcode.
    for (const DemoSurveyGround::Lot& l : DemoSurveyGround::lots())
        if (l.onMap) first.parcels << DemoParcel{QStringLiteral("25021"), 0, l.juso1, l.juso2, l.zimok, l.outline};
    return {
        first,
        {QStringLiteral("2011-09-30"), QStringLiteral("이검사"), 2, 5, QStringLiteral("3"), QStringLiteral("경계복원 견본"),
         {{QStringLiteral("25021"), 0, 12, 0, QStringLiteral("08"), box(700, 900, 1100, 800)},
          {QStringLiteral("25022"), 0, 101, 0, QStringLiteral("01"), box(2100, 900, 1100, 800)}}},
        {QStringLiteral("2014-03-03"), QStringLiteral("박지적"), 3, 7, QStringLiteral("45"), QStringLiteral("임야 현황 견본"),
         {{QStringLiteral("25031"), 1, 7, 0, QStringLiteral("05"), box(600, 600, 1400, 1400)},
          {QStringLiteral("25031"), 1, 8, 2, QStringLiteral("05"), box(2200, 600, 1200, 1400)}}},
    };
}

int registerMaps(const QString& root, const QString& savedir) {
    // root already ends with a slash, added by seedDemoSurveyMaps.
    const QString work = root + QStringLiteral("Tools/demo_ck/");
    if (!QDir().mkpath(work)) throw VzError(QStringLiteral("폴더를 만들 수 없습니다: %1").arg(work));
    CkStore store(savedir);
    int registered = 0;
    int number = 0;
    for (const DemoMap& m : demoMaps()) {
        ++number;
        const QString scan = work + QStringLiteral("demo_map_%1.jpg").arg(number);
        // Written as a JPEG at quality 85; a failed write stops the seeding with an error naming
        // the path.
        if (!drawMap(m, number).save(scan, "JPEG", 85)) throw VzError(QStringLiteral("견본 도면을 쓸 수 없습니다: %1").arg(scan));
        CkRegistration reg;
        reg.scanPath = scan;
        reg.surveyDate = m.surveyDate;
        // The survey date serves as the inspection date too.
        reg.inspectionDate = m.surveyDate;
        reg.values.ename = m.surveyor;
        reg.values.sname = m.surveyor;
        reg.values.xkind = m.kind;
        reg.values.xscale = m.scale;
        reg.values.doho = m.doho;
        reg.values.remark = m.remark;
        if (m.placed) {
            using namespace DemoSurveyGround;
            // Only the placed first map gets corners, the same values toWorld converts with, so
            // positions measured on it agree with DemoSurveyGround.
            reg.values.ltx = kLtx, reg.values.lty = kLty, reg.values.rtx = kRtx, reg.values.rty = kRty;
            reg.values.lbx = kLbx, reg.values.lby = kLby, reg.values.rbx = kRbx, reg.values.rby = kRby;
        }
        for (const DemoParcel& d : m.parcels) {
            CkParcel p;
            p.xcode = d.xcode;
            p.san = d.san;
            p.juso1 = d.juso1;
            p.juso2 = d.juso2;
            p.zimok = d.zimok;
            // Example: box(700, 900, 1100, 800) reaches (1800, 1700), so the stored xv, yv is
            // (1250, 1300).
            const QPoint c = d.outline.boundingRect().center();
            p.xv = c.x();
            p.yv = c.y();
            reg.parcels << p;
        }
        // Only the first map gets an attachment: a back-side image of kind 0.
        if (number == 1) {
            const QString back = work + QStringLiteral("demo_back_1.jpg");
            QImage img(1200, 850, QImage::Format_RGB32);
            img.fill(QColor(245, 245, 245));
            QPainter painter(&img);
            QFont f(QStringLiteral("Noto Sans CJK KR"));
            f.setPixelSize(60);
            painter.setFont(f);
            painter.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("신축도(뒷면) 견본"));
            painter.end();
            if (!img.save(back, "JPEG", 85)) throw VzError(QStringLiteral("견본 도면을 쓸 수 없습니다: %1").arg(back));
            reg.attachments << CkAttachmentSource{0, back};
        }
        store.registerBundle(reg);
        ++registered;
    }
    // Reached only when every map was drawn and registered without a throw.
    QDir(work).removeRecursively();
    return registered;
}

} // namespace

namespace DemoSurveyGround {

// The same as lot() without the san prefix: juso1 12 with juso2 3 gives "12-3".
QString Lot::lotText() const { return QString::number(juso1) + (juso2 ? QStringLiteral("-") + QString::number(juso2) : QString()); }

QPolygon boundaryPixels() {
    // 12-3: a point halfway along its north side and a south side bent a little inwards.
    return QPolygon({QPoint(1500, 1400), QPoint(1950, 1400), QPoint(2400, 1400), QPoint(2400, 2100), QPoint(1960, 2060),
                     QPoint(1500, 2100)});
}

QList<Lot> lots() {
    // Lots 12-4 and 12-5 have onMap false, so they are not drawn on the sample map.
    return {{12, 0, QStringLiteral("08"), QStringLiteral("대"), box(500, 500, 900, 700), true},
            {12, 1, QStringLiteral("01"), QStringLiteral("전"), box(1500, 500, 900, 700), true},
            {12, 3, QStringLiteral("08"), QStringLiteral("대"), boundaryPixels(), true},
            {12, 4, QStringLiteral("08"), QStringLiteral("대"), box(500, 1400, 900, 700), false},
            {12, 5, QStringLiteral("08"), QStringLiteral("대"), box(2500, 1400, 900, 700), false},
            {13, 0, QStringLiteral("02"), QStringLiteral("답"), box(2500, 500, 900, 700), true}};
}

QPointF toWorld(const QPointF& pixel) {
    // u and v are the pixel's fractions of the map width and height. East is built from the y
    // corner values and north from the x ones, starting at the left-top corner and following the
    // top and left edges. Pixel (0, 0) gives (kLty, kLtx), and the right-bottom corner values are
    // not used.
    const double u = pixel.x() / kMapWidth, v = pixel.y() / kMapHeight;
    const double east = kLty + (kRty - kLty) * u + (kLby - kLty) * v;
    const double north = kLtx + (kRtx - kLtx) * u + (kLbx - kLtx) * v;
    // Both results are rounded to two decimals.
    return QPointF(std::round(east * 100) / 100, std::round(north * 100) / 100);
}

} // namespace DemoSurveyGround

int seedDemoSurveyMaps(const QString& home) {
    // An absolute path with a trailing slash, so the file and folder names below append directly.
    const QString root = QDir(home).absolutePath() + QLatin1Char('/');
    const ProfileFile ini(root + QStringLiteral("limbrix.ini"));
    // Without a savedir entry in the profile, the store is store/ck/ under home.
    const QString savedir = ini.readString(QStringLiteral("ck"), QStringLiteral("savedir"), root + QStringLiteral("store/ck/"));
    int registered = 0;
    // The count is set inside the session run and returned after it.
    DemoSession::run(root, [&] { registered = registerMaps(root, savedir); });
    return registered;
}
