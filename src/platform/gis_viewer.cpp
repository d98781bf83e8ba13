#include "platform/gis_viewer.h"

#include "platform/gis_read_process.h"
#include "platform/gis_reader.h"
#include "platform/gis_render.h"
#include "platform/image_loader.h"
#include "platform/launcher.h"
#include "platform/vz_error.h"
#include "platform/work_copy.h"

#include <ogr_spatialref.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace {

constexpr double kWheelStep = 1.25;
constexpr int kClickSlop = 4;          // a press and release closer than this is a click
constexpr double kPickPixels = 5.0;    // how near a click must come to a point or line
constexpr qint64 kUnderlayPixels = 24'000'000;   // a larger picture is laid under the drawing reduced

QString coordinate(double v, int decimals = 2) { return QLocale(QLocale::English).toString(v, 'f', decimals); }

int footHeight(const QFontMetrics& fm) { return fm.height() + 6; }

// A text in which a line may break anywhere in a run of characters too long for a line of the
// attribute box (a value of one long word): a zero-width space after every few characters of it.
QString breakable(const QString& text) {
    constexpr int kRun = 24;
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kRun && !c.isLowSurrogate()) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}
double scaleBarLength(double scale);
bool inDegrees(const Gis::Model& m);
QRectF viewExtent(const QRectF& e, bool degrees);

} // namespace

GisViewer::GisViewer(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("GisViewer"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    font_ = font();

    open_ = new QPushButton(QStringLiteral("GDB 프로그램에서 열기"), this);
    open_->setFocusPolicy(Qt::NoFocus);
    open_->hide();
    connect(open_, &QPushButton::clicked, this, [this] {
        QString why;
        if (!openInProgram(&why)) {
            status_ = why;
            update();
        }
    });

    layers_ = new QListWidget(this);
    layers_->setObjectName(QStringLiteral("gisLayers"));
    layers_->setFocusPolicy(Qt::NoFocus);
    // (a light ground through the palette, not a style sheet: under a style sheet some styles draw
    // every check box as a dark square, on or off)
    QPalette ground = layers_->palette();
    ground.setColor(QPalette::Base, QColor(255, 255, 255, 225));
    layers_->setPalette(ground);
    layers_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layers_->setTextElideMode(Qt::ElideMiddle);   // a narrow panel shortens long names (the tip has them whole)
    layers_->hide();
    connect(layers_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int i = layers_->row(item);
        if (i >= 0 && std::size_t(i) < visible_.size()) {
            const bool on = item->checkState() == Qt::Checked;
            if (visible_[i] == on) return;
            visible_[i] = on;
            if (!on && selected_.layer == i) selectAt(QPointF(-1e9, -1e9));
            scheduleRender();
        }
    });

    // The attribute box: its text wrapped within the width the box is given, and scrolled when it
    // is taller than the room it has.
    attributeBox_ = new QScrollArea(this);
    attributeBox_->setObjectName(QStringLiteral("gisAttributes"));
    attributeBox_->setFrameShape(QFrame::Box);
    attributeBox_->setFocusPolicy(Qt::NoFocus);
    attributeBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    attributeBox_->setWidgetResizable(true);
    QPalette paper = attributeBox_->palette();
    paper.setColor(QPalette::Window, QColor(255, 255, 240, 235));
    paper.setColor(QPalette::WindowText, QColor(128, 128, 128));
    attributeBox_->setPalette(paper);
    attributeBox_->viewport()->setAutoFillBackground(true);
    attributes_ = new QLabel(attributeBox_);
    attributes_->setObjectName(QStringLiteral("gisAttributeText"));
    attributes_->setTextFormat(Qt::PlainText);
    attributes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    attributes_->setWordWrap(true);
    attributes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    attributes_->setMargin(4);
    QPalette ink = attributes_->palette();
    ink.setColor(QPalette::WindowText, Qt::black);
    attributes_->setPalette(ink);
    attributeBox_->setWidget(attributes_);
    attributeBox_->hide();

    reader_ = new GisReadProcess(this);
    connect(reader_, &GisReadProcess::finished, this, &GisViewer::readFinished);
    connect(reader_, &GisReadProcess::attributesReady, this, &GisViewer::attributesReady);
    imageWatch_ = new QFutureWatcher<QImage>(this);
    renderWatch_ = new QFutureWatcher<Frame>(this);
    connect(renderWatch_, &QFutureWatcher<Frame>::finished, this, &GisViewer::renderFinished);

    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    show();
}

GisViewer::~GisViewer() {
    stopRead();
    if (renderCancel_) renderCancel_->store(true);
    renderWatch_->waitForFinished();
    imageWatch_->waitForFinished();
}

QString GisViewer::readingText() { return QStringLiteral("GDB파일을 읽는 중입니다..."); }
QColor GisViewer::layerColor(int layer) { return GisRender::layerColor(layer); }
QColor GisViewer::fillColor(int layer) { return GisRender::fillColor(layer); }

bool GisViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// ---- imports ------------------------------------------------------------------------------------

void GisViewer::stopRead() {
    // The reader process is killed, not waited for: whatever it is stuck in, the window goes on.
    // The work copy may be replaced at once (the new copy is a new file; the old one stays whole
    // for a reader that still has it open until it is gone).
    reader_->stop();
    attributeRequest_ = -1;
}

