#pragma once
// Tcard_insert2 ("컬러토지대장 등록"): browse a folder of scanned colour card pages, give each
// page its parcel, category, lot numbers, building and side, collect the pages in a list and
// register the whole list in one command (rights level 0 or 1).
#include "cards/card_store.h"
#include "cards/card_ui.h"

#include <QWidget>
#include <memory>

class Grid;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class Tcard_insert2 : public QWidget {
    Q_OBJECT
public:
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    explicit Tcard_insert2(QWidget* parent = nullptr);
    ~Tcard_insert2() override;

    // ---- commands ---------------------------------------------------------------------------
    void setFolder(const QString& folder);   // the folder list points at a folder (no dialog)
    void FileListClick();                    // load the selected file
    void AddClick();                         // "추가 =>>"
    void CancelRowClick();                   // "취소" of the pending list
    void yjusogridClick();                   // show a pending row's file
    void RegisterClick();                    // "등록"

    // ---- state and controls (tests) -----------------------------------------------------------
    ImagePanel* ImgView() const { return view_; }
    AddressEntry* address() const { return page_.entry; }
    CardCategoryPicker* categories() const { return page_.categories; }
    Grid* yjusogrid() const { return grid_; }
    QListWidget* fileList() const { return files_; }
    QLineEdit* folderEdit() const { return folderEdit_; }
    QLineEdit* nameEdit() const { return nameEdit_; }
    QRadioButton* backSide() const { return page_.back; }
    QCheckBox* autoBack() const { return autoBack_; }
    QGroupBox* listPanel() const { return listPanel_; }

    // Pending list columns (Grid column = data column + 1).
    enum { PDistrict = 1, PVillage, P1, P2, P3, PMain, PSub, PBuilding, PSide, PPath, PXcode, PGubun };

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    void clearPages();
    void loadFile(const QString& path);
    bool nextFile();   // moves the file list on; false at its end
    void addRow(const QString& path, const QString& side, const QString& xcode, int gubun);

    std::unique_ptr<CardStore> store_;
    QString savedir_, folder_;
    bool adding_ = false, shownOnce_ = false;

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
    QListWidget* files_ = nullptr;
    QLineEdit *folderEdit_ = nullptr, *nameEdit_ = nullptr, *folderPath_ = nullptr;
    CardUi::PageFields page_;
    QPushButton *add_ = nullptr, *register_ = nullptr;
    QCheckBox* autoBack_ = nullptr;
    QGroupBox* listPanel_ = nullptr;
    Grid* grid_ = nullptr;
};
