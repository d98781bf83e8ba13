/*
 * Builds the settings window. It is a tab widget of groups, and each group pairs its controls with
 * its own "적용" button that writes only that group's keys to the profile returned by Ini(). The
 * constructor lays out every tab and then runs FormCreate, which fills all controls from that same
 * profile, so nothing counts as changed until a group is applied. The folder, program and marker
 * choosers only fill fields, and nothing is written until 적용 is pressed. Closing the window either
 * way asks the main window, once, to run ConnectFileServer so it picks up any new mount settings.
 */
#include "shell/configu.h"

#include "platform/message_box.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/mainu.h"
#include "shell/window_help.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Section names shared by several groups. The other sections ("ck", "card", "idn", "hz") are
// written inline at each use.
const QString kPublic = QStringLiteral("public");
const QString kViewer = QStringLiteral("viewer");
const QString kPrint = QStringLiteral("print");

// Adds a trailing '/' unless one is already there: "a/b" gives "a/b/", "a/b/" stays as it is, and
// "" gives "/". It lets folders be compared whether or not they end in a slash, and makes chosen
// folders get stored with one.
QString withSlash(const QString& dir) { return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'); }

// The object name is set so the control can be found by name, matching the names the profile keys
// and handlers use.
QCheckBox* box(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    return b;
}

// A read-only field can only be filled through its chooser button, never by typing.
QLineEdit* field(QWidget* parent, const QString& name, bool readOnly = false) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setReadOnly(readOnly);
    return f;
}

// The position of an item is what gets stored, not its text: suiButton14Click writes currentIndex
// and FormCreate restores by index.
QComboBox* scaleList(QWidget* parent, const QString& name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

// A group box with one row of controls.
QGroupBox* group(const QString& title, const QList<QWidget*>& widgets, int stretchIndex = -1) {
    auto* g = new QGroupBox(title);
    auto* row = new QHBoxLayout(g);
    // The widget at stretchIndex gets stretch factor 1 and takes the spare width; callers pass 0
    // so the path or text field widens. With -1 no widget stretches, and the trailing stretch
    // below packs the controls to the left.
    for (int i = 0; i < widgets.size(); ++i) row->addWidget(widgets[i], i == stretchIndex ? 1 : 0);
    if (stretchIndex < 0) row->addStretch(1);
    return g;
}

// Groups are created without a parent. This layout reparents them to w, and addTab later reparents
// w to the tab widget, so the window owns them all. The trailing stretch keeps the groups at the
// top of the tab.
QWidget* page(const QList<QWidget*>& groups) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    for (QWidget* g : groups) col->addWidget(g);
    col->addStretch(1);
    return w;
}

} // namespace

