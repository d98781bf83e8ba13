/*
 * Finds and shows help pages. pagePath picks the topic's page in the help folder and falls back to
 * index.html. open shows the page in one non-modal dialog whose browser is held in a guarded
 * pointer. install binds F12 to open for a window and its children.
 */
#include "shell/window_help.h"

#include "platform/app_paths.h"
#include "platform/message_box.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace WindowHelp {

QString pagePath(const QString& topic) {
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    const QString dir = AppPaths::helpDir();
    // The topic must be a bare name of letters, digits, '_', '.' and '-' without "..", so it names
    // a file directly in the help folder. Any other topic, or a topic with no page, falls back to
    // the index.
    if (safe.match(topic).hasMatch() && !topic.contains(QLatin1String(".."))) {
        const QString page = dir + topic;
        if (QFileInfo(page).isFile()) return page;
    }
    const QString index = dir + QStringLiteral("index.html");
    return QFileInfo(index).isFile() ? index : QString();
}

namespace {
QPointer<QTextBrowser>& current() {
    // The QPointer becomes null once the browser is destroyed, when its dialog closes and deletes
    // itself.
    static QPointer<QTextBrowser> b;
    return b;
}
}

QTextBrowser* shownPage() { return current(); }

bool open(QWidget* parent, const QString& topic) {
    const QString page = pagePath(topic);
    if (page.isEmpty()) {
        Msg::info(parent, QStringLiteral("도움말 파일을 찾을 수 없습니다."));
        return false;
    }
    // One help window at a time, over the window that asked.
    if (QTextBrowser* old = current()) old->window()->close();
    auto* dlg = new QDialog(parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("도움말"));
    auto* browser = new QTextBrowser(dlg);
    browser->setOpenExternalLinks(true);   // web addresses: the desktop's browser
    browser->setSource(QUrl::fromLocalFile(page));
    auto* layout = new QVBoxLayout(dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    dlg->resize(860, 640);
    if (parent) {
        const QRect frame = parent->window()->frameGeometry();
        // Centres the dialog over the asking window's top-level frame.
        dlg->move(frame.center() - dlg->rect().center());
    }
    current() = browser;
    dlg->show();
    return true;
}

void install(QWidget* window, const QString& topic) {
    auto* sc = new QShortcut(QKeySequence(Qt::Key_F12), window);
    sc->setContext(Qt::WidgetWithChildrenShortcut);
    // The topic is captured when install runs, so every F12 press opens the same page.
    QObject::connect(sc, &QShortcut::activated, window, [window, topic] { open(window, topic); });
}

} // namespace WindowHelp