void GisViewer::clearAll() {
    stopRead();
    // A copy of the work file under way is given up, not waited for (a file on a share that has
    // stopped answering may keep it in a read for long): it leaves nothing behind.
    if (copyCancel_) copyCancel_->store(true);
    copyCancel_.reset();
    copying_ = false;
    ++copySerial_;
    forgetImage();
    content_ = Content::None;
    gdbImported_ = false;
    path_.clear();
    name_.clear();
    status_.clear();
    detail_.clear();
    model_.reset();
    visible_.clear();
    frame_ = Frame();
    firstDrawingPending_ = false;
    fitted_ = true;
    scale_ = 1.0;
    center_ = QPointF();
    pressed_ = dragging_ = false;
    selected_ = Gis::Hit{};
    attributeText_.clear();
    attributeBox_->hide();
    layers_->clear();
    layers_->hide();
    open_->hide();
    if (renderCancel_) renderCancel_->store(true);
    contentSerial_ = renderSerial_;   // a picture of what was shown before is not shown again
}

bool GisViewer::importGdbFile(const QString& path, const QString& shownAs, QString* why) {
    clearAll();
    const QFileInfo handed(path);
    const QFileInfo shown(shownAs.isEmpty() ? path : shownAs);
    if (!handed.isFile()) {
        status_ = ImageLoader::badFileMessage();
        detail_ = QStringLiteral("missing: %1").arg(path);
        if (why) *why = status_;
        update();
        return false;
    }
    content_ = Content::Gdb;
    gdbImported_ = true;
    path_ = handed.absoluteFilePath();
    name_ = shown.fileName();
    open_->setVisible(offerProgram_);
    placeChildren();

    reader_->start(path_);
    update();
    return true;
}

bool GisViewer::importGdbCopy(const QString& source, const QString& workCopy, QString* why) {
    clearAll();
    const QFileInfo given(source);
    auto refuse = [&](const QString& detail) {
        status_ = ImageLoader::badFileMessage();
        detail_ = detail;
        if (why) *why = status_;
        update();
        return false;
    };
    if (!given.isFile()) return refuse(QStringLiteral("missing: %1").arg(source));
    // A file larger than the reader reads is refused before a byte of it is copied.
    if (given.size() > GisReader::kMaxFileBytes)
        return refuse(QStringLiteral("a file of %1 bytes (at most %2)").arg(given.size()).arg(GisReader::kMaxFileBytes));
    content_ = Content::Gdb;
    gdbImported_ = true;
    path_ = QFileInfo(workCopy).absoluteFilePath();
    name_ = given.fileName();
    open_->setVisible(offerProgram_);
    placeChildren();

    // The copy runs on a thread of its own that nothing waits for; its end comes back through the
    // application object (which outlives every viewer) to this viewer, if it is still there.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    copyCancel_ = cancel;
    copying_ = true;
    const int serial = ++copySerial_;
    const QPointer<GisViewer> self(this);
    const QString from = given.absoluteFilePath(), to = path_;
    try {
        std::thread([from, to, cancel, self, serial] {
            QString failure;
            const bool ok = WorkCopy::copy(from, to, *cancel, &failure);
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [self, serial, ok, failure] {
                        if (self) self->copyFinished(serial, ok, failure);
                    }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {   // no thread to be had: said as a file that cannot be read
        QMetaObject::invokeMethod(this, [this, serial] { copyFinished(serial, false, QStringLiteral("no thread for the work copy")); },
                                  Qt::QueuedConnection);
    }
    update();
    return true;
}

void GisViewer::copyFinished(int serial, bool ok, const QString& why) {
    if (serial != copySerial_ || !copying_) return;   // given up: another file, or closed
    copying_ = false;
    copyCancel_.reset();
    if (!ok) return showFailure(why);
    reader_->start(path_);
}

void GisViewer::readFinished(bool ok) {
    if (content_ != Content::Gdb || model_) return;
    if (!ok) {
        showFailure(reader_->error());
        return;
    }
    model_ = reader_->model();
    visible_.assign(model_->layers.size(), true);
    placeCorners();   // a picture given before the drawing was read
    buildLayerList();
    firstDrawingPending_ = true;   // (a model read always has something to draw)
    fit();
}

void GisViewer::showFailure(const QString& why) {
    content_ = Content::None;
    model_.reset();
    status_ = ImageLoader::badFileMessage();
    detail_ = why;
    update();
    Q_EMIT importFailed(status_);
}

bool GisViewer::importImageFile(const QString& path, QString* why) { return importImageFile(path, std::nullopt, 0, why); }

void GisViewer::forgetImage() {
    ++imageSerial_;   // (a decode under way is not shown)
    imageWatch_->disconnect(this);
    imageLoading_ = false;
    image_ = QImage();
    imageReduction_ = 1;
    imageFullSize_ = QSize();
    corners_.reset();
    placedCorners_.reset();
    cornerEpsg_ = 0;
    overlayNote_.clear();
}

void GisViewer::clearImage() {
    forgetImage();
    if (content_ == Content::Image) {
        clearAll();
        update();
        return;
    }
    placeChildren();
    if (fitted_) fit();
    else scheduleRender();
    update();
}

// The corners of the picture laid under the drawing, in the drawing's system: as given when they
// are in it already; else transformed from their own (both known by their EPSG codes, so nothing of
// the file is read here). Where that cannot be done the picture is fitted to the drawing instead,
// and the note over the foot says why.
void GisViewer::placeCorners() {
    placedCorners_.reset();
    overlayNote_.clear();
    if (!corners_ || content_ != Content::Gdb || !model_ || model_->vertices == 0) return;
    const bool degrees = inDegrees(*model_);
    const int from = cornerEpsg_ > 0 ? cornerEpsg_ : degrees ? kSurveyRecordsEpsg : 0;
    const int to = model_->srsEpsg;
    const bool undefined = model_->srsName.isEmpty();
    if (from == 0 || from == to || (undefined && !degrees)) {
        placedCorners_ = corners_;   // the survey records' system is the drawing's
        return;
    }
    const QString cannot = QStringLiteral("도면의 모서리 좌표를 이 파일의 좌표계로 바꿀 수 없어 도면을 파일의 범위에 맞추어 놓았습니다.");
    if (to == 0) {
        overlayNote_ = cannot;
        return;
    }
    OGRSpatialReference a, b;
    if (a.importFromEPSG(from) != OGRERR_NONE || b.importFromEPSG(to) != OGRERR_NONE) {
        overlayNote_ = cannot;
        return;
    }
    a.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    b.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&a, &b));
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = (*corners_)[std::size_t(i)].x();
        y[i] = (*corners_)[std::size_t(i)].y();
    }
    int ok[4] = {0, 0, 0, 0};
    if (!ct || !ct->Transform(4, x, y, nullptr, ok) || !(ok[0] && ok[1] && ok[2] && ok[3])) {
        overlayNote_ = cannot;
        return;
    }
    Corners placed;
    for (int i = 0; i < 4; ++i) placed[std::size_t(i)] = QPointF(x[i], y[i]);
    placedCorners_ = placed;
}

