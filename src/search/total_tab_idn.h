#pragma once
// TotalIdnTab: tab 4 of the integrated search, "이동결의서": the resolution books that name a
// parcel before or after the movement (ngrid); a book lists its pages (njgrid) and the pages with
// the parcel ("중복 서류", owngrid), and a page opens in the first free image layer at 1/1200.
#include "search/total_tab.h"

class QGroupBox;
class QRadioButton;

class TotalIdnTab : public TotalTab {
public:
    explicit TotalIdnTab(TotalContext& context);

    void suiButton19Click();   // "검색"
    void ngridDblClick();
    void njgridDblClick();
    void owngridClick();
    QRadioButton* afterChoice() const { return idnAfter_; }   // "이동후"

    std::optional<TotalPicture> rowPicture() const override;
    std::optional<int> chosenLayerScale() const override { return 1200; }
    QString measureScale() const override { return QStringLiteral("1/1200"); }

private:
    QRadioButton* idnAfter_ = nullptr;
    QGroupBox* pagesPanel_ = nullptr;
    Grid* njgrid_ = nullptr;    // the pages of the book
    Grid* owngrid_ = nullptr;   // the pages with the parcel
};
