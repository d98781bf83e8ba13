#include "platform/gis_viewer.h"

#include "platform/image_loader.h"
#include "platform/launcher.h"
#include "platform/vz_error.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 32.0;
} // namespace

GisViewer::GisViewer(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("GisViewer"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    open_ = new QPushButton(QStringLiteral("GDB 프로그램에서 열기"), this);
    open_->hide();
    connect(open_, &QPushButton::clicked, this, [this] {
        QString why;
        if (!openInProgram(&why)) {
            status_ = why;
            update();
        }
    });
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    show();
}

QString GisViewer::noReaderText() {
    return QStringLiteral("GDB 도형은 이 프로그램에서 그리지 않습니다. 아래 단추로 GDB 프로그램에서 여십시오.");
}

QString GisViewer::noProgramMessage() {
    return QStringLiteral("환경설정에서 GDB 뷰어 경로를 지정하십시오!.");
}

bool GisViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void GisViewer::clear() {
    content_ = Content::None;
    path_.clear();
    name_.clear();
    status_.clear();
    size_ = 0;
    date_ = QDateTime();
    image_ = QImage();
    zoom_ = 1.0;
    offset_ = QPointF();
    fitted_ = true;
    dragging_ = false;
    open_->hide();
}

bool GisViewer::importGdbFile(const QString& path, const QString& shownAs, QString* why) {
    clear();
    const QFileInfo handed(path);
    const QFileInfo shown(shownAs.isEmpty() ? path : shownAs);
    if (!handed.isFile()) {
        status_ = ImageLoader::badFileMessage();
        if (why) *why = status_;
        update();
        return false;
    }
    content_ = Content::Gdb;
    path_ = handed.absoluteFilePath();
    name_ = shown.fileName();
    size_ = shown.isFile() ? shown.size() : handed.size();
    date_ = shown.isFile() ? shown.lastModified() : handed.lastModified();
    open_->show();
    placeButton();
    update();
    return true;
}

bool GisViewer::importImageFile(const QString& path, QString* why) {
    clear();
    try {
        image_ = ImageLoader::load(path);
    } catch (const VzError& e) {
        status_ = e.text();
        if (why) *why = status_;
        update();
        return false;
    }
    content_ = Content::Image;
    const QFileInfo fi(path);
    path_ = fi.absoluteFilePath();
    name_ = fi.fileName();
    size_ = fi.size();
    date_ = fi.lastModified();
    fit();
    return true;
}

void GisViewer::closeGdbFile() {
    clear();
    update();
}

void GisViewer::closeViewer() {
    clear();
    hide();
}

bool GisViewer::openInProgram(QString* why) {
    if (content_ != Content::Gdb) {
        if (why) *why = QStringLiteral("GDB파일이 열려 있지 않습니다.");
        return false;
    }
    if (!Launcher::isRunnable(program_)) {
        if (why) *why = noProgramMessage();
        return false;
    }
    return Launcher::startProgram(program_, {path_}, why);
}

QString GisViewer::infoText() const {
    if (content_ != Content::Gdb) return QString();
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("파일명 : %1\n크기 : %2 바이트\n수정일시 : %3")
        .arg(name_, c.toString(size_), date_.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

void GisViewer::fit() {
    fitted_ = true;
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        update();
        return;
    }
    const double z = std::min(double(width()) / image_.width(), double(height()) / image_.height());
    zoom_ = std::clamp(z, kMinZoom, kMaxZoom);
    offset_ = QPointF((width() - image_.width() * zoom_) / 2.0, (height() - image_.height() * zoom_) / 2.0);
    update();
}

void GisViewer::zoomBy(double factor, const QPointF& around) {
    if (image_.isNull() || factor <= 0) return;
    const QPointF at = around.x() < 0 ? QPointF(width() / 2.0, height() / 2.0) : around;
    const double z = std::clamp(zoom_ * factor, kMinZoom, kMaxZoom);
    const QPointF imagePoint = (at - offset_) / zoom_;
    zoom_ = z;
    offset_ = at - imagePoint * zoom_;
    fitted_ = false;
    update();
}

void GisViewer::panBy(const QPointF& delta) {
    if (image_.isNull()) return;
    offset_ += delta;
    fitted_ = false;
    update();
}

void GisViewer::placeButton() {
    const QSize s = open_->sizeHint();
    open_->setGeometry(16, std::min(height() - s.height() - 8, 16 + 5 * fontMetrics().height() + 8), s.width(), s.height());
}

void GisViewer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (fitted_) fit();
    placeButton();
}

void GisViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (content_ == Content::Image && !image_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
        const QRectF target(offset_, QSizeF(image_.width() * zoom_, image_.height() * zoom_));
        p.drawImage(target, image_);
        return;
    }
    p.setPen(Qt::black);
    const QRect box = rect().adjusted(16, 16, -16, -16);
    if (content_ == Content::Gdb) {
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, infoText());
        const int below = open_->geometry().bottom() + 12;
        QString rest = noReaderText();
        if (!status_.isEmpty()) rest += QStringLiteral("\n") + status_;
        p.setPen(Qt::darkGray);
        p.drawText(QRect(box.left(), below, box.width(), std::max(0, box.bottom() - below)),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, rest);
        return;
    }
    if (!status_.isEmpty()) p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, status_);
}

void GisViewer::wheelEvent(QWheelEvent* e) {
    if (content_ != Content::Image) return QWidget::wheelEvent(e);
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0) zoomBy(std::pow(1.25, steps), e->position());
    e->accept();
}

void GisViewer::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (content_ == Content::Image && e->button() == Qt::LeftButton) {
        dragging_ = true;
        dragFrom_ = e->position();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(e);
}

void GisViewer::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_) {
        panBy(e->position() - dragFrom_);
        dragFrom_ = e->position();
    }
    QWidget::mouseMoveEvent(e);
}

void GisViewer::mouseReleaseEvent(QMouseEvent* e) {
    if (dragging_ && e->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
    }
    QWidget::mouseReleaseEvent(e);
}

void GisViewer::mouseDoubleClickEvent(QMouseEvent* e) {
    if (content_ == Content::Image) fit();
    QWidget::mouseDoubleClickEvent(e);
}

void GisViewer::keyPressEvent(QKeyEvent* e) {
    if (content_ == Content::Image) {
        switch (e->key()) {
        case Qt::Key_Plus: case Qt::Key_Equal: zoomBy(1.25); return;
        case Qt::Key_Minus: zoomBy(0.8); return;
        case Qt::Key_0: fit(); return;
        default: break;
        }
    }
    QWidget::keyPressEvent(e);
}
