#pragma once
// TotalBundleTab: the base of the search tabs of the bundle kinds (survey maps, GDB files, area
// books), whose search reads a parcel with the "이동종목 :" kind row and a year range: the two
// rows, their keys and stepping, the lists of a bundle's parcels and attached files, and the
// search of the kind's store read from the fields.
#include "search/total_tab.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "shell/c8_lib.h"

#include <QCheckBox>
#include <QComboBox>

class TotalBundleTab : public TotalTab {
public:
    QCheckBox* kindBox() const { return kindBox_; }
    QComboBox* kindList() const { return kindList_; }
    YearRangeField* years() const { return years_; }
    // The kind list from c_ckkind, the first kind chosen.
    void fillKinds();

protected:
    // The frame with the kind row and the year range row (`yearCaption`, both years at
    // `firstYear`) under the address entry.
    TotalBundleTab(TotalContext& context, TotalListSpec spec, const QString& yearCaption, const QString& firstYear);
    // The result list's columns of the survey-map and area-book tabs.
    static QStringList bundleColumns();

    // What the kind rows do besides: the year range and the kind list hand on to "검색", the lot
    // steps through `table` with the kind and the years, and (`boxFocusesKinds`) a click on the
    // kind box sends the focus to the kind list.
    struct Wiring {
        StepTable table = StepTable::CkJoined;
        bool trimmed = true;
        bool boxFocusesKinds = true;
    };
    void finishBundle(const Wiring& wiring, std::function<void()> search, std::function<void()> open);

    // The parcels of a bundle; `withPoint` adds the hidden marker point (xv, yv).
    static Grid* makeParcelGrid(QWidget* parent, bool withPoint);
    // The attached files of a bundle: kind and hidden file name.
    static Grid* makeFileGrid(QWidget* parent);

    // The search of the kind's store from the fields, checked in order: the address, the year
    // range, the lot (with "주소를 입력하십시오!"), each with its own message. None when one fails.
    template <class Search, class Store>
    std::optional<Search> readSearch(bool trimSub) {
        if (!addressGiven()) return std::nullopt;
        const RangeRead years = years_->ReadRange();
        if (!years.ok) return std::nullopt;
        ParcelAddress a;
        if (!readLot(QStringLiteral("주소를 입력하십시오!"), a, trimSub)) return std::nullopt;
        Search s = TotalSearch::bundleSearch<Search>(a);
        s.kind = Store::kindFilter(kindBox_->isChecked(), kindList_->currentText(), C8_Lib::GetCkKindCode(kindList_->currentText()));
        s.years = rangeValues(years);
        return s;
    }

private:
    QCheckBox* kindBox_ = nullptr;
    QComboBox* kindList_ = nullptr;
    YearRangeField* years_ = nullptr;
};
