#include "gis/gis_viewer.h"
#include "gis/gis_viewer_internal.h"

#include "gis/gis_attribute_text.h"
#include "gis/gis_read_process.h"
#include "gis/gis_reader.h"
#include "gis/gis_refusal.h"
#include "gis/gis_render.h"
#include "gis/let_go.h"
#include "platform/app_paths.h"
#include "platform/hand_over.h"
#include "platform/image_loader.h"
#include "platform/launcher.h"
#include "platform/vz_error.h"
#include "gis/work_copy.h"

#include <ogr_spatialref.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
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

#include <fcntl.h>
#include <unistd.h>

using GisViewParts::inDegrees;

namespace {

constexpr qint64 kUnderlayPixels = 24'000'000;   // a larger picture is laid under the drawing reduced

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
            // (said over the panel until the drawing shows or the next file: "it is still being
            // read" is no longer so once it has been)
            status_ = why;
            refusal_.clear();
            buttonSaid_ = true;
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
    attributes_ = new GisAttributeText(attributeBox_);
    attributes_->setObjectName(QStringLiteral("gisAttributeText"));
    QPalette ink = attributes_->palette();
    ink.setColor(QPalette::WindowText, Qt::black);
    attributes_->setPalette(ink);
    attributeBox_->setWidget(attributes_);
    attributeBox_->hide();

    reader_ = new GisReadProcess(this);
    connect(reader_, &GisReadProcess::finished, this, &GisViewer::readFinished);
    connect(reader_, &GisReadProcess::attributesReady, this, &GisViewer::attributesReady);
    imageWatch_ = new QFutureWatcher<QImage>(this);
    // (at the program's end a picture being painted is given up, not waited for)
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            for (Painting* painting : {&drawing_, &outline_}) letGo(painting);
        });

    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    show();
}

GisViewer::~GisViewer() {
    // Nothing is waited for: the reader is killed, a picture being painted is cancelled and stops on
    // its worker, a picture being decoded is let go of when it is (each holds what it works on).
    stopRead();
    Gis::letGoElsewhere(model_);
    for (Painting* painting : {&drawing_, &outline_}) letGo(painting);
}

QString GisViewer::readingText() { return QStringLiteral("GDB파일을 읽는 중입니다..."); }
QColor GisViewer::layerColor(int layer) { return GisRender::layerColor(layer); }
QColor GisViewer::fillColor(int layer) { return GisRender::fillColor(layer); }
QColor GisViewer::outlineColor() { return GisRender::outlineColor(); }

bool GisViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// ---- imports ------------------------------------------------------------------------------------

namespace {
// Whether a write-ahead log of the file `path` names lies beside it, not empty: an SQLite
// database's rows not yet written into it, which the reader, reading the file alone, never sees.
// (Only its size is asked: nothing of it is opened.)
bool logBeside(const QString& path) {
    const QFileInfo log(path + QStringLiteral("-wal"));
    return log.isFile() && log.size() > 0;
}
} // namespace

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
    refusal_.clear();
    buttonSaid_ = false;
    logBeside_ = false;
    Gis::letGoElsewhere(model_);   // (a drawing of hundreds of megabytes goes off this thread)
    visible_.clear();
    frame_ = Frame();
    outlineFrame_ = Frame();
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
    drawing_.forget();   // a picture of what was shown before is not shown again
    outline_.forget();
    ++hitSerial_;        // (nor a feature found for a click on it)
    hitPending_ = false;
}

bool GisViewer::importGdbFile(const QString& path, const QString& shownAs, QString* why) {
    clearAll();
    const QFileInfo handed(path);
    const QFileInfo shown(shownAs.isEmpty() ? path : shownAs);
    if (!handed.isFile()) {
        refuseImport(QStringLiteral("missing: %1").arg(path));
        if (why) *why = status_;
        return false;
    }
    content_ = Content::Gdb;
    gdbImported_ = true;
    path_ = handed.absoluteFilePath();
    name_ = shown.fileName();
    logBeside_ = logBeside(shown.absoluteFilePath());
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
        refuseImport(detail);
        if (why) *why = status_;
        return false;
    };
    if (workCopy.isEmpty()) {   // no work copy of this program's own: said as it is, no other's taken
        QString detail = QStringLiteral("no work copy");
        status_ = AppPaths::workSlotMessage(&detail);
        detail_ = detail;
        if (why) *why = status_;
        update();
        return false;
    }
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
            const bool log = ok && logBeside(from);
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [self, serial, ok, failure, log] {
                        if (self) self->copyFinished(serial, ok, failure, log);
                    }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {   // no thread to be had: said as a file that cannot be read
        QMetaObject::invokeMethod(this, [this, serial] { copyFinished(serial, false, QStringLiteral("no thread for the work copy"), false); },
                                  Qt::QueuedConnection);
    }
    update();
    return true;
}

void GisViewer::copyFinished(int serial, bool ok, const QString& why, bool log) {
    if (serial != copySerial_ || !copying_) return;   // given up: another file, or closed
    copying_ = false;
    copyCancel_.reset();
    if (!ok) return showFailure(why);
    logBeside_ = log;
    reader_->start(path_);   // (of this copy: one for an earlier import never gets here, its serial is past)
}

