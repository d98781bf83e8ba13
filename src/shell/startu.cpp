/*
 * Draws the start-up splash window: a fixed 567×358 frameless widget centred on the primary
 * screen, painted with a vertical blue gradient and two centred lines of text, with a grey status
 * label near its bottom left. setStatus puts text in that label and lets pending non-input events
 * run, so the text shows while start-up work keeps the event loop busy. Any mouse click closes the
 * window, and closing emits closed() before WA_DeleteOnClose deletes the widget.
 */
#include "shell/startu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

Tstart::Tstart(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setFixedSize(567, 358);
    setAttribute(Qt::WA_DeleteOnClose);
    inglabel = new QLabel(this);
    inglabel->setGeometry(12, 245, 232, 15);
    inglabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    inglabel->setAutoFillBackground(true);
    QPalette pal = inglabel->palette();
    pal.setColor(QPalette::Window, QColor(0xE7, 0xE7, 0xE7)); // 15198183
    inglabel->setPalette(pal);
    QFont f(QStringLiteral("Noto Sans CJK KR"));
    f.setPixelSize(11);
    inglabel->setFont(f);
    // With no primary screen the window keeps its default position.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Tstart::setStatus(const QString& text) {
    inglabel->setText(text);
    // repaint draws now instead of queueing a paint, and processEvents leaves user input queued,
    // so a click cannot close the splash while setStatus runs.
    inglabel->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString Tstart::status() const { return inglabel->text(); }

void Tstart::mousePressEvent(QMouseEvent*) { close(); }

void Tstart::closeEvent(QCloseEvent* e) {
    Q_EMIT closed();
    e->accept();
}

void Tstart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(32, 74, 135));
    g.setColorAt(1, QColor(14, 34, 64));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont big(QStringLiteral("Noto Sans CJK KR"));
    big.setPixelSize(40);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRect(0, 70, width(), 60), Qt::AlignCenter, QStringLiteral("vezizeder"));
    QFont small(QStringLiteral("Noto Sans CJK KR"));
    small.setPixelSize(16);
    p.setFont(small);
    p.drawText(QRect(0, 135, width(), 30), Qt::AlignCenter, QStringLiteral("지적 통합 관리 시스템 - Limbrix® V3"));
}
