#include "shell/window_help.h"

#include "platform/app_paths.h"
#include "platform/message_box.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

namespace WindowHelp {

QString pagePath(const QString& topic) {
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    const QString dir = AppPaths::helpDir();
    if (safe.match(topic).hasMatch() && !topic.contains(QLatin1String(".."))) {
        const QString page = dir + topic;
        if (QFileInfo(page).isFile()) return page;
    }
    const QString index = dir + QStringLiteral("index.html");
    return QFileInfo(index).isFile() ? index : QString();
}

bool open(QWidget* parent, const QString& topic) {
    const QString page = pagePath(topic);
    if (page.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        Msg::info(parent, QStringLiteral("도움말 파일을 찾을 수 없습니다."));
        return false;
    }
    return true;
}

void install(QWidget* window, const QString& topic) {
    auto* sc = new QShortcut(QKeySequence(Qt::Key_F12), window);
    sc->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(sc, &QShortcut::activated, window, [window, topic] { open(window, topic); });
}

} // namespace WindowHelp
