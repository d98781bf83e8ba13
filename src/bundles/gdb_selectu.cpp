/*
 * The "GDB파일 수정" window: it searches GDB bundles, opens one into its detail fields, parcel grid,
 * attachment grid and the GIS viewer, and sends each edit to GdbStore. The constructor runs
 * buildUi and then FormCreate, and store_ exists only after FormCreate, so buildUi captures it
 * only in lambdas that run later. Control runs from searchClick to listResults to xgridDblClick,
 * which fills open_ from a fresh read of the bundle. Every edit command returns early while open_
 * is closed, confirms, passes open_ to the store, then reloads the affected grid or reopens the
 * bundle.
 */
#include "bundles/gdb_selectu.h"
#include "bundles/gdb_factories.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "bundles/doc_window_blocks.h"
#include "bundles/gdb_common.h"
#include "gis/gis_viewer.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>


namespace {
// Result grid columns (Grid column = data column + 1).
enum { REdate = 1, REname, RSdate, RSname, RKind, RXkind, RXbun, RPath, RName };
// Parcel grid columns.
enum { ZDistrict = 1, ZVillage, ZKind, ZMain, ZSub, ZZimok, ZXcode, ZZimokCode };
// Attachment grid columns.
enum { YKind = 1, YName };
} // namespace

Tgdb_select::Tgdb_select(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("GDB파일 수정"));
    buildUi();
    FormCreate();
}

Tgdb_select::~Tgdb_select() = default;

