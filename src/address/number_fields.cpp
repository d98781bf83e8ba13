/*
 * Implements the numeric entry fields. NumberField filters keystrokes and edits down to plain
 * digits and walks an Enter chain set by setNext, and YearField adds a year check that can stop
 * that move. The range widgets pair two such fields behind a check box and check first <= last
 * when read. EnforcementYearField works instead on an input mask: it turns blanks into zeros and
 * checks the year only after the focus has really left, through FocusGuard.
 */
#include "address/number_fields.h"

#include "shell/c8_lib.h"
#include "address/focus_guard.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QAbstractButton>

// Only the first four positions are touched: "19 " becomes "190", and "1 9 5" becomes "10905".
QString blanksToZeros(const QString& text)
{
    QString t = text;
    for (int i = 0; i < qMin(4, int(t.size())); ++i)
        if (t.at(i) == QLatin1Char(' '))
            t[i] = QLatin1Char('0');
    return t;
}

void focusField(QWidget* w, bool selectAll)
{
    if (!w)
        return;
    w->setFocus(Qt::OtherFocusReason);
    if (!selectAll)
        return;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit())
        c->lineEdit()->selectAll();
}

static bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// ---- NumberField ----

NumberField::NumberField(QWidget* parent, int maxLength)
    : QLineEdit(parent)
{
    setMaxLength(maxLength);
    connect(this, &QLineEdit::textChanged, this, &NumberField::onTextChanged);
}

qint64 NumberField::value() const
{
    // toLongLong yields 0 for any text it cannot read, such as "-".
    return text().trimmed().toLongLong();
}

void NumberField::setNext(QWidget* next, bool selectAll)
{
    next_ = next;
    selectNext_ = selectAll;
}

