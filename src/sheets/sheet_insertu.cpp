/*
 * Registers one scanned sheet at a time for the kind it is built with. buildUi lays out the file
 * box, the lot entry with the sheet fields, the run box and the viewer with its tool set, and
 * FormCreate then reads the remembered folder and resets the input. chooseClick runs the picture
 * dialog and hands the file to chooseScan, which probes the file, loads it behind a placeholder
 * and calls afterChoice once loading ends. registerClick waits for that load, asks, builds a
 * SheetRegistration from the fields and hands it to the store, then clears the input for the next
 * scan. The folder of the last chosen file is written to the kind's ini section when the window
 * closes.
 */
#include "sheets/sheet_insertu.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "address/window_keys.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "sheets/sheet_ui.h"
#include "shell/c8_lib.h"
#include "shell/ini.h"
#include "shell/window_help.h"
#include "viewer/picture_dialog.h"
#include "viewer/image_panel.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"
#include "viewer/wait_picture.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace SheetUi;

namespace {
// The first entry offers all three extensions at once; the others narrow the dialog to one type.
const QString kFilter = QStringLiteral(
    "All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");

// The confirmation text asked before registering, built from the kind's document name.
QString registerQuestion(const SheetKindInfo& info) {
    return info.document + QStringLiteral("를 등록하겠습니까?");
}
} // namespace

// buildUi must run before FormCreate, because FormCreate fills controls that buildUi creates.
Tsheet_insert::Tsheet_insert(SheetKind kind, QWidget* parent) : SheetWindow(kind, false, parent) {
    setWindowTitle(info().document + QStringLiteral(" 등록"));
    buildUi();
    FormCreate();
}

Tsheet_insert::~Tsheet_insert() = default;

