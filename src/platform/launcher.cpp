#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace {
Launcher::Hook& hook() {
    static Launcher::Hook h;
    return h;
}
} // namespace

namespace Launcher {

void setHook(Hook h) { hook() = std::move(h); }

bool isRunnable(const QString& program) {
    if (program.trimmed().isEmpty()) return false;
    const QFileInfo fi(program);
    return fi.isFile() && fi.isExecutable();
}

bool startProgram(const QString& program, const QStringList& args, QString* why) {
    if (program.trimmed().isEmpty()) {
        if (why) *why = QStringLiteral("no program configured");
        return false;
    }
    if (!isRunnable(program)) {
        if (why) *why = QStringLiteral("%1: not found or not executable").arg(program);
        return false;
    }
    if (hook()) return hook()({Kind::Program, program, args});
    const QFileInfo fi(program);
    if (!QProcess::startDetached(fi.absoluteFilePath(), args, fi.absolutePath())) {
        if (why) *why = QStringLiteral("%1: could not be started").arg(program);
        return false;
    }
    return true;
}

namespace {

// A program started as a child of this one that goes on by itself (a viewer runs until the user
// closes it, and outlives the window that started it): `prepare` sets up its process before the
// start; `failed` runs on the window thread when it ends in failure.
bool startChild(const QString& program, const QStringList& args, const std::function<void(QProcess&)>& prepare,
                const std::function<void()>& failed, QString* why) {
    if (!isRunnable(program)) return startProgram(program, args, why);   // the same refusal and reason
    if (hook()) return hook()({Kind::Program, program, args});
    const QFileInfo fi(program);
    // No parent: the process and the program it runs outlive the window.
    auto* process = new QProcess;
    process->setProgram(fi.absoluteFilePath());
    process->setArguments(args);
    process->setWorkingDirectory(fi.absolutePath());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (prepare) prepare(*process);
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if ((status != QProcess::NormalExit || code != 0) && failed) failed();
    });
    process->start();
    if (!process->waitForStarted(5000)) {
        delete process;
        if (why) *why = QStringLiteral("%1: could not be started").arg(program);
        return false;
    }
    return true;
}

} // namespace

bool startWatched(const QString& program, const QStringList& args, const std::function<void()>& failed, QString* why) {
    return startChild(program, args, {}, failed, why);
}

bool startHolding(const QString& program, const QStringList& args, int descriptor, QString* why) {
    return startChild(program, args, [descriptor](QProcess& p) {
            p.setStandardInputFile(QProcess::nullDevice());
            // (in the new process, before the program starts: calls that are safe there only)
            p.setChildProcessModifier([descriptor] {
                ::setsid();   // not ended with the session of the program that started it
                ::fcntl(descriptor, F_SETFD, 0);
            });
        }, {}, why);
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool openWebPage(const QUrl& url) {
    if (!isWebAddress(url)) return false;
    if (hook()) return hook()({Kind::WebPage, url.toString(), {}});
    return QDesktopServices::openUrl(url);
}

bool openLocalFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    if (hook()) return hook()({Kind::LocalFile, path, {}});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace Launcher