bool GisViewer::importImageFile(const QString& path, const std::optional<Corners>& corners, int cornerEpsg, QString* why) {
    // With a drawing shown (or on its way) the picture goes under it; else it replaces what is shown.
    const bool underDrawing = content_ == Content::Gdb;
    if (!underDrawing) clearAll();
    else forgetImage();   // (the picture laid under it before)
    ImageLoader::Probe probe;
    try {
        probe = ImageLoader::probe(path);
    } catch (const VzError& e) {
        if (!underDrawing) status_ = e.text();
        if (why) *why = e.text();
        update();
        scheduleRender();
        return false;
    }
    if (!underDrawing) {
        content_ = Content::Image;
        const QFileInfo fi(path);
        path_ = fi.absoluteFilePath();
        name_ = fi.fileName();
    }
    corners_ = corners;
    cornerEpsg_ = cornerEpsg;
    placeCorners();
    imageFullSize_ = probe.size;
    int reduction = 1;
    while (reduction < 8 && qint64(probe.size.width() / reduction) * (probe.size.height() / reduction) > kUnderlayPixels) reduction *= 2;
    imageReduction_ = reduction;
    imageLoading_ = true;
    const int serial = imageSerial_;
    connect(imageWatch_, &QFutureWatcher<QImage>::finished, this, [this, serial] { imageFinished(serial); });
    imageWatch_->setFuture(QtConcurrent::run([path, reduction, probe]() -> QImage {
        try {
            QImage img = reduction == 1 ? ImageLoader::load(path, 0, probe) : ImageLoader::loadScaled(path, reduction, 0, probe);
            if (img.format() != QImage::Format_ARGB32_Premultiplied && img.format() != QImage::Format_RGB32)
                img = img.convertToFormat(QImage::Format_RGB32);
            return img;
        } catch (const VzError&) {
            return QImage();
        }
    }));
    update();
    return true;
}

void GisViewer::imageFinished(int serial) {
    imageWatch_->disconnect(this);
    if (serial != imageSerial_) return;
    imageLoading_ = false;
    image_ = imageWatch_->result();
    if (image_.isNull()) {
        if (content_ == Content::Image) {
            content_ = Content::None;
            status_ = ImageLoader::badFileMessage();
        }
        update();
        return;
    }
    if (content_ == Content::Image) fit();
    else scheduleRender();
}

void GisViewer::closeGdbFile() {
    clearAll();
    update();
}

void GisViewer::closeViewer() {
    clearAll();
    hide();
}

bool GisViewer::isBusy() const {
    // (a future that has ended may not yet have told its watcher: the flags stay up until it has)
    return copying_ || (reader_->reading() && content_ == Content::Gdb) || attributeRequest_ >= 0 || imageLoading_ || rendering_ || renderPending_;
}

bool GisViewer::waitForDrawing(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (isBusy()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (renderWatch_->isRunning() || imageWatch_->isRunning()) QThread::msleep(1);
    }
    return true;
}

bool GisViewer::openInProgram(QString* why) {
    if (!gdbImported_) {
        if (why) *why = QStringLiteral("GDB파일이 열려 있지 않습니다.");
        return false;
    }
    if (copying_) {   // (the work copy is not whole yet)
        if (why) *why = readingText();
        return false;
    }
    if (!Launcher::isRunnable(program_)) {
        if (why) *why = QStringLiteral("환경설정에서 GDB 뷰어 경로를 지정하십시오!.");
        return false;
    }
    return Launcher::startProgram(program_, {path_}, why);
}

// ---- the view -----------------------------------------------------------------------------------

QTransform GisViewer::imageToWorld() const {
    if (image_.isNull() && imageFullSize_.isEmpty()) return QTransform();
    const QSizeF full = imageFullSize_.isEmpty() ? QSizeF(image_.size()) : QSizeF(imageFullSize_);
    if (content_ != Content::Gdb || !model_ || model_->vertices == 0)
        return QTransform(1, 0, 0, -1, 0, 0);   // the picture alone: its pixels, north up
    if (placedCorners_) {
        const QPolygonF from({QPointF(0, 0), QPointF(full.width(), 0), QPointF(full.width(), full.height()), QPointF(0, full.height())});
        const Corners& c = *placedCorners_;
        const QPolygonF to({c[0], c[1], c[3], c[2]});
        QTransform t;
        if (QTransform::quadToQuad(from, to, t)) return t;
    }
    // Fitted into the drawing's extents, the aspect kept.
    const QRectF e = viewExtent(model_->extent, inDegrees(*model_));
    const double ew = e.width(), eh = e.height();
    const double k = std::min(ew / full.width(), eh / full.height());
    const double x0 = e.left() + (ew - full.width() * k) / 2, yTop = e.bottom() - (eh - full.height() * k) / 2;
    return QTransform(k, 0, 0, -k, x0, yTop);
}

