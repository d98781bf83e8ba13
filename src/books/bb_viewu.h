#pragma once
// Tbb_view: the clan book view ("종증등록대장 조회"), searching by registration name or number.
#include "books/pending_book_view.h"

class Tbb_view : public TBookView {
    Q_OBJECT
public:
    explicit Tbb_view(QWidget* parent = nullptr) : TBookView(BookKind::Bb, parent) {}
};