// Qt::Window makes this a top-level window even though it has a parent. With WA_DeleteOnClose the
// object is destroyed after closing, so every opening builds a new one and reads the profile
// afresh.
Tconfig::Tconfig(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Tconfig"));
    setWindowTitle(QStringLiteral("환경설정"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("vzNormalWindow", true);   // a dialog-sized window, centred, not maximized

    auto* notice = new QLabel(QStringLiteral("주의 : 모든 설정은 '적용' 버튼을 눌러야만 설정이 완료됩니다."), this);
    notice->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    Group1 = new QTabWidget(this);
    Group1->setObjectName(QStringLiteral("Group1"));

    // 기본 설정
    ScaleCombo = scaleList(this, QStringLiteral("ScaleCombo"),
                           {"20%", "25%", "40%", "45%", "50%", "60%", "75%", "80%", "100%", "200%", "300%", "400%", "800%",
                            "1600%", "2000%"});
    // The drawing list and the transfer-resolution list share one item list, so a stored index
    // means the same zoom in both. The land-register list is different: index 0 is "20%" in
    // ScaleCombo but "5%" in ScaleCombo1, so indices must not be swapped between lists.
    const QStringList drawingScales = {"5%", "10%", "15%", "20%", "25%", "50%", "60%", "75%", "80%", "100%", "200%",
                                       "300%", "400%", "800%", "1600%", "2000%"};
    ScaleCombo1 = scaleList(this, QStringLiteral("ScaleCombo1"), drawingScales);
    ScaleCombo2 = scaleList(this, QStringLiteral("ScaleCombo2"), drawingScales);
    memock = box(this, QStringLiteral("memock"), QStringLiteral(" 바탕화면 현황 출력"));
    ckview = box(this, QStringLiteral("ckview"), QStringLiteral(" 측량결과도 미리보기"));
    stdck = box(this, QStringLiteral("stdck"), QStringLiteral(" 프로그램 시작시 통합검색 자동 시작"));
    sumck = box(this, QStringLiteral("sumck"), QStringLiteral(" 썸네일 적용"));
    // Each 적용 button is made by button() with a member-function pointer. Its object name and
    // handler are paired here and nowhere else.
    Group1->addTab(page({group(QStringLiteral("뷰어 기본 스케일"),
                               {new QLabel(QStringLiteral("토지대장")), ScaleCombo, new QLabel(QStringLiteral("도면")), ScaleCombo1,
                                new QLabel(QStringLiteral("이동결의서")), ScaleCombo2,
                                button(QStringLiteral("suiButton14"), QStringLiteral("적용"), &Tconfig::suiButton14Click)}),
                         group(QStringLiteral("바탕화면 설정"),
                               {memock, button(QStringLiteral("suiButton2"), QStringLiteral("적용"), &Tconfig::suiButton2Click)}),
                         group(QStringLiteral("등록/수정시 이미지 미리보기 설정"),
                               {ckview, button(QStringLiteral("suiButton8"), QStringLiteral("적용"), &Tconfig::suiButton8Click)}),
                         group(QStringLiteral("시작 설정"),
                               {stdck, button(QStringLiteral("suiButton5"), QStringLiteral("적용"), &Tconfig::suiButton5Click)}),
                         group(QStringLiteral("썸네일 (미리보기) 설정"),
                               {sumck, button(QStringLiteral("suiButton31"), QStringLiteral("적용"), &Tconfig::suiButton31Click)})}),
                   QStringLiteral("기본 설정"));

    // 출력 설정
    ckcolor = box(this, QStringLiteral("ckcolor"), QStringLiteral(" 문서 및 도면 컬러 출력"));
    cksize = box(this, QStringLiteral("cksize"), QStringLiteral(" 측량결과도 용지 크기에 맞춤"));
    prnq = field(this, QStringLiteral("prnq"));
    // The validator only limits typing. An empty field is still accepted as intermediate input and
    // can be present when 적용 is pressed, which is why suiButton32Click checks the value again.
    prnq->setValidator(new QIntValidator(1, 9999, prnq));
    prnq->setMaximumWidth(90);
    prntxt = field(this, QStringLiteral("prntxt"));
    labelck = box(this, QStringLiteral("labelck"), QStringLiteral(" 라벨출력"));
    frameck = box(this, QStringLiteral("frameck"), QStringLiteral(" 프레임출력"));
    djck = box(this, QStringLiteral("djck"), QStringLiteral(" 직인출력"));
    Group1->addTab(page({group(QStringLiteral("흑백 / 컬러 출력 설정"),
                               {ckcolor, button(QStringLiteral("suiButton25"), QStringLiteral("적용"), &Tconfig::suiButton25Click)}),
                         group(QStringLiteral("도면 출력 설정"),
                               {cksize, button(QStringLiteral("suiButton37"), QStringLiteral("적용"), &Tconfig::suiButton37Click)}),
                         group(QStringLiteral("프린터 기본 품질"),
                               {prnq, new QLabel(QStringLiteral("dpi")),
                                button(QStringLiteral("suiButton32"), QStringLiteral("적용"), &Tconfig::suiButton32Click)}),
                         group(QStringLiteral("발급 용지 설정"),
                               {prntxt, labelck, frameck, djck,
                                button(QStringLiteral("suiButton24"), QStringLiteral("적용"), &Tconfig::suiButton24Click)},
                               0)}),
                   QStringLiteral("출력 설정"));

    // 토지대장
    cardsave = field(this, QStringLiteral("cardsave"));
    cardre = field(this, QStringLiteral("cardre"));
    marker = field(this, QStringLiteral("marker"));
    // Builds a group holding the field, a "폴더변경" button that opens chooseFolder for that field,
    // and the 적용 button bound to the given handler. The field pointer is captured by value, so
    // each change button fills only its own field.
    auto folderGroup = [this](const QString& title, QLineEdit* f, const QString& changeName, void (Tconfig::*apply)(),
                              const QString& applyName) {
        auto* change = new QPushButton(QStringLiteral("폴더변경"), this);
        change->setObjectName(changeName);
        connect(change, &QPushButton::clicked, this, [this, f] { chooseFolder(f); });
        return group(title, {f, change, button(applyName, QStringLiteral("적용"), apply)}, 0);
    };
    auto* loadMarker = new QPushButton(QStringLiteral("불러오기"), this);
    loadMarker->setObjectName(QStringLiteral("suiButton13"));
    connect(loadMarker, &QPushButton::clicked, this, [this] { chooseMarker(); });
    Group1->addTab(page({folderGroup(QStringLiteral("토지대장 저장 폴더"), cardsave, QStringLiteral("suiButton6"),
                                     &Tconfig::suiButton11Click, QStringLiteral("suiButton11")),
                         folderGroup(QStringLiteral("토지대장 복구 폴더"), cardre, QStringLiteral("suiButton12"),
                                     &Tconfig::suiButton15Click, QStringLiteral("suiButton15")),
                         group(QStringLiteral("마커 이미지"),
                               {marker, loadMarker,
                                button(QStringLiteral("suiButton17"), QStringLiteral("적용"), &Tconfig::suiButton17Click)},
                               0)}),
                   QStringLiteral("토지대장"));

    // 이동결의서
    idnsave = field(this, QStringLiteral("idnsave"));
    // The restore folders of idn, hz and ck are read-only and change only through the folder
    // dialog. cardre above is left editable and can be typed into.
    idnre = field(this, QStringLiteral("idnre"), true);
    Group1->addTab(page({folderGroup(QStringLiteral("이동결의서 저장 폴더"), idnsave, QStringLiteral("suiButton19"),
                                     &Tconfig::suiButton18Click, QStringLiteral("suiButton18")),
                         folderGroup(QStringLiteral("이동결의서 복구 폴더"), idnre, QStringLiteral("suiButton20"),
                                     &Tconfig::suiButton26Click, QStringLiteral("suiButton26"))}),
                   QStringLiteral("이동결의서"));

    // 환지계획서
    hzsave = field(this, QStringLiteral("hzsave"));
    hzre = field(this, QStringLiteral("hzre"), true);
    Group1->addTab(page({folderGroup(QStringLiteral("환지계획서 저장 폴더"), hzsave, QStringLiteral("suiButton28"),
                                     &Tconfig::suiButton27Click, QStringLiteral("suiButton27")),
                         folderGroup(QStringLiteral("환지계획서 복구 폴더"), hzre, QStringLiteral("suiButton29"),
                                     &Tconfig::suiButton30Click, QStringLiteral("suiButton30"))}),
                   QStringLiteral("환지계획서"));

    // 측량결과도
    cksave = field(this, QStringLiteral("cksave"));
    ckre = field(this, QStringLiteral("ckre"), true);
    Group1->addTab(page({folderGroup(QStringLiteral("측량결과도 저장 폴더"), cksave, QStringLiteral("suiButton1"),
                                     &Tconfig::suiButton3Click, QStringLiteral("suiButton3")),
                         folderGroup(QStringLiteral("측량결과도 복구 폴더"), ckre, QStringLiteral("suiButton16"),
                                     &Tconfig::suiButton21Click, QStringLiteral("suiButton21"))}),
                   QStringLiteral("측량결과도"));

    // 프로그램연동
    cadpath = field(this, QStringLiteral("cadpath"), true);
    // Both program paths are read-only, so only chooseProgram fills them.
    pdfpath = field(this, QStringLiteral("pdfpath"), true);
    auto programGroup = [this](const QString& title, QLineEdit* f, const QString& chooseName, void (Tconfig::*apply)(),
                               const QString& applyName) {
        auto* choose = new QPushButton(QStringLiteral("파일선택"), this);
        choose->setObjectName(chooseName);
        connect(choose, &QPushButton::clicked, this, [this, f] { chooseProgram(f); });
        return group(title, {f, choose, button(applyName, QStringLiteral("적용"), apply)}, 0);
    };
    Group1->addTab(page({programGroup(QStringLiteral("Auto CAD 실행 파일 연결"), cadpath, QStringLiteral("suiButton22"),
                                      &Tconfig::suiButton23Click, QStringLiteral("suiButton23")),
                         programGroup(QStringLiteral("Adobe PDF 연동 프로그램 설정"), pdfpath, QStringLiteral("suiButton9"),
                                      &Tconfig::suiButton10Click, QStringLiteral("suiButton10"))}),
                   QStringLiteral("프로그램연동"));

    // 시스템
    jusoset = field(this, QStringLiteral("jusoset"));
    // maxLength and the validator allow 0 to 5 digits while typing. Exactly five digits is
    // required only when suiButton4Click runs.
    jusoset->setMaxLength(5);
    jusoset->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), jusoset));
    jusoset->setMaximumWidth(90);
    filedrive = field(this, QStringLiteral("filedrive"), true);   // only a chosen folder
    filedrive->setPlaceholderText(QStringLiteral("공유 폴더가 마운트된 폴더"));
    filefolder = field(this, QStringLiteral("filefolder"));
    filefolder->setPlaceholderText(QStringLiteral("서버/공유 이름"));
    auto* chooseMount = new QPushButton(QStringLiteral("폴더변경"), this);
    chooseMount->setObjectName(QStringLiteral("suiButton42"));
    // The mount folder comes only from the dialog. Its 적용 (suiButton41Click) also moves the survey
    // save folder under the new mount.
    connect(chooseMount, &QPushButton::clicked, this, [this] { chooseFolder(filedrive); });
    Group1->addTab(page({group(QStringLiteral("지역코드"),
                               {jusoset, button(QStringLiteral("suiButton4"), QStringLiteral("적용"), &Tconfig::suiButton4Click)}),
                         group(QStringLiteral("지적문서전산파일 네트워크 드라이브"),
                               {filedrive, chooseMount,
                                button(QStringLiteral("suiButton41"), QStringLiteral("적용"), &Tconfig::suiButton41Click)},
                               0),
                         group(QStringLiteral("지적문서전산파일 네트워크 폴더"),
                               {filefolder, button(QStringLiteral("suiButton40"), QStringLiteral("적용"), &Tconfig::suiButton40Click)},
                               0)}),
                   QStringLiteral("시스템"));

    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("suiButton7"));
    // QWidget::close goes through closeEvent, the same as closing by the frame, so both ways reach
    // the main-window notification.
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addWidget(Group1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    WindowHelp::install(this, QStringLiteral("2_3_h.htm"));
    resize(720, 460);
    // Centres the window on its own screen's available area, which leaves out taskbars. With no
    // screen it stays where it was placed.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());

    // FormCreate runs last because it writes into every control created above.
    guardedCommand(this, [this] { FormCreate(); });
}