QRectF GisViewer::worldExtent() const {
    QRectF r;
    bool any = false;
    if (model_ && model_->vertices > 0) {
        r = model_->extent;
        any = true;
    }
    if (!image_.isNull() || (!imageFullSize_.isEmpty() && content_ == Content::Image)) {
        const QSizeF full = imageFullSize_.isEmpty() ? QSizeF(image_.size()) : QSizeF(imageFullSize_);
        const QRectF pic = imageToWorld().map(QPolygonF(QRectF(QPointF(0, 0), full))).boundingRect();
        if (content_ == Content::Image || !any) {
            r = pic;
            any = true;
        }
    }
    return any ? viewExtent(r, content_ == Content::Gdb && model_ && model_->vertices > 0 && inDegrees(*model_)) : QRectF();
}

bool GisViewer::hasContent() const { return (model_ && model_->vertices > 0) || !image_.isNull(); }

void GisViewer::fit() {
    fitted_ = true;
    const QRectF e = worldExtent();   // never thinner than its floor when there is anything
    if (width() > 0 && height() > 0 && e.width() > 0 && e.height() > 0) {
        // A picture alone fills the panel; a drawing takes the largest view in the room the foot
        // and the corner controls leave, a little inside it.
        const bool picture = content_ == Content::Image;
        const std::vector<QRectF> areas = picture ? std::vector<QRectF>{QRectF(rect())} : fitAreas();
        QRectF area = rect();
        double best = 0;
        for (const QRectF& a : areas) {
            const double s = std::min(a.width() / e.width(), a.height() / e.height());
            if (s > best) {
                best = s;
                area = a;
            }
        }
        scale_ = best * (picture ? 1.0 : 0.94);
        if (!(scale_ > 0) || !std::isfinite(scale_)) {
            scale_ = 1.0;
            area = rect();
        }
        // The extent's middle at the middle of its area.
        center_ = QPointF(e.center().x() - (area.center().x() - width() / 2.0) / scale_,
                          e.center().y() + (area.center().y() - height() / 2.0) / scale_);
        if (!attributeBox_->isHidden()) placeAttributes();   // the clicked feature has moved
    }
    scheduleRender();
    update();
}

std::vector<QRectF> GisViewer::fitAreas() const {
    // Above the foot and the note, and clear of the layer list (top left) and the program's button
    // (top right), each with a gap: below both, between them, or beside the one and below the
    // other. With neither shown all four are the whole panel above the foot.
    constexpr double gap = 4;
    const double bottom = height() - bottomBand();
    const QRectF list = layers_->isHidden() ? QRectF() : QRectF(layers_->geometry()).adjusted(-gap, -gap, gap, gap);
    const QRectF button = open_->isHidden() ? QRectF() : QRectF(open_->geometry()).adjusted(-gap, -gap, gap, gap);
    const double listRight = list.isNull() ? 0 : list.right(), listBottom = list.isNull() ? 0 : list.bottom();
    const double buttonLeft = button.isNull() ? width() : button.left(), buttonBottom = button.isNull() ? 0 : button.bottom();
    std::vector<QRectF> areas;
    for (const QRectF& a : {QRectF(QPointF(0, std::max(listBottom, buttonBottom)), QPointF(width(), bottom)),
                            QRectF(QPointF(listRight, 0), QPointF(buttonLeft, bottom)),
                            QRectF(QPointF(listRight, buttonBottom), QPointF(width(), bottom)),
                            QRectF(QPointF(0, listBottom), QPointF(buttonLeft, bottom))})
        if (a.width() >= 1 && a.height() >= 1) areas.push_back(a);
    return areas;
}

QPointF GisViewer::worldAt(const QPointF& w) const {
    return QPointF(center_.x() + (w.x() - width() / 2.0) / scale_, center_.y() - (w.y() - height() / 2.0) / scale_);
}

QPointF GisViewer::widgetAt(const QPointF& world) const {
    return QPointF((world.x() - center_.x()) * scale_ + width() / 2.0, (center_.y() - world.y()) * scale_ + height() / 2.0);
}

void GisViewer::zoomBy(double factor, const QPointF& around) {
    if (!hasContent() || !(factor > 0)) return;
    const QPointF at = around.x() < 0 ? QPointF(width() / 2.0, height() / 2.0) : around;
    const QPointF world = worldAt(at);
    // From 64 times the extent's size across the panel down to a 100,000th of it (the extent is
    // the drawing's own, however small: a parcel in degrees is 0.001 across).
    const QRectF e = worldExtent();
    const double fitScale = std::max(width(), height()) / std::max(e.width(), e.height());
    if (!(fitScale > 0) || !std::isfinite(fitScale)) return;
    scale_ = std::clamp(scale_ * factor, fitScale / 64.0, fitScale * 100000.0);
    // The world point under `at` stays under it.
    center_ = QPointF(world.x() - (at.x() - width() / 2.0) / scale_, world.y() + (at.y() - height() / 2.0) / scale_);
    fitted_ = false;
    scheduleRender();
    update();
}

void GisViewer::panBy(const QPointF& delta) {
    if (!hasContent()) return;
    center_ -= QPointF(delta.x() / scale_, -delta.y() / scale_);
    fitted_ = false;
    update();
}

