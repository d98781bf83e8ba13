#pragma once
// The sheet view windows "지적(임야)도 조회" (Tzi_view), "세부원도 조회" (Twd_view) and
// "폐쇄지적도 조회" (Tpd_view): one window parameterised by kind. Finds the sheets of a village
// (optionally within a sheet-number range), shows one with its remark, measures, prints, hands it
// to MicroStation and (cadastral maps) issues the certified copy. Writes nothing but the stored
// scale (rights level 0 or 1).
#include "sheets/sheet_store.h"

#include <QPoint>
#include <QWidget>
#include <memory>

class AddressEntry;
class ViewerToolSet;
class QGridLayout;
class Grid;
class ImagePanel;
class MeasureTool;
class PageOutput;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class ScaleCombo;
class ScalePanel;
class SheetRangeField;

class Tsheet_view : public QWidget {
    Q_OBJECT
public:
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    ViewerToolSet* filterTools() const { return filterTools_; }
    Tsheet_view(SheetKind kind, QWidget* parent = nullptr);
    ~Tsheet_view() override;

    const SheetKindInfo& info() const { return store_->info(); }

    // ---- commands ---------------------------------------------------------------------------
    void searchClick();           // "검색"
    void xgridDblClick();         // open the current row
    void reopen();                // "다시 열기"
    void startMeasure();          // "거리, 면적 측정"
    void finishMeasure();         // "종료(산출)"
    void printDrawing();          // "도면 출력", "프린트 출력", F9
    void sendToMicroStation();    // "2D 내보내기"
    void IssueMapCopy();          // "지적(임야)도 등본 발급" (zi)
    // The certified copy's page as it would print (tests).
    std::unique_ptr<class Tprint_ldh> mapCopyPage();
    void ClearSheetResults();

    // ---- state and controls (tests) -------------------------------------------------------------
    ImagePanel* ImgView() const { return view_; }
    ScaleCombo* scaleCombo() const { return zoom_; }
    AddressEntry* address() const { return entry_; }
    SheetRangeField* range() const { return range_; }
    QLineEdit* z_bcode() const { return bcode_; }
    QLineEdit* z_jibon() const { return jibon_; }
    Grid* xgrid() const { return xgrid_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    QPlainTextEdit* remark() const { return remark_; }
    QPlainTextEdit* exifMemo() const { return memo1_; }
    QMenu* contextMenu() const { return menu_; }
    QList<QPushButton*> exportButtons() const { return exportButtons_; }
    MeasureTool* measure() const { return measure_; }
    ScalePanel* scalePanel() const { return scalePanel_; }
    int resolution() const { return dpi_; }
    QPoint lastPress() const { return lastPress_; }
    void setLastPress(const QPoint& p) { lastPress_ = p; }
    SheetStore& store() { return *store_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    QString currentScaleText() const;
    QString storedFileOfCurrentRow() const;

    std::unique_ptr<SheetStore> store_;
    QString msurl_;
    bool listed_ = false, shownOnce_ = false;
    int dpi_ = 0;
    QPoint lastPress_;

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
    ViewerToolSet* filterTools_ = nullptr;
    QGridLayout* toolsLayout_ = nullptr;
    QProgressBar* bar_ = nullptr;
    AddressEntry* entry_ = nullptr;
    SheetRangeField* range_ = nullptr;
    QLineEdit *bcode_ = nullptr, *jibon_ = nullptr;
    QPushButton* search_ = nullptr;
    QGroupBox* resultPanel_ = nullptr;
    Grid* xgrid_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    QCheckBox* ratio_ = nullptr;
    MeasureTool* measure_ = nullptr;
    ScalePanel* scalePanel_ = nullptr;
    PageOutput* output_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QPushButton*> exportButtons_;
};

class Tzi_view : public Tsheet_view {
public:
    explicit Tzi_view(QWidget* parent = nullptr) : Tsheet_view(SheetKind::Zi, parent) {}
};
class Twd_view : public Tsheet_view {
public:
    explicit Twd_view(QWidget* parent = nullptr) : Tsheet_view(SheetKind::Wd, parent) {}
};
class Tpd_view : public Tsheet_view {
public:
    explicit Tpd_view(QWidget* parent = nullptr) : Tsheet_view(SheetKind::Pd, parent) {}
};
