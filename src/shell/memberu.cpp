/*
 * Builds the user-management window, with a grid of users on the left and a form of fields and
 * command buttons on the right. Grid rows come from MemberStore::list. Activating a row copies it
 * into the form. The register, change and delete buttons pass the form and the acting login to
 * MemberStore, and apply() turns the result into a message, a focus and a reloaded list. Users
 * below level 0 get the id and the rights list locked, lose the register and delete buttons, and
 * have their own row loaded into the form after every reload.
 */
#include "shell/memberu.h"

#include "platform/message_box.h"
#include "shell/byte_limited_edit.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/grid_export.h"
#include "shell/image_label.h"
#include "shell/login_state.h"
#include "shell/mainu.h"
#include "shell/window_help.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Background painted on every row after each reload of the list.
const QColor kLight(255, 255, 247);
// Grid column indexes in the order of setColumns. ColCode holds the key xcode in a zero-width
// column that is hidden from view.
enum Col { ColNo, ColCode, ColName, ColId, ColPart, ColTel, ColPower };

// A field of at most `bytes` bytes of the data format (two per Korean syllable).
QLineEdit* field(int bytes, const QString& hint) {
    // The limit counts bytes of the data format, not characters. A 20-byte field takes ten Korean
    // syllables or twenty ASCII characters.
    auto* e = new ByteLimitedEdit(bytes);
    e->setToolTip(hint);
    return e;
}
} // namespace

