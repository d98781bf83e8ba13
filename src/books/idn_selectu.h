#pragma once
// Tidn_select ("이동결의서 입력 및 수정"): finds books (by year or classification number, by book
// number among the waiting books, or by a parcel), opens one, shows its pages, classifies them
// (kind, movement type, applicant, parcels before and after the movement), inserts and withdraws
// pages, changes a book's year, classification number and title, and withdraws a whole book.
// Every command works on the opened book (the one last clicked), never on a merely highlighted
// row.
#include "books/idn_store.h"
#include "books/idn_ui.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QTabWidget;

class Tidn_select : public QWidget {
    Q_OBJECT
public:
    explicit Tidn_select(QWidget* parent = nullptr);
    ~Tidn_select() override;

    // ---- search and lists ----
    void suiButton1Click();          // "검색"
    void xgridClick();               // open the selected book
    void ygridClick();               // show the selected page and its attributes
    void zgridClick();               // side list
    void LoadWaitingBookCodes();
    void ResetSearch();
    // ---- maintenance ----
    void choosePageFile(const QString& path);   // "서류선택" with a chosen file
    void addPage();                  // "추가"
    void withdrawPage();             // "서류삭제"
    void changeBook();               // "수정" of the book information
    void withdrawBook();             // "삭제"
    // ---- attribute entry ----
    void kindChanged();
    void addParcel();                // parcel "추가"
    void removeParcel();             // parcel "취소"
    void changeParcel();             // parcel "수정"
    void vgridClick();               // parcel list click
    void enterPage();                // "입력", F12
    void changePage();               // "수정" of an entered page
    void ClearParcelInput();
    void functionKey(int key);       // F1 .. F12
    // The file operations of the store commands and the restore-folder check (tests make them fail).
    void setFileOps(FileOps& ops);

    // controls (tests)
    QTabWidget* searchTabs() const { return searchTabs_; }
    QTabWidget* editTabs() const { return editTabs_; }
    QComboBox* codeList() const { return codes_; }
    QRadioButton* knameChoice() const { return byKname_; }
    QLineEdit* knameField() const { return skname_; }
    EnforcementYearField* yearField() const { return syear_; }
    Grid* xgrid() const { return xgrid_; }
    Grid* ygrid() const { return ygrid_; }
    Grid* zgrid() const { return zgrid_; }
    Grid* vgrid() const { return vgrid_; }
    QComboBox* kindList() const { return kind_; }
    QComboBox* gubunList() const { return gubun_; }
    QLineEdit* nameField() const { return oname_; }
    QLineEdit* regField() const { return oreg_; }
    QComboBox* sideChoice() const { return side_; }
    AddressEntry* parcelEntry() const { return reEntry_; }
    AddressEntry* searchEntry() const { return parcel_.entry; }
    QLineEdit* pagePosition() const { return position_; }
    QComboBox* addKindList() const { return addKind_; }
    EnforcementYearField* bookYear() const { return byear_; }
    QLineEdit* bookKname() const { return bkname_; }
    QLineEdit* bookBname() const { return bbname_; }
    ImagePanel* ImgView() const { return view_; }
    qint64 openedBook() const { return opened_; }
    const QString& restoreFolder() const { return redir_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void openBook(qint64 book, int selectPage);
    void showAttributes(int row);
    IdnPageEntry readEntry() const;
    bool parcelListed(const QString& key, int except) const;
    QString parcelKey() const;
    void writeParcelRow(int row);
    IdnStore& store();

    std::unique_ptr<IdnStore> store_;
    FileOps* ops_ = &FileOps::real();
    QString savedir_, redir_;
    qint64 opened_ = 0;
    IdnBookView shown_;    // the opened book and its pages as the window read and shows them
    bool booksLoaded_ = false, pagesLoaded_ = false, parcelsLoaded_ = false, sideLoaded_ = false, shownOnce_ = false;
    QString chosenPath_, chosenName_;

    QTabWidget *searchTabs_ = nullptr, *editTabs_ = nullptr;
    QRadioButton *byYear_ = nullptr, *byKname_ = nullptr;
    EnforcementYearField *syear_ = nullptr, *byear_ = nullptr;
    QLineEdit *skname_ = nullptr, *oname_ = nullptr, *oreg_ = nullptr, *position_ = nullptr;
    QLineEdit *pathname_ = nullptr, *imgname_ = nullptr, *bkname_ = nullptr, *bbname_ = nullptr;
    QComboBox *codes_ = nullptr, *kind_ = nullptr, *gubun_ = nullptr, *side_ = nullptr, *addKind_ = nullptr;
    IdnUi::ParcelTab parcel_;
    AddressEntry* reEntry_ = nullptr;
    QPushButton* search_ = nullptr;
    QList<QWidget*> applicationControls_;
    QGroupBox *bookPanel_ = nullptr, *pagePanel_ = nullptr, *sidePanel_ = nullptr, *deletePanel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    Grid *xgrid_ = nullptr, *ygrid_ = nullptr, *zgrid_ = nullptr, *vgrid_ = nullptr;
    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
};
