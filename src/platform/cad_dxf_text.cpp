// DXF reading, the family of text and dimensions: TEXT, ATTRIB, ATTDEF, MTEXT (wrapped in its
// box, in columns) and DIMENSION (drawn through its block, or from its definition points when
// the file leaves the block out). Their groups read from the record (cad_dxf_entities.h), the
// adapter's functions that make them into shapes (cad_dxf_model.h), and the text as shown
// (plainDxfText: the formatting codes taken out).
#include "platform/cad_dxf_model.h"
#include "platform/cad_dxf_reader.h"

namespace cad::dxf {

namespace {

constexpr size_t kMaxMTextLength = 64000;

// A character of a script written without blanks between words (Hangul, Han, Kana): a
// line may break beside it.
bool breaksAnywhere(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xA960 && u <= 0xA97F) ||
           (u >= 0xAC00 && u <= 0xD7FF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Paragraphs broken into lines no wider than `width` text heights at the blanks. A word
// that fits stays whole and goes to the next line; a word wider than the box is broken
// only beside Hangul or Han characters (a run of Korean without blanks breaks anywhere), a
// Latin word stays whole and runs past the box.
QStringList wrapLines(const QStringList& paragraphs, double width) {
    QStringList out;
    for (const QString& para : paragraphs) {
        if (textAdvance(para) <= width) { out << para; continue; }
        QString line;
        double lineWidth = 0;
        auto push = [&] {
            out << line;
            line.clear();
            lineWidth = 0;
        };
        qsizetype i = 0;
        while (i < para.size()) {
            qsizetype j = i;
            while (j < para.size() && para[j] != QLatin1Char(' ')) ++j;
            qsizetype k = j;
            while (k < para.size() && para[k] == QLatin1Char(' ')) ++k;
            const QString word = para.mid(i, j - i), gap = para.mid(j, k - j);
            const double ww = textAdvance(word);
            if (!line.isEmpty() && lineWidth + ww > width) push();
            if (ww > width && word.size() > 1) {
                // Too wide for any line: pieces between the places it may break.
                qsizetype a = 0;
                while (a < word.size()) {
                    qsizetype b = a + 1;
                    while (b < word.size() && !breaksAnywhere(word[b - 1]) && !breaksAnywhere(word[b])) ++b;
                    const QString piece = word.mid(a, b - a);
                    const double pw = textAdvance(piece);
                    if (!line.isEmpty() && lineWidth + pw > width) push();
                    line += piece;
                    lineWidth += pw;
                    a = b;
                }
            } else {
                line += word;
                lineWidth += ww;
            }
            if (!gap.isEmpty()) {
                line += gap;
                lineWidth += textAdvance(gap);
            }
            i = k;
        }
        if (!line.trimmed().isEmpty()) out << line;
    }
    return out;
}

} // namespace

Taken loadTextAndDimensions(Kind kind, const Record& rec, Adapter& a) {
    if (kind == Kind::Text || kind == Kind::Attrib || kind == Kind::Attdef) {
        const int flags = rec.integer(70);
        if (kind == Kind::Attrib && (flags & 1)) return Taken::Drawn;     // an invisible attribute
        // An attribute definition inside a block shows through its inserts' attributes,
        // unless it is constant (then its value shows in every insert); outside a block it
        // shows its tag.
        std::string shown = rec.text(1);
        if (kind == Kind::Attdef) {
            if (a.inBlock() && (!(flags & 2) || (flags & 1))) return Taken::Drawn;
            if (!a.inBlock()) shown = rec.text(2);
        }
        TextData d;
        d.ipx = rec.real(10); d.ipy = rec.real(20); d.ipz = rec.real(30);
        if (rec.find(11) && rec.find(21)) { d.apx = rec.real(11); d.apy = rec.real(21); d.apz = rec.real(31); }
        d.height = rec.real(40);
        d.xScaleFactor = rec.real(41, 1);
        d.angle = rec.real(50) * M_PI / 180;
        d.textGenerationFlags = rec.integer(71);
        d.hJustification = rec.integer(72);
        d.vJustification = rec.integer(kind == Kind::Text ? 73 : 74);
        d.text = shown;
        a.addText(d);
    } else if (kind == Kind::Mtext) {
        MTextData d;
        d.ipx = rec.real(10); d.ipy = rec.real(20); d.ipz = rec.real(30);
        d.dirx = rec.real(11); d.diry = rec.real(21); d.dirz = rec.real(31);
        d.height = rec.real(40);
        d.width = rec.real(41);
        d.attachmentPoint = rec.integer(71, 1);
        d.lineSpacingFactor = rec.real(44, 1);
        d.angle = rec.real(50) * M_PI / 180;
        for (const Pair& g : rec.groups())
            if (g.code == 3 && d.text.size() < kMaxMTextLength) d.text += rec.text(g.value);
        d.text += rec.text(1);
        // Columns, as the embedded object of newer files gives them.
        if (!rec.embedded().empty()) {
            auto em = [&](int code, double def) {
                for (const Pair& g : rec.embedded())
                    if (g.code == code) return g.num;
                return def;
            };
            d.columnType = Record::toInt(em(71, 0));
            d.columnWidth = em(44, 0);
            d.gutter = em(45, 0);
            d.definedHeight = em(41, 0);
            d.autoHeight = Record::toInt(em(73, 1)) != 0;
            for (const Pair& g : rec.embedded())
                if (g.code == 46 && d.columnHeights.size() < 1000) d.columnHeights.push_back(g.num);
            if (!finiteCoord(d.gutter) || d.gutter < 0) d.gutter = 0;
        }
        a.addMText(d);
    } else if (kind == Kind::Dimension) {
        // A dimension is drawn through its block, which holds its lines, arrows and text;
        // without it, from its definition points.
        DimensionData d;
        d.block = std::string(trim(rec.text(2)));
        const int flags = rec.integer(70);
        d.kind = flags & 7;
        d.ordinateX = flags & 64;
        d.p10 = QPointF(rec.real(10), rec.real(20));
        d.p11 = QPointF(rec.real(11), rec.real(21));
        d.hasText = rec.find(11) != nullptr;
        d.p13 = QPointF(rec.real(13), rec.real(23));
        d.p14 = QPointF(rec.real(14), rec.real(24));
        d.p15 = QPointF(rec.real(15), rec.real(25));
        d.angle = rec.real(50);
        if (const Pair* m = rec.find(42)) d.measurement = m->num;
        d.text = rec.text(1);
        a.addDimension(d);
        return Taken::Later;
    } else {
        return Taken::Skipped;
    }
    return Taken::Drawn;
}

// ---------------------------------------------------------------------------------------------
// Into the model.

void Adapter::text(const TextData& d) {
    const QPointF ip(d.ipx, d.ipy);
    QPointF p = ip;
    const bool aligned = d.hJustification != 0 || d.vJustification != 0;
    const QPointF ap(d.apx, d.apy);
    // Aligned (3) and fitted (5) text run from the first point to the second.
    const bool between = (d.hJustification == 3 || d.hJustification == 5) && finitePoint(ap) && ap != ip;
    if (aligned && d.hJustification != 3 && d.hJustification != 5 && finitePoint(ap)) p = ap;
    const double h = d.height;
    if (!finitePoint(p) || !(h > 0) || !finiteCoord(h)) return;
    double angle = std::isfinite(d.angle) ? d.angle : 0;
    double wf = (d.xScaleFactor > 0.01 && d.xScaleFactor < 100) ? d.xScaleFactor : 1.0;
    Text t;
    t.text = plainDxfText(decode_(d.text), false);
    if (t.text.trimmed().isEmpty()) return;
    t.advance = float(textAdvance(t.text));
    double height = h;
    if (between) {
        angle = std::atan2(ap.y() - ip.y(), ap.x() - ip.x());
        const double length = std::hypot(ap.x() - ip.x(), ap.y() - ip.y());
        const double natural = double(t.advance) * h * wf;
        if (natural > 0 && std::isfinite(length / natural)) {
            if (d.hJustification == 3) height = h * length / natural;      // aligned: the whole text scaled
            else wf *= length / natural;                                 // fitted: only its width
        }
        if (!finiteCoord(height) || !(height > 0) || !finiteCoord(wf)) return;
    }
    const QPointF xdir(std::cos(angle), std::sin(angle));
    const QPointF ydir(-xdir.y(), xdir.x());
    t.xAxis = xdir * (height * wf);
    t.yAxis = ydir * height;
    if (d.textGenerationFlags & 2) t.xAxis = -t.xAxis;     // mirrored
    if (d.textGenerationFlags & 4) t.yAxis = -t.yAxis;     // upside down
    double shift = 0;                                       // baseline above the point, in heights
    switch (between ? 0 : d.vJustification) {
    case 1: shift = 0.3; break;
    case 2: shift = -0.5; break;
    case 3: shift = -1.0; break;
    default: break;
    }
    if (d.hJustification == 4) shift = -0.5;                // "middle": centred both ways
    t.origin = p + t.yAxis * shift;
    t.halign = (d.hJustification == 1 || d.hJustification == 4) ? 1 : d.hJustification == 2 ? 2 : 0;
    addTextShape(t, Ocs::of(getExtrusion()->getDirection(), d.ipz));
    target().noteZ(d.ipz);
}

void Adapter::addMText(const MTextData& d) {
    const QPointF p(d.ipx, d.ipy);
    const double h = d.height;
    if (!finitePoint(p) || !(h > 0) || !finiteCoord(h)) return;
    double angle = d.angle;
    if ((d.dirx != 0 || d.diry != 0) && std::isfinite(d.dirx) && std::isfinite(d.diry)) angle = std::atan2(d.diry, d.dirx);
    if (!std::isfinite(angle)) angle = 0;
    const QPointF xdir(std::cos(angle), std::sin(angle));
    const QPointF ydir(-xdir.y(), xdir.x());
    const int attach = std::clamp(d.attachmentPoint, 1, 9);
    const int halign = (attach - 1) % 3;
    const double factor = (d.lineSpacingFactor > 0.25 && d.lineSpacingFactor < 4) ? d.lineSpacingFactor : 1.0;
    const double step = h * 5.0 / 3.0 * factor;
    const bool columns = (d.columnType == 1 || d.columnType == 2) && d.columnWidth > 0 && finiteCoord(d.columnWidth);
    const double boxWidth = columns ? d.columnWidth : d.width;
    auto wrapped = [&](const std::string& raw) {
        QStringList lines = plainDxfText(decode_(raw), true).split(QLatin1Char('\n'));
        if (boxWidth > 0 && finiteCoord(boxWidth)) lines = wrapLines(lines, boxWidth / h);
        return lines;
    };
    // The lines of each column.
    std::vector<QStringList> cols;
    if (columns && d.columnType == 1) {
        // Static columns end where the text says (\N); the last column takes the rest.
        size_t from = 0;
        while (from <= d.text.size()) {
            const size_t at = d.text.find("\\N", from);
            cols.push_back(wrapped(d.text.substr(from, at == std::string::npos ? std::string::npos : at - from)));
            if (at == std::string::npos || cols.size() >= 1000) break;
            from = at + 2;
        }
    } else if (columns) {
        // Dynamic columns: the lines flow on into the next column at the column's height.
        const QStringList all = wrapped(d.text);
        qsizetype i = 0;
        for (size_t k = 0; i < all.size() && k < 1000; ++k) {
            double limit = d.autoHeight ? d.definedHeight : (k < d.columnHeights.size() ? d.columnHeights[k] : 0);
            qsizetype fit = all.size() - i;
            if (limit > 0 && finiteCoord(limit)) fit = std::max<qsizetype>(1, qsizetype(std::floor((limit - h) / step + 1e-9)) + 1);
            cols.push_back(all.mid(i, fit));
            i += fit;
        }
    } else {
        cols.push_back(wrapped(d.text));
    }
    for (size_t k = 0; k < cols.size(); ++k) {
        const QStringList& lines = cols[k];
        // With columns every column hangs from the top; a single block by its attachment.
        const int row = columns ? 0 : (attach - 1) / 3;      // 0 top, 1 middle, 2 bottom
        const double blockHeight = h + step * double(lines.size() - 1);
        double first = 0;                                  // baseline of the first line below the point
        if (row == 0) first = -h;
        else if (row == 1) first = blockHeight / 2 - h;
        else first = blockHeight - h;
        const QPointF origin = p + xdir * (double(k) * (d.columnWidth + d.gutter));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().isEmpty()) continue;
            Text t;
            t.xAxis = xdir * h;
            t.yAxis = ydir * h;
            t.origin = origin + ydir * (first - step * double(i));
            t.halign = halign;
            t.text = lines[i];
            addTextShape(t, Ocs());
        }
    }
    target().noteZ(d.ipz);
}