void GisViewer::setLayerVisible(int layer, bool on) {
    if (layer < 0 || layer >= layers_->count()) return;
    layers_->item(layer)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool GisViewer::layerVisible(int layer) const {
    return layer >= 0 && std::size_t(layer) < visible_.size() && visible_[layer];
}

void GisViewer::buildLayerList() {
    const QSignalBlocker block(layers_);
    layers_->clear();
    if (!model_) return;
    for (std::size_t i = 0; i < model_->layers.size(); ++i) {
        const Gis::Layer& l = model_->layers[i];
        QPixmap swatch(12, 12);
        swatch.fill(layerColor(int(i)));
        // the features drawn (rows without a shape are counted over the foot)
        auto* item = new QListWidgetItem(QIcon(swatch), QStringLiteral("%1 (%2)").arg(layerName(int(i))).arg(l.features()), layers_);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Checked);
        item->setToolTip(item->text() + QStringLiteral("\n") + l.geometryType + (l.srsName.isEmpty() ? QString() : QStringLiteral("\n") + l.srsName));
    }
    layers_->setVisible(!model_->layers.empty());
    placeChildren();
}

QString GisViewer::layerName(int layer) const {
    if (!model_ || layer < 0 || std::size_t(layer) >= model_->layers.size()) return QString();
    const QString& name = model_->layers[std::size_t(layer)].name;
    // A layer the reader named after the file it read (a GeoJSON's, read from the work copy) is
    // named after the file the clerk chose.
    const QString read = QFileInfo(path_).completeBaseName(), chosen = QFileInfo(name_).completeBaseName();
    if (!read.isEmpty() && !chosen.isEmpty() && name.compare(read, Qt::CaseInsensitive) == 0) return Gis::cutText(chosen, Gis::kMaxNameChars);
    return name;
}

void GisViewer::placeChildren() {
    const QSize b = open_->sizeHint();
    open_->setGeometry(width() - b.width() - 8, 8, b.width(), b.height());
    if (layers_->count() > 0) {
        int w = 120;
        for (int i = 0; i < layers_->count(); ++i)
            w = std::max(w, layers_->fontMetrics().horizontalAdvance(layers_->item(i)->text()) + 48);
        w = std::min(w, std::max(120, width() / 3));
        const int rowH = std::max(layers_->sizeHintForRow(0), layers_->fontMetrics().height() + 4);
        const int h = std::min(rowH * layers_->count() + 2 * layers_->frameWidth() + 2, std::max(40, height() / 2));
        layers_->setGeometry(8, 8, w, h);
    }
    if (!attributeBox_->isHidden()) placeAttributes();
}

void GisViewer::placeAttributes() {
    // In the corner where it hides least: of the four (top right below the button, top left below
    // the layer list, the bottom ones above the foot and the scale bar) those clear of the list and
    // the button, the one over the least of the clicked feature and its outline, then of the
    // drawing; the top right when they are alike.
    constexpr int gap = 8;
    const bool drawn = content_ == Content::Gdb && model_ && model_->vertices > 0;
    const int bottom = height() - (drawn ? bottomBand() : 0);
    // As wide as its widest line, up to half the panel (at least 200 pixels, at most 520); as
    // tall as its text at that width, up to the room there is (then it scrolls).
    const int frame = 2 * attributeBox_->frameWidth();
    const int most = std::max(1, std::min(width() - 2 * gap, std::clamp(width() / 2, 200, 520)));
    int w = std::min(most, attributeWidth_ + 2 * attributes_->margin() + frame + 4);
    int h = attributes_->heightForWidth(w - frame) + frame;
    const int room = std::max(1, bottom - 2 * gap);
    if (h > room) {
        h = room;
        w = std::min(most, w + attributeBox_->verticalScrollBar()->sizeHint().width());
    }
    const QRect list = layers_->isHidden() ? QRect() : layers_->geometry();
    const QRect button = open_->isHidden() ? QRect() : open_->geometry();
    const int barRoom = drawn ? fontMetrics().height() + 12 : 0;
    const int right = std::max(gap, width() - w - gap);
    const QPoint corners[] = {QPoint(right, button.isNull() ? gap : button.bottom() + 1 + gap),
                              QPoint(gap, list.isNull() ? gap : list.bottom() + 1 + gap),
                              QPoint(right, std::max(gap, bottom - h - gap)),
                              QPoint(gap, std::max(gap, bottom - h - gap - barRoom))};

    auto worldBox = [this](const QRectF& b) {   // x east, y north -> widget
        return QRectF(widgetAt(QPointF(b.left(), b.bottom())), widgetAt(QPointF(b.right(), b.top()))).normalized();
    };
    QRectF feature, drawing;
    if (drawn) {
        drawing = worldBox(model_->extent).intersected(rect());
        if (selected_.layer >= 0 && std::size_t(selected_.layer) < model_->layers.size()) {
            const Gis::Layer& l = model_->layers[std::size_t(selected_.layer)];
            if (selected_.feature >= 0 && selected_.feature < l.features())
                feature = worldBox(l.featureBox(selected_.feature)).adjusted(-gap, -gap, gap, gap).intersected(rect());
        }
    }
    auto hidden = [](const QRectF& box, const QRectF& what) {
        const QRectF i = box.intersected(what);
        return i.isEmpty() ? 0LL : std::llround(i.width() * i.height());
    };
    QRect place(corners[2], QSize(w, h));   // (the bottom right has the room: h is at most that)
    std::pair<long long, long long> least(-1, -1);
    for (const QPoint& c : corners) {
        const QRect box(c, QSize(w, h));
        if (box.intersects(list) || box.intersects(button) || box.bottom() >= bottom - gap + 1) continue;
        const std::pair<long long, long long> hides(hidden(box, feature), hidden(box, drawing));
        if (least.first < 0 || hides < least) {
            least = hides;
            place = box;
        }
    }
    attributeBox_->setGeometry(place);
}

