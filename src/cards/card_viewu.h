#pragma once
// The card view windows: Tcard_view ("흑백 토지대장 조회", black-and-white cards) and Tcard_view2
// ("컬러 토지대장 조회", colour cards, card_view2u.h) are one window parameterised by the collection.
// They find the card pages of a parcel, show one page with the picture tools and print
// certified copies. They write nothing.
#include "cards/card_store.h"

#include <QWidget>
#include <memory>

struct CardCopySettings;
class AddressEntry;
class Grid;
class ImagePanel;
class ImageTools;
class ViewerToolSet;
class PageOutput;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class ScaleCombo;

class Tcard_view : public QWidget {
    Q_OBJECT
public:
    explicit Tcard_view(QWidget* parent = nullptr) : Tcard_view(CardCollection::Bw, parent) {}
    ~Tcard_view() override;

    // ---- commands ---------------------------------------------------------------------------
    void suiButton1Click();       // "검색"
    void ygridDblClick();         // open the selected page
    void PrintClick();            // "출력", F9
    void PreviewClick();          // "인쇄 미리보기"
    void HalfPrint(bool left, bool right);   // the split prints
    void Reset();

    // ---- state and controls (tests) -----------------------------------------------------------
    CardCollection collection() const { return collection_; }
    ImagePanel* ImgView() const { return view_; }
    ScaleCombo* scaleCombo() const { return zoom_; }
    AddressEntry* address() const { return entry_; }
    Grid* ygrid() const { return ygrid_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    QCheckBox* editedBox() const { return edited_; }   // "수정출력"
    QCheckBox* singleBox() const { return single_; }   // "낱장 출력"
    QProgressBar* progress() const { return bar_; }
    QMenu* contextMenu() const { return menu_; }
    QList<QPushButton*> managerButtons() const { return managerButtons_; }
    ImageTools* tools() const { return tools_; }
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    bool searched() const { return searched_; }
    const CardStore* store() const { return store_.get(); }

    // Grid columns (data columns + 1; column 0 is the row number).
    enum { C1 = 1, C2, C3, CSide, CBuilding, CPath };

protected:
    Tcard_view(CardCollection collection, QWidget* parent);
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    void printJob(int row, bool shown, const CardCopySettings& s);
    QString storedFile(int row) const;
    bool requireManager();

    CardCollection collection_;
    std::unique_ptr<CardStore> store_;
    QString savedir_;
    bool searched_ = false;
    bool shownOnce_ = false;

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ImageTools* tools_ = nullptr;
    PageOutput* output_ = nullptr;
    AddressEntry* entry_ = nullptr;
    QPushButton* search_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QGroupBox* resultPanel_ = nullptr;
    Grid* ygrid_ = nullptr;
    QCheckBox *edited_ = nullptr, *single_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QPushButton*> managerButtons_;
};
