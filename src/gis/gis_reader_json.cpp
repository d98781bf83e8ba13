#include "gis/gis_reader_internal.h"

#include <cstring>

namespace GisRead {

void JsonStrings::feed(QByteArrayView piece, const std::function<void(QByteArrayView)>& text, const std::function<void()>& end) {
    const char* p = piece.data();
    const char* const e = p + piece.size();
    // Where a run of backslashes before a quote may begin: not before the piece (one the last
    // piece ended with escaped the byte this one begins with, and the rest were pairs).
    const char* runFrom = p;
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
        if (escaped_) {
            escaped_ = false;
            runFrom = ++p;
        }
        // The quote that ends the string: one after an even run of backslashes (each pair an
        // escaped backslash); one after an odd run is the string's own.
        const char* quote = nullptr;
        for (const char* q = p; q < e && !quote; ++q) {
            q = static_cast<const char*>(std::memchr(q, '"', std::size_t(e - q)));
            if (!q) break;
            const char* run = q;
            while (run > runFrom && run[-1] == '\\') --run;
            if ((q - run) % 2 == 0) quote = q;
        }
        if (!quote) {   // (the string goes on in the next piece)
            const char* run = e;
            while (run > runFrom && run[-1] == '\\') --run;
            escaped_ = (e - run) % 2 == 1;
            if (e > from) text(QByteArrayView(from, e - from));
            return;
        }
        if (quote > from) text(QByteArrayView(from, quote - from));
        end();
        inString_ = false;
        p = quote + 1;
    }
}

} // namespace GisRead
