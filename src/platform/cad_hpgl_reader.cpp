/*
 * Reads an HPGL or HPGL/2 plot stream into a Model. run scans the bytes once: it skips PCL escape
 * sequences and PJL lines, picks out two-letter mnemonics, gathers their numbers into args_, and
 * lets command update the pen, position and scaling state or append polylines, arcs and texts to
 * the container c_. LB, PE and DT read their own payloads, because these do not follow the number
 * syntax. Every drawn item spends from the budget, and once it runs out the scan stops. finish
 * gives each pen a layer in pen order, converts plotter units to millimetres and builds the model.
 */
#include "platform/cad_hpgl_reader.h"

#include "platform/text_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace cad {

namespace {

// ASCII letters only: bytes above 127 never count as letters, so they never start a mnemonic.
inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Used once: built over the bytes, then run. s_ points into the caller's QByteArray, which must
// outlive the reader.
class HpglReader {
public:
    HpglReader(const QByteArray& bytes, const Budget& budget)
        : s_(bytes.constData()), n_(size_t(bytes.size())), budget_(budget) {
        reset();
    }

    // lineStart lets @PJL be recognised only at the start of a line, and after an escape. While
    // pcl_ is set, every byte other than ESC and PJL is skipped. A mnemonic needs two letters in a
    // row; a lone letter is dropped.
    bool run(Model& out, QString* error) {
        size_t i = 0;
        bool lineStart = true;
        while (i < n_) {
            const char c = s_[i];
            if (c == '\x1b') { i = escape(i); lineStart = true; continue; }
            if (lineStart && c == '@' && n_ - i >= 4 && std::memcmp(s_ + i, "@PJL", 4) == 0) { i = pjl(i); continue; }
            lineStart = (c == '\n' || c == '\r');
            if (pcl_) { ++i; continue; }
            if (!isLetter(c)) { ++i; continue; }
            if (i + 1 >= n_ || !isLetter(s_[i + 1])) { ++i; continue; }
            const char a = upper(c), b = upper(s_[i + 1]);
            i += 2;
            if (a == 'L' && b == 'B') { i = label(i); continue; }
            if (a == 'P' && b == 'E') { i = encoded(i); continue; }
            if (a == 'D' && b == 'T') { i = terminator(i); continue; }
            i = params(i);
            command(a, b);
            // Stopping at once keeps the rest of the bytes unread after the budget runs out;
            // finish is then never reached.
            if (over_) break;
        }
        if (over_) {
            if (error) *error = QStringLiteral("도면이 너무 커서 열 수 없습니다.");
            return false;
        }
        return finish(out, error);
    }

private:
    // --- wrappers --------------------------------------------------------------------------
    size_t escape(size_t i) {
        ++i;                                  // ESC
        if (i >= n_) return i;
        const char c = s_[i];
        if (c == '%') {                       // ESC % -12345 X, ESC % n A (to PCL), ESC % n B (to HPGL/2)
            ++i;
            while (i < n_ && (s_[i] == '-' || s_[i] == '+' || (s_[i] >= '0' && s_[i] <= '9'))) ++i;
            if (i < n_) {
                if (s_[i] == 'A') pcl_ = true;
                else if (s_[i] == 'B' || s_[i] == 'X') pcl_ = false;
                ++i;
            }
            return i;
        }
        if (c >= '!' && c <= '/') {           // parameterised sequence, maybe with binary data
            ++i;
            if (i < n_ && s_[i] >= '`' && s_[i] <= '~') ++i;
            while (i < n_) {
                size_t start = i;
                while (i < n_ && (s_[i] == '+' || s_[i] == '-' || s_[i] == '.' || (s_[i] >= '0' && s_[i] <= '9'))) ++i;
                // Only digits count, so sign and decimal point are ignored, and only the first 12
                // characters are used, which keeps the value within a long long.
                long long value = 0;
                for (size_t k = start; k < i && k < start + 12; ++k)
                    if (s_[k] >= '0' && s_[k] <= '9') value = value * 10 + (s_[k] - '0');
                if (i >= n_) return i;
                const char p = s_[i++];
                if (p == 'W' || p == 'w') {       // data of `value` bytes follows
                    const size_t skip = size_t(std::max<long long>(0, value));
                    // Comparing skip with the bytes left, instead of adding first, avoids
                    // overflowing i; a count past the end skips to the end. Lowercase w lets the
                    // sequence go on, uppercase W ends it.
                    i = skip > n_ - i ? n_ : i + skip;
                    if (p == 'W') return i;
                    continue;
                }
                if (p >= '@' && p <= '^') return i;  // upper case ends the sequence
                // Any byte outside the parameter letters also ends the sequence, consumed.
                if (!(p >= '`' && p <= '~')) return i;
            }
            return i;
        }
        return i + 1;                         // two-character sequence such as ESC E
    }

