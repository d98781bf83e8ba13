#pragma once
// The sheet edit windows "지적(임야)도 수정" (Tzi_select), "세부측량원도 수정" (Twd_select) and
// "지적폐도 수정" (Tpd_select): one window parameterised by kind. Finds the sheets of a village,
// shows one, changes its village, sheet number, scale and remark (cadastral maps also the
// land/forest flag) and withdraws sheets into the restore folder ("복구"; closed maps "삭제").
// Changing commands need rights level 0 or 1 (SheetStore checks it again).
#include "sheets/sheet_window.h"

#include <utility>

class Grid;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class SanRadio;
class SheetNumberField;
class SheetRangeField;

class Tsheet_select : public SheetWindow {
    Q_OBJECT
public:
    Tsheet_select(SheetKind kind, QWidget* parent = nullptr);
    ~Tsheet_select() override;

    // ---- commands ---------------------------------------------------------------------------
    void searchClick();      // "검색"
    void xgridClick();       // open the current row
    void modifyClick();      // "수정"
    void withdrawClick();    // "복구" / "삭제"
    void reopen();           // "다시 열기"
    void ClearSheetSearch();
    void ClearSheetEdit();

    // ---- controls (tests) ---------------------------------------------------------------------
    AddressEntry* editAddress() const { return reentry_; }
    SanRadio* resanck() const { return resanck_; }
    SheetRangeField* range() const { return range_; }
    Grid* xgrid() const { return xgrid_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    SheetNumberField* mdoho() const { return mdoho_; }
    QComboBox* mscale() const { return mscale_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* withdrawButton() const { return withdraw_; }

protected:
    void firstShown() override;

private:
    void buildUi();
    void FormCreate();
    // The sheet of a result row as the search read it and the list shows it (none: no sheet).
    const MapSheet* listedRow(int row) const;

    bool listed_ = false;
    QList<MapSheet> listedRows_;                 // the result rows as the search read them, in list order
    OpenSheet open_;
    QString openXcode_;                          // the opened sheet's stored village code
    std::pair<QString, QString> shownVillage_;   // district and village shown when it was opened

    AddressEntry* reentry_ = nullptr;
    SanRadio* resanck_ = nullptr;
    SheetRangeField* range_ = nullptr;
    QPushButton *search_ = nullptr, *modify_ = nullptr, *withdraw_ = nullptr;
    QGroupBox* resultPanel_ = nullptr;
    Grid* xgrid_ = nullptr;
    SheetNumberField* mdoho_ = nullptr;
    QComboBox* mscale_ = nullptr;
    QMenu* menu_ = nullptr;
};

using Tzi_select = SheetKindWindow<Tsheet_select, SheetKind::Zi>;
using Twd_select = SheetKindWindow<Tsheet_select, SheetKind::Wd>;
using Tpd_select = SheetKindWindow<Tsheet_select, SheetKind::Pd>;
