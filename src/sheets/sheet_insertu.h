#pragma once
// The sheet registration windows "지적(임야)도 등록" (Tzi_insert), "세부측량원도 등록" (Twd_insert)
// and "지적폐도 등록" (Tpd_insert): one window parameterised by kind. One scan at a time goes into
// the kind's store under its SheetStoreName with its row (SheetStore::registerSheet).
//
// chooseScan(path) is what "도면선택" does after its file dialog, so tests run it without one.
#include "sheets/sheet_store.h"

#include <QWidget>
#include <memory>

class AddressEntry;
class ViewerToolSet;
class QGridLayout;
class ImagePanel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class ScaleCombo;
class SheetNumberField;

class Tsheet_insert : public QWidget {
    Q_OBJECT
public:
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    Tsheet_insert(SheetKind kind, QWidget* parent = nullptr);
    ~Tsheet_insert() override;

    const SheetKindInfo& info() const { return store_->info(); }

    // ---- commands ---------------------------------------------------------------------------
    void chooseClick();                    // "도면선택": the file dialog, then chooseScan
    bool chooseScan(const QString& path);
    void registerClick();                  // "등록"
    void ClearSheetInput();

    // ---- controls (tests) ---------------------------------------------------------------------
    ImagePanel* ImgView() const { return view_; }
    ScaleCombo* scaleCombo() const { return zoom_; }
    AddressEntry* address() const { return entry_; }
    QLineEdit* pathname() const { return pathname_; }
    QLineEdit* imgname() const { return imgname_; }
    SheetNumberField* mdoho() const { return mdoho_; }
    QComboBox* mscale() const { return mscale_; }
    QPlainTextEdit* remark() const { return remark_; }
    QPushButton* chooseButton() const { return choose_; }
    SheetStore& store() { return *store_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    void afterChoice();

    std::unique_ptr<SheetStore> store_;
    QString opendir_, lastDialogFolder_;
    bool shownOnce_ = false;

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
    QGridLayout* toolsLayout_ = nullptr;
    QProgressBar* bar_ = nullptr;
    AddressEntry* entry_ = nullptr;
    QLineEdit *pathname_ = nullptr, *imgname_ = nullptr;
    SheetNumberField* mdoho_ = nullptr;
    QComboBox* mscale_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    QPushButton *choose_ = nullptr, *register_ = nullptr;
};

class Tzi_insert : public Tsheet_insert {
public:
    explicit Tzi_insert(QWidget* parent = nullptr) : Tsheet_insert(SheetKind::Zi, parent) {}
};
class Twd_insert : public Tsheet_insert {
public:
    explicit Twd_insert(QWidget* parent = nullptr) : Tsheet_insert(SheetKind::Wd, parent) {}
};
class Tpd_insert : public Tsheet_insert {
public:
    explicit Tpd_insert(QWidget* parent = nullptr) : Tsheet_insert(SheetKind::Pd, parent) {}
};
