/*
 * Does the arithmetic of map measuring. Pixel vertices become millimetres on paper through
 * ScanDpi, and ground metres through the scale text's denominator; from these come segment labels
 * and a shoelace area. The expected order is checkStart, start, then addVertex for each click with
 * lastSegment from the second click on, then finish. Finish closes the polygon and stores the area
 * text that aval and remarkLine read. reset and documentChanged clear the list, and StoredScale
 * separately writes a chosen scale code into one of four map tables after a rights check.
 */
#include "viewer/measure.h"

#include "platform/vz_error.h"
#include "shell/login_state.h"
#include "shell/moduleu.h"

#include <cmath>

QString Measure::noResolutionMessage()
{
    return QStringLiteral("이미지의 해상도(dpi) 추출이 실패하였습니다!. 다시 실행하십시오.");
}

QString Measure::noScaleQuestion() { return QStringLiteral("축척이 설정되지 않았습니다. 변경하겠습니까?"); }
QString Measure::noScaleMessage() { return QStringLiteral("축척이 설정되지 않았습니다!."); }

int Measure::ScaleDenominator(const QString& scaleText)
{
    const int slash = scaleText.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return 0;
    bool ok = false;
    const int d = scaleText.mid(slash + 1).trimmed().toInt(&ok);
    // Only a positive whole number counts: "1/1200" gives 1200, while "1/0", "1/-5" and "1/abc"
    // give 0, which makes every metre figure and the area 0.
    return ok && d > 0 ? d : 0;
}

double Measure::RoundToDecimals(double value, int k)
{
    const double f = std::pow(10.0, k);
    // Adds 0.5 and truncates: 1.2345 with k 3 gives trunc(1235.0) / 1000 = 1.235. A negative value
    // is truncated toward zero after the 0.5 is added.
    return std::trunc(value * f + 0.5) / f;
}

QString Measure::floatText(double value)
{
    // Zero, NaN and infinity all print as "0". Otherwise 'g' drops trailing zeros, so 63.50 prints
    // as "63.5", and very small values such as 0.00001 print in exponent form.
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

int Measure::dpiFromExifLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("XResolution=")))
            continue;
        // 12 is the length of "XResolution=", so only the text after the sign is parsed.
        const QString value = line.mid(12).trimmed();
        bool ok = false;
        const int dpi = value.toInt(&ok);
        // Only the first matching line is read: a bad value there throws rather than trying a
        // later line, and a negative value gives 0.
        if (!ok)
            throw VzError(QStringLiteral("'%1' is not a valid integer value").arg(value));
        return std::max(0, dpi);
    }
    return 0;
}

int Measure::estimateDpi(int pictureWidth)
{
    // Integer division with exclusive bounds: width 3000 gives w 157 and 150 dpi, and 4500 gives
    // 236 and 200. Width 3800 gives exactly 200 and falls to 0.
    const int w = pictureWidth / 19;
    if (w > 100 && w < 200) return 150;
    if (w > 200 && w < 250) return 200;
    if (w > 250 && w < 300) return 250;
    if (w > 300 && w < 350) return 300;
    return 0;
}

Measure::StartCheck Measure::checkStart() const
{
    // Resolution is checked before scale, so a picture with neither reports only the missing
    // resolution.
    if (ScanDpi <= 0)
        return StartCheck::NoResolution;
    const QString s = scaleText.trimmed();
    if (s.isEmpty() || s == QLatin1String("0"))
        return StartCheck::NoScale;
    return StartCheck::Ok;
}

void Measure::start()
{
    // Clearing also empties the area text of the previous measurement.
    if (!vertices_.isEmpty())
        reset();
    Measuring = true;
}

int Measure::addVertex(const QPointF& p)
{
    // Throws before appending, which also keeps mmOf from dividing by zero.
    if (ScanDpi <= 0)
        throw VzError(noResolutionMessage());
    Vertex v;
    v.x = int(std::trunc(p.x()));
    v.y = int(std::trunc(p.y()));
    v.xmm = int(std::trunc(mmOf(p.x())));
    v.ymm = int(std::trunc(mmOf(p.y())));
    if (vertices_.isEmpty()) {
        v.segment = QStringLiteral("0");
    } else {
        const Vertex& prev = vertices_.last();
        // The length is measured between the truncated pixels: at 200 dpi, (0,0) to (300,400) is
        // 500 px, and 500 x 25.4 / 200 = 63.5 mm, stored as "63.5".
        v.segment = floatText(mmOf(std::hypot(double(prev.x - v.x), double(prev.y - v.y))));
    }
    vertices_.append(v);
    return int(vertices_.size());
}

