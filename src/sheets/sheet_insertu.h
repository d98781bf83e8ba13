#pragma once
// The sheet registration windows "지적(임야)도 등록" (Tzi_insert), "세부측량원도 등록" (Twd_insert)
// and "지적폐도 등록" (Tpd_insert): one window parameterised by kind. One scan at a time goes into
// the kind's store under its SheetStoreName with its row (SheetStore::registerSheet).
//
// chooseScan(path) is what "도면선택" does after its file dialog, so tests run it without one.
#include "sheets/sheet_window.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class SheetNumberField;

class Tsheet_insert : public SheetWindow {
    Q_OBJECT
public:
    Tsheet_insert(SheetKind kind, QWidget* parent = nullptr);
    ~Tsheet_insert() override;

    // ---- commands ---------------------------------------------------------------------------
    void chooseClick();                    // "도면선택": the file dialog, then chooseScan
    bool chooseScan(const QString& path);
    void registerClick();                  // "등록"
    void ClearSheetInput();

    // ---- controls (tests) ---------------------------------------------------------------------
    QLineEdit* pathname() const { return pathname_; }
    QLineEdit* imgname() const { return imgname_; }
    SheetNumberField* mdoho() const { return mdoho_; }
    QComboBox* mscale() const { return mscale_; }
    QPushButton* chooseButton() const { return choose_; }

protected:
    void firstShown() override;
    void closing() override;   // the folder of the last file dialog is remembered

private:
    void buildUi();
    void FormCreate();
    void afterChoice();

    QString opendir_, lastDialogFolder_;
    QGridLayout* toolsLayout_ = nullptr;
    QLineEdit *pathname_ = nullptr, *imgname_ = nullptr;
    SheetNumberField* mdoho_ = nullptr;
    QComboBox* mscale_ = nullptr;
    QPushButton *choose_ = nullptr, *register_ = nullptr;
};

using Tzi_insert = SheetKindWindow<Tsheet_insert, SheetKind::Zi>;
using Twd_insert = SheetKindWindow<Tsheet_insert, SheetKind::Wd>;
using Tpd_insert = SheetKindWindow<Tsheet_insert, SheetKind::Pd>;