Tmember::Tmember(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("사용자 관리"));
    // Qt deletes the window once it closes, so no pointer to it may be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    sgrid = new Grid(this);
    // The password is kept as a hash and never listed.
    sgrid->setColumns({QStringLiteral("번호"), QStringLiteral("코드"), QStringLiteral("성명"), QStringLiteral("아이디"),
                       QStringLiteral("소속"), QStringLiteral("연락처"), QStringLiteral("권한")},
                      {40, 0, 92, 85, 169, 110, 114});
    // The column is only hidden, so selectedXcode and xgridDblClick can still read the key from
    // it.
    sgrid->hideColumn(ColCode);
    // The row index the signal carries is ignored: xgridDblClick reads the grid's selected row
    // itself.
    connect(sgrid, &Grid::rowActivated, this, [this](int) { guardedCommand(this, [&] { xgridDblClick(); }); });

    mname = field(20, QStringLiteral("최대 한글 10자리"));
    mid = field(10, QStringLiteral("최대 10자리"));
    // The password is kept as a hash; a longer one than the column's ten bytes is welcome.
    mpass = new QLineEdit;
    mpass->setMaxLength(64);
    mpass->setToolTip(QStringLiteral("최대 10자리"));
    mpass->setEchoMode(QLineEdit::Password);
    mpass->setPlaceholderText(QStringLiteral("변경할 때만 입력"));
    mpart = field(50, QStringLiteral("최대 한글 25자리"));
    mtel = field(15, QStringLiteral("최대 15자리"));
    // Accepts digits only, from none up to fifteen, so an empty telephone stays valid.
    mtel->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), mtel));
    mpower = new QComboBox;
    // The item index equals the rights level. form() sends currentIndex as the power, and
    // xgridDblClick sets the index from the level, so the order 0, 1, 2 must be kept.
    mpower->addItems({C8_Lib::PowerToText(0), C8_Lib::PowerToText(1), C8_Lib::PowerToText(2)});
    mpower->setToolTip(QStringLiteral("사용자 권한"));
    // Starts at level 2, the same default MemberForm uses.
    mpower->setCurrentIndex(2);

    auto* form = new QFormLayout;
    // Each field with its caption in front and its note beside it.
    auto row = [form](const QString& caption, QWidget* w, const QString& note) {
        // Without a note the field goes into the row as it is. With a note, a margin-free wrapper
        // holds the field, stretched, and then the note label.
        QWidget* fieldPart = w;
        if (!note.isEmpty()) {
            fieldPart = new QWidget;
            auto* l = new QHBoxLayout(fieldPart);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(w, 1);
            auto* n = new QLabel(note, fieldPart);
            // The note label is named after its field, which is why the object names are set
            // before any call to row().
            n->setObjectName(w->objectName() + QStringLiteral("_note"));
            l->addWidget(n);
        }
        form->addRow(newFieldCaption(caption, w), fieldPart);
    };
    mname->setObjectName(QStringLiteral("mname"));
    mid->setObjectName(QStringLiteral("mid"));
    mpass->setObjectName(QStringLiteral("mpass"));
    mpart->setObjectName(QStringLiteral("mpart"));
    mtel->setObjectName(QStringLiteral("mtel"));
    mpower->setObjectName(QStringLiteral("mpower"));
    row(QStringLiteral("성명 :"), mname, QStringLiteral("한글 10자리 미만"));
    row(QStringLiteral("아이디 :"), mid, QStringLiteral("영문, 숫자 포함 10자리 미만"));
    row(QStringLiteral("패스워드 :"), mpass, QStringLiteral("영문, 숫자 포함 10자리 미만"));
    row(QStringLiteral("소속 :"), mpart, QStringLiteral("한글 25자리 미만"));
    row(QStringLiteral("연락처 :"), mtel, QStringLiteral("숫자 15자리 미만"));
    // The rights list has no note, so it is added bare.
    row(QStringLiteral("설정 권한 :"), mpower, QString());
    auto* box = new QGroupBox(QStringLiteral("사용자 정보"));
    box->setLayout(form);

    btnRegister = new QPushButton(QStringLiteral("등록"));
    btnChange = new QPushButton(QStringLiteral("수정"));
    btnDelete = new QPushButton(QStringLiteral("삭제"));
    btnExcel = new QPushButton(QStringLiteral("엑셀"));
    btnExcel->setToolTip(QStringLiteral("엑셀로 보내기"));
    btnClose = new QPushButton(QStringLiteral("닫기"));
    connect(btnRegister, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { RegisterClick(); }); });
    connect(btnChange, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { ChangeClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { DeleteClick(); }); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { guardedCommand(this, [&] { ExcelClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseClick(); });

    // Enter chain: name, id, password, department, telephone, rights. A step whose control is
    // locked or hidden for the user's level (the id and the rights list below level 0) goes on to
    // the next one that can take the focus: from the telephone past the rights list to "수정".
    const QList<QPointer<QWidget>> chain = {mname, mid, mpass, mpart, mtel, mpower, btnRegister, btnChange};
    const QList<QLineEdit*> fields = {mname, mid, mpass, mpart, mtel};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The chain is captured by value and i fixes the field's own place in it. Each QPointer
        // turns null if its widget is deleted, and the loop skips it. The rights list is not a
        // line edit, so Enter is never wired on it, and the chain ends at "수정".
        connect(fields[i], &QLineEdit::returnPressed, this, [this, chain, i] {
            for (qsizetype j = i + 1; j < chain.size(); ++j) {
                QWidget* w = chain[j];
                // isVisibleTo(this) judges visibility relative to this window, so a button hidden
                // below level 0 is skipped even while the window itself is not shown yet.
                if (w && w->isEnabled() && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus) {
                    w->setFocus(Qt::OtherFocusReason);
                    return;
                }
            }
        });
    }

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnRegister, btnChange, btnDelete, btnExcel, btnClose}) buttons->addWidget(b);
    buttons->addStretch();
    auto* side = new QVBoxLayout;
    side->addWidget(box);
    side->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addWidget(sgrid, 1);
    top->addLayout(side);

    WindowHelp::install(this, QStringLiteral("4_9_h.htm"));

    // The list is loaded first. Below level 0 it holds only the user's own row, which loadOwnRow
    // then copies into the form.
    guardedCommand(this, [&] { LoadList(); });
    const LoginState& s = Login();
    // The level is read once, here. The locks and hidden buttons stay for the window's lifetime,
    // even if the login changes later.
    if (s.userpower != 0) {
        mid->setEnabled(false);
        mpower->setEnabled(false);
        btnDelete->hide();
        btnRegister->hide();
        loadOwnRow();
    }
    mname->setFocus();
}

// Takes a fresh snapshot of the login state on every call, so each command acts as the user logged
// in at that moment.
MemberActor Tmember::actor() const {
    const LoginState& s = Login();
    return MemberActor{s.userpower, s.usercode, s.userid};
}

MemberForm Tmember::form() const {
    return MemberForm{mname->text(), mid->text(), mpass->text(), mpart->text(), mtel->text(), mpower->currentIndex()};
}

// Falls back to the first row when nothing is selected. With three rows and no selection it
// returns row 1's xcode; with an empty grid it returns 0.
int Tmember::selectedXcode() const {
    const int row = sgrid->selectedDataRow() > 0 ? sgrid->selectedDataRow() : (sgrid->dataRowCount() > 0 ? 1 : 0);
    return row > 0 ? sgrid->cell(ColCode, row).toInt() : 0;
}

