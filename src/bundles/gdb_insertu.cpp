/*
 * Runs the GDB register window. On the front tab the user picks a GDB file, which the viewer
 * shows, enters the survey data, kind and remark, and adds parcels. On the back tab the user adds
 * attachment files, each with a document kind. 등록 checks the collected data with the store and
 * writes it. buildUi makes and wires the controls, and FormCreate, which needs them, then reads
 * the [gdb] folders, makes the GdbStore and fills the lists. The parcel and attachment grids are
 * the state the commands share: a GDB file can be chosen only while both are empty, and
 * registerClick reads them row by row.
 */
#include "bundles/gdb_insertu.h"
#include "bundles/gdb_factories.h"

#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "bundles/doc_window_blocks.h"
#include "bundles/gdb_common.h"
#include "gis/gis_viewer.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>


namespace {
// Parcel grid columns (Grid column = data column + 1).
enum { PDistrict = 1, PVillage, PKind, PMain, PSub, PZimok, PXcode };
// Attachment grid columns.
enum { AKind = 1, AFolder, AName, ACode };

// Gives the absolute folder with a trailing slash, so folder + name is the full path again; for
// example "/data/a.gdb" gives "/data/". A folder that already ends in a slash is kept as it is.
QString folderOf(const QString& path) {
    const QString dir = QFileInfo(path).absolutePath();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
} // namespace

Tgdb_insert::Tgdb_insert(QWidget* parent) : QWidget(parent) {
    // The window frees itself when it is closed; buildUi must run before FormCreate, which fills
    // the controls it makes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("GDB파일 등록"));
    buildUi();
    FormCreate();
}

Tgdb_insert::~Tgdb_insert() = default;

void Tgdb_insert::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);
    pages_ = new QTabWidget(this);
    left->addWidget(pages_, 1);

    // ---- 앞면 ----
    auto* front = new QWidget;
    auto* fl = new QVBoxLayout(front);
    const DocWindow::FileRow file = DocWindow::fileRow(QStringLiteral("등록할 앞면 파일"), QStringLiteral("GDB선택"), front);
    gdbFolder_ = file.folder;
    gdbName_ = file.name;
    chooseGdb_ = file.choose;
    fl->addWidget(file.box);

    auto* infoBox = new QGroupBox(QStringLiteral("측량결과도 정보 입력"), front);
    auto* il = new QFormLayout(infoBox);
    // store_ is still null here, so the judge looks it up at call time: it uses C8_Lib::BadDate
    // until FormCreate has made the store, and the store's rule after that.
    survey_ = GdbUi::SurveyFields::create(infoBox, [this](const QString& t) { return store_ ? store_->badDate(t) : C8_Lib::BadDate(t); });
    // no typed characters, Enter included; only a choice moves on to the remark
    auto* kinds = new ChoiceOnlyCombo(infoBox);
    kinds->setEnterMoves(false);
    xkind_ = kinds;
    remark_ = new QPlainTextEdit(infoBox);
    remark_->setMaximumHeight(70);
    // With Enter disabled on the kind list, only a choice there moves the focus on to the remark.
    kinds->setNext(remark_);
    // The remark is held to 100 bytes while it is typed, and registerClick cuts it to 100 legacy
    // bytes as well.
    limitBytes(remark_, 100);
    survey_.addRows(il, QStringLiteral("측량인 :"), QStringLiteral("검사인 :"));
    il->addRow(QStringLiteral("종목 :"), xkind_);
    il->addRow(QStringLiteral("비고 :"), remark_);
    fl->addWidget(infoBox);

    auto* addrBox = new QGroupBox(QStringLiteral("주소 입력"), front);
    auto* al = new QVBoxLayout(addrBox);
    AddressEntryOptions opt;
    // Districts and villages are listed by name, and a typed district is limited to 10 characters.
    opt.districtOrder = AddressEntryOptions::Order::ByName;
    opt.villageOrder = AddressEntryOptions::Order::ByName;
    opt.districtMaxLength = 10;
    entry_ = new AddressEntry(opt, addrBox);
    al->addWidget(entry_);
    auto* zrow = new QHBoxLayout;
    auto* zimok = new PositionCombo(addrBox);   // typed digits choose by position
    zimok_ = zimok;
    addParcel_ = new QPushButton(QStringLiteral("추가"), addrBox);
    auto* cancelParcel = new QPushButton(QStringLiteral("취소"), addrBox);
    zrow->addWidget(zimok_, 1);
    zrow->addWidget(addParcel_);
    zrow->addWidget(cancelParcel);
    al->addLayout(zrow);
    pgrid_ = new Grid(addrBox);
    // The unnamed first header fills column 0, so the named columns line up with the P enum; only
    // seven widths are given because xcode is hidden.
    pgrid_->setColumns({QString(), QStringLiteral("읍면"), QStringLiteral("리"), QStringLiteral("구분"), QStringLiteral("본번"),
                        QStringLiteral("부번"), QStringLiteral("목"), QStringLiteral("xcode")},
                       {30, 70, 70, 40, 45, 40, 50});
    // xcode stays in the row as hidden text, because registerClick reads it back.
    pgrid_->setColumnHidden(PXcode, true);
    al->addWidget(pgrid_, 1);
    fl->addWidget(addrBox, 1);
    pages_->addTab(front, QStringLiteral("앞면"));

    // ---- 뒷면, 첨부서류 ----
    auto* back = new QWidget;
    auto* bl = new QVBoxLayout(back);
    const DocWindow::FileRow ext = DocWindow::fileRow(QStringLiteral("등록할 뒷면, 첨부 서류"), QStringLiteral("첨부선택"), back,
                                                      DocWindow::FileRow::ButtonBefore);
    chooseExt_ = ext.choose;
    extFolder_ = ext.folder;
    extName_ = ext.name;
    bl->addWidget(ext.box);
    auto* listBox = new QGroupBox(QStringLiteral("뒷면, 첨부서류 추가"), back);
    auto* ll = new QVBoxLayout(listBox);
    auto* krow = new QHBoxLayout;
    extKind_ = new ChoiceOnlyCombo(listBox);
    // The position of a kind in this list becomes its stored code in addAttachmentClick.
    extKind_->addItems(GdbStore::kindListTexts());
    auto* addExt = new QPushButton(QStringLiteral("추가"), listBox);
    auto* cancelExt = new QPushButton(QStringLiteral("취소"), listBox);
    krow->addWidget(new QLabel(QStringLiteral("종류 :"), listBox));
    krow->addWidget(extKind_, 1);
    krow->addWidget(addExt);
    krow->addWidget(cancelExt);
    ll->addLayout(krow);
    agrid_ = new Grid(listBox);
    agrid_->setColumns({QString(), QStringLiteral("서류 종류"), QStringLiteral("파일경로"), QStringLiteral("파일명"), QStringLiteral("ckdoc")},
                       {30, 140, 200, 140});
    agrid_->setColumnHidden(ACode, true);
    ll->addWidget(agrid_, 1);
    bl->addWidget(listBox, 1);
    pages_->addTab(back, QStringLiteral("뒷면, 첨부서류"));

    auto* runBox = new QGroupBox(QStringLiteral("실행"), this);
    auto* rl = new QHBoxLayout(runBox);
    auto* reg = new QPushButton(QStringLiteral("등록"), runBox);
    rl->addStretch();
    rl->addWidget(reg);
    left->addWidget(runBox);

    // The viewer frame is made without a progress bar.
    root->addWidget(GdbUi::viewerFrame(QStringLiteral("GDB 파일 뷰어"), this, &viewer_), 1);
    // The chosen file is read off the window thread: a file no reader takes is refused when the
    // read ends, as a missing one is at once.
    connect(viewer_, &GisViewer::importFailed, this, [this](const QString& message, const QString& reason) {
        // An empty name means that no file is chosen any more (it was reset or already refused),
        // so a failure that arrives late is dropped.
        if (gdbName_->text().isEmpty()) return;
        gdbFolder_->clear();
        gdbName_->clear();
        Msg::error(this, message, reason);
        chooseGdb_->setFocus();
    });

    // Each button click runs its member command inside guardedCommand.
    auto cmd = [this](QPushButton* b, void (Tgdb_insert::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { guardedCommand(this, [this, f] { (this->*f)(); }); });
    };
    cmd(chooseGdb_, &Tgdb_insert::chooseGdbClick);
    cmd(addParcel_, &Tgdb_insert::addParcelClick);
    cmd(cancelParcel, &Tgdb_insert::cancelParcelClick);
    cmd(chooseExt_, &Tgdb_insert::chooseAttachmentClick);
    cmd(addExt, &Tgdb_insert::addAttachmentClick);
    cmd(cancelExt, &Tgdb_insert::cancelAttachmentClick);
    cmd(reg, &Tgdb_insert::registerClick);
    // zimok_ is stored by its base type; the cast relies on it being the PositionCombo made above.
    static_cast<PositionCombo*>(zimok_)->setNext(addParcel_);
    // After the sub number the focus goes to the land category, and from there to 추가.
    entry_->setAfterSubNumber(zimok_);
    chainOnEnter({survey_.edate, survey_.ename, survey_.sdate, survey_.sname, xkind_});
    DocWindow::onFirstShow(this, [this] {
        entry_->xjuso1Select();
        chooseGdb_->setFocus();
    });
}

