// The GDB file viewer: shows the GDB survey file given as its first argument, and any file the
// user opens with "열기".
#include "terravue_window.h"

#include "platform/translations.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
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
