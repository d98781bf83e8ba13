#pragma once
// The small numeric fields beside the address entry: lot numbers of the book windows, years,
// year ranges (with the serial-number mode of the survey-map and GDB edit windows), sheet
// numbers and sheet-number ranges, and the enforcement year of land-movement books.
//
// A number field takes only the digits 0-9 and backspace (any other typed character beeps);
// a pasted non-number puts the last value back; left empty (or "-") it becomes "0", and on
// leaving its text is written again without leading zeros ("0123" -> "123").
// Enter moves the focus along the field's chain: setNext() names the target.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class NumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent = nullptr, int maxLength = 4);

    // The integer value (64-bit: serial numbers run to ten digits); 0 for an empty text.
    qint64 value() const;
    void setValue(qint64 v) { setText(QString::number(v)); }

    // Where Enter sends the focus, and whether the target's text is then selected.
    void setNext(QWidget* next, bool selectAll = false);
    QWidget* next() const { return next_; }
    // Year fields: every blank among the first four characters becomes "0".
    void setBlankRule(bool on) { blankRule_ = on; }
    bool blankRule() const { return blankRule_; }
    // Select the whole text whenever the field takes the focus.
    void setSelectOnEntry(bool on) { selectOnEntry_ = on; }

    // Writes the text again in the field's format ("" -> "0", "0123" -> "123").
    void normalize();

Q_SIGNALS:
    void enterPressed();

protected:
    // Enter: true lets the focus move on along the chain.
    virtual bool acceptEnter() { return true; }
    void moveOn();
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void onTextChanged(const QString& text);
    QPointer<QWidget> next_;
    bool selectNext_ = false;
    bool blankRule_ = false;
    bool selectOnEntry_ = false;
    bool fixing_ = false;
    QString lastGood_;
};

// A four-digit year ("연도 4자리"). Enter judges it with BadYear4: a bad year keeps the focus
// (text selected unless setSelectOnBad(false)), a good one moves on. In serial mode the field
// holds a serial number of up to ten digits with no year rule.
class YearField : public NumberField {
    Q_OBJECT
public:
    explicit YearField(QWidget* parent = nullptr);
    void setSelectOnBad(bool on) { selectOnBad_ = on; }
    void setSerialMode(bool on);
    bool serialMode() const { return serial_; }

protected:
    bool acceptEnter() override;

private:
    bool selectOnBad_ = true;
    bool serial_ = false;
};

// A sheet number (도호): up to three digits, "최대 숫자3자리", start "0".
class SheetNumberField : public NumberField {
    Q_OBJECT
public:
    explicit SheetNumberField(QWidget* parent = nullptr);
};

// The result of reading a range: ok false when the command must stop (message shown, focus on
// the first field); active while the range box is checked.
struct RangeRead {
    bool ok = true;
    bool active = false;
    qint64 first = 0;
    qint64 last = 0;
};

// A range with its check box: [box caption] first "~" last. Base of the year and sheet ranges.
class NumberRangeField : public QWidget {
    Q_OBJECT
public:
    QCheckBox* box() const { return box_; }
    NumberField* firstField() const { return first_; }
    NumberField* lastField() const { return last_; }
    QLabel* tilde() const { return tilde_; }
    bool checked() const { return box_->isChecked(); }
    void setChecked(bool on) { box_->setChecked(on); }
    // Enter in the last field (and in the first where the chain skips the last) goes here.
    void setSearchButton(QWidget* button);
    // Reads the range for a command: a checked box with first > last shows `message`, puts
    // the focus on the first field with its text selected and gives ok false.
    RangeRead ReadRange(const QString& message) const;

protected:
    NumberRangeField(QWidget* parent, const QString& caption, NumberField* first, NumberField* last);
    QCheckBox* box_;
    NumberField* first_;
    QLabel* tilde_;
    NumberField* last_;
};

// A year range: `feck`/`extck` with `fdate` ~ `rdate`. Enter: first -> last -> search button;
// a click on the box puts the focus into the first year where the window wants it.
// The serial mode of the survey-map and GDB edit windows turns it into a serial-number range.
class YearRangeField : public NumberRangeField {
    Q_OBJECT
public:
    explicit YearRangeField(const QString& caption, QWidget* parent = nullptr);
    YearField* fdate() const { return static_cast<YearField*>(first_); }
    YearField* rdate() const { return static_cast<YearField*>(last_); }

    // Both years, as text ("0000", "0" or the current year).
    void setYears(const QString& first, const QString& last);
    void setCurrentYear();
    void setClickFocusesFirst(bool on) { clickFocus_ = on; }

    // Serial mode: caption " 일련번호 :", box checked, 1 ~ 100000, ten digits, no hints; leaving
    // it restores the caption, unchecks the box and writes the current year into both fields.
    void setSerialMode(bool on);
    bool serialMode() const { return serial_; }

    // The range check with the message of view windows, the integrated search and stepping.
    RangeRead ReadRange() const;
    using NumberRangeField::ReadRange;

    static QString rangeMessage() { return QStringLiteral("시작 연도가 범위 연도보다 큽니다! 확인하십시오."); }

private:
    void onBoxClicked(bool checked);
    void updateChain();
    QString yearCaption_;
    QPointer<QWidget> search_;
    bool clickFocus_ = true;
    bool serial_ = false;
    friend class NumberRangeField;
};

// A sheet-number range: " 도호범위 :" `f_doho1` ~ `f_doho2`; Enter: first -> last (selected) ->
// search. Three digits ("도호 3자리"), four in the integrated search.
class SheetRangeField : public NumberRangeField {
    Q_OBJECT
public:
    explicit SheetRangeField(QWidget* parent = nullptr, int digits = 3, const QString& caption = QStringLiteral(" 도호범위 :"));
    RangeRead ReadRange() const;
    using NumberRangeField::ReadRange;
    static QString rangeMessage() { return QStringLiteral("시작 도호가 범위 도호보다 큽니다! 확인하십시오."); }
};

// Enforcement year of a land-movement book: mask "0000", hint "시행 연도 4자리". Blanks turn
// to zeros; leaving it with a bad year (BadYear) shows "잘못된 연도 형식입니다! 확인하십시오."
// and returns the focus with the text selected; Enter moves on without a check.
class EnforcementYearField : public QLineEdit {
    Q_OBJECT
public:
    explicit EnforcementYearField(QWidget* parent = nullptr);
    void setNext(QWidget* next, bool selectAll = false);
    // The four characters as they stand (blanks included).
    QString year() const;
    static QString badYearMessage() { return QStringLiteral("잘못된 연도 형식입니다! 확인하십시오."); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void onTextChanged();
    QPointer<QWidget> next_;
    bool selectNext_ = false;
    bool fixing_ = false;
};

// Replaces the first blank among the first four characters by "0", as often as needed.
QString blanksToZeros(const QString& text);
// Puts the focus on a control and selects its text where it has one.
void focusField(QWidget* w, bool selectAll);
