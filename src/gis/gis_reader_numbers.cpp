// The numbers of a survey file as they are shown: a Shapefile set's reals as the digits its table
// holds (read beside GDAL, which holds them as doubles), any other real as the shortest digits
// that read back as its double.
#include "gis/gis_reader_internal.h"

#include <QtEndian>

#include <cpl_vsi.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace GisRead {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The shortest digits that read back as a nonzero finite `v` (as a float where `single`): the
// digits alone, and the power of ten of the first ("1.5e-07": "15", -7).
struct Shortest {
    char digits[24];
    int count = 0, exponent = 0;
    bool negative = false;
    Shortest(double v, bool single) {
        char text[40];
        const auto written = single ? std::to_chars(text, text + sizeof text, float(v), std::chars_format::scientific)
                                    : std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
        const char* p = text;
        negative = *p == '-';
        for (; p < written.ptr && *p != 'e'; ++p)
            if (isDigit(*p) && count < int(sizeof digits)) digits[count++] = *p;
        if (p + 1 < written.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), written.ptr, exponent);
    }
    // Digits after the point in the fixed form.
    int decimals() const { return std::max(count - exponent - 1, 0); }
};

// Writes `v` (finite) into `out` as the shortest digits that read back as it (as a float where
// `single`): without an exponent where they fit in `width` characters, "0" for either zero.
void writeReal(double v, bool single, int width, char* out) {
    if (v == 0) {
        std::strcpy(out, "0");
        return;
    }
    const Shortest s(v, single);
    // The fixed form: the sign, the digits before the point (zeros after the shortest digits where
    // it lies past them), the point and those after it (zeros before them where it lies before them).
    const int before = std::max(s.exponent + 1, 1), after = s.decimals();
    char* o = out;
    if (s.negative) *o++ = '-';
    if (int(s.negative) + before + (after > 0 ? 1 + after : 0) > width) {   // (with an exponent: "-1.5e-07")
        *o++ = s.digits[0];
        if (s.count > 1) *o++ = '.';
        for (int k = 1; k < s.count; ++k) *o++ = s.digits[k];
        *o++ = 'e';
        *o++ = s.exponent < 0 ? '-' : '+';
        if (std::abs(s.exponent) < 10) *o++ = '0';
        o = std::to_chars(o, o + 4, std::abs(s.exponent)).ptr;
        *o = '\0';
        return;
    }
    // (the digit at place `p` of the number, 0 the first of the shortest digits)
    auto digit = [&](int p) { return p >= 0 && p < s.count ? s.digits[p] : '0'; };
    for (int k = 0; k < before; ++k) *o++ = digit(s.exponent - (before - 1 - k));
    if (after > 0) *o++ = '.';
    for (int k = 0; k < after; ++k) *o++ = digit(s.exponent + 1 + k);
    *o = '\0';
}

// Writes into `out` the digits of a table's cell (its bytes as GDAL reads them) where they are a
// plain decimal number (a sign, digits, a point and digits) of the value GDAL read of them:
// without a '+', the zeros before the first digit and after the point's last, the sign of a zero.
// False where the cell holds anything else, or its double written out past the digits a double
// holds, as GDAL's writer writes a real to fifteen decimals ("1234.559999999999945" of 1234.56:
// its decimals past the shortest digits of that double are the double's, not the writer's).
bool writeCell(QByteArrayView cell, double value, char* out) {
    qsizetype k = 0;
    const qsizetype n = cell.size();
    const bool negative = n > 0 && cell[0] == '-';
    if (n > 0 && (cell[0] == '-' || cell[0] == '+')) ++k;
    const qsizetype whole = k;
    while (k < n && isDigit(cell[k])) ++k;
    const qsizetype wholeEnd = k, point = k < n && cell[k] == '.' ? k : -1;
    if (point >= 0) ++k;
    const qsizetype part = k;
    while (k < n && isDigit(cell[k])) ++k;
    if (k != n || (wholeEnd == whole && k == part)) return false;   // (not a number of digits alone)
    qsizetype first = whole, last = k;
    while (first < wholeEnd && cell[first] == '0') ++first;
    while (last > part && cell[last - 1] == '0') --last;
    // (the digits without the sign and the zeros before them, all the decimals written)
    char* o = out;
    if (first == wholeEnd) *o++ = '0';
    for (qsizetype i = first; i < wholeEnd; ++i) *o++ = cell[i];
    char* const dot = o;
    if (k > part) *o++ = '.';
    for (qsizetype i = part; i < k; ++i) *o++ = cell[i];
    // (the digits are GDAL's value: the cell GDAL read, of the record GDAL gave)
    double read = 0;
    const auto parsed = std::from_chars(out, o, read, std::chars_format::fixed);
    if (parsed.ec != std::errc() || parsed.ptr != o || (negative ? -read : read) != value) return false;
    if (last > part && value != 0 && last - part > Shortest(value, false).decimals()) {
        char written[600];   // (a double to 255 decimals)
        const auto w = std::to_chars(written, written + sizeof written, std::abs(value), std::chars_format::fixed, int(k - part));
        if (w.ec == std::errc() && QByteArrayView(written, w.ptr - written) == QByteArrayView(out, o - out)) return false;
    }
    // The digits shown: the sign (of a number not zero), the decimals without the zeros after them.
    o = last > part ? dot + 1 + (last - part) : dot;
    *o = '\0';
    if (negative && (first < wholeEnd || last > part)) {
        std::memmove(out + 1, out, std::size_t(o - out) + 1);
        out[0] = '-';
    }
    return true;
}

} // namespace