void Tgdb_select::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);
    pages_ = new QTabWidget(this);
    left->addWidget(pages_, 1);

    // ---- 조회/정보수정 ----
    auto* page1 = new QWidget;
    auto* l1 = new QVBoxLayout(page1);
    find_ = DocWindow::KindSearch::create(page1, QStringLiteral(" 측량연도 :"), DocWindow::KindSearch::BeforeYears,
                                          AddressEntryOptions::Order::ByName);
    find_.years->setClickFocusesFirst(false);   // outside the serial mode a click only ticks the box
    auto* brow = new QHBoxLayout;
    serial_ = new QCheckBox(QStringLiteral(" 순번"), find_.box);
    find_.search = new QPushButton(QStringLiteral("검색"), find_.box);
    brow->addWidget(serial_);
    brow->addStretch();
    brow->addWidget(find_.search);
    find_.layout->addLayout(brow);
    l1->addWidget(find_.box);

    resultPanel_ = DocWindow::gridPanel(QStringLiteral("검색된 GDB파일"), page1, &xgrid_);
    xgrid_->setColumns({QString(), QStringLiteral("측량일자"), QStringLiteral("측량자"), QStringLiteral("검사일자"), QStringLiteral("검사자"),
                        QStringLiteral("종목"), QStringLiteral("xkind"), QStringLiteral("xbun"), QStringLiteral("path"), QStringLiteral("name")},
                       {30, 80, 70, 80, 70, 110});
    // xkind, xbun, path and name stay in hidden columns because xgridDblClick reads the bundle key
    // from RXbun and the other columns keep the result row whole.
    for (int c : {RXkind, RXbun, RPath, RName}) xgrid_->setColumnHidden(c, true);
    l1->addWidget(resultPanel_, 1);

    auto* infoBox = new QGroupBox(QStringLiteral("GDB파일 정보 수정"), page1);
    auto* il = new QVBoxLayout(infoBox);
    auto* infoTabs = new QTabWidget(infoBox);
    auto* dates = new QWidget;
    auto* dl = new QFormLayout(dates);
    // The date check reads store_ only when a date is tested, so it does not need the store that
    // FormCreate creates later.
    survey_ = GdbUi::SurveyFields::create(dates, [this](const QString& t) { return store_->badDate(t); });
    dkind_ = new ChoiceOnlyCombo(dates);
    survey_.addRows(dl, QStringLiteral("측량자 :"), QStringLiteral("검사자 :"));
    dl->addRow(QStringLiteral("종목 :"), dkind_);
    infoTabs->addTab(dates, QStringLiteral("일자"));
    remark_ = new QPlainTextEdit;
    limitBytes(remark_, 100);
    infoTabs->addTab(remark_, QStringLiteral("비고"));
    il->addWidget(infoTabs);
    auto* change = new QPushButton(QStringLiteral("수정"), infoBox);
    il->addWidget(change, 0, Qt::AlignRight);
    // Enter steps through the survey date, surveyor, inspection date and inspector, and ends on
    // "수정".
    chainOnEnter({survey_.edate, survey_.ename, survey_.sdate, survey_.sname, change});
    l1->addWidget(infoBox);
    pages_->addTab(page1, QStringLiteral("조회/정보수정"));

    // ---- 지번수정 ----
    auto* page2 = new QWidget;
    auto* l2 = new QVBoxLayout(page2);
    parcelPanel_ = DocWindow::gridPanel(QStringLiteral("등록된 지번"), page2, &zgrid_);
    zgrid_->setColumns({QString(), QStringLiteral("읍면"), QStringLiteral("리"), QStringLiteral("구분"), QStringLiteral("본번"),
                        QStringLiteral("부번"), QStringLiteral("지목"), QStringLiteral("xcode"), QStringLiteral("zimok")},
                       {30, 70, 70, 40, 45, 40, 50});
    // zgrid_ keeps the parcel's code and its zimok code in hidden columns, and deleteParcelClick
    // sends those codes to the store instead of the shown names.
    zgrid_->setColumnHidden(ZXcode, true);
    zgrid_->setColumnHidden(ZZimokCode, true);
    l2->addWidget(parcelPanel_, 1);
    auto* addBox = new QGroupBox(QStringLiteral("지번 추가"), page2);
    auto* abl = new QVBoxLayout(addBox);
    AddressEntryOptions popt;   // the parcel group: districts by name, villages by code, no typed codes
    popt.districtOrder = AddressEntryOptions::Order::ByName;
    popt.villageOrder = AddressEntryOptions::Order::ByCode;
    popt.codeTyping = false;
    pentry_ = new AddressEntry(popt, addBox);
    abl->addWidget(pentry_);
    auto* zrow = new QHBoxLayout;
    auto* zimoks = new ChoiceOnlyCombo(addBox);   // typed characters dropped; Enter or a choice moves to "추가(등록)"
    zimok_ = zimoks;
    // After the sub number, focus goes to the zimok list and then to "추가(등록)", so a parcel can be
    // typed and added from the keyboard.
    pentry_->setAfterSubNumber(zimok_);
    auto* addParcel = new QPushButton(QStringLiteral("추가(등록)"), addBox);
    zimoks->setNext(addParcel);
    auto* delParcel = new QPushButton(QStringLiteral("삭제"), addBox);
    zrow->addWidget(zimok_, 1);
    zrow->addWidget(addParcel);
    zrow->addWidget(delParcel);
    abl->addLayout(zrow);
    l2->addWidget(addBox);
    pages_->addTab(page2, QStringLiteral("지번수정"));

    // ---- 뒷면, 첨부서류 ----
    auto* page3 = new QWidget;
    auto* l3 = new QVBoxLayout(page3);
    const DocWindow::FileRow ext = DocWindow::fileRow(QStringLiteral("등록된 첨부 서류"), QStringLiteral("첨부선택"), page3,
                                                      DocWindow::FileRow::ButtonBefore);
    chooseExt_ = ext.choose;
    extFolder_ = ext.folder;
    extName_ = ext.name;
    l3->addWidget(ext.box);
    attachmentPanel_ = new QGroupBox(QStringLiteral("등록된 뒷면, 첨부서류"), page3);
    auto* yl = new QVBoxLayout(attachmentPanel_);
    auto* krow = new QHBoxLayout;
    extKind_ = new ChoiceOnlyCombo(attachmentPanel_);   // typed characters dropped
    extKind_->addItems(GdbStore::kindListTexts());
    auto* delExt = new QPushButton(QStringLiteral("삭제"), attachmentPanel_);
    auto* addExt = new QPushButton(QStringLiteral("추가"), attachmentPanel_);
    auto* chgExt = new QPushButton(QStringLiteral("수정"), attachmentPanel_);
    krow->addWidget(new QLabel(QStringLiteral("종류 :"), attachmentPanel_));
    krow->addWidget(extKind_, 1);
    krow->addWidget(delExt);
    krow->addWidget(addExt);
    krow->addWidget(chgExt);
    yl->addLayout(krow);
    ygrid_ = new Grid(attachmentPanel_);
    // The hidden YName column holds the stored file name, and delete, change and open read it to
    // name the attachment to the store.
    ygrid_->setColumns({QString(), QStringLiteral("서류종류"), QStringLiteral("name")}, {30, 200});
    ygrid_->setColumnHidden(YName, true);
    yl->addWidget(ygrid_, 1);
    l3->addWidget(attachmentPanel_, 1);
    pages_->addTab(page3, QStringLiteral("뒷면, 첨부서류"));

    auto* runBox = new QGroupBox(QStringLiteral("실행"), this);
    auto* run = new QHBoxLayout(runBox);
    withdraw_ = new QPushButton(QStringLiteral("묶음삭제"), runBox);
    withdraw_->setToolTip(QStringLiteral("선택한 도면과 지번을 삭제 (파일복구)"));
    run->addStretch();
    run->addWidget(withdraw_);
    left->addWidget(runBox);

    root->addWidget(GdbUi::viewerFrame(QStringLiteral("GDB파일 뷰어"), this, &viewer_, &bar_), 1);

    // Binds a button to a member function by pointer. Each click runs inside guardedCommand, which
    // is where the VzError thrown by the store or by xgridDblClick goes.
    auto cmd = [this](QPushButton* b, void (Tgdb_select::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, [this, f] { (this->*f)(); }); });
    };
    cmd(find_.search, &Tgdb_select::searchClick);
    cmd(change, &Tgdb_select::changeClick);
    cmd(withdraw_, &Tgdb_select::withdrawClick);
    cmd(addParcel, &Tgdb_select::addParcelClick);
    cmd(delParcel, &Tgdb_select::deleteParcelClick);
    cmd(chooseExt_, &Tgdb_select::chooseAttachmentClick);
    cmd(addExt, &Tgdb_select::addAttachmentClick);
    cmd(delExt, &Tgdb_select::deleteAttachmentClick);
    cmd(chgExt, &Tgdb_select::changeAttachmentClick);
    connect(xgrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { xgridDblClick(); }); });
    connect(ygrid_, &Grid::rowActivated, this, [this] { guardedCommand(this, [this] { ygridDblClick(); }); });
    // Clicking a parcel row copies it into the entry, so it can be edited and added again or
    // deleted.
    connect(zgrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(this, [this] { parcelRowClick(); }); });
    connect(serial_, &QCheckBox::toggled, this, [this](bool on) { setSerialMode(on); });
    // The step buttons search the previous or next lot number at once, reusing searchClick through
    // guardedCommand.
    StepConfig step;
    step.table = StepTable::GdbJoined;
    step.upHint = QStringLiteral("전 번지 바로 검색");
    step.downHint = QStringLiteral("후 번지 바로 검색");
    step.search = [this] { guardedCommand(this, [this] { searchClick(); }); };
    find_.wire(this, step);
    DocWindow::onFirstShow(this, [this] {
        // The restore folder is never replaced by another one: withdrawals are refused until it exists.
        if (!store_->restoreFolderExists()) Msg::info(this, GdbStore::noRestoreMessage());
        // Both entries load the villages of their first district before the user touches them.
        find_.entry->xjuso1Select();
        pentry_->xjuso1Select();
        find_.entry->districtBox()->setFocus();
    });
}

