/*
 * Cuts each user edit back to bytes_ legacy bytes, calling setText only when the cut changed the
 * text.
 */
#include "shell/byte_limited_edit.h"

#include "platform/text_codec.h"

ByteLimitedEdit::ByteLimitedEdit(int bytes, QWidget* parent) : QLineEdit(parent), bytes_(bytes) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString cut = TextCodec::cutToLegacyBytes(t, bytes_);
        if (cut != t) setText(cut);
    });
}
