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
#include "bundles/doc_window_blocks.h"
#include "search/total_search.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class AddressEntry;
struct AddressEntryOptions;
class GisViewer;
class Grid;
class MeasureTool;
class PageOutput;
class QAction;
class QCheckBox;
class QDoubleSpinBox;
class OverlayLayer;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QLabel;
class ViewerToolSet;
class SheetRangeField;
class YearRangeField;

class Ttotal_view2 : public QWidget {
    Q_OBJECT
public:
    explicit Ttotal_view2(QWidget* parent = nullptr);
    ~Ttotal_view2() override;

    enum Tab { TabTotal, TabGdb, TabCk, TabCard, TabIdn, TabMz, TabZi, TabWd, TabPd, TabSettings };

    // An image layer (1, 3, 4) or the GIS viewer's layer (2).
    struct Layer {
        int number = 0;
        QGroupBox* frame = nullptr;
        DocPicture picture;            // image layers only
        int scale = 0;                 // LayerScale: scale denominator, 0 none
        bool sync = false;             // layers 3 and 4
        bool expanded = false;
        QMenu* menu = nullptr;
        QAction* overlayItem = nullptr;   // "레이어 1 대사" (layers 3 and 4)
        QAction* syncItem = nullptr;
        QAction* expandItem = nullptr;
        PanelLayer* overlay = nullptr;    // its overlay on layer 1
    };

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

    // ---- layers -------------------------------------------------------------------------------
    // The layer choice menu of the result lists: "레이어 1" .. "레이어 4".
    void chooseLayer(int n);
    void ShowRowInLayer();
    int firstFreeLayer(int whenAllTaken) const;
    bool layerFree(int n) const;
    void fitLayer(int n);                         // "전체화면"
    void expandLayer(int n);                      // "레이어 확장" / double click
    void clearLayer(int n);                       // "레이어 삭제"
    void toggleSync(int n);                       // "동기화"
    void openFileInLayer(int n, const QString& path);   // "파일열기" after the dialog
    void brightness15(bool on);                   // "명도15 + 보정"
    void brightnessStep(int direction);           // the up (+1) and down (-1) steps of "조정"
    void syncFromLayer1();                        // layer 1's zoom change reaching layers 3 and 4

    // ---- overlay --------------------------------------------------------------------------------
    void overlayLayer1(int source);               // "레이어 1 대사" of layer 3 or 4 (toggles)
    void restartOverlay();                        // "새로 시작"
    void setOverlayOpacity(int value);            // the slider "투영 :"
    void gdbViewerOverlay();                      // "GDB 뷰어 오버랩"
    void turnOverlay();                           // " 보정", "회전 :" and "right"/"left" of the overlay panel
    double overlayAngle(int source) const;        // the turn of layer 3's or 4's overlay, degrees

    // ---- output ---------------------------------------------------------------------------------
    // "라벨출력" / "출력" of a layer; `printer` given by tests (PDF), else the chosen printer.
    void printLayer(int n, bool labels, QPrinter* printer = nullptr);
    void saveLayer1(const QString& path);         // "파일 저장" after the dialog
    void openFilePath();                          // "파일 경로 열기"
    void sendToCad();                             // "MicroStation으로 보내기" / "캐드 내보내기"

