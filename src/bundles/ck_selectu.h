#pragma once
// "측량결과도 수정": finds survey-map bundles by a parcel or by serial number, opens one into the
// viewer and the fields, changes it, withdraws it, and keeps its parcels and attachments.
//
// The bundle open in the window (openBundle()) is the one every command acts on: a click on
// another result row only selects that row. Parcel rows are found again by the values stored in
// them (kept beside the list), attachment rows by their stored name and kind. The commands run
// through CkEditStore and check the user's rights themselves.
//
// The search reads its parcel from an AddressEntry whose arrows step to the next registered lot
// number (the year range tested on each candidate's survey date) and search at once; the year
// range doubles as the serial-number range of " 순번". The parcel tab reads its parcel from a
// second AddressEntry.
#include "address/parcel_address.h"
#include "bundles/ck_edit_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include "address/entry_fields.h"
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <memory>
#include <optional>

class AddressEntry;
class Grid;
class ImagePanel;
class PositionedLayer;
class ScaleCombo;
class YearField;
class YearRangeField;

class Tck_select : public QWidget {
    Q_OBJECT
public:
    explicit Tck_select(QWidget* parent = nullptr, FileOps& ops = FileOps::real());
    ~Tck_select() override;

    CkEditStore& store() { return *store_; }
    const CkOpenBundle& openBundle() const { return open_; }
    const QList<CkParcel>& openParcels() const { return parcels_; }
    const QList<CkAttachment>& openAttachments() const { return attachments_; }

    // ---- controls (named as the handlers use them) ------------------------------------------
    QTabWidget* xsel = nullptr;            // "조회/정보수정", "지번수정", "뒷면, 첨부서류"
    // search
    AddressEntry* xjuso = nullptr;         // xjuso1, xjuso2, san, xjuso3, xjuso4 and the arrows
    YearRangeField* years = nullptr;       // feck " 측량연도 :" / " 일련번호 :" with f_edate1 ~ f_edate2
    QCheckBox* feck = nullptr;             // years->box()
    YearField* f_edate1 = nullptr;         // years->fdate()
    YearField* f_edate2 = nullptr;         // years->rdate()
    QCheckBox* dhck = nullptr;             // " 이동종목 :"
    QComboBox* xkind = nullptr;            // "전체" + kinds
    QCheckBox* marked = nullptr;           // " 검색 지번 마커 표기"
    QCheckBox* xsw = nullptr;              // " 순번"
    QProgressBar* ingbar = nullptr;
    QPushButton* suiButton18 = nullptr;    // "검색"
    QGroupBox* resultPanel = nullptr;
    Grid* xgrid = nullptr;
    // information
    QPushButton* suiButton15 = nullptr;    // "수정"
    QTabWidget* resel = nullptr;
    DashedDateField* medate = nullptr;
    QLineEdit* mename = nullptr;
    DashedDateField* msdate = nullptr;
    QLineEdit* msname = nullptr;
    QLineEdit* mdoho = nullptr;
    QComboBox* mscale = nullptr;
    QComboBox* mxkind = nullptr;
    QLineEdit* mltx = nullptr, *mlty = nullptr, *mrtx = nullptr, *mrty = nullptr;
    QLineEdit* mlbx = nullptr, *mlby = nullptr, *mrbx = nullptr, *mrby = nullptr;
    QPlainTextEdit* remark = nullptr;
    QPushButton* suiButton26 = nullptr;    // "묶음삭제"
    // parcels
    QGroupBox* parcelPanel = nullptr;
    QPushButton* suiButton10 = nullptr;    // parcel "삭제"
    Grid* zgrid = nullptr;
    AddressEntry* rexjuso = nullptr;       // rexjuso1, rexjuso2, resan, rexjuso3, rexjuso4
    QComboBox* zimok2 = nullptr;
    QPushButton* suiButton4 = nullptr;     // "등록"
    QPushButton* suiButton7 = nullptr;     // "마커"
    QPushButton* suiButton5 = nullptr;     // "수정"
    QPushButton* suiButton6 = nullptr;     // "일괄수정"
    // attachments
    QGroupBox* attachmentPanel = nullptr;
    QPushButton* suiButton11 = nullptr;    // "도면선택"
    QLineEdit* pathname2 = nullptr;
    QLineEdit* imgname2 = nullptr;
    QComboBox* kindbox = nullptr;
    Grid* ygrid = nullptr;
    QPushButton* suiButton2 = nullptr;     // attachment "삭제"
    QPushButton* suiButton12 = nullptr;    // "추가"
    QPushButton* suiButton3 = nullptr;     // attachment "수정"
    // viewer
    ImagePanel* ImgView = nullptr;
    ScaleCombo* ScaleCombo1 = nullptr;
    QProgressBar* ImgBar = nullptr;
    QLineEdit* vx = nullptr;
    QLineEdit* vy = nullptr;

    bool placing() const { return placing_; }
    bool attachmentShown() const { return attachmentShown_; }

    // ---- commands (each inside guardedCommand) -------------------------------------------------
    void suiButton18Click();               // 검색
    void xgridDblClick(int dataRow);       // open the result row
    void suiButton15Click();               // 수정 (the bundle)
    void suiButton26Click();               // 묶음삭제
    void suiButton7Click();                // 마커 (new parcel)
    void suiButton4Click();                // 등록 (the parcel being placed)
    void suiButton5Click();                // 수정 (the selected parcel)
    void suiButton6Click();                // 일괄수정
    void suiButton10Click();               // 삭제 (the selected parcel)
    void zgridClick(int dataRow);
    void suiButton11Click();               // 도면선택: the dialog, then chooseAttachment
    void chooseAttachment(const QString& path);
    void suiButton12Click();               // 추가 (attachment)
    void suiButton3Click();                // 수정 (attachment kind)
    void suiButton2Click();                // 삭제 (attachment)
    void ygridDblClick(int dataRow);       // show the attachment
    void xswClick();

    void FormShow();                       // what the window does when it first shows

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void installKeys();
    void loadLists();
    void ClearCkSearch();
    void ClearCkEdit();
    void fillResults(const QList<CkEditRow>& rows);
    void openRow(int dataRow);
    void LoadBundleParcels();
    void LoadBundleAttachments();
    void loadScan();
    void markSearchedParcel();
    void updateCaptions();
    bool rightsOk();
    std::optional<ParcelAddress> readParcelEntry(QString* zimokCode);
    // The entry's parcel unless the open bundle has it already (then the message, and the focus
    // on the main number).
    std::optional<ParcelAddress> readNewParcel(QString* zimokCode);
    // The attachment of the current row of ygrid (rights checked, a bundle open).
    std::optional<CkAttachment> selectedAttachment();
    bool bundleIsOpen();
    int resultRowOf(qint64 xbun) const;
    void cancelPlacing();
    QString entryLabel() const;

    std::unique_ptr<CkEditStore> store_;
    QString savedir_, redir_, opendir_;
    CkOpenBundle open_;
    QList<CkParcel> parcels_;          // the stored values of the rows of zgrid, in order
    QList<CkAttachment> attachments_;  // the rows of ygrid, in order
    QString searchedXcode_;            // the parcel of the last address search
    int searchedSan_ = 0;
    int searchedMain_ = -1, searchedSub_ = -1;
    int searchedRow_ = 1;
    bool resultReady_ = false;
    bool parcelsReady_ = false;
    bool attachmentsReady_ = false;
    bool placing_ = false;
    bool attachmentShown_ = false;
    PositionedLayer* marker_ = nullptr;
    QLabel* legend_ = nullptr;
};
