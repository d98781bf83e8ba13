#pragma once
// Tbb_insert: registers one clan book of scanned pages as a pending book.
#include "books/pending_book_insert.h"

class Tbb_insert : public TBookInsert {
    Q_OBJECT
public:
    explicit Tbb_insert(QWidget* parent = nullptr) : TBookInsert(BookKind::Bb, parent) {}
};
