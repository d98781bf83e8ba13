#pragma once
// The reference for counting characters: where ICU's character break iterator ends each grapheme
// cluster of a whole text, handed to it at once (no runs counted apart, no stretches, no UTF-8).
#include <QList>
#include <QStringView>

#include <unicode/ubrk.h>

// The end of each character of `text`, in UTF-16 units; empty when the iterator cannot be had.
inline QList<qsizetype> icuCharacterEnds(QStringView text) {
    QList<qsizetype> ends;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", text.utf16(), int32_t(text.size()), &status);
    if (U_FAILURE(status)) return ends;
    for (int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it)) ends << qsizetype(b);
    ubrk_close(it);
    return ends;
}

inline qint64 icuCharacterCount(QStringView text) { return icuCharacterEnds(text).size(); }