void GisViewer::selectAt(const QPointF& widgetPoint) {
    selected_ = Gis::Hit{};
    attributeText_.clear();
    attributeRequest_ = -1;
    if (model_ && rect().contains(widgetPoint.toPoint())) {
        selected_ = Gis::hitTest(*model_, visible_, worldAt(widgetPoint), kPickPixels / scale_);
        if (selected_.layer >= 0) {
            attributeText_ = featureTitle(selected_);
            const Gis::Layer& l = model_->layers[selected_.layer];
            // The fields come from the reader process when it answers (the reader that read the
            // file, or a new one that opens it again for them).
            attributeRequest_ = reader_->requestAttributes(selected_.layer, l.fid[selected_.feature]);
            attributeText_ += QStringLiteral("\n") + (attributeRequest_ >= 0 ? attributesLoadingText() : attributesMissingText());
        }
    }
    showAttributeText();
}

void GisViewer::attributesReady(int serial, const QList<QPair<QString, QString>>& attributes, int more) {
    if (serial != attributeRequest_) return;   // a feature clicked before the last one
    attributeRequest_ = -1;
    if (selected_.layer < 0 || !model_) return;
    // (the reader has cut every name and value and sent a bounded number of fields; cut here all
    // the same, so that nothing laid out on the window thread grows with the file)
    QStringList lines{featureTitle(selected_)};
    if (attributes.isEmpty()) lines << attributesMissingText();
    for (qsizetype i = 0; i < attributes.size() && i < Gis::kMaxAttributeFields; ++i)
        lines << Gis::cutText(attributes[i].first, Gis::kMaxNameChars + Gis::kCutRoom) + QStringLiteral(" : ")
                 + Gis::cutText(attributes[i].second, Gis::kMaxValueChars + Gis::kCutRoom);
    const qint64 rest = qint64(std::max(0, more)) + std::max<qsizetype>(0, attributes.size() - Gis::kMaxAttributeFields);
    if (rest > 0) lines << QStringLiteral("외 %1개 항목").arg(QLocale(QLocale::English).toString(rest));
    attributeText_ = lines.join(QLatin1Char('\n'));
    showAttributeText();
}

void GisViewer::showAttributeText() {
    attributes_->setText(breakable(attributeText_));
    // (measured once per text: the box is placed again at every fit)
    const QFontMetrics fm = attributes_->fontMetrics();
    attributeWidth_ = 0;
    for (const QString& line : attributeText_.split(QLatin1Char('\n'))) attributeWidth_ = std::max(attributeWidth_, fm.horizontalAdvance(line));
    attributeBox_->setVisible(!attributeText_.isEmpty());
    attributeBox_->verticalScrollBar()->setValue(0);
    placeChildren();
    update();
}

QString GisViewer::featureTitle(const Gis::Hit& hit) const {
    if (!model_ || hit.layer < 0 || std::size_t(hit.layer) >= model_->layers.size()) return QString();
    const Gis::Layer& l = model_->layers[std::size_t(hit.layer)];
    return layerName(hit.layer) + QStringLiteral(" #") + QString::number(l.fid[std::size_t(hit.feature)]);
}

QString GisViewer::attributesLoadingText() { return QStringLiteral("속성을 읽는 중입니다..."); }
QString GisViewer::attributesMissingText() { return QStringLiteral("속성을 읽을 수 없습니다."); }

QString GisViewer::attributeText() const { return attributeText_; }

QString GisViewer::footText() const {
    if (!model_ || model_->vertices == 0) return QString();
    QString where;
    if (cursor_.x() >= 0 && rect().contains(cursor_.toPoint())) {
        // To the pixel: at least micro-degrees or centimetres, more when zoomed in that far.
        const QPointF w = worldAt(cursor_);
        const int pixelDigits = int(std::ceil(std::log10(std::max(scale_, 1.0))));
        if (inDegrees(*model_)) {
            const int d = std::clamp(pixelDigits, 6, 12);
            where = QStringLiteral("위도 %1  경도 %2").arg(coordinate(w.y(), d), coordinate(w.x(), d));
        } else {   // survey records write X for north and Y for east
            const int d = std::clamp(pixelDigits, 2, 6);
            where = QStringLiteral("X %1  Y %2").arg(coordinate(w.y(), d), coordinate(w.x(), d));
        }
    }
    const QString srs = model_->srsName.isEmpty() ? QStringLiteral("좌표계 정보 없음") : model_->srsName;
    return where.isEmpty() ? srs : where + QStringLiteral("   ") + srs;
}

namespace {
// The scale bar: 1, 2 or 5 times a power of ten world units, about 100 pixels long.
double scaleBarLength(double scale) {
    const double want = 100.0 / scale;
    const double p = std::pow(10.0, std::floor(std::log10(want)));
    double len = p;
    for (const double k : {1.0, 2.0, 5.0, 10.0})
        if (k * p <= want * 1.5) len = k * p;
    return len;
}
// Its length written out with the decimals it has: "0.0005", never "5e-04" or "0.00050000001".
QString barNumber(double len) {
    const int decimals = std::clamp(int(std::ceil(-std::log10(len) - 1e-9)), 0, 15);
    return QString::number(len, 'f', decimals);
}
bool inDegrees(const Gis::Model& m) {
    return m.geographic && std::abs(m.extent.left()) <= 360 && std::abs(m.extent.right()) <= 360;
}
// The extent a fit shows, in the file's own units: the drawing's own however small, down to a
// floor far below a millimetre and a billionth of a degree (yet far above the rounding of
// coordinates of that size); a lone point, or points all on one spot, in a view some 100 m across.
QRectF viewExtent(const QRectF& e, bool degrees) {
    const double magnitude = std::max({std::abs(e.left()), std::abs(e.right()), std::abs(e.top()), std::abs(e.bottom()), 1.0});
    const double floor = magnitude * 1e-11;
    if (e.width() >= floor && e.height() >= floor) return e;
    double w = std::max(e.width(), floor), h = std::max(e.height(), floor);
    if (e.width() < floor && e.height() < floor) w = h = degrees ? 0.001 : 100.0;
    return QRectF(e.center().x() - w / 2, e.center().y() - h / 2, w, h);
}
} // namespace