void Tgdb_insert::FormCreate() {
    ProfileFile ini = Ini();
    // opendir_ is only the start folder of both file dialogs; savedir goes to the store.
    opendir_ = ini.readString(QStringLiteral("gdb"), QStringLiteral("opendir"), QString());
    const QString savedir = ini.readString(QStringLiteral("gdb"), QStringLiteral("savedir"), QString());
    store_ = std::make_unique<GdbStore>(savedir);
    ResetForm();
    entry_->LoadDistrictList();
    xkind_->addItems(GdbUi::ckKindNames());
    zimok_->addItems(GdbUi::zimokNames());
    // The first item is made current only when the list is not empty.
    if (xkind_->count()) xkind_->setCurrentIndex(0);
    if (zimok_->count()) zimok_->setCurrentIndex(0);
}

void Tgdb_insert::closeEvent(QCloseEvent* e) {
    // chosenFolder_ is set only when the viewer takes a GDB file, so the folders of attachments
    // are not remembered.
    DocWindow::rememberFolder(QStringLiteral("gdb"), chosenFolder_, this);
    viewer_->closeViewer();
    e->accept();
}

// The survey dates, names and kind are not touched, so they carry over to the next bundle.
void Tgdb_insert::ResetForm() {
    pages_->setCurrentIndex(0);
    gdbFolder_->clear();
    gdbName_->clear();
    remark_->clear();
    entry_->setNumbers(QString(), QString());
    pgrid_->clearRows();
    extFolder_->clear();
    extName_->clear();
    extKind_->setCurrentIndex(0);
    agrid_->clearRows();
}

