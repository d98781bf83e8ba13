#pragma once
// TotalSheetTab: tabs 6 to 8 of the integrated search, the map sheets of a village: "지적(임야)도"
// (zigrid, land or forest), "세부측량원도" (wgrid) and "지적폐도" (pgrid), each with its sheet-number
// range. A sheet opens in the first free image layer with its scale.
#include "search/total_tab.h"

#include "sheets/sheet_store.h"

class TotalSheetTab : public TotalTab {
public:
    TotalSheetTab(TotalContext& context, SheetKind kind);

    void searchSheets();    // "검색": suiButton33Click, suiButton28Click, suiButton30Click
    void sheetDblClick();   // zigrid, wgrid, pgrid
    SheetRangeField* range() const { return range_; }
    QRadioButton* forestChoice() const { return ziForest_; }   // "임야" of the cadastral maps

    std::optional<TotalPicture> rowPicture() const override;
    QString measureScale() const override { return selectedScale(2); }

private:
    SheetKind kind_;
    SheetRangeField* range_ = nullptr;
    QRadioButton* ziForest_ = nullptr;
};