QString GisViewer::scaleBarText() const {
    if (!model_ || model_->vertices == 0 || !(scale_ > 0)) return QString();
    const double len = scaleBarLength(scale_);
    if (inDegrees(*model_)) return barNumber(len) + QStringLiteral("°");
    if (len >= 1000) return barNumber(len / 1000) + QStringLiteral(" km");
    return barNumber(len) + QStringLiteral(" m");
}

QString GisViewer::leftOutText() const {
    QStringList lines;
    if (model_) lines << leftOutText(*model_);
    if (!overlayNote_.isEmpty()) lines << overlayNote_;
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

QString GisViewer::leftOutText(const Gis::Model& m) {
    const QLocale numbers(QLocale::English);   // 1,234
    QStringList lines;
    if (const std::int64_t features = m.featuresOutOfRange + m.featuresBroken; features > 0) {
        QStringList why;
        if (m.featuresOutOfRange > 0) why << QStringLiteral("잘못된 좌표 %1").arg(numbers.toString(qint64(m.featuresOutOfRange)));
        if (m.featuresBroken > 0) why << QStringLiteral("손상된 도형 %1").arg(numbers.toString(qint64(m.featuresBroken)));
        lines << QStringLiteral("온전히 그리지 못한 도형 %1개 (%2)").arg(numbers.toString(qint64(features)), why.join(QStringLiteral(", ")));
    }
    if (m.featuresWithoutShape > 0)
        lines << QStringLiteral("도형이 없는 객체 %1개").arg(numbers.toString(qint64(m.featuresWithoutShape)));
    // Layers by name, the first few; the rest counted.
    auto named = [&](const QStringList& names, std::int64_t count) {
        constexpr int kNamed = 5;
        QStringList shown = names.mid(0, kNamed);
        if (count > shown.size()) shown << QStringLiteral("외 %1개").arg(numbers.toString(qint64(count - shown.size())));
        return shown.join(QStringLiteral(" / "));
    };
    if (const std::int64_t n = std::max<std::int64_t>(m.leftOutLayerCount, m.leftOutLayers.size()); n > 0)
        lines << QStringLiteral("그리지 못한 레이어 %1개: %2").arg(numbers.toString(qint64(n)), named(m.leftOutLayers, n));
    // Beside layers in a defined system, those without one are drawn as their coordinates stand.
    if (const std::int64_t n = std::max<std::int64_t>(m.undefinedSrsLayerCount, m.undefinedSrsLayers.size()); n > 0 && !m.srsName.isEmpty())
        lines << QStringLiteral("좌표계가 없어 좌표 그대로 그린 레이어 %1개: %2").arg(numbers.toString(qint64(n)), named(m.undefinedSrsLayers, n));
    return lines.join(QLatin1Char('\n'));
}

int GisViewer::noteHeight() const {
    const QString note = leftOutText();
    if (note.isEmpty() || width() <= 16) return 0;
    const int h = fontMetrics().boundingRect(QRect(0, 0, width() - 16, 100000), Qt::TextWordWrap, note).height() + 6;
    return std::min(h, height() / 4);
}

int GisViewer::bottomBand() const { return footHeight(fontMetrics()) + noteHeight(); }

// ---- drawing ------------------------------------------------------------------------------------

void GisViewer::scheduleRender() {
    if (!hasContent() || width() <= 0 || height() <= 0) {
        renderPending_ = false;
        return;
    }
    renderPending_ = true;
    if (rendering_) {
        if (renderCancel_) renderCancel_->store(true);   // its view is stale: the next one starts when it stops
        return;
    }
    QMetaObject::invokeMethod(this, &GisViewer::startRender, Qt::QueuedConnection);
}

void GisViewer::startRender() {
    if (!renderPending_ || rendering_) return;
    renderPending_ = false;
    if (!hasContent() || width() <= 0 || height() <= 0) return;
    GisRender::Job job;
    job.model = content_ == Content::Gdb ? model_ : nullptr;
    job.visible = visible_;
    job.image = image_;
    if (!image_.isNull())
        job.imageToWorld = QTransform::fromScale(double(imageReduction_), double(imageReduction_)) * imageToWorld();
    job.size = size();
    job.dpr = devicePixelRatioF();
    job.center = center_;
    job.scale = scale_;
    job.font = font_;
    renderCancel_ = std::make_shared<std::atomic_bool>(false);
    job.cancel = renderCancel_;
    const int serial = ++renderSerial_;
    rendering_ = true;
    renderWatch_->setFuture(QtConcurrent::run([job, serial]() -> Frame {
        QElapsedTimer t;
        t.start();
        Frame f;
        f.complete = GisRender::draw(job, &f.image);
        f.center = job.center;
        f.scale = job.scale;
        f.size = job.size;
        f.serial = serial;
        f.ms = t.elapsed();
        return f;
    }));
}

void GisViewer::renderFinished() {
    rendering_ = false;
    Frame f = renderWatch_->result();
    if (f.complete && f.serial > contentSerial_ && hasContent()) {
        frame_ = std::move(f);
        lastRenderMs_ = frame_.ms;
        update();
        if (firstDrawingPending_ && !renderPending_) {
            firstDrawingPending_ = false;
            Q_EMIT drawingReady();
        }
    }
    if (renderPending_) startRender();
}

void GisViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!frame_.image.isNull() && frame_.scale > 0 && hasContent()) {
        // The last picture, moved and scaled to the present view.
        const double ratio = scale_ / frame_.scale;
        const QPointF frameOrigin(frame_.center.x() - frame_.size.width() / 2.0 / frame_.scale,
                                  frame_.center.y() + frame_.size.height() / 2.0 / frame_.scale);
        const QPointF at = widgetAt(frameOrigin);
        p.drawImage(QRectF(at, QSizeF(frame_.size) * ratio), frame_.image);
    }
    // The clicked feature, outlined.
    if (model_ && selected_.layer >= 0 && std::size_t(selected_.layer) < model_->layers.size()) {
        const Gis::Layer& l = model_->layers[selected_.layer];
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (std::uint32_t k = l.firstPart[selected_.feature]; k < l.firstPart[selected_.feature + 1]; ++k) {
            const Gis::Part& part = l.parts[k];
            const double* c = l.coords.points(part);
            if (part.shape() == Gis::Shape::Point) {
                path.addEllipse(widgetAt(QPointF(c[0], c[1])), 6, 6);
                continue;
            }
            QPolygonF poly;
            for (std::uint32_t i = 0; i < part.count(); ++i) poly << widgetAt(QPointF(c[2 * i], c[2 * i + 1]));
            path.addPolygon(poly);
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 200, 255), 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    const QFontMetrics fm = fontMetrics();
    if (model_ && model_->vertices > 0 && content_ == Content::Gdb) {
        // Scale bar over the foot's left end, the foot with the cursor's coordinates, and over it
        // the note on what was left out of the drawing (when anything was).
        const int fh = footHeight(fm), band = bottomBand();
        const QRect foot(0, height() - fh, width(), fh), strip(0, height() - band, width(), band);
        p.fillRect(strip, QColor(245, 245, 245, 235));
        p.setPen(QColor(150, 150, 150));
        p.drawLine(strip.topLeft(), strip.topRight());
        if (band > fh) {
            p.setPen(QColor(170, 40, 20));
            p.drawText(QRect(8, strip.top() + 3, width() - 16, band - fh - 3), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, leftOutText());
        }
        const QString bar = scaleBarText();
        const int barPx = int(std::lround(scaleBarLength(scale_) * scale_));
        const int x0 = 10, y0 = strip.top() - 10;
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(x0, y0, x0 + barPx, y0);
        p.drawLine(x0, y0 - 4, x0, y0 + 1);
        p.drawLine(x0 + barPx, y0 - 4, x0 + barPx, y0 + 1);
        p.drawText(QPoint(x0 + barPx + 6, y0 + fm.ascent() / 2 - 1), bar);
        p.setPen(Qt::black);
        p.drawText(foot.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, footText());
    }
    const QRect box = rect().adjusted(16, 16, -16, -16);
    QString note;
    if (!status_.isEmpty()) note = status_;
    else if (content_ == Content::Gdb && !model_) note = readingText();
    if (!note.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, gdbImported_ && !name_.isEmpty() ? name_ + QStringLiteral("\n") + note : note);
    }
}