// Reads savedir and redir from the "gdb" section of the profile, empty when they are absent, and
// builds the store on them.
void Tgdb_select::FormCreate() {
    ProfileFile ini = Ini();
    const QString savedir = ini.readString(QStringLiteral("gdb"), QStringLiteral("savedir"), QString());
    const QString redir = ini.readString(QStringLiteral("gdb"), QStringLiteral("redir"), QString());
    store_ = std::make_unique<GdbStore>(savedir, redir);
    find_.years->setCurrentYear();
    find_.entry->setNumbers(QString(), QString());
    xgrid_->clearRows();
    clearDetails();
    // Both address entries share one district load.
    AddressEntry::LoadDistrictList({find_.entry, pentry_});
    const QStringList kinds = GdbUi::ckKindNames();
    // "전체" is put first only in the search list, so its indices sit one higher than those of
    // dkind_; for that reason dkind_ is set with findText and not by index.
    find_.kinds->addItem(QStringLiteral("전체"));
    find_.kinds->addItems(kinds);
    dkind_->addItems(kinds);
    zimok_->addItems(GdbUi::zimokNames());
    // Index 0 is set only on lists that got items, so an empty code table leaves its combo blank.
    for (QComboBox* c : {find_.kinds, dkind_, zimok_})
        if (c->count()) c->setCurrentIndex(0);
}

