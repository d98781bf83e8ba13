#pragma once
// TotalMzTab: tab 5 of the integrated search, "면적측정부": the area books of a parcel with the
// kind and year filters, in key order (mgrid).
#include "search/total_tab_bundle.h"

class TotalMzTab : public TotalBundleTab {
public:
    explicit TotalMzTab(TotalContext& context);

    void suiButton16Click();   // "검색"
    void mgridDblClick() { showInFreeLayer(); }

    std::optional<TotalPicture> rowPicture() const override;
};
