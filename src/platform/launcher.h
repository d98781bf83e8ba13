#pragma once
// Outside programs, web pages and local documents. A program is started with its own argument
// list (QProcess::startDetached), never as one command line through a shell; web pages open in
// the desktop's browser and only for http and https; local files (help pages) open with the
// desktop's program for their type. Nothing is waited for.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace Launcher {

enum class Kind { Program, WebPage, LocalFile };

struct Request {
    Kind kind;
    QString target;      // program path, URL or file path
    QStringList args;    // programs only
};

// Whether program names an existing executable file.
bool isRunnable(const QString& program);

// Starts program with args. False, with the reason in *why, when the path is empty, missing, not
// executable or the start fails.
bool startProgram(const QString& program, const QStringList& args = {}, QString* why = nullptr);

// Starts program with args and keeps an eye on it without waiting: the program goes on by itself
// (a viewer runs until the user closes it, and outlives the window that started it); when it ends
// in failure (an exit code other than 0, or a crash), `failed` runs on the window thread. Its
// output goes nowhere: what it would complain of, the caller says in its own message. False, with
// the reason in *why, as startProgram.
bool startWatched(const QString& program, const QStringList& args, const std::function<void()>& failed,
                  QString* why = nullptr);

// Starts program with args as startWatched does, in a session of its own, with `descriptor` (one
// of this program's, close-on-exec here) left open in it under the same number: what the descriptor
// holds (a lock on a file handed over, HandOver) is held as long as the program, or a program it
// starts with it, runs, whenever this program ends. False, with the reason in *why, as startProgram.
bool startHolding(const QString& program, const QStringList& args, int descriptor, QString* why = nullptr);

// Opens an http or https address; any other scheme is refused (false).
bool openWebPage(const QUrl& url);
bool isWebAddress(const QUrl& url);

// Opens an existing local file with the desktop's program; false when missing or refused.
bool openLocalFile(const QString& path);

// Test seam: while set, nothing is started; the hook gets every request that passed the checks
// and returns whether it "started".
using Hook = std::function<bool(const Request&)>;
void setHook(Hook hook);

} // namespace Launcher