const char* fieldText(const OGRFeature* f, int i, RealDigits& digits) {
    const OGRFieldDefn* field = f->GetFieldDefnRef(i);
    if (field->GetType() != OFTReal) return f->GetFieldAsString(i);
    const double v = f->GetFieldAsDouble(i);
    if (!std::isfinite(v)) return f->GetFieldAsString(i);
    if (digits.table && writeCell(digits.table->cell(f->GetDefnRef(), f->GetFID(), i), v, digits.text)) return digits.text;
    const int width = field->GetWidth() > 0 ? std::min(field->GetWidth(), int(sizeof digits.text) - 1) : kRealWidth;
    // (a real of single precision as its float, where its double is one)
    const bool single = field->GetSubType() == OFSTFloat32 && std::abs(v) <= std::numeric_limits<float>::max() && double(float(v)) == v;
    writeReal(v, single, width, digits.text);
    return digits.text;
}

ShapefileTable::ShapefileTable(QByteArray dbfPath, qsizetype window) : path_(std::move(dbfPath)), window_(window) {}

ShapefileTable::~ShapefileTable() {
    if (file_) VSIFCloseL(static_cast<VSILFILE*>(file_));
}

bool ShapefileTable::open() {
    if (opened_) return !fields_.empty();
    opened_ = true;
    if (path_.isEmpty()) return false;
    VSILFILE* f = VSIFOpenL(path_.constData(), "rb");
    if (!f) return false;
    file_ = f;
    unsigned char header[32];
    if (VSIFReadL(header, 1, sizeof header, f) != sizeof header) return false;
    records_ = qFromLittleEndian<quint32>(header + 4);
    headerBytes_ = qFromLittleEndian<quint16>(header + 8);
    recordBytes_ = qFromLittleEndian<quint16>(header + 10);
    if (recordBytes_ == 0 || headerBytes_ < 32) return false;
    QByteArray descriptors(qsizetype(headerBytes_ - 32), Qt::Uninitialized);
    if (VSIFReadL(descriptors.data(), 1, std::size_t(descriptors.size()), f) != std::size_t(descriptors.size())) return false;
    std::vector<Field> fields;
    qsizetype at = 1;   // (after the byte that marks a record deleted)
    for (qsizetype i = 0; i + 32 <= descriptors.size() && descriptors[i] != '\x0D'; i += 32) {
        const char* d = descriptors.constData() + i;
        const char type = d[11];
        const bool number = type == 'N' || type == 'F';
        fields.push_back({type, quint8(d[16]), number ? quint8(d[17]) : 0, at});
        at += quint8(d[16]);
    }
    if (at > recordBytes_) return false;   // (GDAL opens no table whose fields are wider than its records)
    fields_ = std::move(fields);
    return !fields_.empty();
}

bool ShapefileTable::fits(const OGRFeatureDefn* defn) {
    if (!open() || std::size_t(defn->GetFieldCount()) != fields_.size()) return false;
    // (each as wide as GDAL took it, a date two wider: the fields lie where GDAL reads them)
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        const OGRFieldDefn* field = defn->GetFieldDefn(i);
        const Field& cell = fields_[std::size_t(i)];
        if (cell.width + (cell.type == 'D' ? 2 : 0) != field->GetWidth()
            || (field->GetType() == OFTReal && ((cell.type != 'N' && cell.type != 'F') || cell.decimals != field->GetPrecision())))
            return false;
    }
    return true;
}

QByteArrayView ShapefileTable::cell(const OGRFeatureDefn* defn, std::int64_t record, int field) {
    if (defn != checked_) {
        checked_ = defn;
        fit_ = fits(defn);
    }
    if (!fit_ || record < 0 || record >= records_ || field < 0 || std::size_t(field) >= fields_.size()) return {};
    const qsizetype have = buffer_.size() / qsizetype(recordBytes_);
    if (first_ < 0 || record < first_ || record >= first_ + have) {
        // (whole records from this one on, as many as the window holds)
        const std::int64_t count = std::clamp<std::int64_t>(window_ / recordBytes_, 1, records_ - record);
        buffer_.resize(qsizetype(count * recordBytes_));
        VSILFILE* f = static_cast<VSILFILE*>(file_);
        const bool seeked = VSIFSeekL(f, vsi_l_offset(headerBytes_ + record * recordBytes_), SEEK_SET) == 0;
        const std::size_t got = seeked ? VSIFReadL(buffer_.data(), 1, std::size_t(buffer_.size()), f) : 0;
        buffer_.truncate(qsizetype(got / std::size_t(recordBytes_) * std::size_t(recordBytes_)));
        first_ = record;
        if (buffer_.isEmpty()) return {};   // (the table ends before it)
    }
    const char* r = buffer_.constData() + (record - first_) * recordBytes_;
    if (r[0] == '*') return {};   // (deleted: no record GDAL gives)
    const Field& c = fields_[std::size_t(field)];
    const char* b = r + c.at;
    qsizetype n = qsizetype(::strnlen(b, std::size_t(c.width)));
    qsizetype s = 0;
    while (s < n && b[s] == ' ') ++s;
    while (n > s && b[n - 1] == ' ') --n;
    return QByteArrayView(b + s, n - s);
}

} // namespace GisRead