void GisViewer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeChildren();
    if (fitted_) fit();
    else scheduleRender();
}

void GisViewer::wheelEvent(QWheelEvent* e) {
    if (!hasContent()) return QWidget::wheelEvent(e);
    const double steps = e->angleDelta().y() / 120.0;
    if (steps != 0) zoomBy(std::pow(kWheelStep, steps), e->position());
    e->accept();
}

void GisViewer::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton && hasContent()) {
        pressed_ = true;
        dragging_ = false;
        pressAt_ = dragFrom_ = e->position();
    }
    QWidget::mousePressEvent(e);
}

void GisViewer::mouseMoveEvent(QMouseEvent* e) {
    cursor_ = e->position();
    if (pressed_) {
        if (!dragging_ && (e->position() - pressAt_).manhattanLength() >= kClickSlop) {
            dragging_ = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (dragging_) {
            panBy(e->position() - dragFrom_);
            dragFrom_ = e->position();
        }
    }
    if (!dragging_ && model_) {
        const QFontMetrics fm = fontMetrics();
        update(QRect(0, height() - footHeight(fm) - 1, width(), footHeight(fm) + 1));
    }
    QWidget::mouseMoveEvent(e);
}

void GisViewer::mouseReleaseEvent(QMouseEvent* e) {
    if (pressed_ && e->button() == Qt::LeftButton) {
        pressed_ = false;
        if (dragging_) {
            dragging_ = false;
            unsetCursor();
            scheduleRender();
        } else if (content_ == Content::Gdb) {
            selectAt(e->position());
        }
    }
    QWidget::mouseReleaseEvent(e);
}

void GisViewer::mouseDoubleClickEvent(QMouseEvent* e) {
    if (hasContent()) fit();
    e->ignore();   // the host may act on it too (the integrated search enlarges layer 2)
}

void GisViewer::leaveEvent(QEvent* e) {
    cursor_ = QPointF(-1, -1);
    update();
    QWidget::leaveEvent(e);
}

void GisViewer::keyPressEvent(QKeyEvent* e) {
    if (hasContent()) {
        switch (e->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: zoomBy(kWheelStep); return;
        case Qt::Key_Minus: zoomBy(1.0 / kWheelStep); return;
        case Qt::Key_0: fit(); return;
        default: break;
        }
    }
    QWidget::keyPressEvent(e);
}