// Each click calls the member handler through guardedCommand, the same wrapper FormCreate runs
// under. The handler pointer is copied into both lambdas, so it stays valid for as long as the
// button lives.
QPushButton* Tconfig::button(const QString& name, const QString& text, void (Tconfig::*handler)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, [this, handler] { guardedCommand(this, [this, handler] { (this->*handler)(); }); });
    return b;
}

void Tconfig::FormCreate() {
    // All values are read from one profile object. Missing keys fall back to these defaults:
    // switches off ("0"), scale index 0, print quality "300", district code "00000", and every
    // other text empty.
    const ProfileFile ini = Ini();
    memock->setChecked(ini.readSwitch(kPublic, QStringLiteral("memock"), QStringLiteral("0")));
    sumck->setChecked(ini.readSwitch(kViewer, QStringLiteral("sumck"), QStringLiteral("0")));
    // The lists pair with keys as ScaleCombo with cardscale, ScaleCombo1 with ckscale and
    // ScaleCombo2 with idnscale. suiButton14Click writes the same pairing, though in a different
    // order.
    showZoomItem(ScaleCombo, ini.readInteger(kViewer, QStringLiteral("cardscale"), 0));
    showZoomItem(ScaleCombo1, ini.readInteger(kViewer, QStringLiteral("ckscale"), 0));
    showZoomItem(ScaleCombo2, ini.readInteger(kViewer, QStringLiteral("idnscale"), 0));
    ckview->setChecked(ini.readSwitch(QStringLiteral("ck"), QStringLiteral("view"), QStringLiteral("0")));
    stdck->setChecked(ini.readSwitch(kPublic, QStringLiteral("stdck"), QStringLiteral("0")));
    cadpath->setText(ini.readString(kPublic, QStringLiteral("cadurl"), QString()));
    pdfpath->setText(ini.readString(kPublic, QStringLiteral("pdfurl"), QString()));
    prntxt->setText(ini.readString(kPrint, QStringLiteral("prtlabel"), QString()));
    labelck->setChecked(ini.readSwitch(kPrint, QStringLiteral("labelck"), QStringLiteral("0")));
    frameck->setChecked(ini.readSwitch(kPrint, QStringLiteral("frame"), QStringLiteral("0")));
    djck->setChecked(ini.readSwitch(kPrint, QStringLiteral("djck"), QStringLiteral("0")));
    ckcolor->setChecked(ini.readSwitch(kPrint, QStringLiteral("color"), QStringLiteral("0")));
    cksize->setChecked(ini.readSwitch(kPrint, QStringLiteral("psize"), QStringLiteral("0")));
    prnq->setText(ini.readString(kPrint, QStringLiteral("prnqrt"), QStringLiteral("300")));
    filedrive->setText(ini.readString(kPublic, QStringLiteral("net_drive"), QString()));
    filefolder->setText(ini.readString(kPublic, QStringLiteral("server_dir"), QString()));
    // Folder keys that are missing stay empty: "not configured", never a made-up default.
    cardsave->setText(ini.readString(QStringLiteral("card"), QStringLiteral("savedir"), QString()));
    cardre->setText(ini.readString(QStringLiteral("card"), QStringLiteral("redir"), QString()));
    marker->setText(ini.readString(kViewer, QStringLiteral("marker"), QString()));
    idnsave->setText(ini.readString(QStringLiteral("idn"), QStringLiteral("savedir"), QString()));
    idnre->setText(ini.readString(QStringLiteral("idn"), QStringLiteral("redir"), QString()));
    hzsave->setText(ini.readString(QStringLiteral("hz"), QStringLiteral("savedir"), QString()));
    hzre->setText(ini.readString(QStringLiteral("hz"), QStringLiteral("redir"), QString()));
    cksave->setText(ini.readString(QStringLiteral("ck"), QStringLiteral("savedir"), QString()));
    ckre->setText(ini.readString(QStringLiteral("ck"), QStringLiteral("redir"), QString()));
    jusoset->setText(ini.readString(kPublic, QStringLiteral("local_code"), QStringLiteral("00000")));
}

