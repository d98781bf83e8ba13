#pragma once
// Entry fields of the document windows that know no document kind: a text limited to the bytes
// of its column, and a date typed as year-month-day.
#include <QLineEdit>
#include <QString>

// A text of at most `bytes` bytes as the data format counts them (TextCodec::legacyByteLength:
// two per Korean syllable). A typed or pasted text that is too long loses its last characters.
class ByteLimitedEdit : public QLineEdit {
public:
    explicit ByteLimitedEdit(int bytes, QWidget* parent = nullptr);
    int bytes() const { return bytes_; }

private:
    int bytes_;
};

// A date typed as "YYYY-MM-DD": shows "0000-00-00" when empty; every blank becomes "0" as it is
// typed.
class DashedDateField : public QLineEdit {
public:
    static QString noDate();   // "0000-00-00"

    explicit DashedDateField(QWidget* parent = nullptr);
    // The date as shown, blanks read as "0".
    QString dashed() const;
    void setDashed(const QString& text);   // "" shows "0000-00-00"
};
