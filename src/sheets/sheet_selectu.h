#pragma once
// The sheet edit windows "지적(임야)도 수정" (Tzi_select), "세부측량원도 수정" (Twd_select) and
// "지적폐도 수정" (Tpd_select): one window parameterised by kind. Finds the sheets of a village,
// shows one, changes its village, sheet number, scale and remark (cadastral maps also the
// land/forest flag) and withdraws sheets into the restore folder ("복구"; closed maps "삭제").
// Changing commands need rights level 0 or 1 (SheetStore checks it again).
#include "sheets/sheet_store.h"

#include <QWidget>
#include <memory>
#include <utility>

class AddressEntry;
class SanRadio;
class Grid;
class ImagePanel;
class QComboBox;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class ScaleCombo;
class ViewerToolSet;
class SheetNumberField;
class SheetRangeField;

class Tsheet_select : public QWidget {
    Q_OBJECT
public:
    Tsheet_select(SheetKind kind, QWidget* parent = nullptr);
    ~Tsheet_select() override;

    const SheetKindInfo& info() const { return store_->info(); }

    // ---- commands ---------------------------------------------------------------------------
    void searchClick();      // "검색"
    void xgridClick();       // open the current row
    void modifyClick();      // "수정"
    void withdrawClick();    // "복구" / "삭제"
    void reopen();           // "다시 열기"
    void ClearSheetSearch();
    void ClearSheetEdit();

    // ---- controls (tests) ---------------------------------------------------------------------
    ImagePanel* ImgView() const { return view_; }
    AddressEntry* address() const { return entry_; }
    AddressEntry* editAddress() const { return reentry_; }
    SanRadio* resanck() const { return resanck_; }
    SheetRangeField* range() const { return range_; }
    Grid* xgrid() const { return xgrid_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    SheetNumberField* mdoho() const { return mdoho_; }
    QComboBox* mscale() const { return mscale_; }
    QPlainTextEdit* remark() const { return remark_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* withdrawButton() const { return withdraw_; }
    SheetStore& store() { return *store_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    // The sheet of a result row as the search read it and the list shows it (none: no sheet).
    const MapSheet* listedRow(int row) const;

    std::unique_ptr<SheetStore> store_;
    bool listed_ = false, shownOnce_ = false;
    QList<MapSheet> listedRows_;                 // the result rows as the search read them, in list order
    OpenSheet open_;
    QString openXcode_;                          // the opened sheet's stored village code
    std::pair<QString, QString> shownVillage_;   // district and village shown when it was opened

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    QProgressBar* bar_ = nullptr;
    AddressEntry *entry_ = nullptr, *reentry_ = nullptr;
    SanRadio* resanck_ = nullptr;
    SheetRangeField* range_ = nullptr;
    QPushButton *search_ = nullptr, *modify_ = nullptr, *withdraw_ = nullptr;
    QGroupBox* resultPanel_ = nullptr;
    Grid* xgrid_ = nullptr;
    SheetNumberField* mdoho_ = nullptr;
    QComboBox* mscale_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    QMenu* menu_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
};

class Tzi_select : public Tsheet_select {
public:
    explicit Tzi_select(QWidget* parent = nullptr) : Tsheet_select(SheetKind::Zi, parent) {}
};
class Twd_select : public Tsheet_select {
public:
    explicit Twd_select(QWidget* parent = nullptr) : Tsheet_select(SheetKind::Wd, parent) {}
};
class Tpd_select : public Tsheet_select {
public:
    explicit Tpd_select(QWidget* parent = nullptr) : Tsheet_select(SheetKind::Pd, parent) {}
};
