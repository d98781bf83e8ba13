#pragma once
// The sheet view windows "지적(임야)도 조회" (Tzi_view), "세부원도 조회" (Twd_view) and
// "폐쇄지적도 조회" (Tpd_view): one window parameterised by kind. Finds the sheets of a village
// (optionally within a sheet-number range), shows one with its remark, measures, prints, hands it
// to MicroStation and (cadastral maps) issues the certified copy. Writes nothing but the stored
// scale (rights level 0 or 1).
#include "sheets/sheet_window.h"

#include <QPoint>

class Grid;
class MeasureTool;
class PageOutput;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class ScalePanel;
class SheetRangeField;

class Tsheet_view : public SheetWindow {
    Q_OBJECT
public:
    Tsheet_view(SheetKind kind, QWidget* parent = nullptr);
    ~Tsheet_view() override;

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
    ViewerToolSet* filterTools() const { return filterTools_; }
    SheetRangeField* range() const { return range_; }
    QLineEdit* z_bcode() const { return bcode_; }
    QLineEdit* z_jibon() const { return jibon_; }
    Grid* xgrid() const { return xgrid_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    QPlainTextEdit* exifMemo() const { return memo1_; }
    QMenu* contextMenu() const { return menu_; }
    QList<QPushButton*> exportButtons() const { return exportButtons_; }
    MeasureTool* measure() const { return measure_; }
    ScalePanel* scalePanel() const { return scalePanel_; }
    int resolution() const { return dpi_; }
    QPoint lastPress() const { return lastPress_; }
    void setLastPress(const QPoint& p) { lastPress_ = p; }

protected:
    void firstShown() override;

private:
    void buildUi();
    void FormCreate();
    QString currentScaleText() const;
    QString storedFileOfCurrentRow() const;

    QString msurl_;
    bool listed_ = false;
    int dpi_ = 0;
    QPoint lastPress_;

    ViewerToolSet* filterTools_ = nullptr;
    QGridLayout* toolsLayout_ = nullptr;
    SheetRangeField* range_ = nullptr;
    QLineEdit *bcode_ = nullptr, *jibon_ = nullptr;
    QPushButton* search_ = nullptr;
    QGroupBox* resultPanel_ = nullptr;
    Grid* xgrid_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    QCheckBox* ratio_ = nullptr;
    MeasureTool* measure_ = nullptr;
    ScalePanel* scalePanel_ = nullptr;
    PageOutput* output_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QPushButton*> exportButtons_;
};

using Tzi_view = SheetKindWindow<Tsheet_view, SheetKind::Zi>;
using Twd_view = SheetKindWindow<Tsheet_view, SheetKind::Wd>;
using Tpd_view = SheetKindWindow<Tsheet_view, SheetKind::Pd>;
