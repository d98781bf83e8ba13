#pragma once
// Tcard_select2 ("컬러토지대장 수정"): find the colour card pages of a parcel (land or forest),
// correct a page's parcel, category, lot numbers, building and side ("수정": row and file move
// together), or withdraw it into the restore folder ("삭제"). Both need rights level 0 or 1.
#include "cards/card_store.h"
#include "cards/card_ui.h"

#include <QWidget>
#include <memory>

class Grid;
class QCheckBox;
class QPushButton;

class Tcard_select2 : public QWidget {
    Q_OBJECT
public:
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    explicit Tcard_select2(QWidget* parent = nullptr);
    ~Tcard_select2() override;

    void suiButton1Click();   // "검색"
    void ygridClick();        // open the selected page
    void ChangeClick();       // "수정"
    void DeleteClick();       // "삭제"
    void Reset();

    ImagePanel* ImgView() const { return view_; }
    AddressEntry* search() const { return searchEntry_; }
    QCheckBox* forestBox() const { return san_; }
    AddressEntry* edit() const { return page_.entry; }
    CardCategoryPicker* categories() const { return page_.categories; }
    Grid* ygrid() const { return ygrid_; }
    QRadioButton* backSide() const { return page_.back; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    QList<QPushButton*> managerButtons() const { return {change_, delete_}; }

    enum { C1 = 1, C2, C3, CSide, CBuilding, CPath, CKey };

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    void runSearch(bool quiet);
    // The page of a result row as the search read and the list shows it.
    const CardRow& shownRow(int row) const;

    std::unique_ptr<CardStore> store_;
    QList<CardRow> shown_;   // the result rows, in list order
    QString savedir_, redir_;
    bool searched_ = false, shownOnce_ = false;

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
    AddressEntry* searchEntry_ = nullptr;
    CardUi::PageFields page_;
    QCheckBox* san_ = nullptr;
    QPushButton *searchButton_ = nullptr, *change_ = nullptr, *delete_ = nullptr;
    QGroupBox* resultPanel_ = nullptr;
    Grid* ygrid_ = nullptr;
};
