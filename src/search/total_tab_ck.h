#pragma once
// TotalCkTab: tab 2 of the integrated search, "측량결과도": the survey maps of a parcel (xgrid)
// with the kind, year and sheet-number filters. A map opens in the first free image layer with its
// registered parcels (zgrid, marked into the picture on layer 1 when "검색 지번 마커 표기" is
// ticked), attached files (ygrid), remark and the village's index maps (igrid). The selected map
// is what layer 1's CAD, folder and "GDB 뷰어 오버랩" commands act on.
#include "search/total_tab_bundle.h"

class ProfileFile;
class QPlainTextEdit;
class QTabWidget;

class TotalCkTab : public TotalBundleTab {
public:
    explicit TotalCkTab(TotalContext& context);

    // [ck] marked and the programs of [public] cadurl and vpurl.
    void readSettings(const ProfileFile& ini);

    void suiButton18Click();   // "검색"
    void xgridDblClick();
    void ygridDblClick();
    void zgridClick();
    void igridDblClick();      // index map ("색인표")
    void ResetCkTab();

    // ---- layer 1's commands on the selected map ------------------------------------------------
    void openFilePath();        // "파일 경로 열기"
    void sendToCad();           // "MicroStation으로 보내기" / "캐드 내보내기"
    void gdbViewerOverlay();    // "GDB 뷰어 오버랩": the map under the GIS viewer's drawing

    QCheckBox* marked() const { return marked_; }
    SheetRangeField* doho() const { return ckDoho_; }
    QPlainTextEdit* remark() const { return remark_; }

    std::optional<TotalPicture> rowPicture() const override;
    std::optional<int> chosenLayerScale() const override;
    QString measureScale() const override { return selectedScale(3); }

private:
    void ClearCkDetails();
    void SelectSearchedParcel();
    void markAllParcels();
    void fillIndexMaps(const QString& xcode);

    SheetRangeField* ckDoho_ = nullptr;
    QCheckBox* marked_ = nullptr;
    QTabWidget* extsel_ = nullptr;
    Grid* zgrid_ = nullptr;   // the parcels of the map
    Grid* ygrid_ = nullptr;   // its back and attached files
    Grid* igrid_ = nullptr;   // the index maps of the village
    QPlainTextEdit* remark_ = nullptr;
    bool attachmentShown_ = false;
    QString cadurl_, vpurl_;
};
