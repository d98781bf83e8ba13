#pragma once
// Tidn_insert ("이동결의서 등록 및 대기"): lists the scans of one folder as the pages of a book and
// registers the book as waiting; every page moves into the book store (IdnStore::registerBook).
#include <QWidget>

class EnforcementYearField;
class ViewerToolSet;
class Grid;
class ImagePanel;
class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeView;
class ScaleCombo;

class Tidn_insert : public QWidget {
    Q_OBJECT
public:
    ViewerToolSet* viewerTools() const { return viewerTools_; }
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
    QListWidget* fileList() const { return files_; }
    QLineEdit* pathname() const { return pathname_; }
    QLineEdit* imgname() const { return imgname_; }
    EnforcementYearField* f_sdate() const { return sdate_; }
    QLineEdit* f_kname() const { return kname_; }
    QLineEdit* f_bname() const { return bname_; }
    Grid* xgrid() const { return xgrid_; }
    QPushButton* addButton() const { return add_; }
    ImagePanel* ImgView() const { return view_; }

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
    QTreeView* tree_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QListWidget* files_ = nullptr;
    QLineEdit *pathname_ = nullptr, *imgname_ = nullptr, *kname_ = nullptr, *bname_ = nullptr;
    EnforcementYearField* sdate_ = nullptr;
    Grid* xgrid_ = nullptr;
    QPushButton *add_ = nullptr, *cancel_ = nullptr, *register_ = nullptr;
    QProgressBar* bar_ = nullptr;
    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
};