void Adapter::addDimension(const DimensionData& d) {
    PendingDimension pd;
    pd.d = d;
    pd.a = attr();
    pd.container = inBlock_ ? (current_ >= 0 ? current_ : kScratch) : attributes.isInPaperSpace() ? kPaper : kModel;
    if (!d.block.empty()) {
        InsertData in;
        in.name = d.block;
        addInsert(in);
        pd.block = blockIndex(d.block);
    }
    pendingDimensions_.push_back(std::move(pd));
}

// A dimension drawn from what its groups give: the extension and dimension lines of a
// linear, aligned or ordinate dimension, the line of a radius or diameter, and the
// measurement (or the text the file gives) at the text point. False for the kinds this
// cannot draw (angular dimensions).
bool Adapter::dimensionFromPoints(const DimensionData& d, const ShapeAttr& a) {
    const QPointF p10 = d.p10, p13 = d.p13, p14 = d.p14, p15 = d.p15;
    for (const QPointF& q : {p10, p13, p14, p15, d.p11})
        if (!finitePoint(q)) return false;
    double measured = 0;
    QPointF textAt, along(1, 0);
    switch (d.kind) {
    case 0: case 1: {
        QPointF dir = d.kind == 0 ? QPointF(std::cos(d.angle * M_PI / 180), std::sin(d.angle * M_PI / 180)) : p14 - p13;
        const double len = std::hypot(dir.x(), dir.y());
        if (!(len > 0) || !std::isfinite(len)) return false;
        dir /= len;
        auto onLine = [&](const QPointF& q) {
            const QPointF v = q - p10;
            return p10 + dir * (v.x() * dir.x() + v.y() * dir.y());
        };
        const QPointF d1 = onLine(p13), d2 = onLine(p14);
        addPoly({p13, d1}, false, false, Ocs(), &a);
        addPoly({p14, d2}, false, false, Ocs(), &a);
        addPoly({d1, d2}, false, false, Ocs(), &a);
        measured = std::hypot(d2.x() - d1.x(), d2.y() - d1.y());
        textAt = (d1 + d2) / 2;
        along = dir;
        break;
    }
    case 3: case 4: {
        addPoly({p10, p15}, false, false, Ocs(), &a);
        measured = std::hypot(p15.x() - p10.x(), p15.y() - p10.y());
        textAt = (p10 + p15) / 2;
        along = p15 - p10;
        break;
    }
    case 6: {
        addPoly({p13, p14}, false, false, Ocs(), &a);
        measured = std::abs(d.ordinateX ? p13.x() - p10.x() : p13.y() - p10.y());
        textAt = p14;
        along = p14 - p13;
        break;
    }
    default:
        return false;
    }
    if (d.measurement >= 0 && std::isfinite(d.measurement)) measured = d.measurement;
    QString shown = decode_(d.text);
    const QString value = QString::number(measured, 'f', std::clamp(dimDecimals, 0, 8));
    if (shown.isEmpty()) shown = value;
    else shown.replace(QLatin1String("<>"), value);
    shown = plainDxfText(shown, true).split(QLatin1Char('\n')).join(QLatin1Char(' ')).trimmed();
    if (shown.isEmpty()) return true;
    const double h = dimTextHeight > 0 && finiteCoord(dimTextHeight) ? dimTextHeight : 2.5;
    double angle = std::atan2(along.y(), along.x());
    if (!std::isfinite(angle)) angle = 0;
    if (angle > M_PI / 2 + 1e-9 || angle <= -M_PI / 2 + 1e-9) angle += M_PI;    // read from the left or from below
    const QPointF xdir(std::cos(angle), std::sin(angle)), ydir(-xdir.y(), xdir.x());
    Text t;
    t.text = shown;
    t.xAxis = xdir * h;
    t.yAxis = ydir * h;
    t.halign = 1;
    t.origin = (d.hasText ? d.p11 : textAt) + t.yAxis * (d.hasText ? -0.5 : 0.25);
    addTextShape(t, Ocs(), &a);
    return true;
}

} // namespace cad::dxf

