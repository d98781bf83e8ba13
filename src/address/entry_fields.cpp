/*
 * Supplies field classes and helper functions that document windows attach to plain Qt edits and
 * lists. Most helpers install an event filter object parented to the edit, so it lives and dies
 * with the edit, and rewrite or swallow key and input-method events before the edit handles them.
 * Checks made when a field is left run only when FocusGuard::isLeaving accepts the focus-out. They
 * are deferred through FocusGuard::later and give the focus back when the value is refused. Enter
 * and list choices move on through focusField.
 */
#include "address/entry_fields.h"

#include "address/focus_guard.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "shell/c8_lib.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextCursor>

namespace {
bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Only a key that yields a printable first character without Ctrl or Alt counts as typed, so
// shortcuts and navigation keys pass the filters below.
bool isTypedCharacter(const QKeyEvent* e)
{
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool allDigits(const QString& t)
{
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The mask's blank character, the "_" after ";" in the date mask.
const QChar kOpen = QLatin1Char('_');
} // namespace

// ---- DashedDateField ----

QString DashedDateField::noDate() { return QStringLiteral("0000-00-00"); }

DashedDateField::DashedDateField(QWidget* parent) : QLineEdit(parent) {
    // Each 9 takes one digit and the dashes are fixed, so typing steps over them.
    setInputMask(QStringLiteral("9999-99-99;_"));
    setText(noDate());
    typedBlankIsZero(this);
}

// Open places shown as "_" are read as "0": "12__-__-__" gives "1200-00-00".
QString DashedDateField::dashed() const { return QString(displayText()).replace(kOpen, QLatin1Char('0')); }

void DashedDateField::setDashed(const QString& text) { setText(text.isEmpty() ? noDate() : text); }

bool DashedDateField::refused() const
{
    const QString d = dashed();
    // The all-zero date means no date, so no judge ever sees it.
    if (d == noDate())
        return false;
    return judge_ ? judge_(d) : C8_Lib::BadDate(d);
}

void DashedDateField::closeOpenPlaces()
{
    const QString full = dashed();
    // Text is written back only when a place was open, sparing a needless setText on a complete
    // date.
    if (full != displayText())
        setText(full);
}

void DashedDateField::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Focus returning from a popup or a window activation is no new entry, so the text is left as
    // it was.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (dashed() == noDate()) {
        setText(QString());   // every place open: typing fills them in order
        setCursorPosition(0);
    } else if (e->reason() != Qt::MouseFocusReason) {
        selectAll();
    }
}

void DashedDateField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // While a popup holds the focus, the field is still being typed into, so its places stay open.
    if (e->reason() != Qt::PopupFocusReason)
        closeOpenPlaces();
    if (!FocusGuard::isLeaving(e))
        return;
    // The check is deferred; if the focus is back in the field by then, or the date is accepted,
    // nothing happens.
    FocusGuard::later(this, [this] {
        if (hasFocus() || !refused())
            return;
        if (!badMessage_.isEmpty())
            Msg::info(this, badMessage_);
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

// ---- PositionCombo ----

PositionCombo::PositionCombo(QWidget* parent) : QComboBox(parent)
{
    // The list takes typing without inserting or completing, so typed text only names a position.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Filtering both the edit and the list catches keys whichever one receives them.
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { moveOn(); });
}

void PositionCombo::setNext(QWidget* next, bool selectAll)
{
    next_ = next;
    selectNext_ = selectAll;
}

void PositionCombo::moveOn()
{
    // A target that is hidden within this window is not entered.
    if (next_ && next_->isVisibleTo(window()))
        focusField(next_, selectNext_);
}

bool PositionCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // With the drop-down open, Enter is left to the list so it chooses the highlighted item;
        // with it closed, Enter moves on and is consumed.
        if (isEnter(ke) && !view()->isVisible()) {
            moveOn();
            return true;
        }
        if (isTypedCharacter(ke) && !allDigits(ke->text()))
            return true;   // only digits reach the list
    } else if (event->type() == QEvent::InputMethod) {
        auto* ie = static_cast<QInputMethodEvent*>(event);
        // Committed input-method text, such as composed Hangul, is refused unless it is all
        // digits.
        if (!ie->commitString().isEmpty() && !allDigits(ie->commitString()))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void PositionCombo::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason)
        return;
    const QString t = currentText();
    if (!t.isEmpty() && allDigits(t)) {
        bool ok = false;
        const int i = t.toInt(&ok);
        // A typed position within range chooses that item and shows its text: with items "A" and
        // "B", "1" chooses "B", while "5" stays as typed.
        if (ok && i >= 0 && i < count()) {
            setCurrentIndex(i);
            setEditText(itemText(i));
        }
    }
    if (!FocusGuard::isLeaving(e))
        return;
    FocusGuard::later(this, [this] {
        if (hasFocus())
            return;
        const QString now = currentText();
        // An empty list text, or a number that names no item, keeps the focus in the list.
        if (now.isEmpty() || findText(now) < 0) {
            setFocus(Qt::OtherFocusReason);
            lineEdit()->selectAll();
        }
    });
}

// ---- ChoiceOnlyCombo ----

ChoiceOnlyCombo::ChoiceOnlyCombo(QWidget* parent) : QComboBox(parent)
{
    // A choice moves the focus on whatever setEnterMoves says; that setting only governs Enter.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        if (next_ && next_->isVisibleTo(window()))
            focusField(next_, selectNext_);
    });
}