    // Reads up to the newline. Only an ENTER LANGUAGE line changes the mode: it selects HPGL when
    // the line names HPGL, and PCL otherwise.
    size_t pjl(size_t i) {
        size_t e = i;
        while (e < n_ && s_[e] != '\n') ++e;
        const QByteArray line = QByteArray(s_ + i, qsizetype(e - i)).toUpper();
        if (line.contains("ENTER") && line.contains("LANGUAGE")) pcl_ = !line.contains("HPGL");
        return e < n_ ? e + 1 : e;
    }

    // --- parameters ------------------------------------------------------------------------
    size_t params(size_t i) {
        // Cleared for each command, so a command written without numbers sees an empty list.
        args_.clear();
        while (i < n_) {
            const char c = s_[i];
            if (c == ';' ) return i + 1;
            // A letter or ESC is left unconsumed for the main loop; a semicolon is consumed.
            if (isLetter(c) || c == '\x1b') return i;
            if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
                size_t e = i + 1;
                while (e < n_ && ((s_[e] >= '0' && s_[e] <= '9') || s_[e] == '.')) ++e;
                double v = 0;
                // For "10,-20" this gives 10 and -20, with the comma skipped below. A token
                // parseNumber rejects, such as a bare "-", still pushes 0, so later arguments keep
                // their positions.
                if (parseNumber(s_ + i, s_ + e, v) && args_.size() < kMaxArgs) args_.push_back(v);
                else if (args_.size() < kMaxArgs) args_.push_back(0);
                i = e;
                continue;
            }
            ++i;
        }
        return i;
    }

    // --- state -----------------------------------------------------------------------------
    void reset() {
        // The defaults of IN and DF; pen_, the pen layers and the saved SC arguments are kept.
        penDown_ = false;
        relative_ = false;
        scaled_ = false;
        p1_ = QPointF(0, 0);
        p2_ = QPointF(10000, 7500);
        charW_ = 0.19;
        charH_ = 0.27;
        dir_ = QPointF(1, 0);
        term_ = '\x03';
        termPrint_ = false;
        pos_ = QPointF(0, 0);
    }

    // User units to plotter units.
    QPointF toPlotter(QPointF u, bool vector) const {
        // Without SC, user units are plotter units.
        if (!scaled_) return u;
        const QPointF p(u.x() * sx_, u.y() * sy_);
        // Relative moves and offsets are vectors, so they take no offset.
        return vector ? p : p + off_;
    }

    bool spend(size_t n) {
        spent_ += n;
        // over_ stays set once the count of items passes the budget.
        if (spent_ > budget_.maxItems) over_ = true;
        return !over_;
    }

    // Each distinct pen gets a layer index in order of first use; finish then renumbers. Pens used
    // as 3 and then 1 get 0 and 1 here, and finish maps pen 1 to 0 and pen 3 to 1.
    ShapeAttr attr() {
        ShapeAttr a;
        auto it = penLayer_.find(pen_);
        if (it == penLayer_.end()) {
            it = penLayer_.emplace(pen_, int(pens_.size())).first;
            pens_.push_back(pen_);
        }
        a.layer = it->second;
        return a;
    }

    void lineTo(const QPointF& to) {
        // A target that is not finite neither draws nor moves the position.
        if (!finitePoint(to)) return;
        if (penDown_ && pen_ > 0 && spend(2)) {
            // A segment extends the last polyline when the run is still open with the same pen and
            // that polyline ends at the current position; otherwise a new two-point polyline
            // starts. With the pen up or pen 0 the run closes, but the position still moves.
            if (runOpen_ && runLayerPen_ == pen_ && !c_.polys.empty() && c_.pts.back() == pos_) {
                c_.pts.push_back(to);
                c_.polys.back().count++;
            } else {
                RawPoly p;
                p.a = attr();
                p.first = uint32_t(c_.pts.size());
                p.count = 2;
                c_.pts.push_back(pos_);
                c_.pts.push_back(to);
                c_.polys.push_back(p);
                runOpen_ = true;
                runLayerPen_ = pen_;
            }
        } else {
            runOpen_ = false;
        }
        pos_ = to;
    }

