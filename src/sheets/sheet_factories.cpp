/*
 * Turns a dispatch key of the form code_role into the matching sheet window and opens it as a
 * maximized top-level window; a key without an underscore, with an unknown code or with an unknown
 * role gives nullptr.
 */
#include "sheets/sheet_factories.h"

#include "sheets/sheet_insertu.h"
#include "sheets/sheet_selectu.h"
#include "sheets/sheet_viewu.h"

QWidget* createSheetWindow(const QString& entryKey, QWidget* parent) {
    const int cut = entryKey.indexOf(QLatin1Char('_'));
    if (cut < 0) return nullptr;
    const std::optional<SheetKind> kind = SheetKindInfo::fromCode(entryKey.left(cut));
    if (!kind) return nullptr;
    // The key is split at its first underscore: "ab_view" gives the code "ab" and the role "view".
    const QString role = entryKey.mid(cut + 1);
    QWidget* w = nullptr;
    if (role == QLatin1String("insert")) w = new Tsheet_insert(*kind, parent);
    else if (role == QLatin1String("select")) w = new Tsheet_select(*kind, parent);
    else if (role == QLatin1String("view")) w = new Tsheet_view(*kind, parent);
    if (!w) return nullptr;
    w->setWindowFlag(Qt::Window, true);
    w->setWindowState(Qt::WindowMaximized);
    return w;
}
