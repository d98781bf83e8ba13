#include "address/entry_fields.h"

#include "platform/text_codec.h"

ByteLimitedEdit::ByteLimitedEdit(int bytes, QWidget* parent) : QLineEdit(parent), bytes_(bytes) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString cut = TextCodec::cutToLegacyBytes(t, bytes_);
        if (cut != t) setText(cut);
    });
}

QString DashedDateField::noDate() { return QStringLiteral("0000-00-00"); }

DashedDateField::DashedDateField(QWidget* parent) : QLineEdit(parent) {
    setInputMask(QStringLiteral("9999-99-99;_"));
    setText(noDate());
    connect(this, &QLineEdit::textEdited, this, [this] {
        QString t = displayText();
        const int i = t.indexOf(QLatin1Char('_'));
        if (i < 0) return;
        t[i] = QLatin1Char('0');
        setText(t);
        setCursorPosition(i + 1);
    });
}

QString DashedDateField::dashed() const { return QString(displayText()).replace(QLatin1Char('_'), QLatin1Char('0')); }

void DashedDateField::setDashed(const QString& text) { setText(text.isEmpty() ? noDate() : text); }
