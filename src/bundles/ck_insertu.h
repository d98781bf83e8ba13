#pragma once
// Tck_insert ("측량결과도 등록"): registers one survey map bundle at a time: the scan, its dates,
// names, kind, scale, sheet number, corners and remark, the parcels with their markers and the
// attachments. The rows and files go in through CkStore (one store transaction).
//
// Commands are public so tests run them without dialogs: chooseScan(path) and
// chooseAttachment(path) are what the two "도면선택" buttons do after their file dialog.
#include "bundles/ck_store.h"
#include "bundles/doc_window_blocks.h"

#include "address/entry_fields.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class AddressEntry;
class Grid;
class ImagePanel;
class NumberField;
class PanelLayer;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class ScaleCombo;
class SheetNumberField;

class Tck_insert : public QWidget {
    Q_OBJECT
public:
    explicit Tck_insert(QWidget* parent = nullptr);
    ~Tck_insert() override;

    // ---- commands -------------------------------------------------------------------------
    void suiButton7Click();               // "도면선택": file dialog, then chooseScan
    bool chooseScan(const QString& path);
    void suiButton4Click();               // parcel "추가" (F5)
    void suiButton6Click();               // "마커" (F6)
    void suiButton16Click();              // "적용" (F7)
    void suiButton5Click();               // parcel "취소"
    void jusogridClick();
    void suiButton11Click();              // attachment "도면선택": dialog, then chooseAttachment
    bool chooseAttachment(const QString& path);
    void suiButton15Click();              // attachment "추가"
    void suiButton10Click();              // attachment "취소"
    void xgridClick();
    void suiButton1Click();               // "등록"
    void ResetCkRegisterForm();

    // ---- controls (layout and tests) -----------------------------------------------------------
    ImagePanel* ImgView() const { return picture_.view; }
    ScaleCombo* scaleCombo() const { return picture_.zoom; }
    AddressEntry* address() const { return entry_; }
    QLineEdit* pathname() const { return pathname_; }
    QLineEdit* imgname() const { return imgname_; }
    DashedDateField* medate() const { return medate_; }
    DashedDateField* msdate() const { return msdate_; }
    QLineEdit* mename() const { return mename_; }
    QLineEdit* msname() const { return msname_; }
    SheetNumberField* mdoho() const { return mdoho_; }
    QComboBox* mscale() const { return mscale_; }
    QComboBox* mxkind() const { return mxkind_; }
    NumberField* corner(int i) const { return corners_[i]; }   // ltx, lty, rtx, rty, lbx, lby, rbx, rby
    QPlainTextEdit* remark() const { return remark_; }
    QComboBox* zimok() const { return zimok_; }
    Grid* jusogrid() const { return jusogrid_; }
    Grid* xgrid() const { return xgrid_; }
    QComboBox* kindbox() const { return kindbox_; }
    QLineEdit* vx() const { return vx_; }
    QLineEdit* vy() const { return vy_; }
    QPushButton* registerButton() const { return register_; }
    QTabWidget* sel() const { return sel_; }
    bool placing() const { return placing_; }
    bool attachmentShown() const { return attachmentShown_; }

    // The store the window registers into ([ck] savedir); tests give their own clock or FileOps.
    CkStore& store();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    bool loadIntoView(const QString& path, int from, int to, bool restoreZoom);
    // The checks of the two "도면선택" buttons: true (after the message) when choosing is refused.
    bool refuseNewScan();
    bool refuseAttachment();
    // The file dialog of both buttons, opened at [ck] opendir; "" when cancelled.
    QString askForFile();
    bool ParcelListed(const QStringList& row) const;
    bool AttachmentListed(const QString& path) const;
    bool AllParcelsMarked() const;
    void focusFrontTab();

    QString opendir_, savedir_, view_setting_;
    QString lastDialogFolder_;
    std::unique_ptr<CkStore> store_;
    bool placing_ = false;
    bool attachmentShown_ = false;
    bool refused_ = false;
    PanelLayer* placingLayer_ = nullptr;

    DocPicture picture_;
    AddressEntry* entry_ = nullptr;
    QTabWidget* sel_ = nullptr;
    QTabWidget* xsel_ = nullptr;
    QLineEdit *pathname_ = nullptr, *imgname_ = nullptr, *pathname2_ = nullptr, *imgname2_ = nullptr;
    DashedDateField *medate_ = nullptr, *msdate_ = nullptr;
    QLineEdit *mename_ = nullptr, *msname_ = nullptr;
    SheetNumberField* mdoho_ = nullptr;
    QComboBox *mscale_ = nullptr, *mxkind_ = nullptr, *zimok_ = nullptr, *kindbox_ = nullptr;
    NumberField* corners_[8] = {};
    QPlainTextEdit* remark_ = nullptr;
    Grid *jusogrid_ = nullptr, *xgrid_ = nullptr;
    QLineEdit *vx_ = nullptr, *vy_ = nullptr;
    QPushButton *choose_ = nullptr, *choose2_ = nullptr, *addAttachment_ = nullptr, *register_ = nullptr;
    QPushButton *addParcel_ = nullptr;
};
