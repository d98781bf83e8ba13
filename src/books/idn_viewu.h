#pragma once
// Tidn_view ("이동결의서 조회"): finds resolution books by year or title, by a parcel before or
// after the movement, or by applicant; lists a book's pages and shows one with the viewer tools
// and prints (page ranges). Writes nothing.
#include "books/idn_store.h"
#include "books/idn_ui.h"

#include <QWidget>
#include <memory>

class NumberField;
class PageOutput;
class QCheckBox;
class QComboBox;
class QTabWidget;
class ViewerToolSet;

class Tidn_view : public QWidget {
    Q_OBJECT
public:
    explicit Tidn_view(QWidget* parent = nullptr);
    ~Tidn_view() override;

    void suiButton1Click();   // "검색"
    void xgridDblClick();     // open the selected book
    void ygridClick();        // show the selected page
    void zgridClick();        // side list: select that page
    void printPages();        // "출력", F9
    void ResetSearch();

    // controls (tests)
    QTabWidget* searchTabs() const { return tabs_; }
    EnforcementYearField* yearField() const { return year_; }
    QLineEdit* titleField() const { return title_; }
    QRadioButton* titleChoice() const { return byTitle_; }
    AddressEntry* address() const { return parcel_.entry; }
    QRadioButton* afterChoice() const { return parcel_.after; }
    QLineEdit* nameField() const { return oname_; }
    QLineEdit* regField() const { return oreg_; }
    QComboBox* applicantChoice() const { return ownChoice_; }
    Grid* xgrid() const { return xgrid_; }
    Grid* ygrid() const { return ygrid_; }
    Grid* zgrid() const { return zgrid_; }
    ImagePanel* ImgView() const { return view_; }
    ScaleCombo* scaleCombo() const { return zoom_; }
    QList<QPushButton*> managerButtons() const { return managerButtons_; }
    QCheckBox* rangeBox() const { return rangeOn_; }
    QLineEdit* psu1() const;
    QLineEdit* psu2() const;
    ViewerToolSet* viewerTools() const { return viewerTools_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    QString pageFile(int row) const;
    void showPage(int row);
    void reopenPage();   // "다시 열기": the selected page again, counter "0"

    std::unique_ptr<IdnStore> store_;
    QString savedir_;
    bool booksLoaded_ = false, pagesLoaded_ = false, sideLoaded_ = false, shownOnce_ = false;
    QString lastOname_, lastOreg_;
    bool lastApplicant_ = false;

    QTabWidget* tabs_ = nullptr;
    QRadioButton *byYear_ = nullptr, *byTitle_ = nullptr;
    EnforcementYearField* year_ = nullptr;
    QLineEdit *title_ = nullptr, *oname_ = nullptr, *oreg_ = nullptr;
    QComboBox* ownChoice_ = nullptr;
    IdnUi::ParcelTab parcel_;
    QPushButton* search_ = nullptr;
    QProgressBar *bar_ = nullptr, *pageBar_ = nullptr;
    QGroupBox *bookPanel_ = nullptr, *pagePanel_ = nullptr, *sidePanel_ = nullptr;
    Grid *xgrid_ = nullptr, *ygrid_ = nullptr, *zgrid_ = nullptr;
    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    PageOutput* output_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
    QCheckBox *edited_ = nullptr, *rangeOn_ = nullptr;
    NumberField *from_ = nullptr, *to_ = nullptr;
    QList<QPushButton*> managerButtons_;
};
