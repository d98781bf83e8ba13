#pragma once
// Tgdb_insert ("GDB파일 등록"): the user picks a GDB survey file, which the GIS viewer shows at
// once, types the survey data, lists the parcels the file covers and the attached documents, and
// registers the bundle (GdbStore::registerBundle: all or nothing).
#include "bundles/gdb_common.h"
#include "bundles/gdb_store.h"

#include <QWidget>
#include <memory>

class AddressEntry;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class Tgdb_insert : public QWidget, public GdbUi::SurveyPart {
    Q_OBJECT
public:
    explicit Tgdb_insert(QWidget* parent = nullptr);
    ~Tgdb_insert() override;

    // ---- commands (the dialogs are apart, so tests hand in the paths) ----------------------------
    void chooseGdbClick();                        // "GDB선택": refusal, then the dialog
    bool chooseGdb(const QString& path);          // the chosen file into the edits and the viewer
    void addParcelClick();                        // parcel "추가"
    void cancelParcelClick();                     // parcel "취소"
    void chooseAttachmentClick();                 // "첨부선택"
    void chooseAttachment(const QString& path);
    void addAttachmentClick();                    // attachment "추가"
    void cancelAttachmentClick();                 // attachment "취소"
    void registerClick();                         // "등록"
    void ResetForm();

    // ---- controls (tests) -------------------------------------------------------------------------
    QLineEdit* gdbFolder() const { return gdbFolder_; }
    QLineEdit* gdbName() const { return gdbName_; }
    QComboBox* kindList() const { return xkind_; }
    QPlainTextEdit* remark() const { return remark_; }
    AddressEntry* address() const { return entry_; }
    QComboBox* zimok() const { return zimok_; }
    Grid* parcelGrid() const { return pgrid_; }
    QLineEdit* attachmentFolder() const { return extFolder_; }
    QLineEdit* attachmentName() const { return extName_; }
    QComboBox* attachmentKind() const { return extKind_; }
    Grid* attachmentGrid() const { return agrid_; }
    QTabWidget* pages() const { return pages_; }
    GisViewer* viewer() const { return viewer_; }
    GdbStore& store() { return *store_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    void frontTab();

    std::unique_ptr<GdbStore> store_;
    QString opendir_, chosenFolder_;

    QTabWidget* pages_ = nullptr;
    QLineEdit *gdbFolder_ = nullptr, *gdbName_ = nullptr;
    QPushButton* chooseGdb_ = nullptr;
    QComboBox* xkind_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    AddressEntry* entry_ = nullptr;
    QComboBox* zimok_ = nullptr;
    QPushButton* addParcel_ = nullptr;
    Grid* pgrid_ = nullptr;
    QPushButton* chooseExt_ = nullptr;
    QLineEdit *extFolder_ = nullptr, *extName_ = nullptr;
    QComboBox* extKind_ = nullptr;
    Grid* agrid_ = nullptr;
    GisViewer* viewer_ = nullptr;
};
