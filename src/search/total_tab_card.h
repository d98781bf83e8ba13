#pragma once
// TotalCardTab: tab 3 of the integrated search, "토지대장": the black-and-white cards of a lot,
// narrowed by the building name when one is typed (cgrid).
#include "search/total_tab.h"

class TotalCardTab : public TotalTab {
public:
    explicit TotalCardTab(TotalContext& context);

    void suiButton12Click();   // "검색"
    void cgridDblClick() { showInFreeLayer(); }

    std::optional<TotalPicture> rowPicture() const override;
};
