#pragma once
// Message boxes of the program: plain notices, the standard error box and Yes/No questions.
// Tests install a hook that records what would be shown and answers questions, so no test
// ever blocks on a modal box.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace Msg {
enum class Kind { Info, Warning, Error, Question };

void info(QWidget* parent, const QString& text);
void warning(QWidget* parent, const QString& text);   // the warning icon, OK
void error(QWidget* parent, const QString& text);     // the standard error box
// The standard error box with `detail` under its text (why, in the program's words); without a
// detail, the box above.
void error(QWidget* parent, const QString& text, const QString& detail);
bool ask(QWidget* parent, const QString& question);   // Yes/No; true when Yes

// Test seam: while set, nothing is shown; the hook gets each message (its text and its detail, ""
// when it has none) and answers questions.
using Hook = std::function<bool(Kind, const QString& text, const QString& detail)>;
void setHook(Hook hook);
}

// Records every message while alive; questions get `answer`.
struct MessageRecorder {
    explicit MessageRecorder(bool answer = true);
    ~MessageRecorder();
    QStringList texts;            // every message, in order
    QStringList details;          // each one's detail ("" for none)
    QList<Msg::Kind> kinds;
    bool answer;
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }
    void clear() {
        texts.clear();
        details.clear();
        kinds.clear();
    }
};

// Runs one command: a VzError or any other exception ends it with the standard error box.
// Returns false when the command ended that way.
bool guardedCommand(QWidget* parent, const std::function<void()>& command);