    void moveAlong(bool down) {
        penDown_ = down;
        // Coordinates are taken in pairs, and an odd one left at the end is ignored. In relative
        // mode each pair is added to the position reached by the one before.
        for (size_t k = 0; k + 1 < args_.size(); k += 2) {
            QPointF p(args_[k], args_[k + 1]);
            QPointF to = relative_ ? pos_ + toPlotter(p, true) : toPlotter(p, false);
            lineTo(to);
        }
    }

    // The radius is the distance from the current position to the centre, and the start angle is
    // that direction. The end point becomes the new position even with the pen up. From (10,0)
    // around (0,0) with a sweep of 90, the position ends at (0,10).
    void arc(const QPointF& centre, double sweepDeg) {
        runOpen_ = false;
        if (!finitePoint(centre) || !std::isfinite(sweepDeg)) return;
        const QPointF d = pos_ - centre;
        const double r = std::hypot(d.x(), d.y());
        sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
        const double t0 = std::atan2(d.y(), d.x());
        const double t1 = t0 + sweepDeg * M_PI / 180;
        const QPointF end = centre + QPointF(r * std::cos(t1), r * std::sin(t1));
        if (penDown_ && pen_ > 0 && r > 0 && finiteCoord(r) && spend(4)) {
            Arc a;
            a.c = centre;
            a.u = QPointF(r, 0);
            a.v = QPointF(0, r);
            a.t0 = t0;
            a.sweep = sweepDeg * M_PI / 180;
            c_.arcs.push_back({attr(), a});
        }
        if (finitePoint(end)) pos_ = end;
    }

    void command(char a, char b) {
        // Two letters packed in one number, e.g. 'P'*256+'D', so they can be switched on.
        const int code = a * 256 + b;
        switch (code) {
        case 'I' * 256 + 'N': case 'D' * 256 + 'F':
            reset();
            runOpen_ = false;
            break;
        case 'S' * 256 + 'P':
            // SP with no number selects pen 0, which lineTo, arc, CI and LB all leave undrawn.
            pen_ = args_.empty() ? 0 : int(std::clamp(args_[0], 0.0, 255.0));
            runOpen_ = false;
            break;
        case 'P' * 256 + 'U': moveAlong(false); break;
        case 'P' * 256 + 'D': moveAlong(true); break;
        case 'P' * 256 + 'A': relative_ = false; moveAlong(penDown_); break;
        case 'P' * 256 + 'R': relative_ = true; moveAlong(penDown_); break;
        case 'C' * 256 + 'I': {
            if (args_.empty()) break;
            // Only the x scale applies to the radius. The circle goes around the current position,
            // which does not move, and pen up does not stop it: only pen 0 does.
            const double r = std::abs(args_[0] * (scaled_ ? std::abs(sx_) : 1.0));
            runOpen_ = false;
            if (pen_ > 0 && r > 0 && finiteCoord(r) && finitePoint(pos_) && spend(4)) {
                Arc arcShape;
                arcShape.c = pos_;
                arcShape.u = QPointF(r, 0);
                arcShape.v = QPointF(0, r);
                arcShape.t0 = 0;
                arcShape.sweep = 2 * M_PI;
                c_.arcs.push_back({attr(), arcShape});
            }
            break;
        }
        case 'A' * 256 + 'A':
            if (args_.size() >= 3) arc(toPlotter(QPointF(args_[0], args_[1]), false), args_[2]);
            break;
        case 'A' * 256 + 'R':
            if (args_.size() >= 3) arc(pos_ + toPlotter(QPointF(args_[0], args_[1]), true), args_[2]);
            break;
        case 'S' * 256 + 'I':
            // Both sizes must lie in (0, 1000); with no numbers the defaults return, and any other
            // form leaves the sizes as they were.
            if (args_.size() >= 2 && args_[0] > 0 && args_[1] > 0 && args_[0] < 1000 && args_[1] < 1000) {
                charW_ = args_[0];
                charH_ = args_[1];
            } else if (args_.empty()) {
                charW_ = 0.19;
                charH_ = 0.27;
            }
            break;
        case 'D' * 256 + 'I':
            // A zero vector, or fewer than two numbers, restores the horizontal direction.
            if (args_.size() >= 2 && (args_[0] != 0 || args_[1] != 0)) dir_ = QPointF(args_[0], args_[1]);
            else dir_ = QPointF(1, 0);
            break;
        case 'I' * 256 + 'P':
            if (args_.size() >= 4) {
                p1_ = QPointF(args_[0], args_[1]);
                p2_ = QPointF(args_[2], args_[3]);
            } else if (args_.size() >= 2) {
                const QPointF d = p2_ - p1_;
                p1_ = QPointF(args_[0], args_[1]);
                p2_ = p1_ + d;
            } else {
                p1_ = QPointF(0, 0);
                p2_ = QPointF(10000, 7500);
            }
            // With scaling on, the saved SC numbers are applied again, so user units follow the
            // new P1 and P2.
            if (scaled_) setScale(lastSc_);
            break;
        case 'S' * 256 + 'C':
            // Fewer than four numbers turn scaling off, and lastSc_ keeps the earlier numbers.
            if (args_.size() >= 4) { lastSc_ = args_; setScale(lastSc_); }
            else scaled_ = false;
            break;
        default:
            break;                            // instructions that do not change the drawing
        }
    }