void Tsheet_insert::buildUi() {
    // Decides whether the lot entry offers the san choice; registerClick stores san as 0 for kinds
    // without it.
    const bool withSan = info().hasSan;
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    auto* fileBox = new QGroupBox(QStringLiteral("등록할 앞면 파일"), this);
    auto* fl = new QGridLayout(fileBox);
    pathname_ = new QLineEdit(fileBox);
    // Both file fields are read-only: chooseScan fills them, ClearSheetInput empties them, and
    // registerClick refuses while either is empty.
    pathname_->setReadOnly(true);
    imgname_ = new QLineEdit(fileBox);
    imgname_->setReadOnly(true);
    choose_ = new QPushButton(QStringLiteral("도면선택"), fileBox);
    fl->addWidget(pathname_, 0, 0);
    fl->addWidget(imgname_, 1, 0);
    // The choose button spans both rows of the second column.
    fl->addWidget(choose_, 0, 1, 2, 1);
    left->addWidget(fileBox);

    // The caption of the input box depends on the kind, with the remaining kinds falling through
    // to the last caption.
    const QString infoCaption = info().kind == SheetKind::Wd ? QStringLiteral("세부측량원도 정보 입력")
                                : info().kind == SheetKind::Pd ? QStringLiteral("지적/폐도 정보 입력")
                                                               : QStringLiteral("지적(임야)도 정보 입력");
    auto* infoBox = new QGroupBox(infoCaption, this);
    auto* il = new QFormLayout(infoBox);
    entry_ = new AddressEntry(lotEntryOptions(info().districtByCode, withSan), infoBox);
    il->addRow(entry_);
    // addSheetFields creates the sheet number, scale and remark controls and returns them through
    // the pointers, so mdoho_, mscale_ and remark_ exist only after this call.
    addSheetFields(il, infoBox, 80, &mdoho_, &mscale_, &remark_);
    left->addWidget(infoBox);

    auto* runBox = new QGroupBox(QStringLiteral("실행"), this);
    auto* rl = new QHBoxLayout(runBox);
    register_ = new QPushButton(QStringLiteral("등록"), runBox);
    rl->addWidget(register_);
    left->addWidget(runBox);

    auto* tools = new QGroupBox(QStringLiteral("뷰어 기능"), this);
    auto* tl = new QGridLayout(tools);
    // Kept so the tool bar and lens panel, which are created after the viewer frame below, can go
    // into rows 0 and 1 above the key legend in row 3.
    toolsLayout_ = tl;
    auto* legend = new QLabel(QStringLiteral(" F10 : 뷰어 확대\n F11 : 뷰어 축소\n F12 : 도움말"), tools);
    tl->addWidget(legend, 3, 0, 1, 2);
    left->addWidget(tools);
    left->addStretch(1);

    QHBoxLayout* top = nullptr;
    // newViewerFrame returns the frame's top row through top; the progress bar is added there with
    // stretch 1, and zoom_ must exist by the next line.
    QGroupBox* right = newViewerFrame(&top);
    zoom_->setTypingEnabled(false);
    bar_ = new QProgressBar(right);
    // chooseScan moves the bar through 0, 50 and 100 while a scan is opened.
    bar_->setRange(0, 100);
    top->addWidget(bar_, 1);
    root->addWidget(right, 1);

    ViewerToolSpec spec;
    // Each entry gives the tool, its caption and an optional tooltip; the Custom entry carries its
    // own action, here a print of a screen capture of the viewer.
    spec.buttons = {{ViewerTool::Smoothing, QStringLiteral("화면보정")},
                    {ViewerTool::Rotate90, QStringLiteral("90˚"), QStringLiteral("90도 회전")},
                    {ViewerTool::Rotate180, QStringLiteral("180˚"), QStringLiteral("180도 회전")},
                    {ViewerTool::Magnifier, QStringLiteral("돋보기"), QStringLiteral("돋보기 활성화")},
                    {ViewerTool::Cancel, QStringLiteral("취소"), QStringLiteral("활성화 된 기능 취소")},
                    {ViewerTool::Custom, QStringLiteral("출력"), QStringLiteral("화면 캡쳐 출력"),
                     [this] { PageOutput(view_, this).CapturePrint(false); }}};
    spec.columns = 2;
    spec.menu = {{ViewerTool::Magnifier, QStringLiteral("돋보기")},
                 {ViewerTool::Cancel, QStringLiteral("돋보기 취소")},
                 {ViewerTool::Custom, QStringLiteral("화면 출력"), QString(), [this] { PageOutput(view_, this).CapturePrint(false); }}};
    // F10 and F11 zoom in and out, matching the legend text; F12 help comes from the help page
    // installed below.
    spec.keys = {{Qt::Key_F10, ViewerTool::ZoomIn}, {Qt::Key_F11, ViewerTool::ZoomOut}};
    spec.lens = ViewerToolSpec::LensShown;
    spec.lensTitle = QStringLiteral("돋보기");
    // The tool set needs view_ and zoom_, so it is built only after the viewer frame.
    viewerTools_ = new ViewerToolSet(this, view_, zoom_, spec);
    toolsLayout_->addWidget(viewerTools_->toolBar(), 0, 0, 1, 2);
    toolsLayout_->addWidget(viewerTools_->lensPanel(), 1, 0, 1, 2);

    connect(choose_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { chooseClick(); }); });
    connect(register_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { registerClick(); }); });
    // Enter order of the fields: the lot entry moves on to the sheet number, and the sheet number
    // moves on to the scale.
    entry_->setNextField(mdoho_, true);
    mdoho_->setNext(mscale_);

    WindowHelp::install(this, QStringLiteral("3_14_h.htm"));
}

void Tsheet_insert::FormCreate() {
    // The start folder for the file dialog; it stays empty when the kind's section has no opendir
    // value.
    opendir_ = Ini().readString(section(info().kind), QStringLiteral("opendir"), QString());
    zoom_->chooseItem(9);
    mscale_->setCurrentIndex(0);
    // ClearSheetInput runs after the scale is set to its first entry, so the input starts without
    // a picture or path.
    ClearSheetInput();
    entry_->LoadDistrictList();
}

void Tsheet_insert::firstShown() {
    entry_->xjuso1Select();
    choose_->setFocus();
}

// Writes only when a file was chosen in this window, with a slash appended; a VzError from the ini
// write is dropped so the window still closes.
void Tsheet_insert::closing() {
    if (lastDialogFolder_.isEmpty()) return;
    try {
        Ini().writeString(section(info().kind), QStringLiteral("opendir"), lastDialogFolder_ + QLatin1Char('/'));
    } catch (const VzError&) {
    }
}

void Tsheet_insert::ClearSheetInput() {
    // The sheet number goes back to "0" rather than empty; the scale and the address choice are
    // left as they were.
    clearPicture(view_);
    pathname_->clear();
    imgname_->clear();
    bar_->setVisible(false);
    bar_->setValue(0);
    mdoho_->setText(QStringLiteral("0"));
    remark_->clear();
}

