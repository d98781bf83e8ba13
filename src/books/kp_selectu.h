#pragma once
// Tkp_select: classifies the pages of control-point books (kind and parcel), changes and withdraws books.
#include "books/pending_book_select.h"

class Tkp_select : public TBookSelect {
    Q_OBJECT
public:
    explicit Tkp_select(QWidget* parent = nullptr) : TBookSelect(BookKind::Kp, parent) {}
};
