#pragma once
// Ttotal_view2 ("지적 통합 검색"): finds the documents of a parcel in every collection and shows
// them side by side in four layers: image layers 1, 3 and 4 and the GIS viewer in layer 2.
//
// Left: the tab control `sel` with one search form and result list per kind (integrated parcel
// search, GDB files, survey maps, black-and-white cards, resolution books, area books and the
// three map sheet kinds) and the picture properties page. Right: the four layers in a two-by-two
// grid. A double click on a result row shows it in the first free image layer (or the GIS
// viewer); the layer choice menu of every list picks the layer instead.
//
// Layer 3 or 4 can be laid over layer 1 as a movable, semi-transparent overlay scaled by the ratio
// of the two drawings' scales; layer 1's drawing can be handed to the GIS viewer. Each image layer
// prints on the certified-copy page, with or without the certificate lines.
//
// The window builds and wires the parts: each search tab is a class of its own (TotalTab and its
// subclasses, total_tab_*.h), the four layers with the overlay and the prints are TotalLayers
// (total_layers.h). The handlers below are the window's entry points and hand on to them.
#include "search/total_layers.h"
#include "search/total_search.h"
#include "search/total_tab.h"

#include <QHash>
#include <QWidget>
#include <array>

// The controls the accessors below return are declared with total_layers.h and total_tab.h.
class QLabel;
class QTabWidget;
class TotalBundleTab;
class TotalCardTab;
class TotalCkTab;
class TotalGdbTab;
class TotalIdnTab;
class TotalMzTab;
class TotalParcelTab;
class TotalSheetTab;
class YearRangeField;

class Ttotal_view2 : public QWidget {
    Q_OBJECT
public:
    explicit Ttotal_view2(QWidget* parent = nullptr);
    ~Ttotal_view2() override;

    enum Tab { TabTotal, TabGdb, TabCk, TabCard, TabIdn, TabMz, TabZi, TabWd, TabPd, TabSettings };

    // An image layer (1, 3, 4) or the GIS viewer's layer (2).
    using Layer = TotalLayers::Layer;

    // ---- searches (the tabs' "검색") --------------------------------------------------------
    void suiButton22Click();   // 지적통합검색
    void suiButton11Click();   // GDB파일
    void suiButton18Click();   // 측량결과도
    void suiButton12Click();   // 토지대장
    void suiButton19Click();   // 이동결의서
    void suiButton16Click();   // 면적측정부
    void suiButton33Click();   // 지적(임야)도
    void suiButton28Click();   // 세부측량원도
    void suiButton30Click();   // 지적폐도

    // ---- double clicks and clicks on the lists -------------------------------------------------
    void tgridDblClick();
    void ggridDblClick();
    void gfgridDblClick();
    void xgridDblClick();
    void ygridDblClick();
    void zgridClick();
    void igridDblClick();                         // index map ("색인표")
    void cgridDblClick();
    void ngridDblClick();
    void njgridDblClick();
    void owngridClick();
    void mgridDblClick();
    void sheetDblClick(Tab tab);   // zigrid, wgrid, pgrid

    // ---- clearing a tab ------------------------------------------------------------------------
    void ResetCkTab();    // the survey-map list and details, layer 1's counters, the synchronised layers
    void ResetGdbTab();   // the GDB list and details; rows go to the GIS viewer

    // ---- layers -------------------------------------------------------------------------------
    // The layer choice menu of the result lists: "레이어 1" .. "레이어 4".
    void chooseLayer(int n);
    void ShowRowInLayer();
    int firstFreeLayer(int whenAllTaken) const { return layers_->firstFreeLayer(whenAllTaken); }
    bool layerFree(int n) const { return layers_->layerFree(n); }
    void fitLayer(int n) { layers_->fitLayer(n); }                  // "전체화면"
    void expandLayer(int n) { layers_->expandLayer(n); }            // "레이어 확장" / double click
    void clearLayer(int n) { layers_->clearLayer(n); }              // "레이어 삭제"
    void toggleSync(int n) { layers_->toggleSync(n); }              // "동기화"
    void openFileInLayer(int n, const QString& path) { layers_->openFileInLayer(n, path); }   // "파일열기" after the dialog
    void brightness15(bool on) { layers_->brightness15(on); }       // "명도15 + 보정"
    void brightnessStep(int direction) { layers_->brightnessStep(direction); }   // the up (+1) and down (-1) steps of "조정"
    void syncFromLayer1() { layers_->syncFromLayer1(); }            // layer 1's zoom change reaching layers 3 and 4

    // ---- overlay --------------------------------------------------------------------------------
    void overlayLayer1(int source) { layers_->overlayLayer1(source); }   // "레이어 1 대사" of layer 3 or 4 (toggles)
    void restartOverlay() { layers_->restartOverlay(); }                 // "새로 시작"
    void setOverlayOpacity(int value) { layers_->setOverlayOpacity(value); }   // the slider "투영 :"
    void gdbViewerOverlay();                                             // "GDB 뷰어 오버랩"
    void turnOverlay() { layers_->turnOverlay(); }   // " 보정", "회전 :" and "right"/"left" of the overlay panel
    double overlayAngle(int source) const { return layers_->overlayAngle(source); }   // the turn of layer 3's or 4's overlay, degrees