void Tgdb_select::closeEvent(QCloseEvent* e) {
    // The viewer is closed before the close is accepted; WA_DeleteOnClose then deletes the window.
    viewer_->closeViewer();
    e->accept();
}

void Tgdb_select::setSerialMode(bool on) {
    // setChecked emits toggled, which calls this method again; the guard turns that second call
    // into plain layout work, so the two never loop.
    if (serial_->isChecked() != on) serial_->setChecked(on);
    // Serial mode hides the address and kind filters, and the year range then reads serial
    // numbers.
    find_.entry->setVisible(!on);
    find_.kindBox->setVisible(!on);
    find_.kinds->setVisible(!on);
    find_.years->setSerialMode(on);
}

// Resets the form to "nothing open": open_ becomes a default GdbOpenBundle, so needOpen fails and
// every edit command returns until another bundle is opened.
void Tgdb_select::clearDetails() {
    survey_.edate->setDashed(QString());
    survey_.sdate->setDashed(QString());
    survey_.ename->clear();
    survey_.sname->clear();
    remark_->clear();
    zgrid_->clearRows();
    pentry_->setNumbers(QString(), QString());
    ygrid_->clearRows();
    extFolder_->clear();
    extName_->clear();
    extKind_->setCurrentIndex(0);
    open_ = GdbOpenBundle{};
    openSurveyDate_.clear();
}

void Tgdb_select::searchClick() {
    QList<GdbFound> found;
    // Serial search needs no address. The upper bound is passed only when the range box is ticked,
    // otherwise std::nullopt.
    if (serial_->isChecked()) {
        const RangeRead r = find_.years->ReadRange(QStringLiteral("시작 일련번호가 끝 일련번호보다 큽니다! 확인하십시오."));
        if (!r.ok) return;
        found = store_->searchSerial(find_.years->fdate()->value(),
                                     find_.years->checked() ? std::optional<qint64>(find_.years->rdate()->value()) : std::nullopt);
    } else {
        // Parcel search needs a district before it reads the address, and the message puts focus
        // back on the district list.
        if (find_.entry->districtText().isEmpty()) {
            Msg::info(this, QStringLiteral("조회할 지역구를 선택하십시오!"));
            find_.entry->districtBox()->setFocus();
            return;
        }
        const auto a = find_.entry->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"));
        if (!a) return;
        const RangeRead years = find_.years->ReadRange(QStringLiteral("시작 연도가 끝 연도보다 큽니다! 확인하십시오."));
        if (!years.ok) return;
        GdbSearch s{a->xcode, a->san, a->juso1, a->juso2,
                    GdbStore::kindFilter(find_.kindBox->isChecked(), find_.kinds->currentText(), C8_Lib::GetCkKindCode(find_.kinds->currentText())),
                    std::nullopt};
        // The year filter is added only when the range is active; otherwise s.years stays
        // std::nullopt and the statement leaves out the year condition.
        if (years.active) s.years = std::make_pair(int(years.first), int(years.last));
        found = store_->search(s, GdbStore::Order::ByDate);
    }
    listResults(found);
}

void Tgdb_select::listResults(const QList<GdbFound>& found) {
    xgrid_->clearRows();
    // A new list always closes the bundle that was open, so no edit can act on a bundle that is no
    // longer listed.
    clearDetails();
    for (const GdbFound& f : found) {
        // addRow returns a 1-based data row, so item() gets r - 1.
        const int r = xgrid_->addRow({C8_Lib::YmdToDashDate(f.edate), f.ename, C8_Lib::YmdToDashDate(f.sdate), f.sname,
                                      C8_Lib::GetCkKindName(f.xkind), QString::number(f.xkind), QString::number(f.xbun),
                                      f.fpath, f.fname});
        xgrid_->item(r - 1, REname)->setTextAlignment(Qt::AlignCenter);
        xgrid_->item(r - 1, RKind)->setTextAlignment(Qt::AlignCenter);
    }
    xgrid_->setAllRowBackground(GdbUi::kLoadedRow);
    resultPanel_->setTitle(QStringLiteral("검색된 GDB파일 (%1건)").arg(found.size()));
    // A single hit opens at once; reopen relies on this and does not open it a second time.
    if (found.size() == 1) {
        xgrid_->selectDataRow(1);
        xgridDblClick();
    }
}