void Tgdb_insert::frontTab() {
    if (pages_->currentIndex() != 0) pages_->setCurrentIndex(0);
}

void Tgdb_insert::chooseGdbClick() {
    // Once a parcel or attachment is listed, another GDB file cannot be chosen until ResetForm
    // clears both grids after registration.
    if (pgrid_->dataRowCount() > 0 || agrid_->dataRowCount() > 0) {
        Msg::info(this, QStringLiteral("이미 등록 중입니다! 신규 버튼을 누르고 이미지를 선택하십시오."));
        return;
    }
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("등록할 GDB파일 선택"),
                                                      GdbUi::startFolder(opendir_), GdbStore::gdbDialogFilter());
    if (file.isEmpty()) return;
    chooseGdb(file);
}

bool Tgdb_insert::chooseGdb(const QString& path) {
    if (pgrid_->dataRowCount() > 0 || agrid_->dataRowCount() > 0) {
        Msg::info(this, QStringLiteral("이미 등록 중입니다! 신규 버튼을 누르고 이미지를 선택하십시오."));
        return false;
    }
    // The fields are cleared first, so a failed choice leaves no file name behind.
    const QFileInfo fi(path);
    gdbFolder_->clear();
    gdbName_->clear();
    if (!fi.isFile()) {
        // The viewer drops its current file, so it does not go on showing the previous bundle's
        // file.
        viewer_->closeGdbFile();
        Msg::error(this, ImageLoader::badFileMessage());
        return false;
    }
    // The name is set before the viewer is asked, so a failure that importFailed reports later
    // still finds a name and is shown.
    gdbFolder_->setText(folderOf(path));
    gdbName_->setText(fi.fileName());
    if (!GdbUi::showGdbFile(this, viewer_, path)) {
        // showGdbFile has already shown the error; only the fields are cleared here.
        gdbFolder_->clear();
        gdbName_->clear();
        return false;
    }
    chosenFolder_ = fi.absolutePath();
    survey_.edate->setFocus();
    survey_.edate->selectAll();
    return true;
}