void Tmember::LoadList() {
    // Each reload empties the grid and, below, the form, so after a command the form is blank
    // until a row is loaded again.
    sgrid->clearRows();
    for (const MemberRow& r : MemberStore::list(actor()))
        sgrid->addRow({QString::number(r.xcode), r.xname, r.xid, r.xpart, r.xtel, C8_Lib::PowerToText(r.xpower)});
    sgrid->setAllRowBackground(kLight);
    for (QLineEdit* e : {mname, mid, mpass, mpart, mtel}) e->clear();
    mpower->setCurrentIndex(2);
}

void Tmember::loadOwnRow() {
    // With no rows, the form stays empty and nothing is selected.
    if (sgrid->dataRowCount() == 0) return;
    sgrid->selectDataRow(1);
    xgridDblClick();
}

void Tmember::xgridDblClick() {
    const int row = sgrid->selectedDataRow() > 0 ? sgrid->selectedDataRow() : (sgrid->dataRowCount() > 0 ? 1 : 0);
    // A row of 0 means the grid is empty. A row with an empty code cell is ignored as well.
    if (row == 0 || sgrid->cell(ColCode, row).isEmpty()) return;
    mname->setText(sgrid->cell(ColName, row));
    mid->setText(sgrid->cell(ColId, row));
    // The grid never shows passwords, so the field is emptied. A change sent without a new
    // password then keeps the stored hash.
    mpass->clear();
    mpart->setText(sgrid->cell(ColPart, row));
    mtel->setText(sgrid->cell(ColTel, row));
    const int power = C8_Lib::TextToPower(sgrid->cell(ColPower, row));
    // A rights text that TextToPower does not map to 0..2 leaves the combobox as it was.
    if (power >= 0 && power <= 2) mpower->setCurrentIndex(power);
}

void Tmember::apply(const MemberResult& r) {
    // Nothing shows no message and leaves the form and the list untouched.
    if (r.kind == MemberResult::Nothing) return;
    if (r.kind == MemberResult::Refused) {
        Msg::info(this, r.message);
        switch (r.focus) {
        // The id text is selected so that typing replaces the refused id.
        case MemberResult::Id: mid->setFocus(); mid->selectAll(); break;
        case MemberResult::Password: mpass->setFocus(); break;
        case MemberResult::Power: mpower->setFocus(); break;
        default: mname->setFocus(); break;
        }
        return;
    }
    Msg::info(this, r.message);
    // Reloading clears the form, so below level 0 the own row is loaded again to keep it editable.
    LoadList();
    if (Login().userpower != 0) loadOwnRow();
    mname->setFocus();
}

void Tmember::RegisterClick() {
    // A second guard behind the hidden button: a call from code by a user below level 0 does
    // nothing.
    if (Login().userpower != 0) return;
    apply(MemberStore::registerMember(actor(), form(), [this] { return Msg::ask(this, QStringLiteral("입력한 사용자들 등록하겠습니까?")); }));
}

void Tmember::ChangeClick() {
    const MemberResult r = MemberStore::change(actor(), selectedXcode(), form(),
                                               [this] { return Msg::ask(this, QStringLiteral("선택한 사용자들 수정하겠습니까?")); });
    // Below level 0 the id field is locked, so an id refusal first restores the stored row into
    // the form, and only then does apply show the message.
    if (r.kind == MemberResult::Refused && r.focus == MemberResult::Id && Login().userpower != 0) loadOwnRow();
    apply(r);
}

void Tmember::DeleteClick() {
    // Same guard as RegisterClick: only level 0 may delete.
    if (Login().userpower != 0) return;
    apply(MemberStore::remove(actor(), selectedXcode(), [this] { return Msg::ask(this, QStringLiteral("선택한 사용자들 삭제하겠습니까?")); }));
}

void Tmember::ExcelClick() { GridExport::toSpreadsheet(this, sgrid, QStringLiteral("사용자목록")); }

void Tmember::CloseClick() {
    // A changed name shows in the status memo at once.
    if (Tmain* main = Tmain::instance()) guardedCommand(this, [&] { main->ConnectFileServer(); });
    // Emitted before close(), because the close with WA_DeleteOnClose set leads to this window
    // being deleted.
    Q_EMIT closedWithButton();
    close();
}