// ---- "적용" of the groups: each writes its own keys only.

// A stored item that the list does not hold is shown as what it is, with no item chosen, so the
// list never pretends to hold the stored value.
void Tconfig::showZoomItem(QComboBox* list, int item) {
    // Only indices 0 to count-1 are listed. For example, a stored 20 with ScaleCombo's 15 items,
    // or a negative value, sets the placeholder "20 (목록에 없음)" and index -1. A QComboBox shows its
    // placeholder only while no item is chosen.
    const bool listed = item >= 0 && item < list->count();
    list->setPlaceholderText(listed ? QString() : QStringLiteral("%1 (목록에 없음)").arg(item));
    list->setCurrentIndex(listed ? item : -1);
}

void Tconfig::suiButton14Click() {
    // A list left without a chosen item is refused: nothing of the group is written.
    for (QComboBox* list : {ScaleCombo, ScaleCombo1, ScaleCombo2}) {
        // Index -1 can only come from showZoomItem, because a non-editable list gives the user no
        // way to clear a choice. The first unchosen list is focused, and the loop returns before
        // anything is written.
        if (list->currentIndex() >= 0) continue;
        Msg::info(this, zoomNotChosenMessage());
        list->setFocus();
        return;
    }
    ProfileFile ini = Ini();
    // All three indices are written only after every list has passed the check above, so the group
    // is saved whole or not at all.
    ini.writeString(kViewer, QStringLiteral("cardscale"), QString::number(ScaleCombo->currentIndex()));
    ini.writeString(kViewer, QStringLiteral("idnscale"), QString::number(ScaleCombo2->currentIndex()));
    ini.writeString(kViewer, QStringLiteral("ckscale"), QString::number(ScaleCombo1->currentIndex()));
}
// Each of these single-switch groups writes exactly one key, leaving the rest of the profile
// untouched.
void Tconfig::suiButton2Click() { Ini().writeSwitch(kPublic, QStringLiteral("memock"), memock->isChecked()); }
void Tconfig::suiButton8Click() { Ini().writeSwitch(QStringLiteral("ck"), QStringLiteral("view"), ckview->isChecked()); }
void Tconfig::suiButton5Click() { Ini().writeSwitch(kPublic, QStringLiteral("stdck"), stdck->isChecked()); }
void Tconfig::suiButton31Click() { Ini().writeSwitch(kViewer, QStringLiteral("sumck"), sumck->isChecked()); }
void Tconfig::suiButton25Click() { Ini().writeSwitch(kPrint, QStringLiteral("color"), ckcolor->isChecked()); }
void Tconfig::suiButton37Click() { Ini().writeSwitch(kPrint, QStringLiteral("psize"), cksize->isChecked()); }