void Tgdb_select::xgridDblClick() {
    const int row = xgrid_->selectedDataRow();
    // Row 0 means no selection, and an empty xbun cell means there is no bundle to open.
    if (row == 0 || xgrid_->cell(RXbun, row).isEmpty()) return;
    clearDetails();
    const qint64 xbun = xgrid_->cell(RXbun, row).toLongLong();
    // The fields show the bundle as this one read gives it: a change is checked against it.
    const auto b = store_->bundle(xbun);
    if (!b) throw VzError(GdbStore::goneMessage());
    survey_.edate->setDashed(C8_Lib::YmdToDashDate(b->edate));
    survey_.sdate->setDashed(C8_Lib::YmdToDashDate(b->sdate));
    survey_.ename->setText(b->ename);
    survey_.sname->setText(b->sname);
    // findText gives -1 for a kind name not in the list, which leaves dkind_ blank.
    dkind_->setCurrentIndex(dkind_->findText(C8_Lib::GetCkKindName(b->xkind)));
    remark_->setPlainText(b->remark);
    // open_ keeps the key, folder, file name and columns of this read; GdbStore::current later
    // refuses a change when the stored row no longer matches them.
    open_ = GdbStore::opened(*b);
    openSurveyDate_ = b->edate;
    // The bar starts at 0, and reloadParcels moves it from 30 toward 90 as rows are added.
    bar_->setValue(0);
    GdbUi::showGdbFile(this, viewer_, store_->filePath(b->fpath, b->fname));
    reloadParcels();
    reloadAttachments();
}

bool Tgdb_select::needOpen() { return open_.isOpen(); }

void Tgdb_select::reloadParcels() {
    zgrid_->clearRows();
    pentry_->setNumbers(QString(), QString());
    const QList<GdbParcel> parcels = store_->parcels(open_.xbun);
    for (int i = 0; i < parcels.size(); ++i) {
        const GdbParcel& p = parcels[i];
        const int r = zgrid_->addRow(GdbUi::parcelCells(p.xcode, p.san, p.juso1, p.juso2, p.zimok, true));
        zgrid_->setRowColors(r, GdbUi::kLoadedRow);
        // Integer step per row: with 3 parcels the bar shows 50, 70, then 90. With no parcels the
        // loop never runs, so there is no division by zero.
        bar_->setValue(30 + (i + 1) * 60 / parcels.size());
    }
    parcelPanel_->setTitle(QStringLiteral("등록된 지번 (%1건)").arg(parcels.size()));
}

void Tgdb_select::reloadAttachments() {
    // Clearing the chosen file and resetting the kind means a later "추가" needs a new choice.
    ygrid_->clearRows();
    extFolder_->clear();
    extName_->clear();
    extKind_->setCurrentIndex(0);
    const QList<GdbStoredAttachment> attached = store_->attachments(open_.xbun);
    for (const GdbStoredAttachment& a : attached) {
        const int r = ygrid_->addRow({GdbStore::gridKindText(a.kind), a.fname});
        ygrid_->setRowColors(r, GdbUi::kLoadedRow);
    }
    attachmentPanel_->setTitle(QStringLiteral("등록된 첨부 파일 (%1건)").arg(attached.size()));
}

// Searches again and opens the bundle xbun when it is listed.
void Tgdb_select::reopen(qint64 xbun) {
    searchClick();
    for (int r = 1; r <= xgrid_->dataRowCount(); ++r)
        if (xgrid_->cell(RXbun, r).toLongLong() == xbun && open_.xbun != xbun) {
            xgrid_->selectDataRow(r);
            xgridDblClick();
        }
}

