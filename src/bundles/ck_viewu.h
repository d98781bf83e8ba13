#pragma once
// Tck_view ("측량결과도 조회"): finds the survey maps that carry a parcel and shows one of them with
// the searched parcel marked, its parcels, attachments and remark; measures, prints, hands the map
// to the CAD program, and has its own picture tools (black and white, colour probe and
// replacement, A3 split print, print at another scale). Its commands write nothing but the stored
// scale (rights level 0 or 1).
#include "bundles/ck_store.h"
#include "bundles/doc_window_blocks.h"

#include <QPoint>
#include <QWidget>
#include <memory>

class MeasureTool;
class PageOutput;
class QMenu;
class QPlainTextEdit;
class ScalePanel;
class ViewerToolSet;

class Tck_view : public QWidget, public DocWindow::KindSearchPart {
    Q_OBJECT
public:
    explicit Tck_view(QWidget* parent = nullptr);
    ~Tck_view() override;

    // ---- commands ---------------------------------------------------------------------------
    void suiButton18Click();      // "검색"
    void xgridDblClick();         // open the current result row
    void ygridDblClick();         // show the current attachment
    void zgridClick();            // centre on the current parcel
    void N7Click();               // "다시 열기"
    void N9Click();               // "흑백도면으로 변환"
    void N10Click();              // "사용자 색상변경 - 선택"
    void N11Click();              // "사용자 색상변경 - 변경 (흰색)"
    void N12Click();              // "사용자 색상변경 - 변경 (적색)"
    void A32Click();              // "A3 양측 분할 출력"
    void N16Click();              // "축척변경출력"
    void A31Click();              // "A3 축소 출력": the map, or the back page while it is shown
    void suiButton15Click();      // "도면 출력" of the scale-change panel
    void suiButton16Click();      // "취소" of the scale-change panel
    void ShowPickedColour(int x, int y);
    void startMeasure();          // "거리, 면적 측정"
    void finishMeasure();         // "종료 (계산)"
    void sendToCad();             // AutoCAD link
    void printUnscaled();         // "원본(축척) 출력", F9

    void ResetSearch();
    void ResetDetail();

    // ---- state and controls (tests) -------------------------------------------------------------
    ImagePanel* ImgView() const { return picture_.view; }
    ScaleCombo* scaleCombo() const { return picture_.zoom; }
    QCheckBox* marked() const { return marked_; }
    Grid* xgrid() const { return xgrid_; }
    Grid* zgrid() const { return zgrid_; }
    Grid* ygrid() const { return ygrid_; }
    QPlainTextEdit* remark() const { return remark_; }
    QPlainTextEdit* exifMemo() const { return memo1_; }
    QTabWidget* extsel() const { return details_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    QLineEdit* CutValue() const { return cutValue_; }
    QLineEdit* toval() const { return toval_; }
    QLineEdit* infoField(const QString& name) const;   // xpt, ypt, rcv, gcv, bcv, hcv, cval, mval, yval, kval
    QWidget* prtpanel() const { return prtpanel_; }
    QComboBox* pscale() const { return pscale_; }
    MeasureTool* measure() const { return measure_; }
    ScalePanel* scalePanel() const { return scalePanel_; }
    QMenu* contextMenu() const { return menu_; }
    QList<QPushButton*> managerButtons() const { return managerButtons_; }
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    int resolution() const { return dpi_; }
    bool pickMode() const { return pickMode_; }
    bool attachmentShown() const { return attachmentShown_; }
    QPoint lastPress() const { return lastPress_; }
    const CkStore& store() const { return *store_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    struct SearchedParcel {
        int san = 0;
        QString xcode, main, sub;
    };
    // the rest of an open, once the map is in
    void showBundle(qint64 xbun, const QString& file, const SearchedParcel& typed);
    void buildUi();
    void FormCreate();
    void MarkSearchedParcel();
    void markParcelRow(int row);
    void replaceColour(bool white);
    void setPicture(const QImage& image);
    QString currentScaleText() const;
    QString storedFileOfCurrentRow() const;
    int readInt(QLineEdit* field) const;

    std::unique_ptr<CkStore> store_;
    QString savedir_, cadurl_;
    bool resultsListed_ = false, parcelsListed_ = false, attachmentsListed_ = false;
    bool attachmentShown_ = false, scaleChanged_ = false, pickMode_ = false;
    int dpi_ = 0;
    QPoint lastPress_;

    DocPicture picture_;
    QCheckBox* marked_ = nullptr;
    QGroupBox* resultPanel_ = nullptr;
    QGroupBox *parcelPanel_ = nullptr, *attachmentPanel_ = nullptr;
    Grid *xgrid_ = nullptr, *zgrid_ = nullptr, *ygrid_ = nullptr;
    QTabWidget* details_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    QLineEdit *cutValue_ = nullptr, *toval_ = nullptr;
    QList<QLineEdit*> info_;
    QWidget* prtpanel_ = nullptr;
    QComboBox* pscale_ = nullptr;
    MeasureTool* measure_ = nullptr;
    ScalePanel* scalePanel_ = nullptr;
    PageOutput* output_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QPushButton*> managerButtons_;
    ViewerToolSet* viewerTools_ = nullptr;
};
