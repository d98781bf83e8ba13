// A stand-in for a clerk at the GDB viewer program, preloaded into the built program by the tests
// that start it as a window starts it (tests/support/viewer_program.h): it says what the window
// shows and clicks in its drawing. Built with the tests, never linked into a program, never
// installed. With VZ_VIEWER_PROBE naming a folder, once the program's application is made it writes
// its process id to <folder>/pid, then takes each request written whole (renamed into place) to
// <folder>/request and answers it in <folder>/answer (renamed into place too):
//   state   "title <the window's title>", then "layers <the layer list's rows joined by ' | '>"
//   click   a click in the middle of the drawing; once the attributes came (or 20 s went by):
//           "attributes <the attribute box's lines joined by ' | '>"
//   close   the wheel turned 13 steps up over the middle of the drawing, and once the viewer paints
//           the new view (or 5 s went by) the window closed: "closed while painting" (or "closed")
// The preload and the folder are taken out of the program's environment at once, so nothing it
// starts (its readers) is probed.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <cstdio>

namespace {

QString& folder() {
    static QString f;
    return f;
}

void writeWhole(const QString& name, const QByteArray& bytes) {
    const QString path = folder() + QLatin1Char('/') + name;
    QFile part(path + QStringLiteral(".part"));
    if (!part.open(QIODevice::WriteOnly) || part.write(bytes) != bytes.size()) return;
    part.close();
    std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData());
}

QWidget* window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->findChild<QWidget*>(QStringLiteral("GisViewer"))) return w;
    return nullptr;
}

QString lines(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral(" | ")); }

QString state() {
    QWidget* w = window();
    if (!w) return QStringLiteral("title (none)\nlayers");
    QStringList rows;
    if (auto* list = w->findChild<QListWidget*>(QStringLiteral("gisLayers")))
        for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return QStringLiteral("title %1\nlayers %2").arg(w->windowTitle(), rows.join(QStringLiteral(" | ")));
}

QString click() {
    QWidget* w = window();
    auto* viewer = w ? w->findChild<QWidget*>(QStringLiteral("GisViewer")) : nullptr;
    auto* text = viewer ? viewer->findChild<QWidget*>(QStringLiteral("gisAttributeText")) : nullptr;
    if (!text) return QStringLiteral("attributes (no viewer)");
    const QPointF at(viewer->width() / 2.0, viewer->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewer->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewer, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewer->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewer, &release);
    QElapsedTimer t;
    t.start();
    // (the feature under the click is found on a worker, then its attributes come)
    while ((viewer->findChild<QObject*>(QStringLiteral("gisHit")) || text->property("text").toString().contains(QStringLiteral("속성을 읽는 중입니다...")))
           && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QStringLiteral("attributes ") + lines(text->property("text").toString());
}

QString closeWhilePainting() {
    QWidget* w = window();
    auto* viewer = w ? w->findChild<QWidget*>(QStringLiteral("GisViewer")) : nullptr;
    if (!viewer) return QStringLiteral("closed (no viewer)");
    const QPointF at(viewer->width() / 2.0, viewer->height() / 2.0);
    for (int k = 0; k < 13; ++k) {
        QWheelEvent wheel(at, viewer->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer, &wheel);
    }
    QElapsedTimer t;
    t.start();
    bool painting = false;
    while (!painting && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (const QFutureWatcherBase* f : viewer->findChildren<QFutureWatcherBase*>()) painting = painting || f->isRunning();
    }
    w->close();
    return painting ? QStringLiteral("closed while painting") : QStringLiteral("closed");
}

void poll() {
    static bool busy = false;   // (a click runs the event loop meanwhile)
    if (busy) return;
    QFile request(folder() + QStringLiteral("/request"));
    if (!request.open(QIODevice::ReadOnly)) return;
    const QByteArray what = request.readAll().trimmed();
    request.close();
    request.remove();
    busy = true;
    const QString answer = what == "state"   ? state()
                           : what == "click" ? click()
                           : what == "close" ? closeWhilePainting()
                                             : QStringLiteral("unknown ") + QString::fromUtf8(what);
    busy = false;
    writeWhole(QStringLiteral("answer"), answer.toUtf8());
}

void startProbe() {
    const QByteArray dir = qgetenv("VZ_VIEWER_PROBE");
    qunsetenv("LD_PRELOAD");
    qunsetenv("VZ_VIEWER_PROBE");
    if (dir.isEmpty()) return;
    folder() = QString::fromLocal8Bit(dir);
    QCoreApplication* app = QCoreApplication::instance();
    QMetaObject::invokeMethod(app, [app] {
            writeWhole(QStringLiteral("pid"), QByteArray::number(QCoreApplication::applicationPid()));
            auto* timer = new QTimer(app);
            QObject::connect(timer, &QTimer::timeout, app, &poll);
            timer->start(10);
        }, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