void Tgdb_insert::addParcelClick() {
    // Parcels belong to a chosen GDB file, so they cannot be added before one is chosen.
    if (gdbName_->text().isEmpty()) {
        Msg::info(this, QStringLiteral("GDB파일을 선택하십시오!"));
        chooseGdb_->setFocus();
        return;
    }
    ReadOptions read;
    read.numbersFirst = true;
    const auto a = entry_->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"), read);
    // An empty result means the address was incomplete or wrong and has already been reported.
    if (!a) return;
    const QString kind = a->san ? QStringLiteral("임야") : QStringLiteral("토지");
    const QStringList cells = {a->district, a->village, kind, entry_->mainText(), entry_->subText(), zimok_->currentText()};
    // The duplicate check compares all six visible cells, so the same lot with a different land
    // category (대 and 전, say) is added as a second row.
    for (int r = 1; r <= pgrid_->dataRowCount(); ++r) {
        QStringList row;
        for (int c = PDistrict; c <= PZimok; ++c) row << pgrid_->cell(c, r);
        if (row == cells) {
            Msg::info(this, QStringLiteral("이미 추가된 지번입니다! 확인하십시오."));
            entry_->mainNumber()->setFocus();
            return;
        }
    }
    // xcode follows the six cells and lands in the hidden PXcode column.
    const int r = pgrid_->addRow(cells + QStringList{a->xcode});
    pgrid_->setRowColors(r, GdbUi::kEnteredRow);
    pgrid_->selectDataRow(r);
    entry_->mainNumber()->setFocus();
    entry_->mainNumber()->selectAll();
}

void Tgdb_insert::cancelParcelClick() {
    const int r = pgrid_->selectedDataRow();
    if (r == 0) return;
    if (!Msg::ask(this, QStringLiteral("지번을 취소하겠습니까?"))) return;
    pgrid_->removeDataRow(r);
    // After a removal the last remaining row is selected.
    if (pgrid_->dataRowCount()) pgrid_->selectDataRow(pgrid_->dataRowCount());
}

void Tgdb_insert::chooseAttachmentClick() {
    // Attachments need at least one parcel; the user is sent back to the front tab to enter one.
    if (pgrid_->dataRowCount() == 0) {
        Msg::info(this, QStringLiteral("지번을 입력 후 추가하십시오!"));
        pages_->setCurrentIndex(0);
        entry_->mainNumber()->setFocus();
        return;
    }
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("등록할 첨부 파일 선택"),
                                                      GdbUi::startFolder(opendir_), GdbStore::attachmentDialogFilter());
    if (file.isEmpty()) return;
    chooseAttachment(file);
}

void Tgdb_insert::chooseAttachment(const QString& path) {
    // Only the file's existence is checked here; the dialog filter limits which kinds of file can
    // be picked.
    if (!QFileInfo(path).isFile()) {
        Msg::error(this, QStringLiteral("올바른 파일포맷이 아니거나 파일을 찾을 수 없습니다!"));
        return;
    }
    extFolder_->setText(folderOf(path));
    extName_->setText(QFileInfo(path).fileName());
}