void ChoiceOnlyCombo::setNext(QWidget* next, bool selectAll)
{
    next_ = next;
    selectNext_ = selectAll;
}

void ChoiceOnlyCombo::keyPressEvent(QKeyEvent* e)
{
    if (isEnter(e)) {
        if (enterMoves_ && next_ && next_->isVisibleTo(window()))
            focusField(next_, selectNext_);
        // Enter is consumed even when it moves nothing, so it does not propagate to the parent
        // widget.
        e->accept();
        return;
    }
    if (isTypedCharacter(e)) {
        e->accept();   // choosing only: typed characters are dropped
        return;
    }
    // Arrow and other navigation keys still reach QComboBox, so the items can be stepped through.
    QComboBox::keyPressEvent(e);
}

// ---- blanks typed as zeros ----

namespace {
bool isTypedBlank(const QKeyEvent* e)
{
    return e->text() == QLatin1String(" ") && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

class BlankIsZero : public QObject {
public:
    explicit BlankIsZero(QLineEdit* edit) : QObject(edit), edit_(edit) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        if (!isTypedBlank(ke))
            return false;
        // The synthesized "0" keeps the original modifiers and repeat data. It goes straight to
        // the edit's event(), which bypasses the filters so this one does not see it again; the
        // space itself is dropped.
        QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, ke->modifiers(), QStringLiteral("0"), ke->isAutoRepeat(), ke->count());
        edit_->event(&zero);
        return true;
    }

private:
    QLineEdit* edit_;
};
} // namespace

void typedBlankIsZero(QLineEdit* edit)
{
    if (edit)
        edit->installEventFilter(new BlankIsZero(edit));
}

// ---- typing limit ----

namespace {
class TypingLimit : public QObject {
public:
    TypingLimit(QLineEdit* edit, int chars) : QObject(edit), edit_(edit), chars_(chars) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // A typed character that does not fit in the room left is dropped whole.
            if (isTypedCharacter(ke) && room() < ke->text().size())
                return true;
        } else if (event->type() == QEvent::InputMethod) {
            auto* ie = static_cast<QInputMethodEvent*>(event);
            const QString commit = ie->commitString();
            // A commit is cut to the room instead of refused, so with 2 places left "abc" goes in
            // as "ab".
            if (!commit.isEmpty() && room() < commit.size()) {
                // The room is negative when the program set a longer text, hence qMax.
                const int keep = qMax(0, room());
                QInputMethodEvent cut(ie->preeditString(), ie->attributes());
                cut.setCommitString(commit.left(keep), ie->replacementStart(), ie->replacementLength());
                edit_->event(&cut);
                return true;
            }
        }
        return false;
    }

private:
    // The selection counts as free because typing replaces it: with limit 5, text "abcde" and "cd"
    // selected, the room is 5 - (5 - 2) = 2.
    int room() const { return chars_ - (edit_->text().size() - edit_->selectedText().size()); }
    QLineEdit* edit_;
    int chars_;
};
} // namespace

void limitTyping(QLineEdit* edit, int chars)
{
    if (!edit || chars <= 0)
        return;
    edit->installEventFilter(new TypingLimit(edit, chars));
}

void limitTyping(QComboBox* box, int chars)
{
    // An editable list hands its keys to its edit directly, past the edit's filters.
    if (!box || !box->lineEdit() || chars <= 0)
        return;
    // The filter sits on the list but measures the list's edit.
    box->installEventFilter(new TypingLimit(box->lineEdit(), chars));
}

namespace {
void limitMemo(QPlainTextEdit* memo, std::function<QString(const QString&)> cutText)
{
    // Every change, typed or pasted, passes through cutText, and text within the limit is left
    // untouched.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, cutText] {
        const QString t = memo->toPlainText();
        const QString cut = cutText(t);
        if (cut == t)
            return;
        // Blocking signals keeps the rewrite from running this handler again or reaching other
        // listeners.
        const QSignalBlocker block(memo);
        memo->setPlainText(cut);
        // The cursor is put at the end because setPlainText moves it to the start.
        memo->moveCursor(QTextCursor::End);
    });
}
} // namespace

void limitBytes(QPlainTextEdit* memo, int bytes)
{
    limitMemo(memo, [bytes](const QString& t) { return TextCodec::cutToLegacyBytes(t, bytes); });
}

void limitCharacters(QPlainTextEdit* memo, int chars)
{
    limitMemo(memo, [chars](const QString& t) { return t.left(chars); });
}

void chainOnEnter(const QList<QWidget*>& fields)
{
    // Each field but the last gets a handler; a non-edit is skipped as a source but still serves
    // as the target of the field before it.
    for (int i = 0; i + 1 < fields.size(); ++i) {
        auto* e = qobject_cast<QLineEdit*>(fields[i]);
        if (!e)
            continue;
        // The QPointer lets the handler ignore a target that has been deleted.
        QPointer<QWidget> next = fields[i + 1];
        QObject::connect(e, &QLineEdit::returnPressed, e, [next] {
            // A hidden target stops the chain at that field rather than skipping past it.
            if (next && next->isVisibleTo(next->window()))
                focusField(next, true);
        });
    }
}
