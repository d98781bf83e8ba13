#pragma once
// Tmz_select ("면적측정부 수정"): finds area measurement book sheets by parcel or by kind and year
// range, shows one, changes its year (re-filing the scan), kind, scale, sheet number and remark,
// adds, corrects, re-villages and deletes its parcels, and withdraws a whole sheet into the
// restore folder ("복구"). Every change goes through MzStore and needs rights level 0 or 1.
#include "bundles/mz_blocks.h"

#include <QWidget>
#include <memory>

class AddressEntry;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class YearRangeField;

class Tmz_select : public QWidget {
    Q_OBJECT
public:
    explicit Tmz_select(QWidget* parent = nullptr);
    ~Tmz_select() override;

    void suiButton18Click();   // "검색"
    void xgridClick();         // open the current result row
    void zgridClick();         // copy the current parcel into "지번 추가"
    void suiButton15Click();   // "수정" of the sheet
    void suiButton26Click();   // "복구"
    void suiButton4Click();    // "추가", F8
    void suiButton5Click();    // "수정" of the parcel
    void suiButton6Click();    // "일괄수정"
    void suiButton10Click();   // "삭제"
    void ResetSearch();
    void ResetDetail();

    // tests
    ImagePanel* ImgView() const { return view_; }
    QTabWidget* pages() const { return pages_; }
    QTabWidget* searchPages() const { return searchPages_; }
    AddressEntry* address() const { return entry_; }
    AddressEntry* reAddress() const { return reentry_; }
    YearRangeField* years() const { return years_; }
    QComboBox* xkind() const { return xkind_; }
    Grid* xgrid() const { return xgrid_; }
    Grid* zgrid() const { return zgrid_; }
    YearField* mdate() const { return mdate_; }
    SheetNumberField* mdoho() const { return mdoho_; }
    QComboBox* mscale() const { return mscale_; }
    QComboBox* mxkind() const { return mxkind_; }
    QComboBox* zimok2() const { return zimok2_; }
    QPlainTextEdit* remark() const { return remark_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    QGroupBox* parcelPanel() const { return parcelPanel_; }
    const MzOpenSheet& openSheet() const { return open_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    void LoadBundleParcels();
    void ShowParcelCount();
    MzStore& store();
    MzParcel rowKey(int row) const;
    // Reads "지번 추가": the parcel or nothing (message shown, focus set).
    std::optional<MzParcel> readReParcel(const QString& emptyMessage);
    bool sheetShown() const;

    std::unique_ptr<MzStore> store_;
    QString savedir_, redir_;
    bool resultsListed_ = false, parcelsListed_ = false, shownOnce_ = false;
    MzOpenSheet open_;
    int openKind_ = 0;   // the opened sheet's stored kind code
    QList<MzSheet> listed_;   // the result rows as the search read them, in list order

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    PageOutput* output_ = nullptr;
    QTabWidget *pages_ = nullptr, *searchPages_ = nullptr, *infoPages_ = nullptr;
    AddressEntry *entry_ = nullptr, *reentry_ = nullptr;
    YearRangeField* years_ = nullptr;
    QComboBox *xkind_ = nullptr, *mscale_ = nullptr, *mxkind_ = nullptr, *zimok2_ = nullptr;
    QPushButton *search_ = nullptr, *restore_ = nullptr, *addParcel_ = nullptr;
    QGroupBox *resultPanel_ = nullptr, *parcelPanel_ = nullptr;
    Grid *xgrid_ = nullptr, *zgrid_ = nullptr;
    YearField* mdate_ = nullptr;
    SheetNumberField* mdoho_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
};
