#pragma once
// Tidn_insert ("이동결의서 등록 및 대기"): lists the scans of one folder as the pages of a book and
// registers the book as waiting; every page moves into the book store (IdnStore::registerBook).
#include "books/book_register_window.h"

class EnforcementYearField;

class Tidn_insert : public BookRegisterWindow {
    Q_OBJECT
public:
    explicit Tidn_insert(QWidget* parent = nullptr);

    void setFolder(const QString& path);   // folder tree click
    void FileListClick();                  // show the selected scan
    void suiButton2Click();                // "추가": the file list becomes the page list
    void suiButton3Click();                // "취소": remove the selected page row
    void suiButton1Click();                // "등록"
    void xgridClick();                     // show the page row's scan
    void ResetRegistration();
    void ClearPageList();

    // controls (tests)
    EnforcementYearField* f_sdate() const { return sdate_; }
    Grid* xgrid() const { return pages_; }
    QPushButton* addButton() const { return add_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void refreshFiles();
    void RenumberPages();
    void showFile(const QString& file);

    QString savedir_, opendir_;
    bool adding_ = false, shownOnce_ = false;
    EnforcementYearField* sdate_ = nullptr;
};