namespace cad {

QString plainDxfText(const QString& raw, bool multiLine) {
    QString out;
    out.reserve(raw.size());
    const qsizetype n = raw.size();
    if (!multiLine) {
        for (qsizetype i = 0; i < n; ++i) {
            if (raw[i] == QLatin1Char('%') && i + 2 < n && raw[i + 1] == QLatin1Char('%')) {
                const QChar c = raw[i + 2].toLower();
                if (c == QLatin1Char('d')) { out += QChar(0x00B0); i += 2; continue; }
                if (c == QLatin1Char('p')) { out += QChar(0x00B1); i += 2; continue; }
                if (c == QLatin1Char('c')) { out += QChar(0x2300); i += 2; continue; }
                if (c == QLatin1Char('%')) { out += QLatin1Char('%'); i += 2; continue; }
                if (c == QLatin1Char('u') || c == QLatin1Char('o') || c == QLatin1Char('k')) { i += 2; continue; }
                if (c.isDigit()) {
                    qsizetype j = i + 2;
                    int code = 0;
                    while (j < n && j < i + 5 && raw[j].isDigit()) code = code * 10 + raw[j++].digitValue();
                    out += QChar(char16_t(code));
                    i = j - 1;
                    continue;
                }
            }
            out += raw[i];
        }
        return out;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) continue;
        if (c != QLatin1Char('\\') || i + 1 >= n) { out += c; continue; }
        const QChar k = raw[i + 1];
        switch (k.unicode()) {
        case 'P': case 'N': case 'X': out += QLatin1Char('\n'); ++i; break;
        case '~': out += QLatin1Char(' '); ++i; break;
        case '\\': case '{': case '}': out += k; ++i; break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': ++i; break;
        case 'S': {                       // stacked text "\S1/2;" shown as 1/2
            qsizetype j = i + 2;
            while (j < n && raw[j] != QLatin1Char(';')) {
                const QChar s = raw[j];
                out += (s == QLatin1Char('^') || s == QLatin1Char('#')) ? QLatin1Char('/') : s;
                ++j;
            }
            i = j;
            break;
        }
        case 'f': case 'F': case 'H': case 'h': case 'W': case 'w': case 'Q': case 'q': case 'T': case 't':
        case 'A': case 'a': case 'C': case 'c': case 'p': {
            qsizetype j = i + 2;
            while (j < n && raw[j] != QLatin1Char(';')) ++j;
            i = j;
            break;
        }
        default: out += c; break;
        }
    }
    return out.contains(QLatin1String("%%")) ? plainDxfText(out, false) : out;   // %%d and the like hold here too
}

} // namespace cad
