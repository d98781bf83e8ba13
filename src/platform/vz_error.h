#pragma once
// The one error type the program throws. A command that throws one ends with the standard
// error box showing what(); the message is shown to the user as it stands.
#include <QString>
#include <stdexcept>

class VzError : public std::runtime_error {
public:
    explicit VzError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    const QString& text() const noexcept { return text_; }

private:
    QString text_;
};
