#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace Translations {

bool installKorean(QCoreApplication& app)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    QLocale::setDefault(korean);
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QStringLiteral("/usr/share/qt6/translations")};
    // "qt_ko" loads the module catalogues it names (qtbase_ko among them); "qtbase_ko" alone is
    // enough for the widgets and dialogs the program uses.
    for (const QString& folder : folders) {
        for (const char* name : {"qtbase", "qt"}) {
            auto* t = new QTranslator(&app);
            if (t->load(korean, QString::fromLatin1(name), QStringLiteral("_"), folder)) {
                app.installTranslator(t);
                return true;
            }
            delete t;
        }
    }
    return false;
}

} // namespace Translations