    // Requires at least four numbers. Type 0 maps xmin..xmax onto P1..P2: with P1 (0,0), P2
    // (10000,7500) and SC 0,100,0,75, sx=sy=100, so user (50,25) becomes (5000,2500). Type 2 gives
    // the factors directly, with user xmin and ymin at P1.
    void setScale(const std::vector<double>& sc) {
        const double xmin = sc[0], xmax = sc[1], ymin = sc[2], ymax = sc[3];
        const int type = sc.size() >= 5 ? int(sc[4]) : 0;
        double sx = 0, sy = 0;
        if (type == 2) {                      // point factor: xmin, factor, ymin, factor
            sx = xmax;
            sy = ymax;
            off_ = QPointF(p1_.x() - xmin * sx, p1_.y() - ymin * sy);
        } else {
            if (xmax == xmin || ymax == ymin) { scaled_ = false; return; }
            sx = (p2_.x() - p1_.x()) / (xmax - xmin);
            sy = (p2_.y() - p1_.y()) / (ymax - ymin);
            QPointF origin = p1_;
            if (type == 1) {                  // isotropic, placed by the left and bottom percentages
                const double s = std::min(std::abs(sx), std::abs(sy));
                const double left = sc.size() >= 6 ? sc[5] : 50, bottom = sc.size() >= 7 ? sc[6] : 50;
                // With the same P1 and P2 and SC 0,100,0,150,1, sx=100 and sy=50, so s=50. That
                // leaves spareX=10000-5000=5000 and spareY=0, and the default left of 50 moves the
                // origin 2500 to the right.
                const double spareX = (p2_.x() - p1_.x()) - s * (xmax - xmin) * (sx < 0 ? -1 : 1);
                const double spareY = (p2_.y() - p1_.y()) - s * (ymax - ymin) * (sy < 0 ? -1 : 1);
                sx = sx < 0 ? -s : s;
                sy = sy < 0 ? -s : s;
                origin += QPointF(spareX * left / 100, spareY * bottom / 100);
            }
            off_ = QPointF(origin.x() - xmin * sx, origin.y() - ymin * sy);
        }
        // On failure scaling is off; the old sx_ and sy_ stay but are not used.
        if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0 || !finitePoint(off_)) { scaled_ = false; return; }
        sx_ = sx;
        sy_ = sy;
        scaled_ = true;
    }

    // Spaces are skipped. The next character becomes the terminator, but a semicolon or the end of
    // input restores ETX. After a comma, mode '0' makes the terminator print with the label.
    size_t terminator(size_t i) {
        while (i < n_ && (s_[i] == ' ')) ++i;
        if (i < n_ && s_[i] != ';') {
            term_ = s_[i++];
            if (i < n_ && s_[i] == ',') {
                ++i;
                if (i < n_) termPrint_ = s_[i++] == '0';
            }
        } else {
            term_ = '\x03';
        }
        if (i < n_ && s_[i] == ';') ++i;
        return i;
    }

    // The label runs to the terminator, which is consumed. A label with no terminator runs to the
    // end of input.
    size_t label(size_t i) {
        const size_t start = i;
        while (i < n_ && s_[i] != term_) ++i;
        QByteArray raw(s_ + start, qsizetype(i - start));
        if (termPrint_ && i < n_) raw += term_;
        if (i < n_) ++i;
        runOpen_ = false;
        // With pen 0 the text is consumed, but nothing is drawn and the position stays.
        if (pen_ <= 0) return i;
        const double h = charH_ * 400;        // centimetres to plotter units
        const double w = charW_ * 400;
        QPointF dir = dir_;
        const double len = std::hypot(dir.x(), dir.y());
        if (!(len > 0) || !std::isfinite(len)) dir = QPointF(1, 0);
        else dir /= len;
        const QPointF up(-dir.y(), dir.x());
        // The ratio of width to height, compared with 0.7: the defaults give 0.19/0.27/0.7, about
        // 1.005. The clamp keeps extreme SI values within ten times either way.
        const double widthFactor = std::clamp((w / h) / 0.7, 0.1, 10.0);
        const QList<QByteArray> lines = raw.split('\n');
        QPointF origin = pos_;
        for (const QByteArray& line : lines) {
            QByteArray clean = line;
            clean.replace('\r', "");
            const QString text = TextCodec::decodeExternal(clean);
            if (!text.trimmed().isEmpty() && spend(4)) {
                Text t;
                t.origin = origin;
                t.xAxis = dir * (h * widthFactor);
                t.yAxis = up * h;
                t.text = text;
                t.advance = float(textAdvance(text));
                c_.texts.push_back({attr(), t});
            }
            // Each line sits two character heights below the one before.
            origin -= up * (2 * h);
        }
        // Steps back to the last line's baseline and moves on 1.5 character widths for each byte
        // of that line, counted as bytes and not as decoded characters.
        if (!lines.isEmpty()) pos_ = origin + up * (2 * h) + dir * (w * 1.5 * double(lines.last().size()));
        return i;
    }

    // Polyline encoded: base 64 (or base 32 in 7-bit mode) numbers, relative unless '='.
    size_t encoded(size_t i) {
        // upNext and absNext hold for the next coordinate pair only; seven-bit mode and the
        // fraction hold to the end of the PE.
        bool sevenBit = false, upNext = false, absNext = false;
        double frac = 1.0;
        const bool wasDown = penDown_;
        // Digits start at byte 63, and a byte from the terminating range ends the number. The
        // lowest bit is the sign: a value of 5 gives 2, and because 5 is odd, -2. Only the first
        // 12 digits add to the value.
        auto number = [&](size_t& k, double& v) -> bool {
            double value = 0, mult = 1;
            int digits = 0;
            while (k < n_) {
                const unsigned char c = static_cast<unsigned char>(s_[k]);
                int digit = -1;
                bool last = false;
                if (sevenBit) {
                    if (c >= 63 && c <= 94) digit = c - 63;
                    else if (c >= 95 && c <= 126) { digit = c - 95; last = true; }
                } else {
                    if (c >= 63 && c <= 126) digit = c - 63;
                    else if (c >= 191 && c <= 254) { digit = c - 191; last = true; }
                }
                // A byte outside both ranges makes the number fail.
                if (digit < 0) return false;
                ++k;
                if (++digits <= 12) value += digit * mult;
                mult *= sevenBit ? 32 : 64;
                if (last) {
                    const double whole = std::floor(value / 2);
                    v = (std::fmod(value, 2) != 0) ? -whole : whole;
                    return true;
                }
            }
            return false;
        };
        while (i < n_ && s_[i] != ';' && s_[i] != '\x1b') {
            const char c = s_[i];
            if (c == ':') {
                ++i;
                double p = 0;
                if (number(i, p)) pen_ = int(std::clamp(p, 0.0, 255.0));
                runOpen_ = false;
                continue;
            }
            if (c == '<') { upNext = true; ++i; continue; }
            if (c == '=') { absNext = true; ++i; continue; }
            if (c == '7') { sevenBit = true; ++i; continue; }
            if (c == '>') {
                ++i;
                double f = 0;
                // '>' sets fractional bits: coordinates are divided by 2 to the power f, with f
                // clamped to 0..26, so f=3 gives 0.125.
                if (number(i, f)) frac = std::ldexp(1.0, -int(std::clamp(f, 0.0, 26.0)));
                continue;
            }
            double x = 0, y = 0;
            size_t k = i;
            // A point needs two numbers in a row; when either fails, at least one byte is skipped
            // so the loop moves on.
            if (number(k, x) && number(k, y)) {
                i = k;
                const QPointF u(x * frac, y * frac);
                const QPointF to = absNext ? toPlotter(u, false) : pos_ + toPlotter(u, true);
                penDown_ = !upNext;
                lineTo(to);
                upNext = false;
                absNext = false;
                if (over_) break;
                continue;
            }
            i = std::max(k, i + 1);
        }
        // The pen state is left as it was before the PE.
        penDown_ = wasDown;
        if (i < n_ && s_[i] == ';') ++i;
        return i;
    }

    bool finish(Model& out, QString* error) {
        // Layers in pen order; pen 1 (black on paper) takes the default colour.
        std::vector<size_t> order(pens_.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        // Layers follow pen number, so their order does not depend on the order pens were first
        // used.
        std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return pens_[x] < pens_[y]; });
        std::vector<int> remap(pens_.size());
        std::vector<LayerInfo> layers;
        static const int penAci[8] = {7, 7, 1, 3, 2, 5, 6, 4};
        for (size_t k = 0; k < order.size(); ++k) {
            remap[order[k]] = int(k);
            const int pen = pens_[order[k]];
            LayerInfo l;
            l.name = QStringLiteral("PEN %1").arg(pen);
            // Pens above 7 wrap onto 1..7: pen 9 gives (8 % 7) + 1 = 2.
            l.color.aci = penAci[pen <= 7 ? pen : ((pen - 1) % 7) + 1];
            layers.push_back(l);
        }
        for (RawPoly& p : c_.polys) p.a.layer = remap[size_t(p.a.layer)];
        for (RawArc& a : c_.arcs) a.a.layer = remap[size_t(a.a.layer)];
        for (RawText& t : c_.texts) t.a.layer = remap[size_t(t.a.layer)];
        // Plotter units to millimetres.
        const double k = 1.0 / kPlotterUnitsPerMm;
        // Points, arc axes and text axes are all divided by the same factor, so shapes keep their
        // proportions.
        for (QPointF& p : c_.pts) p *= k;
        for (RawArc& a : c_.arcs) { a.arc.c *= k; a.arc.u *= k; a.arc.v *= k; }
        for (RawText& t : c_.texts) { t.text.origin *= k; t.text.xAxis *= k; t.text.yAxis *= k; }
        // An HPGL plot has no blocks, so the builder gets an empty list of containers.
        std::vector<Container> none;
        ModelBuilder builder(none, std::move(layers), budget_);
        if (!builder.build(c_, out, error)) return false;
        out.unitsName = QStringLiteral("mm");
        return true;
    }

    // Caps the numbers kept for one command; further numbers are still read but dropped.
    static constexpr size_t kMaxArgs = 1 << 20;

    const char* s_;
    size_t n_;
    Budget budget_;
    size_t spent_ = 0;
    bool over_ = false;
    bool pcl_ = false;
    Container c_;
    std::vector<double> args_;
    std::vector<double> lastSc_;
    std::map<int, int> penLayer_;
    std::vector<int> pens_;
    // Starts at pen 1 and is not reset by IN or DF.
    int pen_ = 1;
    bool penDown_ = false, relative_ = false, scaled_ = false;
    // Whether the last polyline may still be extended, and with which pen.
    bool runOpen_ = false;
    int runLayerPen_ = -1;
    QPointF pos_, p1_, p2_, off_, dir_;
    double sx_ = 1, sy_ = 1, charW_ = 0.19, charH_ = 0.27;
    char term_ = '\x03';
    bool termPrint_ = false;
};

} // namespace

