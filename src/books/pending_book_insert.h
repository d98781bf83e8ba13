#pragma once
// The registration windows of the control-point and clan books, Tkp_insert ("기준점표석대장 등록
// 및 대기") and Tbb_insert ("종중등록대장 등록 및 대기"): the user picks a folder, takes all its
// page scans into the page list ("추가"), types the classification number and title and
// registers the book as pending ("등록"). The two differ only in kind (texts, tables, section).
//
// chooseFolder(path) is what a click in the folder tree does; tests call it directly.
#include "books/book_register_window.h"
#include "books/pending_book.h"

#include <memory>

class TBookInsert : public BookRegisterWindow {
    Q_OBJECT
public:
    TBookInsert(BookKind kind, QWidget* parent = nullptr);
    ~TBookInsert() override;

    // ---- commands -------------------------------------------------------------------------
    void chooseFolder(const QString& folder);   // folder click
    void fileClick();                           // file list click
    void addPages();                            // "추가"
    void removePage();                          // "취소"
    void fgridClick();                          // page-row click
    void registerBook();                        // "등록"
    void ResetRegisterForm();
    void ClearPageList();

    // ---- controls --------------------------------------------------------------------------
    PendingBookStore& store() { return *store_; }
    Grid* fgrid() const { return pages_; }
    QPushButton* registerButton() const { return register_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void renumber();

    std::unique_ptr<PendingBookStore> store_;
    QString opendir_, folder_;
    bool adding_ = false;
    bool shown_ = false;
};
