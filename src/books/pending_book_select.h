#pragma once
// The edit windows of the control-point and clan books, Tkp_select ("기준점표석대장 입력 및
// 수정") and Tbb_select ("종중등록대장 입력 및 수정"): call up a book by its code (usually a
// pending one), classify its pages one by one ("입력/수정": kind and parcel for kp, kind,
// registration name and number for bb), change the book's classification number and title
// ("수정") and withdraw the whole book into the restore folder ("삭제").
#include "books/pending_book_window.h"

class AddressEntry;
class Grid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TBookSelect : public PendingBookWindow {
    Q_OBJECT
public:
    TBookSelect(BookKind kind, QWidget* parent = nullptr);
    ~TBookSelect() override;

    // ---- commands -------------------------------------------------------------------------
    void LoadPendingCodes();
    void search();           // "검색" on "코드검색"
    void xgridClick();       // lists the book's pages
    void fgridClick();       // shows the page and fills the entry fields
    void enterPage();        // "입력/수정" (F9, F12)
    void clearParcel();      // "지번 제거" (kp)
    void changeBook();       // "수정"
    void withdrawBook();     // "삭제"
    void chooseKind(int item);   // F2..F11: kind item, then the kind change
    void ClearBookSearch();

    // ---- controls --------------------------------------------------------------------------
    QComboBox* f_regcode() const { return regcode_; }
    Grid* xgrid() const { return xgrid_; }
    Grid* fgrid() const { return fgrid_; }
    QTabWidget* sel() const { return sel_; }
    QComboBox* f_bkind() const { return bkind_; }
    AddressEntry* address() const { return entry_; }
    QLineEdit* f_bname() const { return fBname_; }
    QLineEdit* f_bid() const { return fBid_; }
    QLineEdit* s_kname() const { return sKname_; }
    QLineEdit* s_bname() const { return sBname_; }
    ImagePanel* ImgView() const { return view_; }
    QString pageCaption() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    qint64 currentBook() const;
    int col(const char* name) const;   // page-list column of a field of this kind
    // The book and the page of a page-list row as this window read them; goneMessage() when the
    // window shows none.
    const PendingBook& shownBook() const;
    BookPage& shownPage(int row);

    bool bookFlag_ = false, pageFlag_ = false, shown_ = false;
    std::optional<PendingBook> shownBook_;   // the book whose pages are listed, as read
    QList<BookPage> shownPages_;             // its pages as read (and as classified here since)

    QComboBox* regcode_ = nullptr;
    QTabWidget *searchTabs_ = nullptr, *sel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QGroupBox *bookPanel_ = nullptr, *pagePanel_ = nullptr, *deletePanel_ = nullptr;
    Grid *xgrid_ = nullptr, *fgrid_ = nullptr;
    QLineEdit *sKname_ = nullptr, *sBname_ = nullptr;
    QComboBox *bkind_ = nullptr, *addKind_ = nullptr;
    AddressEntry* entry_ = nullptr;
    QLabel* mjuso_ = nullptr;
    QLineEdit *fBname_ = nullptr, *fBid_ = nullptr;
    QPushButton *enter_ = nullptr, *change_ = nullptr;
    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
};
