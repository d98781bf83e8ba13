#pragma once
// Tcard_view2 ("컬러 토지대장 조회"): the card view window on the colour cards.
#include "cards/card_viewu.h"

class Tcard_view2 : public Tcard_view {
    Q_OBJECT
public:
    explicit Tcard_view2(QWidget* parent = nullptr) : Tcard_view(CardCollection::Color, parent) {}
};