void Tgdb_select::changeClick() {
    // needOpen is checked first, so nothing is validated or asked while no bundle is open.
    if (!needOpen()) return;
    const QString date = survey_.edate->dashed();
    // Unlike registration, a change needs a real survey date, because the survey year picks the
    // folder the files live in.
    if (date == GdbUi::kNoDate || store_->badDate(date)) {
        Msg::info(this, DashedDateField::surveyDateMessage());
        survey_.edate->setFocus();
        survey_.edate->selectAll();
        return;
    }
    if (survey_.sdate->refused()) {   // an inspection date that does not exist is not stored either
        Msg::info(this, DashedDateField::inspectionDateMessage());
        survey_.sdate->setFocus();
        survey_.sdate->selectAll();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("GDB파일 정보를 수정합니다. 수정하겠습니까?"))) return;
    // The key is kept before open_ is replaced by r.opened, which stays default when the row could
    // not be read back, so reopen still gets the right bundle.
    const qint64 xbun = open_.xbun;
    const GdbChangeResult r = store_->changeBundle(
        open_, GdbBundleChange{date, survey_.ename->text(), survey_.sdate->dashed(), survey_.sname->text(), C8_Lib::GetCkKindCode(dkind_->currentText()),
                               TextCodec::cutToLegacyBytes(remark_->toPlainText(), 100)});
    open_ = r.opened;
    if (!r.leftoverMessage.isEmpty()) Msg::info(this, r.leftoverMessage);
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    // The search is run again with the same criteria; if the changed survey year falls outside the
    // year range, the bundle is not listed and the form stays cleared.
    reopen(xbun);
}

void Tgdb_select::withdrawClick() {
    if (!needOpen()) return;
    if (!Msg::ask(this, QStringLiteral("선택한 GDB파일 한 묶음을 복구하겠습니까?"))) return;
    const GdbWithdrawResult r = store_->withdrawBundle(open_);
    // The viewer drops the file after the store has moved it to the restore folder.
    viewer_->closeGdbFile();
    if (!r.leftoverMessage.isEmpty()) Msg::info(this, r.leftoverMessage);
    Msg::info(this, QStringLiteral("한 묶음의 복구가 완료되었습니다."));
    pages_->setCurrentIndex(0);
    // The withdrawn bundle has no rows left, so the new search no longer lists it and clears the
    // details.
    searchClick();
}

void Tgdb_select::parcelRowClick() {
    const int r = zgrid_->selectedDataRow();
    if (r == 0) return;
    // The district is set and its villages loaded before the village text, because the village
    // list depends on the district.
    pentry_->districtBox()->setCurrentText(zgrid_->cell(ZDistrict, r));
    pentry_->xjuso1Select();
    pentry_->setVillageText(zgrid_->cell(ZVillage, r));
    // The kind column shows "토지" for san 0; any other text is taken as 1.
    pentry_->setSan(zgrid_->cell(ZKind, r) == QStringLiteral("토지") ? 0 : 1);
    pentry_->setNumbers(zgrid_->cell(ZMain, r), zgrid_->cell(ZSub, r));
    zimok_->setCurrentIndex(zimok_->findText(zgrid_->cell(ZZimok, r)));
}

void Tgdb_select::addParcelClick() {
    if (!needOpen()) return;
    const auto a = pentry_->ReadParcelAddress(QStringLiteral("주소를 선택하십시오!"));
    if (!a) return;
    try {
        store_->addParcel(open_, GdbParcel{a->xcode, a->san, a->juso1, a->juso2, C8_Lib::GetZimokCode(zimok_->currentText())});
    } catch (const VzError& e) {
        // Only the duplicate-parcel error is shown here, with focus on the main number so it can
        // be corrected; any other error is rethrown to guardedCommand.
        if (e.text() != GdbStore::duplicateParcelMessage()) throw;
        Msg::info(this, e.text());
        pentry_->mainNumber()->setFocus();
        return;
    }
    Msg::info(this, QStringLiteral("지번이 추가되었습니다."));
    reloadParcels();
    pentry_->districtBox()->setFocus();
}