void Tgdb_insert::addAttachmentClick() {
    if (extFolder_->text().isEmpty() || extName_->text().isEmpty()) return;
    const QString full = extFolder_->text() + extName_->text();
    // The GDB file itself counts as already taken. Paths are compared as exact text, so the same
    // file written with a different letter case counts as a new one.
    bool taken = full == gdbFolder_->text() + gdbName_->text();
    for (int r = 1; r <= agrid_->dataRowCount() && !taken; ++r)
        taken = agrid_->cell(AFolder, r) + agrid_->cell(AName, r) == full;
    if (taken) {
        Msg::info(this, QStringLiteral("이미 추가한 파일입니다! 확인하십시오."));
        extFolder_->clear();
        extName_->clear();
        chooseExt_->setFocus();
        return;
    }
    // currentIndex is -1 on an empty list, which gives code 0.
    const int code = std::max(0, extKind_->currentIndex());
    const int r = agrid_->addRow({extKind_->currentText(), extFolder_->text(), extName_->text(), QString::number(code)});
    agrid_->setRowColors(r, GdbUi::kEnteredRow);
    agrid_->selectDataRow(r);
    extFolder_->clear();
    extName_->clear();
}

void Tgdb_insert::cancelAttachmentClick() {
    const int r = agrid_->selectedDataRow();
    // Nothing happens without a selected row or on a row with no kind.
    if (r == 0 || agrid_->cell(AKind, r).isEmpty()) return;
    if (!Msg::ask(this, QStringLiteral("추가한 첨부 서류를 취소하겠습니까?"))) return;
    agrid_->removeDataRow(r);
}

void Tgdb_insert::registerClick() {
    // The rights check comes before anything is read or checked.
    if (!Login().canManage()) {
        Msg::info(this, GdbStore::rightsMessage());
        return;
    }
    GdbRegistration reg;
    // Without a name the path stays empty, so checkRegistration can report the missing file.
    reg.gdbPath = gdbName_->text().isEmpty() ? QString() : gdbFolder_->text() + gdbName_->text();
    reg.surveyDate = survey_.edate->dashed();
    reg.inspectionDate = survey_.sdate->dashed();
    for (int r = 1; r <= pgrid_->dataRowCount(); ++r)
        reg.parcels << GdbParcel{pgrid_->cell(PXcode, r), pgrid_->cell(PKind, r) == QStringLiteral("토지") ? 0 : 1,
                                 pgrid_->cell(PMain, r).toInt(), pgrid_->cell(PSub, r).toInt(),
                                 C8_Lib::GetZimokCode(pgrid_->cell(PZimok, r))};
    for (int r = 1; r <= agrid_->dataRowCount(); ++r)
        reg.attachments << GdbAttachmentSource{agrid_->cell(ACode, r).toInt(), agrid_->cell(AFolder, r) + agrid_->cell(AName, r)};

    // The check runs before the confirmation. Its field decides where the focus goes, and any
    // field other than the file or the two dates sends it to the main number.
    const GdbCheck check = store_->checkRegistration(reg);
    if (!check.ok()) {
        Msg::info(this, check.message);
        frontTab();
        switch (check.field) {
        case GdbCheck::File: chooseGdb_->setFocus(); break;
        case GdbCheck::SurveyDate: survey_.edate->setFocus(); survey_.edate->selectAll(); break;
        case GdbCheck::InspectionDate: survey_.sdate->setFocus(); survey_.sdate->selectAll(); break;
        default: entry_->mainNumber()->setFocus(); break;
        }
        return;
    }
    if (!Msg::ask(this, QStringLiteral("GDB파일 한 묶음을 등록합니다. 등록하겠습니까?"))) return;
    // The names, kind and remark are added only after the check and the confirmation.
    reg.ename = survey_.ename->text();
    reg.sname = survey_.sname->text();
    reg.xkind = C8_Lib::GetCkKindCode(xkind_->currentText());
    reg.remark = TextCodec::cutToLegacyBytes(remark_->toPlainText(), 100);
    const GdbRegistered done = store_->registerBundle(reg);
    // A leftover message from the store is shown before the completion notice.
    if (!done.leftoverMessage.isEmpty()) Msg::info(this, done.leftoverMessage);
    Msg::info(this, QStringLiteral("등록이 완료되었습니다."));
    ResetForm();
    chooseGdb_->setFocus();
}

QWidget* createGdbInsertWindow(QWidget* parent) {
    auto* w = new Tgdb_insert(parent);
    // The widget becomes a top-level window that opens maximized, even though it has a parent.
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