void NumberField::normalize()
{
    const QString t = text();
    // A lone "-" gets through onTextChanged, so here it becomes "0" like an empty text.
    if (t.isEmpty() || t == QLatin1String("-")) {
        setText(QStringLiteral("0"));
        return;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // A text that does not convert, such as one beyond the qint64 range, is left as it stands.
    if (ok)
        setText(QString::number(v));
}

void NumberField::moveOn()
{
    if (!next_)
        return;
    // With a hidden button as the target, Enter leaves the focus where it is.
    if (auto* b = qobject_cast<QAbstractButton*>(next_.data()); b && !b->isVisible())
        return;
    focusField(next_, selectNext_);
}

void NumberField::onTextChanged(const QString& text)
{
    // setText below fires textChanged again; the flag stops that nested call from filtering its
    // own output.
    if (fixing_)
        return;
    QString t = blankRule_ ? blanksToZeros(text) : text;
    bool good = true;
    // isDigit also accepts non-ASCII digits such as full-width ones; the second test keeps only
    // 0-9.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > '9')
            good = false;
    if (t == QLatin1String("-"))
        good = true;
    // lastGood_ starts empty, so a rejected first paste leaves the field blank.
    if (!good)
        t = lastGood_;
    lastGood_ = t;
    if (t != text) {
        fixing_ = true;
        // When the fix kept the length (a blank turned into 0) the caret stays put, otherwise it
        // goes to the end: with lastGood_ "12", typing "12a" restores "12" with the caret at 2.
        const int caret = t.size() == text.size() ? cursorPosition() : int(t.size());
        setText(t);
        setCursorPosition(qMin(caret, int(t.size())));
        fixing_ = false;
    }
}

void NumberField::keyPressEvent(QKeyEvent* e)
{
    if (isEnter(e)) {
        // The signal is sent before acceptEnter, so listeners see every Enter, even when a bad
        // year keeps the focus.
        Q_EMIT enterPressed();
        if (acceptEnter())
            moveOn();
        return;
    }
    const QString t = e->text();
    // Only printable characters other than 0-9 beep and are dropped; backspace, arrows and other
    // control keys reach QLineEdit.
    if (!t.isEmpty() && t.at(0).isPrint() && !(t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9'))) {
        QApplication::beep();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void NumberField::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (selectOnEntry_)
        selectAll();
}

void NumberField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason)
        normalize();
}

// ---- YearField ----

YearField::YearField(QWidget* parent)
    : NumberField(parent, 4)
{
    setToolTip(QStringLiteral("연도 4자리"));
    setBlankRule(true);
}

void YearField::setSerialMode(bool on)
{
    serial_ = on;
    // Serial numbers take no blank rule and up to ten digits; going back to four cuts a longer
    // text to its first four characters.
    setBlankRule(!on);
    setMaxLength(on ? 10 : 4);
    setToolTip(on ? QString() : QStringLiteral("연도 4자리"));
}

bool YearField::acceptEnter()
{
    if (serial_)
        return true;
    // Returning false skips moveOn, so the focus stays on the bad year.
    if (C8_Lib::BadYear4(text())) {
        setFocus(Qt::OtherFocusReason);
        if (selectOnBad_)
            selectAll();
        return false;
    }
    return true;
}

// ---- SheetNumberField ----

SheetNumberField::SheetNumberField(QWidget* parent)
    : NumberField(parent, 3)
{
    setToolTip(QStringLiteral("최대 숫자3자리"));
    setText(QStringLiteral("0"));
}

// ---- ranges ----

NumberRangeField::NumberRangeField(QWidget* parent, const QString& caption, NumberField* first, NumberField* last)
    : QWidget(parent), box_(new QCheckBox(caption, this)), first_(first), tilde_(new QLabel(QStringLiteral("~"), this)), last_(last)
{
    // The fields arrive without a parent; reparenting makes the range own and delete them.
    first_->setParent(this);
    last_->setParent(this);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    lay->addWidget(box_);
    lay->addWidget(first_);
    lay->addWidget(tilde_);
    lay->addWidget(last_);
    first_->setMaximumWidth(90);
    last_->setMaximumWidth(90);
    first_->setNext(last_);
}

void NumberRangeField::setSearchButton(QWidget* button)
{
    last_->setNext(button);
    // Only year ranges reroute the first field in serial mode, so the button is stored there and
    // the chain is rebuilt; the friend declaration grants access to search_.
    if (auto* y = qobject_cast<YearRangeField*>(this)) {
        y->search_ = button;
        y->updateChain();
    }
}

RangeRead NumberRangeField::ReadRange(const QString& message) const
{
    RangeRead r;
    // Both values are read whatever the box state, but the order check applies only while the box
    // is checked: checked with 2021 ~ 2019 shows the message and gives ok false.
    r.active = box_->isChecked();
    r.first = first_->value();
    r.last = last_->value();
    if (r.active && r.first > r.last) {
        Msg::info(const_cast<NumberRangeField*>(this), message);
        focusField(first_, true);
        r.ok = false;
    }
    return r;
}

YearRangeField::YearRangeField(const QString& caption, QWidget* parent)
    : NumberRangeField(parent, caption, new YearField, new YearField), yearCaption_(caption)
{
    // clicked fires only on user clicks, not on setChecked, so programmatic changes must call
    // updateChain themselves.
    connect(box_, &QCheckBox::clicked, this, &YearRangeField::onBoxClicked);
}

void YearRangeField::setYears(const QString& first, const QString& last)
{
    first_->setText(first);
    last_->setText(last);
}

void YearRangeField::setCurrentYear()
{
    const QString y = QString::number(QDate::currentDate().year());
    setYears(y, y);
}

void YearRangeField::setSerialMode(bool on)
{
    serial_ = on;
    fdate()->setSerialMode(on);
    rdate()->setSerialMode(on);
    if (on) {
        box_->setText(QStringLiteral(" 일련번호 :"));
        box_->setChecked(true);
        setYears(QStringLiteral("1"), QStringLiteral("100000"));
    } else {
        box_->setText(yearCaption_);
        box_->setChecked(false);
        setCurrentYear();
    }
    // setChecked above emits no clicked, so the tilde and the last field are shown here and the
    // chain is rebuilt.
    tilde_->setVisible(true);
    last_->setVisible(true);
    updateChain();
}

void YearRangeField::updateChain()
{
    // Serial mode with the box unchecked leaves a single serial number: Enter goes to search.
    if (serial_ && !box_->isChecked())
        first_->setNext(search_);
    else
        first_->setNext(last_);
}

void YearRangeField::onBoxClicked(bool checked)
{
    if (serial_) {
        // In serial mode the box switches between one serial number and a range: unchecked hides
        // "~" and the last field, and Enter in the first field goes straight to search.
        tilde_->setVisible(checked);
        last_->setVisible(checked);
        updateChain();
        return;
    }
    if (clickFocus_)
        focusField(first_, false);
}

RangeRead YearRangeField::ReadRange() const
{
    return NumberRangeField::ReadRange(serial_ ? QStringLiteral("시작 일련번호가 끝 일련번호보다 큽니다! 확인하십시오.")
                                               : rangeMessage());
}

SheetRangeField::SheetRangeField(QWidget* parent, int digits, const QString& caption)
    : NumberRangeField(parent, caption, new NumberField(nullptr, digits), new NumberField(nullptr, digits))
{
    const QString hint = digits == 3 ? QStringLiteral("도호 3자리") : QStringLiteral("도호 입력");
    for (NumberField* f : {first_, last_}) {
        f->setToolTip(hint);
        f->setText(QStringLiteral("0"));
    }
    // Replaces the base constructor's first -> last link so that the last field's text is selected
    // on arrival.
    first_->setNext(last_, true);
}

RangeRead SheetRangeField::ReadRange() const
{
    return NumberRangeField::ReadRange(rangeMessage());
}

// ---- EnforcementYearField ----

EnforcementYearField::EnforcementYearField(QWidget* parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("0000"));
    setToolTip(QStringLiteral("시행 연도 4자리"));
    connect(this, &QLineEdit::textChanged, this, &EnforcementYearField::onTextChanged);
}

