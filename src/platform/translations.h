#pragma once
// Qt's own texts (standard buttons, file, print and preview dialogs) in Korean: the translations
// of the Qt packages the README installs. The program's own texts are Korean already.
class QCoreApplication;

namespace Translations {
// Installs Qt's Korean translations on the application. False when none could be found (the
// standard dialogs then stay in English; nothing else changes).
bool installKorean(QCoreApplication& app);
}
