#pragma once
// Entry fields of the document windows that know no document kind: a text limited to the bytes
// of its column, a date typed as year-month-day, and a list that is chosen by its position.
#include "shell/byte_limited_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>

// A date typed as "YYYY-MM-DD" into the mask "____-__-__"; shows "0000-00-00" when empty.
// Digits fill the mask in typing order (the dashes are stepped over); a typed blank is a "0";
// places not typed yet stay open while the field is being typed into, and become "0" when the
// field is left. Entering the field opens every place of an empty date ("0000-00-00") and selects
// a date, so what is typed replaces it from the first place. Leaving it with a date that does not exist (any date but "0000-00-00" that the
// judge refuses) shows the field's message and puts the focus back with the text selected.
class DashedDateField : public QLineEdit {
public:
    static QString noDate();   // "0000-00-00"

    explicit DashedDateField(QWidget* parent = nullptr);
    // The date as shown, open places read as "0".
    QString dashed() const;
    void setDashed(const QString& text);   // "" shows "0000-00-00"
    // Whether `dashed()` is a date the field would refuse ("0000-00-00" is never refused).
    bool refused() const;

    // The messages of the survey and inspection dates.
    static QString surveyDateMessage() { return QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."); }
    static QString inspectionDateMessage() { return QStringLiteral("검사일자 형식이 잘못 입력되었습니다! 확인하십시오."); }

    // The message shown when the field is left with a refused date ("" leaves it silent).
    void setBadDateMessage(const QString& message) { badMessage_ = message; }
    QString badDateMessage() const { return badMessage_; }
    // The judge of dates (true = bad); C8_Lib::BadDate against today unless set.
    void setJudge(std::function<bool(const QString&)> judge) { judge_ = std::move(judge); }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void closeOpenPlaces();
    QString badMessage_;
    std::function<bool(const QString&)> judge_;
};

// A drop-down list that is chosen from its items or by typing the position of an item
// (0 is the first): only digits can be typed; Enter or a choice moves the focus on; leaving it
// with a typed number chooses the item at that position; leaving it empty keeps the focus there.
class PositionCombo : public QComboBox {
public:
    explicit PositionCombo(QWidget* parent = nullptr);
    // Where Enter and a choice send the focus, and whether its text is then selected.
    void setNext(QWidget* next, bool selectAll = false);

protected:
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveOn();
    QPointer<QWidget> next_;
    bool selectNext_ = false;
};

// A drop-down list that takes no typed characters (only choosing from its items). Enter and a
// choice move the focus on when setNext() names a target; with setEnterMoves(false) only a
// choice does, and Enter is swallowed like a typed character.
class ChoiceOnlyCombo : public QComboBox {
public:
    explicit ChoiceOnlyCombo(QWidget* parent = nullptr);
    void setNext(QWidget* next, bool selectAll = false);
    void setEnterMoves(bool moves) { enterMoves_ = moves; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPointer<QWidget> next_;
    bool selectNext_ = false;
    bool enterMoves_ = true;
};

// Limits what can be typed into an edit (or the edit of an editable list) to `chars`
// characters without cutting a longer text that is set by the program or chosen from a list.
void limitTyping(QLineEdit* edit, int chars);
void limitTyping(QComboBox* box, int chars);

// Limits a memo to `bytes` bytes as the data format counts them: typed or pasted text that
// would pass the limit loses its last characters.
void limitBytes(QPlainTextEdit* memo, int bytes);

// Enter in each of `fields` (edits) moves the focus to the field after it; the last one is only
// a target (an edit, a list or a button). Edits that take the focus get their text selected.
void chainOnEnter(const QList<QWidget*>& fields);
// The same limit counted in characters.
void limitCharacters(QPlainTextEdit* memo, int chars);

// A blank typed into a masked digit field is taken as a "0" in its place.
void typedBlankIsZero(QLineEdit* edit);