QString Measure::segmentLabel(double L, bool finished) const
{
    const int d = ScaleDenominator(scaleText);
    // With scale 1/1200 and L 63.5 while measuring, metres are 63.5 x 1200 / 1000 = 76.2, giving
    // "76.2m  (63.5mm)".
    const double metres = RoundToDecimals(L * d / 1000.0, finished ? 3 : 2);
    const double mm = RoundToDecimals(L, finished ? 2 : 3);
    return floatText(metres) + QStringLiteral("m  (") + floatText(mm) + QStringLiteral("mm)");
}

Measure::Segment Measure::makeSegment(const Vertex& a, const Vertex& b, const QString& length,
                                      bool finished) const
{
    Segment s;
    s.a = QPoint(a.x, a.y);
    s.b = QPoint(b.x, b.y);
    s.label = segmentLabel(length.toDouble(), finished);
    // The label sits at the midpoint of the end points' absolute coordinates.
    s.labelAt = QPoint((std::abs(a.x) + std::abs(b.x)) / 2, (std::abs(a.y) + std::abs(b.y)) / 2);
    return s;
}

Measure::Segment Measure::lastSegment() const
{
    if (vertices_.size() < 2)
        throw VzError(QStringLiteral("측정한 구간이 없습니다."));
    const Vertex& b = vertices_.last();
    // The length is parsed back from the last vertex's text, so the label uses the same figure the
    // grid holds.
    return makeSegment(vertices_.at(vertices_.size() - 2), b, b.segment, false);
}

Measure::Segment Measure::finish()
{
    // Cleared before any check, so a finish that throws still ends measuring.
    Measuring = false;
    if (vertices_.isEmpty())
        throw VzError(QStringLiteral("측정한 점이 없습니다."));
    if (ScanDpi <= 0)
        throw VzError(noResolutionMessage());
    Vertex& first = vertices_.first();
    const Vertex& last = vertices_.last();
    // The closing length from last back to first replaces vertex 1's "0". With a single vertex it
    // is 0, and the area below is 0 too.
    first.segment = floatText(mmOf(std::hypot(double(last.x - first.x), double(last.y - first.y))));
    const Segment closing = makeSegment(first, last, first.segment, true);
    aval_ = floatText(RoundToDecimals(areaSquareMetres(), 3));
    return closing;
}

double Measure::areaSquareMetres() const
{
    const int n = int(vertices_.size());
    // Fewer than three vertices enclose no area.
    if (n < 3)
        return 0;
    double S = 0;
    for (int i = 0; i < n; ++i) {
        const double yPrev = vertices_.at((i + n - 1) % n).ymm;
        const double yNext = vertices_.at((i + 1) % n).ymm;
        // Shoelace form x_i (y_{i-1} - y_{i+1}) over the whole-mm columns; the wrap-around indices
        // close the polygon.
        S += double(vertices_.at(i).xmm) * (yPrev - yNext);
    }
    const double d = ScaleDenominator(scaleText) / 1000.0;
    // Each paper mm is denominator/1000 m on the ground, so the area is multiplied by d squared: a
    // 10 mm square at 1/1000 gives 100 x 1 = 100 ㎡.
    return d * d * std::abs(S / 2);
}

void Measure::reset()
{
    vertices_.clear();
    aval_.clear();
}

void Measure::documentChanged()
{
    Measuring = false;
    reset();
}

// ---- stored scale ----------------------------------------------------------------------------

namespace StoredScale {

QString noRightMessage() { return QStringLiteral("축척을 변경할 권한이 없습니다."); }

int maxCode(ScaleTable t) { return t == ScaleTable::Survey ? 9 : 7; }

bool store(ScaleTable table, int scaleCode, qint64 key)
{
    // The right is checked before the code, so a user without it gets that message even for a bad
    // code.
    if (!Login().canManage())
        throw VzError(noRightMessage());
    if (scaleCode < 0 || scaleCode > maxCode(table))
        throw VzError(QStringLiteral("축척을 목록에서 선택하십시오!"));
    SqlQuery q = Tmodule::query();
    switch (table) {
    case ScaleTable::Survey:
        q.add(QStringLiteral("update c_ckfile set xscale = :aa "));
        break;
    case ScaleTable::Detailed:
        q.add(QStringLiteral("update c_wdfile set xscale =:aa "));
        break;
    case ScaleTable::Closed:
        q.add(QStringLiteral("update c_pdfile set xscale =:aa "));
        break;
    case ScaleTable::Cadastral:
        q.add(QStringLiteral("update c_zifile set xscale =:aa "));
        break;
    }
    q.add(QStringLiteral(" where xbun = :bb"));
    // Both values are bound rather than spliced into the text, and the key picks the record by
    // xbun.
    q.bind(QStringLiteral(":aa"), scaleCode).bind(QStringLiteral(":bb"), key);
    q.exec();
    // No updated row means the key matched nothing.
    return q.rowsAffected() > 0;
}

} // namespace StoredScale