void Tconfig::suiButton32Click() {
    bool ok = false;
    // The text is trimmed before conversion, so " 600 " is accepted. Empty text fails the ok flag,
    // and "0" is refused by dpi <= 0. The number is stored normalised, so a typed "0300" is
    // written as "300".
    const int dpi = prnq->text().trimmed().toInt(&ok);
    if (!ok || dpi <= 0) {
        Msg::info(this, QStringLiteral("프린터 품질은 숫자로 입력하십시오!"));
        prnq->setFocus();
        return;
    }
    Ini().writeString(kPrint, QStringLiteral("prnqrt"), QString::number(dpi));
}

void Tconfig::suiButton24Click() {
    ProfileFile ini = Ini();
    // The label text is written exactly as typed, even when empty, together with the three
    // switches.
    ini.writeString(kPrint, QStringLiteral("prtlabel"), prntxt->text());
    ini.writeSwitch(kPrint, QStringLiteral("labelck"), labelck->isChecked());
    ini.writeSwitch(kPrint, QStringLiteral("frame"), frameck->isChecked());
    ini.writeSwitch(kPrint, QStringLiteral("djck"), djck->isChecked());
}

// Folder fields are written as shown, and an empty field stores "not configured". A path typed
// into an editable field keeps whatever ending it has, while a chosen one ends in '/'.
void Tconfig::suiButton11Click() { Ini().writeString(QStringLiteral("card"), QStringLiteral("savedir"), cardsave->text()); }
void Tconfig::suiButton15Click() { Ini().writeString(QStringLiteral("card"), QStringLiteral("redir"), cardre->text()); }
void Tconfig::suiButton17Click() { Ini().writeString(kViewer, QStringLiteral("marker"), marker->text()); }
void Tconfig::suiButton18Click() { Ini().writeString(QStringLiteral("idn"), QStringLiteral("savedir"), idnsave->text()); }
void Tconfig::suiButton26Click() { Ini().writeString(QStringLiteral("idn"), QStringLiteral("redir"), idnre->text()); }
void Tconfig::suiButton27Click() { Ini().writeString(QStringLiteral("hz"), QStringLiteral("savedir"), hzsave->text()); }
void Tconfig::suiButton30Click() { Ini().writeString(QStringLiteral("hz"), QStringLiteral("redir"), hzre->text()); }
void Tconfig::suiButton3Click() { Ini().writeString(QStringLiteral("ck"), QStringLiteral("savedir"), cksave->text()); }
void Tconfig::suiButton21Click() { Ini().writeString(QStringLiteral("ck"), QStringLiteral("redir"), ckre->text()); }
void Tconfig::suiButton23Click() { Ini().writeString(kPublic, QStringLiteral("cadurl"), cadpath->text()); }
void Tconfig::suiButton10Click() { Ini().writeString(kPublic, QStringLiteral("pdfurl"), pdfpath->text()); }