void Tsheet_insert::chooseClick() {
    // Backslashes become slashes; when the folder is empty or no longer exists the dialog starts
    // in the home folder.
    const QString start = QString(opendir_).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString file = PictureFileDialog::choose(
        this, QStringLiteral("등록할 측량 결과도 선택"), !start.isEmpty() && QDir(start).exists() ? start : QDir::homePath(), kFilter,
        PictureFileDialog::previewWanted(Ini().readString(QStringLiteral("ck"), QStringLiteral("view"), QStringLiteral("0"))));
    // A cancelled dialog still runs afterChoice, so for the Pd kind the focus still moves to the
    // sheet number.
    if (file.isEmpty()) {
        afterChoice();
        return;
    }
    // Kept for closing(), which remembers it as the next start folder.
    lastDialogFolder_ = QFileInfo(file).absolutePath();
    chooseScan(file);
}

void Tsheet_insert::afterChoice() {
    if (info().kind != SheetKind::Pd) return;
    // Closed maps: the sheet number stands in the top-right corner of the scan.
    if (!view_->isEmpty()) view_->centreOn(QPointF(view_->imageSize().width() - 10, 10));
    // Focus and a full selection let a typed sheet number replace the "0" at once.
    mdoho_->setFocus();
    mdoho_->selectAll();
}

bool Tsheet_insert::chooseScan(const QString& path) {
    // The zoom choice in effect before this scan, handed to loadWithPlaceholder along with the
    // path.
    const int remembered = zoom_->currentIndex();
    bar_->setVisible(true);
    bar_->setValue(0);
    // The path is split into a folder with a trailing slash and a file name, which registerClick
    // joins back together: C:/scan/a.jpg gives "C:/scan/" and "a.jpg".
    pathname_->setText(QFileInfo(path).absolutePath() + QLatin1Char('/'));
    imgname_->setText(QFileInfo(path).fileName());
    bar_->setValue(50);
    try {
        ImageLoader::probe(path);   // the header: a file that is no picture is refused at once
    } catch (const VzError&) {
        // When the probe throws VzError, the viewer gets the wait picture, the loader's message is
        // shown, afterChoice still runs and false is returned.
        WaitPicture::show(view_, zoom_);
        Msg::info(this, ImageLoader::badFileMessage());
        afterChoice();
        return false;
    }
    // The callback runs when loading ends: the bar reaches 100 and hides, and afterChoice moves
    // the focus on for the Pd kind.
    loadWithPlaceholder(view_, zoom_, path, remembered, [this] {
        bar_->setValue(100);
        bar_->setVisible(false);
        afterChoice();
    });
    // The focus goes to the district box once the load has been started, so the address is entered
    // next.
    entry_->districtBox()->setFocus();
    return true;
}

void Tsheet_insert::registerClick() {
    view_->waitForLoad();   // the shown scan is read before any file moves
    if (pathname_->text().isEmpty() || imgname_->text().isEmpty()) {
        Msg::info(this, QStringLiteral("도면을 선택하십시오!"));
        choose_->setFocus();
        return;
    }
    if (!Msg::ask(this, registerQuestion(info()))) return;
    SheetRegistration r;
    // The folder text already ends in a slash, so plain joining gives the full scan path.
    r.scanPath = pathname_->text() + imgname_->text();
    // The district code is looked up from the district and village names as the entry shows them.
    r.xcode = C8_Lib::GetZipCode(entry_->districtText(), entry_->villageText());
    r.san = info().hasSan ? entry_->san() : 0;
    // The sheet number is normalised before it is read, so the row gets the normalised text.
    mdoho_->normalize();
    r.doho = mdoho_->text();
    // The scale is stored as the combo's index, not as its text.
    r.xscale = mscale_->currentIndex();
    r.remark = remark_->toPlainText();
    {
        // The wait cursor is scoped so it ends before the message box; if registerSheet throws,
        // the success message and the clearing below are skipped and the input stays filled.
        WaitCursor wait;
        store_->registerSheet(r);
    }
    Msg::info(this, QStringLiteral("등록이 완료되었습니다."));
    // Clearing after a successful registration removes the picture and path, so the same scan
    // cannot be registered twice by a second click.
    ClearSheetInput();
    choose_->setFocus();
}
