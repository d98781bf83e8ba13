#pragma once
// TotalLayers: the right side of the integrated search ("지적 통합 검색"), four layers in a
// two-by-two grid: image layers 1, 3 and 4 and the GIS viewer in layer 2.
//
// It holds the layers' pictures and pop-up menus, the target layer a result row goes to, layer 1's
// tool panel (turns, prints, captures, the magnifier, brightness "조정", measuring), the
// synchronised zoom and pan of layers 3 and 4, the overlay of layer 3 or 4 on layer 1 ("레이어 1
// 대사") and the print of a layer on the certified-copy page. The search tabs hand it the picture
// of a row (TotalPicture); the window gives it what belongs to a tab (Hooks).
#include "bundles/doc_window_blocks.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class GisViewer;
class MeasureTool;
class OverlayLayer;
class PageOutput;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;
class ViewerToolSet;

// The picture of a result row for the target layer: the file, the zoom item it opens at and how
// the drawing's resolution is found (kept, or read from EXIF with a width estimate behind it).
struct TotalPicture {
    enum Dpi { KeepDpi, EstimateA, EstimateB };
    QString file;
    int zoom = 0;
    Dpi dpi = KeepDpi;
};

class TotalLayers : public QWidget {
public:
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

    // What layer 1's tools and menu do with the survey-map tab and the tab shown.
    struct Hooks {
        std::function<void()> sendToCad;                   // "MicroStation으로 보내기" / "캐드 내보내기"
        std::function<void()> openFilePath;                // "파일 경로 열기"
        std::function<void()> gdbViewerOverlay;            // "GDB 뷰어 오버랩"
        std::function<QString()> measureScale;             // the scale a measurement takes
        std::function<void(const QString&)> appendRemark;  // a measurement's line for the remark
    };

    // `window` is the search window: the parent of the menus, messages and dialogs. `exifMemo`
    // shows the EXIF tags of the last drawing whose resolution was read.
    TotalLayers(QWidget* window, QPlainTextEdit* exifMemo, Hooks hooks);
    ~TotalLayers() override;

    Layer& layer(int n) { return layers_[n - 1]; }
    const Layer& layer(int n) const { return layers_[n - 1]; }
    ImagePanel* view(int n) const { return layers_[n - 1].picture.view; }
    GisViewer* gisViewer() const { return gis_; }

    // ---- the target of a result row ----------------------------------------------------------
    int target() const { return target_; }          // TargetLayer
    void setTarget(int n) { target_ = n; }
    int mapLayer() const { return mapLayer_; }      // MapLayer: the layer of the survey map shown
    void setMapLayer(int n) { mapLayer_ = n; }
    int dpi() const { return dpi_; }                // ImageDpi
    void setDpi(int dpi) { dpi_ = dpi; }
    bool layerFree(int n) const;
    int firstFreeLayer(int whenAllTaken) const;
    // The picture of a row into the target layer; the resolution read as the picture says.
    void showPicture(const TotalPicture& p);
    // Every picture of an image layer comes in here; the progress runs from `progressFrom` to 100.
    void loadPicture(int n, const QString& file, int progressFrom, int zoomItem);
    // A stored GDB file into the GIS viewer of layer 2.
    bool showGdbFile(const QString& storedFile);
    void setProgress(int percent);   // the window's progress bar (layer 1's), shown
    void hideProgress();
    // Before the survey maps are searched again: layer 1's brightness counter and measurement
    // back to the start, layers 3 and 4 no longer synchronised.
    void resetForSurveyMaps();

    // ---- layer commands ----------------------------------------------------------------------
    void fitLayer(int n);                         // "전체화면"
    void expandLayer(int n);                      // "레이어 확장" / double click
    void clearLayer(int n);                       // "레이어 삭제"
    void toggleSync(int n);                       // "동기화"
    void openFileInLayer(int n, const QString& path);   // "파일열기" after the dialog
    void brightness15(bool on);                   // "명도15 + 보정"
    void brightnessStep(int direction);           // the up (+1) and down (-1) steps of "조정"
    void syncFromLayer1();                        // layer 1's zoom change reaching layers 3 and 4
    void stepZoom(int direction);                 // F7 (+1) and F8 (-1) on layer 1's zoom list
    void printUnscaled();                         // "도면" / F9
    // F5 to F9 of the window: the magnifier, cancelling a tool, layer 1's zoom, the drawing print.
    void bindKeys();

    // ---- overlay ------------------------------------------------------------------------------
    void overlayLayer1(int source);               // "레이어 1 대사" of layer 3 or 4 (toggles)
    void restartOverlay();                        // "새로 시작"
    void setOverlayOpacity(int value);            // the slider "투영 :"
    void turnOverlay();                           // " 보정", "회전 :" and "right"/"left" of the overlay panel
    double overlayAngle(int source) const;        // the turn of layer 3's or 4's overlay, degrees

    // ---- output -------------------------------------------------------------------------------
    // "라벨출력" / "출력" of a layer; `printer` given by tests (PDF), else the chosen printer.
    void printLayer(int n, bool labels, QPrinter* printer = nullptr);
    void saveLayer1(const QString& path);         // "파일 저장" after the dialog

    // ---- controls -----------------------------------------------------------------------------
    QWidget* overlayPanel() const { return overpan_; }
    QGroupBox* adjustPanel() const { return adjust_; }
    QLineEdit* brightnessCounter() const { return bright1_; }
    QToolButton* brightnessButton(int direction) const { return direction > 0 ? brightUp_ : brightDown_; }
    QMenu* layerMenu(int n) const { return layers_[n - 1].menu; }
    QProgressBar* progressBar() const { return layers_[0].picture.bar; }
    ViewerToolSet* magnifierTools() const { return magnifier_; }
    QCheckBox* magnifierBox() const { return lensBox_; }
    QSlider* opacitySlider() const { return opacity_; }
    QCheckBox* overlayTurnBox() const { return overlayFix_; }
    QComboBox* overlayDirection() const { return overlayDir_; }
    QDoubleSpinBox* overlayAngleField() const { return overlayAngle_; }
    QList<QPushButton*> managerButtons() const { return managerButtons_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayers();
    void buildLayer1Tools(Layer& L, QVBoxLayout* v);    // above layer 1's picture
    void buildOverlayPanel(Layer& L, QVBoxLayout* v);   // below it
    void wireLayer1(Layer& L, QVBoxLayout* v);          // measuring, output, synchronised pan and zoom
    void buildLayerMenus();
    void loadIntoLayer(int n, const QString& file, int zoomItem);
    int readDpi(const QString& file, int n, bool estimateB);
    void placeOverlay(int source);
    OverlayLayer* activeOverlay() const;

    QWidget* window_;
    QPlainTextEdit* memo_;
    Hooks hooks_;
    std::array<Layer, 4> layers_;
    GisViewer* gis_ = nullptr;
    int target_ = 1, mapLayer_ = 1, dpi_ = 0;
    int lastH_ = 0, lastV_ = 0;

    QWidget* overpan_ = nullptr;
    QSlider* opacity_ = nullptr;
    QCheckBox* overlayFix_ = nullptr;
    QComboBox* overlayDir_ = nullptr;
    QDoubleSpinBox* overlayAngle_ = nullptr;
    QCheckBox* boejung_ = nullptr;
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
