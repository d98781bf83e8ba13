#pragma once
// Tkp_view: the control-point book view ("기준점표석대장 조회"), searching by parcel.
#include "books/pending_book_view.h"

class Tkp_view : public TBookView {
    Q_OBJECT
public:
    explicit Tkp_view(QWidget* parent = nullptr) : TBookView(BookKind::Kp, parent) {}
};