void GisViewer::readFinished(bool ok) {
    if (content_ != Content::Gdb || model_) return;
    if (!ok) {
        showFailure(reader_->error());
        return;
    }
    model_ = reader_->model();
    if (buttonSaid_) {   // (the button's answer while the file was copied no longer holds)
        status_.clear();
        buttonSaid_ = false;
    }
    visible_.assign(model_->layers.size(), true);
    placeCorners();   // a picture given before the drawing was read
    buildLayerList();
    firstDrawingPending_ = true;   // (a model read always has something to draw)
    fit();
}

void GisViewer::showFailure(const QString& why) {
    content_ = Content::None;
    Gis::letGoElsewhere(model_);
    // A file the viewer refused is not handed on either: the panel shows its name, the message
    // and why.
    open_->hide();
    refuseImport(why);
    Q_EMIT importFailed(status_, refusal_);
}

void GisViewer::refuseImport(const QString& detail) {
    status_ = ImageLoader::badFileMessage();
    buttonSaid_ = false;
    detail_ = detail;
    refusal_ = GisRefusal::clerkText(detail);
    update();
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
    return copying_ || (reader_->reading() && content_ == Content::Gdb) || attributeRequest_ >= 0 || attributes_->layingOut() || imageLoading_
           || drawing_.busy() || outline_.busy() || hitPending_;
}

bool GisViewer::waitForDrawing(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (isBusy()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (drawing_.watch || outline_.watch || hitPending_ || imageWatch_->isRunning()) QThread::msleep(1);
    }
    return true;
}

bool GisViewer::openInProgram(QString* why) {
    if (!gdbImported_ || content_ != Content::Gdb) {   // (none, or one the viewer refused)
        if (why) *why = QStringLiteral("GDB파일이 열려 있지 않습니다.");
        return false;
    }
    if (copying_) {   // (the work copy is not whole yet)
        if (why) *why = readingText();
        return false;
    }
    // (its read has started: the reader knows the file it was started on)
    const WorkCopy::Identity& drawn = reader_->fileRead();
    if (!drawn.exists) {   // (no file was there to hand over)
        if (why) *why = QStringLiteral("GDB파일이 열려 있지 않습니다.");
        return false;
    }
    if (WorkCopy::identity(path_) != drawn) {   // the program is handed the file that was drawn, or none
        if (why) *why = fileChangedText();
        return false;
    }
    if (!Launcher::isRunnable(program_)) {
        if (why) *why = QStringLiteral("환경설정에서 GDB 뷰어 경로를 지정하십시오!.");
        return false;
    }
    // The program is handed a name of its own for the file drawn, named as the clerk's file: it
    // stays that file whatever this viewer shows next and however this program ends, and the
    // program holds it as long as it runs (HandOver). Those of programs that have ended go first.
    HandOver::sweep();
    HandOver::Held held;
    QString failure;
    const HandOver::Made made = HandOver::make(path_, name_, &held, &failure);
    if (made == HandOver::Made::Failed) {
        detail_ = failure;
        if (why) *why = handOverFailedText();
        return false;
    }
    if (made == HandOver::Made::Linked) {
        if (WorkCopy::identity(held.path()) != drawn) {   // (another file came in the work copy's place meanwhile)
            held.discard();
            if (why) *why = fileChangedText();
            return false;
        }
        if (Launcher::startHolding(program_, {held.path()}, held.descriptor(), why)) return true;   // (the lock is the program's now)
        held.discard();
        return false;
    }
    // A file system without hard links: the file drawn (opened here and known for it) is copied into
    // the hand-over off the window thread, and the program started once it is whole.
    const int in = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0 || WorkCopy::identity(in) != drawn) {
        if (in >= 0) ::close(in);
        held.discard();
        if (why) *why = fileChangedText();
        return false;
    }
    auto handed = std::make_shared<HandOver::Held>(std::move(held));
    const QPointer<GisViewer> self(this);
    const QString program = program_;
    auto started = [self, handed, program](bool copied, const QString& copyFailure) {
        QString why = handOverFailedText();
        if (copied && Launcher::startHolding(program, {handed->path()}, handed->descriptor(), &why)) return;
        handed->discard();
        if (!self) return;
        self->detail_ = copyFailure;
        self->status_ = why;
        self->refusal_.clear();
        self->buttonSaid_ = true;
        self->update();
    };
    try {
        std::thread([in, handed, started] {
            QString copyFailure;
            const int out = ::open(QFile::encodeName(handed->path()).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            const std::atomic_bool never{false};
            const bool copied = out >= 0 && WorkCopy::copyData(in, out, never, &copyFailure);
            if (out >= 0) ::close(out);
            ::close(in);
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [started, copied, copyFailure] { started(copied, copyFailure); }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        ::close(in);
        handed->discard();
        if (why) *why = handOverFailedText();
        return false;
    }
    return true;
}

QString GisViewer::fileChangedText() { return QStringLiteral("그려진 GDB파일이 그 사이에 다른 파일로 바뀌었습니다! 파일을 다시 여십시오."); }
QString GisViewer::handOverFailedText() {
    return QStringLiteral("GDB파일을 GDB 프로그램에 넘겨줄 수 없습니다! Lib 폴더에 쓸 수 있는지 확인하십시오.");
}

