#include "gis/gis_reader_internal.h"

#include <cstring>

namespace GisRead {

void JsonStrings::feed(QByteArrayView piece, const std::function<void(QByteArrayView)>& text, const std::function<void()>& end) {
    const char* p = piece.data();
    const char* const e = p + piece.size();
    while (p < e) {
        if (!inString_) {
            // (outside strings only a string's quote matters: numbers, names and signs are ASCII)
            p = static_cast<const char*>(std::memchr(p, '"', std::size_t(e - p)));
            if (!p) return;
            ++p;
            inString_ = true;
            continue;
        }
        const char* from = p;
        if (escaped_) {   // (the byte after a backslash the last piece ended with)
            escaped_ = false;
            ++p;
        }
        while (p < e && *p != '"') p += *p == '\\' ? 2 : 1;
        if (p > e) {   // (a backslash ends the piece)
            escaped_ = true;
            p = e;
        }
        if (p > from) text(QByteArrayView(from, p - from));
        if (p == e) return;
        end();
        inString_ = false;
        ++p;
    }
}

} // namespace GisRead