void EnforcementYearField::setNext(QWidget* next, bool selectAll)
{
    next_ = next;
    selectNext_ = selectAll;
}

QString EnforcementYearField::year() const
{
    return displayText().left(4);
}

void EnforcementYearField::onTextChanged()
{
    if (fixing_)
        return;
    const QString shown = displayText();
    // Only blanks that stand before a typed digit become zeros; trailing blanks are still room.
    int lastDigit = -1;
    // lastDigit is the last filled position: "2 1 " gives 2, so only index 1 becomes 0 and the
    // text reads "201 ", leaving room for a fourth digit.
    for (int i = 0; i < qMin(4, int(shown.size())); ++i)
        if (shown.at(i) != QLatin1Char(' '))
            lastDigit = i;
    QString fixed = shown;
    for (int i = 0; i < lastDigit; ++i)
        if (fixed.at(i) == QLatin1Char(' '))
            fixed[i] = QLatin1Char('0');
    if (fixed != shown) {
        fixing_ = true;
        setText(fixed);
        fixing_ = false;
    }
}

void EnforcementYearField::keyPressEvent(QKeyEvent* e)
{
    if (isEnter(e)) {
        if (next_)
            focusField(next_, selectNext_);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void EnforcementYearField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason) {
        // Leaving completes the blank rule: "2 1 " reads 2010.
        const QString full = blanksToZeros(displayText());
        if (full != displayText()) {
            fixing_ = true;
            setText(full);
            fixing_ = false;
        }
    }
    // Window switches and popups skip the check, so the user is not pulled back while another
    // window is in front.
    if (!FocusGuard::isLeaving(e))
        return;
    // Deferred so that the event that moved the focus, such as a click on a close button, finishes
    // first; FocusGuard drops the check if the field is gone or its window is no longer active.
    FocusGuard::later(this, [this] {
        if (!C8_Lib::BadYear(year().trimmed()))
            return;
        Msg::info(this, badYearMessage());
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}
