// vezizeder: records of the cadastral section.
#include "app/window_factories.h"
#include "platform/translations.h"
#include "platform/window_rules.h"
#include "shell/mainu.h"
#include "shell/startu.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vezizeder"));
    QApplication::setApplicationDisplayName(QStringLiteral("vezizeder"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK KR"), 10));
    Translations::installKorean(app);
    WindowRules::install();

    // Factories are registered before Tmain is built, as window_factories.h requires.
    registerWindowFactories();

    auto* splash = new Tstart;
    splash->show();
    splash->repaint();
    // The splash is painted and pending events are processed, so it is visible while Tmain is
    // constructed.
    QCoreApplication::processEvents();

    Tmain main(splash);
    WindowRules::showFilling(&main);
    return app.exec();
}
