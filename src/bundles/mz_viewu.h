#pragma once
// Tmz_view ("면적측정부 조회"): finds the area measurement book sheets that carry a parcel,
// optionally of one kind and within a year range, and shows one sheet with its parcels. It
// writes nothing; its tools change only the shown picture.
#include "bundles/doc_window_blocks.h"
#include "bundles/mz_store.h"

#include <QWidget>
#include <memory>

class ImageTools;
class PageOutput;
class QMenu;
class ViewerToolSet;

class Tmz_view : public QWidget, public DocWindow::KindSearchPart {
    Q_OBJECT
public:
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    explicit Tmz_view(QWidget* parent = nullptr);
    ~Tmz_view() override;

    void suiButton18Click();   // "검색"
    void xgridDblClick();      // open the current result row
    void N7Click();            // "다시 열기"
    void printSheet();         // "출력", F9
    void ResetSearch();
    void ResetDetail();

    // tests
    ImagePanel* ImgView() const { return view_; }
    ScaleCombo* scaleCombo() const { return zoom_; }
    Grid* xgrid() const { return xgrid_; }
    Grid* zgrid() const { return zgrid_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    QGroupBox* parcelPanel() const { return parcelPanel_; }
    ImageTools* tools() const { return tools_; }
    QList<QPushButton*> managerButtons() const { return managerButtons_; }
    QString storedFileOfCurrentRow() const;

private:
    void buildUi();
    void FormCreate();
    void SelectSearchedParcel();

    std::unique_ptr<MzStore> store_;
    QString savedir_;
    bool resultsListed_ = false, parcelsListed_ = false;

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ImageTools* tools_ = nullptr;
    PageOutput* output_ = nullptr;
    QCheckBox *edited_ = nullptr, *single_ = nullptr;
    QGroupBox *resultPanel_ = nullptr, *parcelPanel_ = nullptr;
    Grid *xgrid_ = nullptr, *zgrid_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QPushButton*> managerButtons_;
};