void Tgdb_select::deleteParcelClick() {
    const int r = zgrid_->selectedDataRow();
    if (!needOpen() || r == 0) return;
    // The last parcel cannot be deleted, because a bundle keeps at least one; the store checks
    // this again and focus moves to "묶음삭제" as the way out.
    if (zgrid_->dataRowCount() <= 1) {
        Msg::info(this, GdbStore::lastParcelMessage());
        withdraw_->setFocus();
        return;
    }
    if (!Msg::ask(this, QStringLiteral("선택한 지번을 삭제하겠습니까?"))) return;
    // The parcel is rebuilt from the hidden code columns, so the delete matches the stored codes
    // rather than the shown names.
    store_->withdrawParcel(open_, GdbParcel{zgrid_->cell(ZXcode, r), zgrid_->cell(ZKind, r) == QStringLiteral("토지") ? 0 : 1,
                                            zgrid_->cell(ZMain, r).toInt(), zgrid_->cell(ZSub, r).toInt(),
                                            zgrid_->cell(ZZimokCode, r)});
    Msg::info(this, QStringLiteral("삭제 되었습니다."));
    reloadParcels();
    pentry_->districtBox()->setFocus();
}

void Tgdb_select::chooseAttachmentClick() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("등록할 첨부 파일 선택"), GdbUi::startFolder(QString()),
                                                      GdbStore::attachmentDialogFilter());
    if (!file.isEmpty()) chooseAttachment(file);
}

void Tgdb_select::chooseAttachment(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        Msg::error(this, QStringLiteral("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"));
        return;
    }
    // The folder always ends in '/', so the add command joins folder and name with no separator.
    extFolder_->setText(fi.absolutePath() + QLatin1Char('/'));
    extName_->setText(fi.fileName());
}

void Tgdb_select::addAttachmentClick() {
    // Returns without asking until both a file and an open bundle exist.
    if (extFolder_->text().isEmpty() || extName_->text().isEmpty() || !needOpen()) return;
    if (!Msg::ask(this, QStringLiteral("선택한 첨부 서류를 추가하겠습니까?"))) return;
    QString leftover;
    // std::max turns a missing kind selection (-1) into the first kind.
    store_->addAttachment(open_, extFolder_->text() + extName_->text(), std::max(0, extKind_->currentIndex()), &leftover);
    if (!leftover.isEmpty()) Msg::info(this, leftover);
    Msg::info(this, QStringLiteral("추가가 완료되었습니다."));
    reloadAttachments();
    chooseExt_->setFocus();
}

void Tgdb_select::deleteAttachmentClick() {
    const int r = ygrid_->selectedDataRow();
    if (!needOpen() || r == 0 || ygrid_->cell(YKind, r).isEmpty()) return;
    if (!Msg::ask(this, QStringLiteral("선택한 첨부 서류를 삭제하겠습니까?"))) return;
    QString leftover;
    const QString restored =
        store_->withdrawAttachment(open_, GdbStore::gridKindCode(ygrid_->cell(YKind, r)), ygrid_->cell(YName, r), &leftover);
    if (!leftover.isEmpty()) Msg::info(this, leftover);
    // restored is the path the store reports for the withdrawn file.
    Msg::info(this, restored + QStringLiteral(" 로 삭제가 완료되었습니다."));
    reloadAttachments();
    chooseExt_->setFocus();
}

void Tgdb_select::changeAttachmentClick() {
    const int r = ygrid_->selectedDataRow();
    if (!needOpen() || r == 0 || ygrid_->cell(YKind, r).isEmpty()) return;
    if (!Msg::ask(this, QStringLiteral("선택한 첨부 서류 종류를 수정하겠습니까?"))) return;
    // The row gives the old kind and file name that find the record; the combo gives the new kind.
    store_->changeAttachmentKind(open_, GdbStore::gridKindCode(ygrid_->cell(YKind, r)), ygrid_->cell(YName, r),
                                 std::max(0, extKind_->currentIndex()));
    Msg::info(this, QStringLiteral("수정이 완료되었습니다."));
    reloadAttachments();
    chooseExt_->setFocus();
}

void Tgdb_select::ygridDblClick() {
    const int r = ygrid_->selectedDataRow();
    if (!needOpen() || r == 0 || ygrid_->cell(YKind, r).isEmpty()) return;
    // The path uses open_.fpath, the folder of the bundle as it was opened, joined with the stored
    // file name.
    GdbUi::openAttachment(this, viewer_, ygrid_->cell(YKind, r), store_->filePath(open_.fpath, ygrid_->cell(YName, r)));
}

QWidget* createGdbSelectWindow(QWidget* parent) {
    // The window is its own maximized top-level window, even with a parent.
    auto* w = new Tgdb_select(parent);
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
