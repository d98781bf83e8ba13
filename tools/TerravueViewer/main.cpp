// The GDB file viewer: shows the GDB survey file given as its first argument (a window's hand-over,
// which it holds while it runs), and any file the user opens with "열기".
#include "terravue_window.h"

#include "platform/translations.h"

#include <QApplication>
#include <QDir>
#include <QFont>

#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

namespace {

// The descriptors this program was started with beyond its standard ones (the lock of the file a
// window handed it, HandOver) stay open as long as it runs, but go to no program it starts (its
// readers among them).
void keepInheritedToItself() {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    const QDir open(QStringLiteral("/proc/self/fd"));   // (a kernel before close_range's flag)
    for (const QString& name : open.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        bool number = false;
        const int fd = name.toInt(&number);
        if (number && fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

} // namespace

int main(int argc, char** argv) {
    keepInheritedToItself();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TerravueViewer"));
    QApplication::setApplicationDisplayName(QStringLiteral("GDB파일뷰어"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK KR"), 10));
    Translations::installKorean(app);

    TerravueWindow window;
    window.show();
    window.openArguments(QApplication::arguments());
    return app.exec();
}
