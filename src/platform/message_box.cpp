/*
 * Shows the program's message boxes under one title, or hands each message to the hook when one is
 * set, so tests record texts and answer questions without a modal box. MessageRecorder sets that
 * hook for its lifetime and clears it when destroyed; only one hook exists at a time, so a second
 * recorder replaces the first. guardedCommand runs a command and turns its exceptions into the
 * error box.
 */
#include "platform/message_box.h"

#include "platform/command_cancelled.h"
#include "platform/vz_error.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace {
// Built on first use, so a hook set from any static or test code finds it ready.
Msg::Hook& hook() {
    static Msg::Hook h;
    return h;
}
const QString kTitle = QStringLiteral("vezizeder");
// A box without an owner opens over the active window (centred on it), not in a screen corner.
QWidget* owner(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }
} // namespace

namespace Msg {

void setHook(Hook h) { hook() = std::move(h); }

void info(QWidget* parent, const QString& text) {
    if (text.trimmed().isEmpty()) return;   // a box never shows an empty text
    if (hook()) { hook()(Kind::Info, text, QString()); return; }
    QMessageBox::information(owner(parent), kTitle, text);
}

void warning(QWidget* parent, const QString& text) {
    if (text.trimmed().isEmpty()) return;
    if (hook()) { hook()(Kind::Warning, text, QString()); return; }
    QMessageBox::warning(owner(parent), kTitle, text);
}

void error(QWidget* parent, const QString& text) { error(parent, text, QString()); }

void error(QWidget* parent, const QString& text, const QString& detail) {
    if (text.trimmed().isEmpty()) return;   // a command that already said why it stopped
    if (hook()) { hook()(Kind::Error, text, detail); return; }
    if (detail.isEmpty()) {
        QMessageBox::critical(owner(parent), kTitle, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok, owner(parent));
    box.setInformativeText(detail);
    box.exec();
}

// Questions have no empty-text check: the hook or box always answers.
bool ask(QWidget* parent, const QString& question) {
    if (hook()) return hook()(Kind::Question, question, QString());
    // Yes is the default button, so Enter answers true.
    return QMessageBox::question(owner(parent), kTitle, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

} // namespace Msg

MessageRecorder::MessageRecorder(bool a) : answer(a) {
    // The hook writes into this object, so the recorder must stay alive and in place while the
    // hook is set.
    Msg::setHook([this](Msg::Kind k, const QString& t, const QString& d) {
        texts << t;
        details << d;
        kinds << k;
        return answer;
    });
}

// Clears whatever hook is set, even one installed after this recorder.
MessageRecorder::~MessageRecorder() { Msg::setHook({}); }

bool guardedCommand(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const CommandCancelled&) {
        QApplication::restoreOverrideCursor();
        return false;
    } catch (const VzError& e) {
        Msg::error(parent, e.text());
    } catch (const std::exception& e) {
        Msg::error(parent, QString::fromLocal8Bit(e.what()));
    }
    // Reached only after one of the two error boxes closes.
    QApplication::restoreOverrideCursor();
    return false;
}
