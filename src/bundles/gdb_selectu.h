#pragma once
// Tgdb_select ("GDB파일 수정"): finds GDB bundles by parcel or serial number, opens one into its
// details, the parcel and attachment tabs and the GIS viewer, changes its survey data (moving its
// files when the survey year changes), adds and deletes parcels, adds, withdraws and re-kinds
// attachments, and withdraws a whole bundle into the restore folder. Every change goes through
// GdbStore and acts on the bundle last opened (as the window read it), never on a list row
// selected afterwards.
#include "bundles/doc_window_blocks.h"
#include "bundles/gdb_common.h"
#include "bundles/gdb_store.h"

#include <QWidget>
#include <memory>

class QPlainTextEdit;

class Tgdb_select : public QWidget, public DocWindow::KindSearchPart, public GdbUi::SurveyPart {
    Q_OBJECT
public:
    explicit Tgdb_select(QWidget* parent = nullptr);
    ~Tgdb_select() override;

    void searchClick();            // "검색"
    void xgridDblClick();          // open the current result row
    void changeClick();            // "수정"
    void withdrawClick();          // "묶음삭제"
    void setSerialMode(bool on);   // " 순번"
    void parcelRowClick();         // a parcel row into the entry
    void addParcelClick();         // "추가(등록)"
    void deleteParcelClick();      // parcel "삭제"
    void chooseAttachmentClick();  // "첨부선택"
    void chooseAttachment(const QString& path);
    void addAttachmentClick();     // attachment "추가"
    void deleteAttachmentClick();  // attachment "삭제"
    void changeAttachmentClick();  // attachment "수정"
    void ygridDblClick();

    AddressEntry* parcelEntry() const { return pentry_; }
    QComboBox* searchKind() const { return find_.kinds; }
    QCheckBox* serialBox() const { return serial_; }
    Grid* xgrid() const { return xgrid_; }
    Grid* zgrid() const { return zgrid_; }
    Grid* ygrid() const { return ygrid_; }
    QComboBox* detailKind() const { return dkind_; }
    QPlainTextEdit* remark() const { return remark_; }
    QComboBox* zimok() const { return zimok_; }
    QComboBox* attachmentKind() const { return extKind_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    QTabWidget* pages() const { return pages_; }
    GisViewer* viewer() const { return viewer_; }
    const GdbOpenBundle& openBundle() const { return open_; }
    GdbStore& store() { return *store_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    void clearDetails();
    void reloadParcels();
    void reloadAttachments();
    void listResults(const QList<GdbFound>& found);
    void reopen(qint64 xbun);
    bool needOpen();

    std::unique_ptr<GdbStore> store_;
    GdbOpenBundle open_;
    QString openSurveyDate_;

    QTabWidget* pages_ = nullptr;
    AddressEntry* pentry_ = nullptr;
    QCheckBox* serial_ = nullptr;
    QComboBox *dkind_ = nullptr, *zimok_ = nullptr, *extKind_ = nullptr;
    QPushButton *withdraw_ = nullptr, *chooseExt_ = nullptr;
    QGroupBox *resultPanel_ = nullptr, *parcelPanel_ = nullptr, *attachmentPanel_ = nullptr;
    Grid *xgrid_ = nullptr, *zgrid_ = nullptr, *ygrid_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    QLineEdit *extFolder_ = nullptr, *extName_ = nullptr;
    GisViewer* viewer_ = nullptr;
    QProgressBar* bar_ = nullptr;
};