    // ---- state and controls (tests) ------------------------------------------------------------
    QTabWidget* sel() const { return sel_; }
    Layer& layer(int n) { return layers_[n - 1]; }
    ImagePanel* view(int n) { return layers_[n - 1].picture.view; }
    GisViewer* gisViewer() const { return gis_; }
    AddressEntry* entry(Tab tab) const { return entries_[tab]; }
    Grid* grid(const QString& name) const;       // tgrid, ggrid, gfgrid, gjgrid, xgrid, zgrid, ygrid, cgrid, ngrid, njgrid, owngrid, mgrid, zigrid, wgrid, pgrid
    QGroupBox* resultPanel(Tab tab) const { return panels_[tab]; }
    QCheckBox* marked() const { return marked_; }
    QCheckBox* ckKindBox() const { return dhck_; }
    QComboBox* ckKind() const { return xkind_; }
    QCheckBox* ckYearBox() const;
    QLineEdit* ckYear(int i) const;
    QCheckBox* ckDohoBox() const;
    QLineEdit* ckDoho(int i) const;
    QRadioButton* idnAfter() const { return idnAfter_; }
    QCheckBox* sheetRangeBox(Tab tab) const;
    QLineEdit* sheetRange(Tab tab, int i) const;
    // The year range of the survey-map, GDB and area-book tabs; the sheet range of the map tabs
    // and of the survey-map tab.
    YearRangeField* years(Tab tab) const;
    SheetRangeField* sheetRangeField(Tab tab) const;
    QComboBox* kindList(Tab tab) const;
    QCheckBox* kindBox(Tab tab) const;
    QPushButton* searchButtonOf(Tab tab) const { return searchButtons_[tab]; }
    QRadioButton* ziForest() const { return ziForest_; }
    QPlainTextEdit* exifMemo() const { return memo_; }
    QPlainTextEdit* ckRemark() const { return remark_; }
    QPlainTextEdit* gdbRemark() const { return gremark_; }
    QWidget* overlayPanel() const { return overpan_; }
    QGroupBox* adjustPanel() const { return adjust_; }
    QLineEdit* brightnessCounter() const { return bright1_; }
    QToolButton* brightnessButton(int direction) const { return direction > 0 ? brightUp_ : brightDown_; }
    QMenu* layerMenu(int n) const { return layers_[n - 1].menu; }
    QLabel* thumbnail() const { return thumb_; }
    QProgressBar* progressBar() const { return layers_[0].picture.bar; }
    ViewerToolSet* magnifierTools() const { return magnifier_; }
    QCheckBox* magnifierBox() const { return lensBox_; }
    QSlider* opacitySlider() const { return opacity_; }
    QCheckBox* overlayTurnBox() const { return overlayFix_; }
    QComboBox* overlayDirection() const { return overlayDir_; }
    QDoubleSpinBox* overlayAngleField() const { return overlayAngle_; }
    int TargetLayer() const { return target_; }
    int MapLayer() const { return mapLayer_; }
    int ImageDpi() const { return dpi_; }
    const TotalRoots& roots() const { return roots_; }
    QList<QPushButton*> hiddenForUsers() const { return managerButtons_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame of a search tab while it is built: its page, the "검색" box and the address entry.
    struct SearchForm {
        QWidget* page = nullptr;
        QVBoxLayout* layout = nullptr;
        QGroupBox* box = nullptr;
        QVBoxLayout* rows = nullptr;
        AddressEntry* entry = nullptr;
    };

    void buildUi();
    QWidget* buildTab(Tab tab);
    SearchForm beginSearchTab(Tab tab, const AddressEntryOptions& options);
    // The "검색" button (Enter after `focusAfter` goes to it), the result panel and its list.
    Grid* finishSearchTab(Tab tab, const SearchForm& f, void (AddressEntry::*focusAfter)(QWidget*), std::function<void()> search,
                          std::function<void()> open);
    QWidget* buildTotalTab();
    QWidget* buildGdbTab();
    QWidget* buildCkTab();
    QWidget* buildCardTab();
    QWidget* buildIdnTab();
    QWidget* buildMzTab();
    QWidget* buildSheetTab(Tab tab);
    void buildLayers(QWidget* host);
    void buildLayerMenus();
    void attachLayerMenu(Grid* g);
    void FormCreate();
    void ResetCkTab();
    void ClearCkDetails();
    void ResetGdbTab();
    void SelectSearchedParcel();
    void markAllParcels();
    void fillIndexMaps(const QString& xcode);
    void showThumbnail(const QPoint& at);
    bool showGdbFile(const QString& storedFile);
    void showRow(int tab);   // ShowRowInLayer for the list of that tab
    void loadPicture(int n, const QString& file, int progressFrom, int zoomItem);
    void setProgress(int percent);   // the window's progress bar (layer 1's), shown
    void hideProgress();
    QString measureScaleText() const;
    void loadIntoLayer(int n, const QString& file, int zoomItem);
    int readDpi(const QString& file, int n, bool estimateB);
    bool readLot(Tab tab, const QString& emptyMessage, ParcelAddress& a, bool trimSub = true);
    void searchSheets(Tab tab);
    bool addressGiven(Tab tab);
    Grid* resultGrid(Tab tab) const;
    void showFound(Tab tab, Grid* g, qsizetype count);
    int listedRow(Grid* g, int keyColumn = 1) const;
    void showInFreeLayer(Tab tab);
    void placeOverlay(int source);
    OverlayLayer* activeOverlay() const;
    bool listed(Grid* g) const;
    void setListed(Grid* g, bool on);

    TotalRoots roots_;
    KindNames kinds_;   // read once at creation
    QString cadurl_, vpurl_;
    std::array<Layer, 4> layers_;
    GisViewer* gis_ = nullptr;
    QWidget* layerHost_ = nullptr;
    int target_ = 1, mapLayer_ = 1, dpi_ = 0;
    int lastH_ = 0, lastV_ = 0;
    bool attachmentShown_ = false;
    bool shownOnce_ = false;
    QSet<Grid*> listed_;

    QTabWidget* sel_ = nullptr;
    std::array<AddressEntry*, 10> entries_{};
    std::array<QGroupBox*, 10> panels_{};
    std::array<QPushButton*, 10> searchButtons_{};
    QHash<QString, Grid*> grids_;

    // tab 1 and 2 filters
    QCheckBox* gfeck_ = nullptr;
    QComboBox* gxkind_ = nullptr;
    YearRangeField* gyears_ = nullptr;
    QPlainTextEdit* gremark_ = nullptr;
    QCheckBox *dhck_ = nullptr, *marked_ = nullptr;
    QComboBox* xkind_ = nullptr;
    YearRangeField* ckYears_ = nullptr;
    SheetRangeField* ckDoho_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    QTabWidget* extsel_ = nullptr;
    // tab 4 and 5
    QRadioButton* idnAfter_ = nullptr;
    QGroupBox* pagesPanel_ = nullptr;
    QCheckBox* mdhck_ = nullptr;
    QComboBox* mxkind_ = nullptr;
    YearRangeField* mYears_ = nullptr;
    // tabs 6 to 8
    std::array<SheetRangeField*, 3> sheetRanges_{};
    QRadioButton* ziForest_ = nullptr;
    // tab 9
    QPlainTextEdit* memo_ = nullptr;
    // layer 1 tools
    QWidget* overpan_ = nullptr;
    QSlider* opacity_ = nullptr;
    QCheckBox* overlayFix_ = nullptr;
    QComboBox* overlayDir_ = nullptr;
    QDoubleSpinBox* overlayAngle_ = nullptr;
    QCheckBox *boejung_ = nullptr;
    QLabel* thumb_ = nullptr;          // thumbnail of the parcel search's row
    QGroupBox* adjust_ = nullptr;      // brightness panel "조정"
    QLineEdit* bright1_ = nullptr;
    QToolButton *brightUp_ = nullptr, *brightDown_ = nullptr;
    QAction* adjustItem_ = nullptr;
    QAction* bright15_ = nullptr;
    MeasureTool* measure_ = nullptr;
    ViewerToolSet* magnifier_ = nullptr;   // the magnifier panel of layer 1
    QCheckBox* lensBox_ = nullptr;         // "돋보기": shows and hides it
    PageOutput* output_ = nullptr;
    QList<QPushButton*> managerButtons_;
};