void Tconfig::suiButton4Click() {
    // The district code begins the store names of the colour cards: five digits exactly.
    static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
    // The anchors make the whole text count, so "1234" and "" are refused. The validator already
    // keeps out anything that is not a digit.
    if (!fiveDigits.match(jusoset->text()).hasMatch()) {
        Msg::info(this, QStringLiteral("지역코드는 숫자 5자리입니다! 확인하십시오."));
        jusoset->setFocus();
        return;
    }
    Ini().writeString(kPublic, QStringLiteral("local_code"), jusoset->text());
}

// Returns path unchanged when either root is blank or path is not under oldRoot. Adding '/' to
// both before comparing keeps "/mnt/a" from matching "/mnt/ab/x". For example, "/mnt/a/ck/" with
// old root "/mnt/a" and new root "/mnt/b" gives from "/mnt/a/", rest "ck/", and the result
// "/mnt/b/ck/". The comparison is case-sensitive.
QString Tconfig::rebaseFolder(const QString& path, const QString& oldRoot, const QString& newRoot) {
    if (oldRoot.trimmed().isEmpty() || newRoot.trimmed().isEmpty()) return path;
    const QString from = withSlash(oldRoot);
    const QString p = withSlash(path);
    if (!p.startsWith(from)) return path;
    QString rest = path.mid(from.size());
    if (path.size() < from.size()) rest.clear();   // path was the root itself without its '/'
    return withSlash(newRoot) + rest;
}