// Looks only at the first 256 bytes. After blanks and semicolons, ESC or @PJL is enough. Otherwise
// a listed mnemonic must follow, with a separator, a sign, a digit or a letter after it; a head of
// just "IN" counts as followed by a semicolon.
bool looksLikeHpgl(const QByteArray& head) {
    QByteArray h = head.left(256);
    int i = 0;
    while (i < h.size() && (h[i] == ' ' || h[i] == '\r' || h[i] == '\n' || h[i] == '\t' || h[i] == ';')) ++i;
    if (i >= h.size()) return false;
    if (h[i] == '\x1b') return true;
    const QByteArray rest = h.mid(i).toUpper();
    if (rest.startsWith("@PJL")) return true;
    static const char* starts[] = {"IN", "DF", "SP", "PU", "PD", "PA", "BP", "PS", "RO", "IP", "SC", "CO", "PG", "LT", "PW", "VS"};
    for (const char* s : starts) {
        if (!rest.startsWith(s)) continue;
        const char next = rest.size() > 2 ? rest[2] : ';';
        if (next == ';' || next == ' ' || next == ',' || next == '-' || next == '\r' || next == '\n' || (next >= '0' && next <= '9') ||
            (next >= 'A' && next <= 'Z'))
            return true;
    }
    return false;
}

// One reader per call, and bytes must stay alive until run returns.
bool readHpgl(const QByteArray& bytes, Model& out, QString* error, const Budget& budget) {
    HpglReader r(bytes, budget);
    return r.run(out, error);
}

} // namespace cad