    // ---- output ---------------------------------------------------------------------------------
    // "라벨출력" / "출력" of a layer; `printer` given by tests (PDF), else the chosen printer.
    void printLayer(int n, bool labels, QPrinter* printer = nullptr) { layers_->printLayer(n, labels, printer); }
    void saveLayer1(const QString& path) { layers_->saveLayer1(path); }   // "파일 저장" after the dialog
    void openFilePath();                          // "파일 경로 열기"
    void sendToCad();                             // "MicroStation으로 보내기" / "캐드 내보내기"

    // ---- state and controls (tests) ------------------------------------------------------------
    QTabWidget* sel() const { return sel_; }
    Layer& layer(int n) { return layers_->layer(n); }
    ImagePanel* view(int n) { return layers_->view(n); }
    GisViewer* gisViewer() const { return layers_->gisViewer(); }
    AddressEntry* entry(Tab tab) const;
    Grid* grid(const QString& name) const;       // tgrid, ggrid, gfgrid, gjgrid, xgrid, zgrid, ygrid, cgrid, ngrid, njgrid, owngrid, mgrid, zigrid, wgrid, pgrid
    QGroupBox* resultPanel(Tab tab) const;
    QCheckBox* marked() const;
    QCheckBox* ckKindBox() const { return kindBox(TabCk); }
    QComboBox* ckKind() const { return kindList(TabCk); }
    QCheckBox* ckYearBox() const;
    QLineEdit* ckYear(int i) const;
    QCheckBox* ckDohoBox() const;
    QLineEdit* ckDoho(int i) const;
    QRadioButton* idnAfter() const;
    QCheckBox* sheetRangeBox(Tab tab) const;
    QLineEdit* sheetRange(Tab tab, int i) const;
    // The year range of the survey-map, GDB and area-book tabs; the sheet range of the map tabs
    // and of the survey-map tab.
    YearRangeField* years(Tab tab) const;
    SheetRangeField* sheetRangeField(Tab tab) const;
    QComboBox* kindList(Tab tab) const;
    QCheckBox* kindBox(Tab tab) const;
    QPushButton* searchButtonOf(Tab tab) const;
    QRadioButton* ziForest() const;
    QPlainTextEdit* exifMemo() const { return memo_; }
    QPlainTextEdit* ckRemark() const;
    QPlainTextEdit* gdbRemark() const;
    QWidget* overlayPanel() const { return layers_->overlayPanel(); }
    QGroupBox* adjustPanel() const { return layers_->adjustPanel(); }
    QLineEdit* brightnessCounter() const { return layers_->brightnessCounter(); }
    QToolButton* brightnessButton(int direction) const { return layers_->brightnessButton(direction); }
    QMenu* layerMenu(int n) const { return layers_->layerMenu(n); }
    QLabel* thumbnail() const { return thumb_; }
    QProgressBar* progressBar() const { return layers_->progressBar(); }
    ViewerToolSet* magnifierTools() const { return layers_->magnifierTools(); }
    QCheckBox* magnifierBox() const { return layers_->magnifierBox(); }
    QSlider* opacitySlider() const { return layers_->opacitySlider(); }
    QCheckBox* overlayTurnBox() const { return layers_->overlayTurnBox(); }
    QComboBox* overlayDirection() const { return layers_->overlayDirection(); }
    QDoubleSpinBox* overlayAngleField() const { return layers_->overlayAngleField(); }
    int TargetLayer() const { return layers_->target(); }
    int MapLayer() const { return layers_->mapLayer(); }
    int ImageDpi() const { return layers_->dpi(); }
    const TotalRoots& roots() const { return ctx_.roots; }
    QList<QPushButton*> hiddenForUsers() const { return layers_->managerButtons(); }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void attachLayerMenu(Grid* g);
    void FormCreate();
    void showThumbnail(const QPoint& at);
    void showRow(int tab);   // ShowRowInLayer for the list of that tab
    QString measureScaleText() const;
    TotalTab* tab(int t) const { return t >= TabTotal && t < TabSettings ? tabs_[t] : nullptr; }
    TotalBundleTab* bundleTab(Tab t) const;
    TotalSheetTab* sheetTab(Tab t) const;

    TotalContext ctx_;
    TotalLayers* layers_ = nullptr;
    bool shownOnce_ = false;

    QTabWidget* sel_ = nullptr;
    std::array<TotalTab*, TabSettings> tabs_{};
    TotalParcelTab* parcel_ = nullptr;
    TotalGdbTab* gdb_ = nullptr;
    TotalCkTab* ck_ = nullptr;
    TotalCardTab* card_ = nullptr;
    TotalIdnTab* idn_ = nullptr;
    TotalMzTab* mz_ = nullptr;
    std::array<TotalSheetTab*, 3> sheets_{};   // TabZi, TabWd, TabPd
    QHash<QString, Grid*> grids_;
    QPlainTextEdit* memo_ = nullptr;   // tab 9: the picture properties
    QLabel* thumb_ = nullptr;          // thumbnail of the parcel search's row
};