void Tconfig::suiButton41Click() {
    ProfileFile ini = Ini();
    // The comparison is made with the value currently in the profile, not the one shown when the
    // window opened, so an earlier 적용 in this window counts.
    const QString stored = ini.readString(kPublic, QStringLiteral("net_drive"), QString());
    const QString chosen = filedrive->text();
    // Two empty texts are the same, and an empty text differs from a non-empty one. Otherwise the
    // texts are compared ignoring one trailing slash, so "/mnt/a" equals "/mnt/a/".
    const auto same = [](const QString& a, const QString& b) {
        return a.isEmpty() ? b.isEmpty() : !b.isEmpty() && withSlash(a) == withSlash(b);
    };
    if (same(stored, chosen)) return;   // nothing changed: nothing is written
    // The rebase must use the old stored root, read before net_drive is overwritten. This group
    // also writes server_dir and ck/savedir from their fields, so unapplied edits in filefolder or
    // cksave are saved here too.
    cksave->setText(rebaseFolder(cksave->text(), stored, chosen));
    ini.writeString(kPublic, QStringLiteral("net_drive"), chosen);
    ini.writeString(kPublic, QStringLiteral("server_dir"), filefolder->text());
    ini.writeString(QStringLiteral("ck"), QStringLiteral("savedir"), cksave->text());
    // The next ConnectFileServer looks at the new mount point. Nothing is unmounted here.
    Login().netok = false;
}

void Tconfig::suiButton40Click() { Ini().writeString(kPublic, QStringLiteral("server_dir"), filefolder->text()); }

// ---- choosers (dialogs kept apart from the fields they fill)

void Tconfig::takeFolder(QLineEdit* f, const QString& chosen) {
    // A cancelled dialog returns an empty text, which leaves the field as it was. A chosen folder
    // gets a trailing '/'.
    if (chosen.isEmpty()) return;
    f->setText(withSlash(chosen));
}

void Tconfig::chooseFolder(QLineEdit* f) {
    // With an empty field the dialog starts at the file-system root.
    const QString start = f->text().isEmpty() ? QDir::rootPath() : f->text();
    takeFolder(f, QFileDialog::getExistingDirectory(this, QStringLiteral("디렉토리를 선택하세요..."), start,
                                                    QFileDialog::ShowDirsOnly));
}

void Tconfig::chooseProgram(QLineEdit* f) {
    // The "(*)" filter matches any file name. Cancelling leaves the field as it was.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("파일선택"), f->text(),
                                                      QStringLiteral("실행 파일 (*)"));
    if (file.isEmpty()) return;
    f->setText(file);
}

void Tconfig::chooseMarker() {
    // The filter offers only these image extensions. Cancelling keeps the current marker path.
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("불러오기"), marker->text(),
        QStringLiteral("그림 파일 (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff)"));
    if (file.isEmpty()) return;
    marker->setText(file);
}

void Tconfig::closeEvent(QCloseEvent* e) {
    // By "닫기" or by the frame: the main window takes the new settings either way, so no flag
    // or folder is left stale.
    if (!closedOnce_) {
        // closedOnce_ keeps a repeated closeEvent from running ConnectFileServer twice. When
        // Tmain::instance() is null nothing is notified. Accepting lets the close go ahead, and
        // WA_DeleteOnClose then deletes the window.
        closedOnce_ = true;
        if (Tmain* m = Tmain::instance()) guardedCommand(this, [m] { m->ConnectFileServer(); });
    }
    e->accept();
}
