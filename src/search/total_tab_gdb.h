#pragma once
// TotalGdbTab: tab 1 of the integrated search, "GDB파일": the GDB files of a parcel (ggrid) with
// the kind and year filters; a file opens in the GIS viewer of layer 2 and lists its registered
// parcels (gjgrid), attached files (gfgrid) and remark.
#include "search/total_tab_bundle.h"

class QPlainTextEdit;

class TotalGdbTab : public TotalBundleTab {
public:
    explicit TotalGdbTab(TotalContext& context);

    void suiButton11Click();   // "검색"
    void ggridDblClick();
    void gfgridDblClick();
    void ResetGdbTab();
    QPlainTextEdit* remark() const { return gremark_; }

private:
    Grid* gj_ = nullptr;   // gjgrid: the parcels of the file
    Grid* gf_ = nullptr;   // gfgrid: its attached files
    QPlainTextEdit* gremark_ = nullptr;
};
