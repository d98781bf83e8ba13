#pragma once
// The view windows of the control-point and clan books, Tkp_view ("기준점표석대장 조회") and
// Tbb_view ("종증등록대장 조회"): find books (by parcel, or by the clan's registration name or
// number), list a book's pages and the pages that matched, and show a page in the image panel
// with the image tools and the output. The two differ only in their search panel, the page list's
// columns, the page display and their keys; this class holds both, parameterised by kind.
//
// Commands are public so tests drive them directly.
#include "address/number_fields.h"
#include "books/pending_book_window.h"

class AddressEntry;
class Grid;
class ImageTools;
class NumberField;
class PageOutput;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class ViewerToolSet;

class TBookView : public PendingBookWindow {
    Q_OBJECT
public:
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    TBookView(BookKind kind, QWidget* parent = nullptr);
    ~TBookView() override;

    // ---- commands -------------------------------------------------------------------------
    void search();            // "검색"
    void xgridDblClick();     // lists the current book's pages and its matching pages
    void ogridClick();        // the matching page becomes the current page row
    void fgridClick();        // shows the current page (also "다시 열기")
    void showPageRow(int row);   // shows a page of the control-point book without selecting it
    void printPages();        // "출력" (kp: with the print range)
    void bkckChange(int item);   // bb: "등록명칭 :" (0) or "등록번호 :" (1)
    void ClearViewResults();

    // ---- controls --------------------------------------------------------------------------
    AddressEntry* address() const { return entry_; }
    QComboBox* bkck() const { return bkck_; }
    QLineEdit* f_bname() const { return fBname_; }
    QLineEdit* f_bid() const { return fBid_; }
    Grid* xgrid() const { return xgrid_; }
    Grid* fgrid() const { return fgrid_; }
    Grid* ogrid() const { return ogrid_; }
    QGroupBox* ownPanel() const { return ownPanel_; }
    ImagePanel* ImgView() const { return view_; }
    ScaleCombo* scaleCombo() const { return zoom_; }
    QCheckBox* rangeBox() const { return range_; }
    QLineEdit* psu1() const { return psu1_; }
    QLineEdit* psu2() const { return psu2_; }
    const QList<QPushButton*>& exportButtons() const { return exportButtons_; }
    QString bookCaption() const;
    QString pageCaption() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void addBook(const PendingBook& b);
    QString storedFile(int row) const;
    void exportCommand(const std::function<void()>& command);

    std::unique_ptr<PageOutput> output_;
    ImageTools* tools_ = nullptr;
    bool bookFlag_ = false, pageFlag_ = false, matchFlag_ = false;
    bool shown_ = false;
    QString searchText_;   // bb: what the book search looked for
    bool searchByNumber_ = false;

    AddressEntry* entry_ = nullptr;
    QComboBox* bkck_ = nullptr;
    QLineEdit *fBname_ = nullptr, *fBid_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QGroupBox *bookPanel_ = nullptr, *pagePanel_ = nullptr, *ownPanel_ = nullptr;
    Grid *xgrid_ = nullptr, *fgrid_ = nullptr, *ogrid_ = nullptr;
    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    QCheckBox *range_ = nullptr, *edited_ = nullptr, *smooth_ = nullptr;
    NumberField *psu1_ = nullptr, *psu2_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
    QList<QPushButton*> exportButtons_;
};
