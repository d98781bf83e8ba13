#pragma once
// TotalParcelTab: tab 0 of the integrated search, "지적통합검색": the documents of one parcel in
// every collection (survey maps, black-and-white cards, resolution book pages, area books, GDB
// files) in the list tgrid. A row opens in the first free image layer, a GDB file in the GIS
// viewer; the thumbnail of the layer choice menu shows the selected row's picture.
#include "search/total_tab.h"

class QLabel;

class TotalParcelTab : public TotalTab {
public:
    explicit TotalParcelTab(TotalContext& context);

    void suiButton22Click();   // "검색"
    void tgridDblClick();
    // Puts the selected row's picture into `thumb` as the layer choice menu opens, when
    // [viewer] sumck is not "0"; false when no thumbnail is shown. Survey maps, cards and book
    // pages load their picture; the other kinds show the thumbnail as it was.
    bool fillThumbnail(QLabel* thumb) const;

    std::optional<TotalPicture> rowPicture() const override;
};
