#pragma once
// Tkp_insert: registers one control-point book of scanned pages as a pending book.
#include "books/pending_book_insert.h"

class Tkp_insert : public TBookInsert {
    Q_OBJECT
public:
    explicit Tkp_insert(QWidget* parent = nullptr) : TBookInsert(BookKind::Kp, parent) {}
};
