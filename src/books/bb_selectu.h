#pragma once
// Tbb_select: classifies the pages of clan books (kind, registration name and number), changes and withdraws books.
#include "books/pending_book_select.h"

class Tbb_select : public TBookSelect {
    Q_OBJECT
public:
    explicit Tbb_select(QWidget* parent = nullptr) : TBookSelect(BookKind::Bb, parent) {}
};
