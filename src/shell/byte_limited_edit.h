#pragma once
// A text field that holds at most `bytes` bytes as the data format counts them
// (TextCodec::legacyByteLength: two per Korean syllable, one per Latin letter or digit). A typed
// or pasted text that is too long loses its last characters.
#include <QLineEdit>

class ByteLimitedEdit : public QLineEdit {
public:
    explicit ByteLimitedEdit(int bytes, QWidget* parent = nullptr);
    int bytes() const { return bytes_; }

private:
    int bytes_;
};
