#pragma once
// Tmz_insert ("면적측정부 등록"): registers one scanned area measurement book sheet at a time with
// its year, sheet number, scale, kind, remark and the parcels it records.
//
// Commands are public so tests run them without dialogs: chooseScan(path) is what "문서선택" does
// after its file dialog.
#include "bundles/mz_blocks.h"

#include <QWidget>
#include <memory>

class AddressEntry;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class Tmz_insert : public QWidget {
    Q_OBJECT
public:
    explicit Tmz_insert(QWidget* parent = nullptr);
    ~Tmz_insert() override;

    void suiButton7Click();                  // "문서선택": file dialog, then chooseScan
    bool chooseScan(const QString& path);
    void suiButton4Click();                  // "추가", F6
    void suiButton5Click();                  // "취소" of a parcel row
    void suiButton1Click();                  // "등록"
    void ResetRegistration();

    // tests
    ImagePanel* ImgView() const { return view_; }
    ScaleCombo* scaleCombo() const { return zoom_; }
    AddressEntry* address() const { return entry_; }
    Grid* jusogrid() const { return jusogrid_; }
    QLineEdit* pathname() const { return pathname_; }
    QLineEdit* imgname() const { return imgname_; }
    YearField* mdate() const { return mdate_; }
    SheetNumberField* mdoho() const { return mdoho_; }
    QComboBox* mscale() const { return mscale_; }
    QComboBox* mxkind() const { return mxkind_; }
    QComboBox* zimok() const { return zimok_; }
    QPlainTextEdit* remark() const { return remark_; }
    QPushButton* chooseButton() const { return choose_; }
    MzStore& store();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    bool ParcelAlreadyListed(const QString& key) const;

    std::unique_ptr<MzStore> store_;
    QString opendir_, savedir_, lastDialogFolder_;
    bool pictureDialog_ = false;

    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    PageOutput* output_ = nullptr;
    QLineEdit *pathname_ = nullptr, *imgname_ = nullptr;
    QPushButton *choose_ = nullptr, *add_ = nullptr, *register_ = nullptr;
    QTabWidget* pages_ = nullptr;
    YearField* mdate_ = nullptr;
    SheetNumberField* mdoho_ = nullptr;
    QComboBox *mscale_ = nullptr, *mxkind_ = nullptr, *zimok_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    AddressEntry* entry_ = nullptr;
    Grid* jusogrid_ = nullptr;
};
