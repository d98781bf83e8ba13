#include "viewer/image_panel.h"

#include "platform/image_loader.h"
#include "platform/image_memory.h"
#include "platform/image_reduce.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "viewer/image_tools.h"
#include "viewer/panel_layers.h"
#include "viewer/smooth_levels.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMutex>
#include <QWaitCondition>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QScreen>
#include <QScrollBar>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

// ---- layers --------------------------------------------------------------------------------

PanelLayer::~PanelLayer() = default;

void PanelLayer::setLocation(const QRectF& r) {
    if (r == location_) return;
    location_ = r;
    update();
}

void PanelLayer::setVisible(bool on) {
    if (on == visible_) return;
    visible_ = on;
    update();
}

bool PanelLayer::hitTest(const QPointF& p, double) const { return location_.contains(p); }

void PanelLayer::update() {
    if (panel_) panel_->viewport()->update();
}

QRectF MarkerRubberBandResizing(const QRectF& o, const QRectF& n, BandDrag drag, Qt::KeyboardModifiers keys) {
    if (drag == BandDrag::Move || drag == BandDrag::None || !(keys & Qt::ControlModifier)) return n;
    const QPointF c((o.left() + o.right()) / 2, (o.top() + o.bottom()) / 2);
    double w = (o.right() - o.left()) / 2, h = (o.bottom() - o.top()) / 2;
    switch (drag) {
    case BandDrag::Left: w = c.x() - n.left(); break;
    case BandDrag::Top: h = c.y() - n.top(); break;
    case BandDrag::Right: w = n.right() - c.x(); break;
    case BandDrag::Bottom: h = n.bottom() - c.y(); break;
    case BandDrag::TopLeft: w = c.x() - n.left(); h = c.y() - n.top(); break;
    case BandDrag::TopRight: w = n.right() - c.x(); h = c.y() - n.top(); break;
    case BandDrag::BottomLeft: w = c.x() - n.left(); h = n.bottom() - c.y(); break;
    case BandDrag::BottomRight: w = n.right() - c.x(); h = n.bottom() - c.y(); break;
    default: break;
    }
    w = std::max(w, 2.0);
    h = std::max(h, 2.0);
    return QRectF(QPointF(c.x() - w, c.y() - h), QPointF(c.x() + w, c.y() + h));
}

// ---- loading -------------------------------------------------------------------------------

namespace {

struct LoadStep {
    QImage image;
    QSize fullSize;
    QRect region;    // of the full picture, covered by a preview
    bool preview = false;
    QString error;   // set on failure (then image is null)
};

// Formats the paint path reads directly; anything else is converted once when it comes in.
QImage normalised(QImage img) {
    if (ImageReduce::readsDirectly(img.format())) return img;
    switch (img.format()) {
    case QImage::Format_Grayscale16:
        img.convertTo(QImage::Format_Grayscale8);
        return img;
    default:
        img.convertTo(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        return img;
    }
}

struct ViewAtOpen {
    QSize bound;      // the screen, for a reduced preview
    QSize viewport;
    double scale = 1;
    QPointF offset;
    int halveWiderThan = 0;
    QThreadPool* aside = nullptr;   // where the full picture is decoded beside the first view
};

// Lets go of a picture on another thread: handing hundreds of megabytes back to the system takes
// the window thread tens of milliseconds.
void releaseElsewhere(QImage img) { ImageMemory::releaseElsewhere(std::move(img)); }

void drawNearest(QImage& buf, const QRect& area, const QImage& src, double f, const QRect& cover,
                 const QPointF& origin, double scale);

// The coarsest reduction (1/8, 1/4 or 1/2) still at least as fine as the zoom `s` (<= 0.5).
int reductionFor(double s) { return s <= 0.125 ? 8 : s <= 0.25 ? 4 : 2; }

// The threads that decode full pictures beside the first view: a pool of their own, so a thread is
// at hand even while the shared pool is taken by other work. They keep the ordinary priority: on a
// busy machine a lower one left the decode a third of the share of every other thread, and the
// full picture came at several times a decode. Made on the window thread; they end with the
// application.
QThreadPool* asidePool() {
    static QPointer<QThreadPool> pool;
    if (!pool && QCoreApplication::instance()) pool = new QThreadPool(QCoreApplication::instance());
    return pool;
}

// The full picture decoded on a thread of its own while the first view is made.
struct FullAside {
    QMutex m;
    QWaitCondition ready;
    bool done = false;
    LoadStep step;
};

// The full picture (halved to `size` when asked), or the error text in the step.
LoadStep fullStep(const QString& path, int page, const ImageLoader::Probe& probe, bool halve, const QSize& size) {
    LoadStep f;
    try {
        f.image = normalised(ImageLoader::load(path, page, probe));
        if (halve) {
            f.image = ImageReduce::reduced(f.image, size);
            if (f.image.isNull()) throw VzError(QStringLiteral("메모리가 부족합니다."));
        }
        f.fullSize = f.image.size();
    } catch (const VzError& e) {
        f = LoadStep();
        f.error = e.text();
    } catch (const std::exception&) {
        f = LoadStep();
        f.error = ImageLoader::badFileMessage();
    }
    return f;
}

// The first view: the part of the picture the view will show when that part is small (the usual
// 100% opening: only the rows down to the view's bottom and the columns in view are decoded), else
// the whole picture reduced as far as the zoom allows (a JPEG at 1/8, 1/4 or 1/2 by DCT scaling).
// The full picture is decoded meanwhile on another thread when one is free (else after it), so it
// comes as soon as a decode of the whole file alone would bring it.
void loadJob(QPromise<LoadStep>& promise, const QString& path, int page, const ViewAtOpen& view) {
    auto fail = [&](const QString& text) {
        LoadStep f;
        f.error = text;
        promise.addResult(f);
    };
    try {
        const ImageLoader::Probe probe = ImageLoader::probe(path);
        if (page < 0 || page >= probe.pageCount) throw VzError(ImageLoader::badFileMessage());
        const bool halve = view.halveWiderThan > 0 && probe.size.width() > view.halveWiderThan;
        const QSize size = halve ? QSize(probe.size.width() / 2, std::max(1, probe.size.height() / 2)) : probe.size;
        const bool big = qint64(size.width()) * size.height()
                         > 4 * qint64(view.bound.width()) * view.bound.height();
        std::shared_ptr<FullAside> aside;
        if (probe.fastPreview && big && !promise.isCanceled() && view.aside) {
            auto a = std::make_shared<FullAside>();
            if (view.aside->tryStart([a, path, page, probe, halve, size] {
                    LoadStep f = fullStep(path, page, probe, halve, size);
                    QMutexLocker lock(&a->m);
                    a->step = std::move(f);
                    a->done = true;
                    a->ready.wakeAll();
                }))
                aside = std::move(a);   // else no thread is free: the full picture follows the first view
        }
        if (halve && probe.fastPreview && big && view.scale <= 1.0 && !promise.isCanceled()) {
            // a halved drawing: the whole of it reduced first
            const double s = view.scale / 2;
            LoadStep p;
            p.preview = true;
            p.fullSize = size;
            p.region = QRect(QPoint(0, 0), size);
            try {
                p.image = normalised(ImageLoader::loadScaled(path, reductionFor(s), page, probe));
            } catch (const VzError&) {
                p.image = QImage();
            }
            if (!p.image.isNull() && !promise.isCanceled()) promise.addResult(p);
        } else if (!halve && probe.fastPreview && big && !promise.isCanceled()) {
            // where the view will stand on the new picture (the scroll position kept, within range)
            const double s = view.scale;
            const double minX = std::min(0.0, view.viewport.width() - size.width() * s);
            const double minY = std::min(0.0, view.viewport.height() - size.height() * s);
            const QPointF o(std::clamp(view.offset.x(), minX, 0.0), std::clamp(view.offset.y(), minY, 0.0));
            const QRect visible = QRectF(-o / s, QSizeF(view.viewport) / s).toAlignedRect()
                                      .intersected(QRect(QPoint(0, 0), size));
            LoadStep p;
            p.preview = true;
            p.fullSize = size;
            try {
                if (!visible.isEmpty()
                    && qint64(visible.width()) * visible.height()
                           <= 2 * qint64(view.bound.width()) * view.bound.height()) {
                    p.image = normalised(ImageLoader::loadRegion(path, visible, page, probe));
                    p.region = visible;
                } else if (s <= 0.5) {
                    p.image = normalised(ImageLoader::loadScaled(path, reductionFor(s), page, probe));
                    p.region = QRect(QPoint(0, 0), size);
                } else {
                    p.image = normalised(ImageLoader::loadPreview(path, view.bound, page, probe));
                    p.region = QRect(QPoint(0, 0), size);
                }
            } catch (const VzError&) {
                p.image = QImage();   // the full decode tells
            }
            if (!p.image.isNull() && !promise.isCanceled()) promise.addResult(p);
        }
        LoadStep f;
        if (aside) {
            QMutexLocker lock(&aside->m);
            while (!aside->done) aside->ready.wait(&aside->m);
            f = std::move(aside->step);
        } else {
            if (promise.isCanceled()) return;
            f = fullStep(path, page, probe, halve, size);
        }
        if (promise.isCanceled()) {
            releaseElsewhere(std::move(f.image));
            return;
        }
        promise.addResult(f);
    } catch (const VzError& e) {
        fail(e.text());
    } catch (const std::exception&) {
        fail(ImageLoader::badFileMessage());
    }
}

// Reads one row of any of the normalised formats as opaque 32-bit pixels.
struct RowFetcher {
    const QImage& img;
    QList<QRgb> table;
    QImage::Format f;
    explicit RowFetcher(const QImage& i) : img(i), f(i.format()) {
        table = i.colorTable();
        for (QRgb& c : table) c |= 0xFF000000u;
        if (f == QImage::Format_Grayscale8) {
            table.resize(256);
            for (int v = 0; v < 256; ++v) table[v] = qRgb(v, v, v);
        }
        if (table.size() < 256 && !table.isEmpty()) table.resize(256, 0xFF000000u);
    }
    inline QRgb at(const uchar* s, int x) const {
        switch (f) {
        case QImage::Format_Mono: return table[(s[x >> 3] >> (7 - (x & 7))) & 1];
        case QImage::Format_MonoLSB: return table[(s[x >> 3] >> (x & 7)) & 1];
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8: return table[s[x]];
        default: return reinterpret_cast<const QRgb*>(s)[x] | 0xFF000000u;
        }
    }
};

} // namespace

// ---- edits off the window thread ---------------------------------------------------------------

namespace {

// The rectangle `r` of a picture of `size` after `quarters` quarter turns clockwise.
QRect turnedRect(const QRect& r, const QSize& size, int quarters) {
    switch (((quarters % 4) + 4) % 4) {
    case 1: return QRect(size.height() - r.top() - r.height(), r.left(), r.height(), r.width());
    case 2: return QRect(size.width() - r.left() - r.width(), size.height() - r.top() - r.height(), r.width(), r.height());
    case 3: return QRect(r.top(), size.width() - r.left() - r.width(), r.height(), r.width());
    default: return r;
    }
}

QSize turnedSize(const QSize& s, int quarters) { return (quarters & 1) ? s.transposed() : s; }

// The colour edits on a quick picture (RGB32, and so it stays), by the full edits' own rules:
// `kind` 1 the brightness step `value`, else black-and-white.
void recolour(QImage& q, int kind, int value) {
    if (kind == 1) {
        ImageOps::adjustBrightness(q, value);
        return;
    }
    // black and white by the picture's own rule, back into the quick picture's pixels
    const QImage bw = ImageOps::blackAndWhite(q);
    if (bw.isNull()) return;
    const QRgb black = bw.color(0) | 0xFF000000u, white = bw.color(1) | 0xFF000000u;
    for (int y = 0; y < q.height(); ++y) {
        const uchar* s = bw.constScanLine(y);
        QRgb* o = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < q.width(); ++x) o[x] = (s[x >> 3] >> (7 - (x & 7))) & 1 ? white : black;
    }
}

// An edit that changes the picture in place waits until no other thread still reads it (a build of
// the reduced levels stopping, a loader letting go of its result), so the pixels are not copied.
void waitForSoleHolder(QImage& img, QFuture<void> reader) {
    if (reader.isValid()) reader.waitForFinished();
    for (int i = 0; i < 500 && !img.isNull() && !img.isDetached(); ++i) QThread::msleep(1);
}

} // namespace

struct ImagePanel::EditJob {
    // What the job and the panel share. The job takes `picture`, edits it and puts the result back
    // under the lock; a panel that gave up on the job takes it out again (to let go of it elsewhere).
    struct State {
        QMutex lock;
        QImage picture;
        std::vector<PictureEdit> edits;
        std::atomic_bool cancel{false};
        QString error;                 // set when an edit failed: the picture is as far as they got
        QFuture<void> levelsBuild;     // a build of reduced levels that may still read the picture
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    QFuture<void> future;
    QFutureWatcher<void> watcher;

    static void run(State& s) {
        QImage img;
        {
            QMutexLocker l(&s.lock);
            img = std::move(s.picture);
        }
        const size_t n = s.edits.size();
        for (size_t i = 0; i < n && !s.cancel && s.error.isEmpty();) {
            const PictureEdit e = s.edits[i];
            if (e.kind == PictureEdit::Turn) {
                int q = 0;   // turns in a row are made as one
                for (; i < n && s.edits[i].kind == PictureEdit::Turn; ++i) q += s.edits[i].value;
                q = ((q % 4) + 4) % 4;
                if (q == 2) {
                    waitForSoleHolder(img, s.levelsBuild);
                    ImageOps::rotate180(img);
                } else if (q != 0) {
                    // taken as the sole holder, a large picture turns without a second whole one
                    // beside it; the picture before the turn goes here, on this thread
                    waitForSoleHolder(img, s.levelsBuild);
                    QImage r = ImageOps::quarterTurnTaking(img, q == 1);
                    if (r.isNull()) s.error = QStringLiteral("메모리가 부족합니다.");
                    else img = std::move(r);
                }
                continue;
            }
            if (e.kind == PictureEdit::Brightness) {
                waitForSoleHolder(img, s.levelsBuild);
                ImageOps::adjustBrightness(img, e.value);
                img = normalised(std::move(img));
            } else {
                QImage bw = ImageOps::blackAndWhite(img);
                if (bw.isNull()) s.error = QStringLiteral("메모리가 부족합니다.");
                else img = std::move(bw);
            }
            ++i;
        }
        QMutexLocker l(&s.lock);
        if (s.cancel) return;   // nobody wants it: it goes here, with this thread
        s.picture = std::move(img);
    }
};

struct ImagePanel::Loader {
    QFuture<LoadStep> future;
    QFutureWatcher<LoadStep> watcher;
    QString path;
    int page = 0;
    int delivered = 0;   // results already handled
    bool previewApplied = false;
    std::function<void(bool, const QString&)> done;
    // what the panel showed before, restored when the file fails after its preview was shown
    QImage oldImage;
    QString oldPath;
    int oldPage = 0;
};

// ---- panel ---------------------------------------------------------------------------------

ImagePanel::ImagePanel(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::OpenHandCursor);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    setFocusPolicy(Qt::StrongFocus);
    levels_ = std::make_unique<SmoothLevels>([this] { viewport()->update(); });
}

ImagePanel::~ImagePanel() {
    Q_EMIT aboutToBeDestroyed();
    cancelEdits();
    if (loader_) {
        loader_->watcher.disconnect();
        loader_->future.cancel();
        releaseElsewhere(std::move(loader_->oldImage));
    }
    layers_.clear();
    // a closing window does not wait for a large picture to be handed back to the system
    releaseElsewhere(std::move(image_));
    releaseElsewhere(std::move(preview_));
    levels_->drop();
}

void ImagePanel::loadFile(const QString& path, int page) {
    QImage img = normalised(ImageLoader::load(path, page));   // throws; the panel is untouched
    cancelEdits();
    if (loader_) {
        loader_->watcher.disconnect();
        loader_->future.cancel();
        if (loader_->previewApplied) preview_ = QImage();
        loader_.reset();
    }
    applyLoaded(img, path, page);
}

void ImagePanel::openFile(const QString& path, int page, std::function<void(bool, const QString&)> done,
                          int halveWiderThan) {
    // Edits still running finish first: a file that fails brings back the picture as it was.
    // Edits waiting for a superseded open go with it.
    pendingEdits_.clear();
    if (editJob_) {
        try {
            waitForPicture();
        } catch (const VzError&) {
            // the edit that failed is gone; the new file is opened all the same
        }
    }
    if (loader_) {
        loader_->watcher.disconnect();
        loader_->future.cancel();
        if (loader_->previewApplied) {   // the superseded preview goes; the old picture comes back
            preview_ = QImage();
            image_ = loader_->oldImage;
            fullSize_ = image_.size();
            filePath_ = loader_->oldPath;
            page_ = loader_->oldPage;
        }
        loader_.reset();
    }
    ViewAtOpen view;
    view.bound = QSize(1920, 1200);
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        view.bound = s->size() * s->devicePixelRatio();
    view.viewport = viewport()->size();
    view.bound = view.bound.expandedTo(view.viewport);
    view.scale = scale_;
    view.offset = offset();
    view.halveWiderThan = halveWiderThan;
    view.aside = asidePool();
    loader_ = std::make_unique<Loader>();
    loader_->path = path;
    loader_->page = page;
    loader_->done = std::move(done);
    Loader* l = loader_.get();
    connect(&l->watcher, &QFutureWatcherBase::resultReadyAt, this, [this, l](int) {
        if (loader_.get() != l) return;
        const int count = l->future.resultCount();
        for (; l->delivered < count && loader_.get() == l; ++l->delivered) {
            const LoadStep step = l->future.resultAt(l->delivered);
            if (step.preview) {
                l->oldImage = image_;
                l->oldPath = filePath_;
                l->oldPage = page_;
                l->previewApplied = true;
                preview_ = step.image;
                previewRect_ = step.region;
                image_ = QImage();
                fullSize_ = step.fullSize;
                filePath_ = l->path;
                page_ = l->page;
                for (const PictureEdit& e : pendingEdits_) editQuick(e);   // asked for before it came
                ++imageSerial_;
                updateScrollBars();
                viewport()->update();
                Q_EMIT previewShown();
                continue;
            }
            auto done = l->done;
            const QString p = l->path;
            const int pg = l->page;
            const bool ok = step.error.isEmpty();
            if (ok) {
                releaseElsewhere(std::move(l->oldImage));
                loader_.reset();   // l is gone from here on
                fullPictureIn(step.image, p, pg);
            } else {
                pendingEdits_.clear();
                if (l->previewApplied) {
                    preview_ = QImage();
                    image_ = l->oldImage;
                    fullSize_ = image_.size();
                    filePath_ = l->oldPath;
                    page_ = l->oldPage;
                    ++imageSerial_;
                    updateScrollBars();
                    viewport()->update();
                }
                loader_.reset();
            }
            if (done) done(ok, ok ? QString() : step.error);
            return;
        }
    });
    l->future = QtConcurrent::run(loadJob, path, page, view);
    l->watcher.setFuture(l->future);
}

bool ImagePanel::isLoading() const { return bool(loader_); }

void ImagePanel::waitForLoad() {
    if (!loader_) return;
    loader_->future.waitForFinished();
    Loader* l = loader_.get();
    // hand over what is not handled yet, as the watcher would
    const int count = l->future.resultCount();
    if (count == 0) {
        loader_.reset();
        return;
    }
    const LoadStep last = l->future.resultAt(count - 1);
    auto done = l->done;
    const bool ok = last.error.isEmpty();
    if (ok) {
        const QString p = l->path;
        const int pg = l->page;
        l->watcher.disconnect();
        releaseElsewhere(std::move(l->oldImage));
        loader_.reset();
        fullPictureIn(last.image, p, pg);
    } else {
        pendingEdits_.clear();
        if (l->previewApplied) {
            preview_ = QImage();
            image_ = l->oldImage;
            fullSize_ = image_.size();
            filePath_ = l->oldPath;
            page_ = l->oldPage;
            ++imageSerial_;
            updateScrollBars();
            viewport()->update();
        }
        l->watcher.disconnect();
        loader_.reset();
    }
    if (done) done(ok, ok ? QString() : last.error);
}

void ImagePanel::ensureFull() { waitForPicture(); }

bool ImagePanel::isEditing() const { return editJob_ || !pendingEdits_.empty(); }

void ImagePanel::waitForPicture() {
    if (loader_) waitForLoad();
    while (editJob_) {
        editJob_->future.waitForFinished();
        const QString error = editsDone(editJob_.get());
        if (!error.isEmpty()) throw VzError(error);
    }
}

// The full picture has come in: shown as it is, or with the edits asked for meanwhile started on it
// (the view shows them from the preview, or from a quick look at the picture itself).
void ImagePanel::fullPictureIn(const QImage& image, const QString& path, int page) {
    if (pendingEdits_.empty()) {
        preview_ = QImage();
        applyLoaded(image, path, page);
        return;
    }
    std::vector<PictureEdit> edits = std::exchange(pendingEdits_, {});
    releaseElsewhere(std::exchange(image_, QImage()));   // a picture shown before (no preview came)
    filePath_ = path;
    page_ = page;
    if (preview_.isNull()) quickFromFull(image, edits);
    ++imageSerial_;
    startEdits(image, std::move(edits));
    updateScrollBars();
    viewport()->update();
    Q_EMIT imageChanged();
}

void ImagePanel::requestEdit(const PictureEdit& e) {
    if (isEmpty()) return;
    if (loader_ || editJob_) {
        // behind the loading or the running edits; the quick picture shows it now
        pendingEdits_.push_back(e);
        if (!preview_.isNull()) editQuick(e);
    } else {
        if (image_.isNull()) return;
        // a quarter turn makes a second picture (a large one turned on its own needs half of it
        // at most, but room for the whole is asked): refuse it when the memory cannot hold it
        const qint64 extra = e.kind == PictureEdit::Turn && (e.value & 1) ? image_.sizeInBytes()
                             : e.kind == PictureEdit::BlackWhite ? image_.sizeInBytes() / std::max(1, image_.depth())
                                                                  : 0;
        const qint64 avail = extra > (qint64(64) << 20) ? ImageLoader::availableMemory() : -1;
        if (avail >= 0 && extra + (qint64(64) << 20) > avail) throw VzError(QStringLiteral("메모리가 부족합니다."));
        quickFromFull(image_, {e});
        startEdits(std::exchange(image_, QImage()), {e});
    }
    ++imageSerial_;
    updateScrollBars();
    viewport()->update();
    Q_EMIT imageChanged();
}

// The parts of the picture the view shows in each of its four turns, sampled at the zoom when the
// first edit is asked for: the quick picture of any later turn is then one of them turned, so a
// second turn asked for while the first still runs shows the picture in view too.
struct ImagePanel::QuickPieces {
    QSize baseSize;          // the picture sampled (before the edits)
    int quarters = 0;        // turns asked for since
    QPoint scroll;           // the scroll bars when the pieces were taken: kept, within each turn's range
    QImage piece[4];         // piece q: the part in view after q turns, recoloured as asked
    QRect rect[4];           // its place in the picture sampled
    qint64 shown = 0;        // cache key of the quick picture made from them
};

// The quick picture of `full` edited by `edits`: the part the view will show, sampled at the zoom
// (as the screen would show it, smoothed when the reduced levels are there), then turned and
// recoloured. For a large picture, whose edit takes long enough for another press to come while it
// runs, the parts the view would show after the other turns are sampled too, at half that
// resolution, side by side on the cores that are free, in memory kept for reuse. With no core free
// the window thread makes them alone (threads would only wait for a core), those at a quarter of
// the resolution, so that a press keeps the window no longer than on a quiet machine. The edit
// itself starts after them. The scroll position stays within the new picture.
void ImagePanel::quickFromFull(const QImage& full, const std::vector<PictureEdit>& edits) {
    auto quick = std::make_unique<QuickPieces>();
    quick->baseSize = full.size();
    for (const PictureEdit& e : edits)
        if (e.kind == PictureEdit::Turn) quick->quarters += e.value;
    const int now = ((quick->quarters % 4) + 4) % 4;
    const double f = std::min(1.0, scale_);
    const QSize vp = viewport()->size();
    const bool fromLevels = smoothing_ && f < 1.0 && full.constBits() == image_.constBits()
                            && levels_->ready(imageSerial_, f);
    quick->scroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    int sameAs[4] = {0, 1, 2, 3};
    for (int q = 0; q < 4; ++q) {
        // where the scroll bars would stand on the picture turned q times
        const QSize s = turnedSize(full.size(), q);
        const int rx = int(std::clamp<qint64>(qint64(std::ceil(s.width() * scale_)) - vp.width(), 0, INT_MAX / 2));
        const int ry = int(std::clamp<qint64>(qint64(std::ceil(s.height() * scale_)) - vp.height(), 0, INT_MAX / 2));
        const QPointF o(-std::clamp(quick->scroll.x(), 0, rx), -std::clamp(quick->scroll.y(), 0, ry));
        const QRect want = QRectF(-o / scale_, QSizeF(vp) / scale_).toAlignedRect().intersected(QRect(QPoint(0, 0), s));
        quick->rect[q] = turnedRect(want, s, -q);
        for (int p = 0; p < q; ++p)
            if (sameAs[p] == p && quick->rect[p] == quick->rect[q]) {
                sameAs[q] = p;
                break;
            }
    }
    // the turn shown now first: when pieces are shared it is the one made at full resolution
    if (sameAs[now] != now) {
        const int p = sameAs[now];
        for (int& a : sameAs)
            if (a == p) a = now;
    }
    const int workers = ImageMemory::workersNow();
    const bool allTurns = full.sizeInBytes() >= (qsizetype(48) << 20);
    auto make = [&](int q) {
        if (sameAs[q] != q || quick->rect[q].isEmpty() || (q != now && !allTurns)) return;
        const QRect from = quick->rect[q];
        const double k = q == now ? f : workers > 1 ? f / 2 : f / 4;
        // memory kept for reuse: new memory costs the window thread a fault for every page
        QImage piece = ImageMemory::allocate(QSize(std::max(1, int(std::ceil(from.width() * k))),
                                                   std::max(1, int(std::ceil(from.height() * k)))),
                                             QImage::Format_RGB32);
        if (piece.isNull()) return;
        const QPointF origin = -QPointF(from.topLeft()) * k;
        if (!(fromLevels && levels_->paint(piece, piece.rect(), full, imageSerial_, origin, k, false)))
            drawNearest(piece, piece.rect(), full, 1.0, QRect(QPoint(0, 0), full.size()), origin, k);
        for (const PictureEdit& e : edits)
            if (e.kind != PictureEdit::Turn) recolour(piece, e.kind, e.value);
        quick->piece[q] = std::move(piece);
    };
    ImageReduce::parallelFor(4, make, workers);
    for (int q = 0; q < 4; ++q)
        if (sameAs[q] != q) quick->piece[q] = quick->piece[sameAs[q]];
    quick_ = std::move(quick);
    showQuickPiece();
}

void ImagePanel::showQuickPiece() {
    QuickPieces& k = *quick_;
    const int q = ((k.quarters % 4) + 4) % 4;
    fullSize_ = turnedSize(k.baseSize, q);
    previewRect_ = turnedRect(k.rect[q], k.baseSize, q);
    preview_ = ImageOps::turned(k.piece[q], q);
    if (preview_.isNull()) {   // nothing in view
        preview_ = QImage(1, 1, QImage::Format_RGB32);
        preview_.fill(background_);
        previewRect_ = QRect(0, 0, 1, 1);
    }
    k.shown = preview_.cacheKey();
    updateScrollBars();
    horizontalScrollBar()->setValue(k.scroll.x());   // clamped to the range of this turn
    verticalScrollBar()->setValue(k.scroll.y());
}

// One more edit on the quick picture.
void ImagePanel::editQuick(const PictureEdit& e) {
    if (quick_ && quick_->shown == preview_.cacheKey() && e.kind == PictureEdit::Turn
        && quick_->piece[(((quick_->quarters + e.value) % 4) + 4) % 4].isNull())
        quick_.reset();   // that turn's part was not sampled: the quick picture itself is turned
    if (quick_ && quick_->shown == preview_.cacheKey()) {
        if (e.kind == PictureEdit::Turn) {
            quick_->quarters += e.value;
        } else {
            for (int q = 0; q < 4; ++q) {
                int same = 0;   // a piece shared between turns is recoloured once
                while (same < q && quick_->rect[same] != quick_->rect[q]) ++same;
                if (same < q) quick_->piece[q] = quick_->piece[same];
                else if (!quick_->piece[q].isNull()) recolour(quick_->piece[q], e.kind, e.value);
            }
        }
        showQuickPiece();
        return;
    }
    // the preview of a file still loading
    if (previewRect_.isEmpty()) previewRect_ = QRect(QPoint(0, 0), fullSize_);
    QImage q = std::exchange(preview_, QImage());
    if (q.format() != QImage::Format_RGB32) q.convertTo(QImage::Format_RGB32);
    if (e.kind == PictureEdit::Turn) {
        previewRect_ = turnedRect(previewRect_, fullSize_, e.value);
        fullSize_ = turnedSize(fullSize_, e.value);
        q = ImageOps::turned(std::move(q), e.value);
    } else {
        recolour(q, e.kind, e.value);
    }
    preview_ = std::move(q);
}

void ImagePanel::startEdits(QImage picture, std::vector<PictureEdit> edits) {
    auto job = std::make_unique<EditJob>();
    EditJob* j = job.get();
    j->state->picture = std::move(picture);
    j->state->edits = std::move(edits);
    j->state->levelsBuild = levels_->build();
    levels_->drop();   // levels of the picture before the edits
    connect(&j->watcher, &QFutureWatcherBase::finished, this, [this, j] {
        if (editJob_.get() != j) return;
        const QString error = editsDone(j);
        if (!error.isEmpty()) Msg::error(window(), error);
    });
    editJob_ = std::move(job);
    j->future = QtConcurrent::run([state = j->state] { EditJob::run(*state); });
    j->watcher.setFuture(j->future);
}

// The job has finished: the edits queued meanwhile go on the picture it made, or, with none left,
// the full picture replaces the quick one. Returns the error text of a failed edit (the edits
// after it are dropped and the picture shown is the one they got to).
QString ImagePanel::editsDone(EditJob* job) {
    if (!job || editJob_.get() != job) return QString();
    QImage result;
    QString error;
    {
        QMutexLocker l(&job->state->lock);
        result = std::move(job->state->picture);
        error = job->state->error;
    }
    job->watcher.disconnect();
    editJob_.reset();
    if (error.isEmpty() && !pendingEdits_.empty() && !result.isNull()) {
        startEdits(std::move(result), std::exchange(pendingEdits_, {}));
        return QString();
    }
    pendingEdits_.clear();
    releaseElsewhere(std::exchange(image_, std::move(result)));
    quick_.reset();
    preview_ = QImage();
    previewRect_ = QRect();
    fullSize_ = image_.size();
    ++imageSerial_;
    levels_->drop();
    updateScrollBars();
    viewport()->update();
    Q_EMIT imageChanged();
    return error;
}

// Drops the queued edits and lets the running job go: it stops after the edit in hand and lets go
// of its picture on its own thread.
void ImagePanel::cancelEdits() {
    pendingEdits_.clear();
    quick_.reset();
    if (!editJob_) return;
    const std::shared_ptr<EditJob::State> state = editJob_->state;
    QImage left;
    {
        QMutexLocker l(&state->lock);
        state->cancel.store(true);
        left = std::move(state->picture);   // a job already done left its picture here
    }
    editJob_->watcher.disconnect();
    editJob_.reset();
    releaseElsewhere(std::move(left));
}

void ImagePanel::applyLoaded(const QImage& image, const QString& path, int page) {
    releaseElsewhere(std::exchange(image_, image));
    preview_ = QImage();
    fullSize_ = image_.size();
    filePath_ = path;
    page_ = page;
    ++imageSerial_;
    levels_->drop();
    updateScrollBars();
    viewport()->update();
    Q_EMIT imageChanged();
}

void ImagePanel::setImage(const QImage& image, const QString& path) {
    cancelEdits();
    if (loader_) {
        loader_->watcher.disconnect();
        loader_->future.cancel();
        loader_.reset();
    }
    applyLoaded(normalised(image), path, 0);
}

const QImage& ImagePanel::image() {
    ensureFull();
    return image_;
}

bool ImagePanel::isEmpty() const { return image_.isNull() && preview_.isNull() && !loader_ && !editJob_; }

QSize ImagePanel::imageSize() const { return fullSize_; }

void ImagePanel::clearImage() {
    cancelEdits();
    if (loader_) {
        loader_->watcher.disconnect();
        loader_->future.cancel();
        loader_.reset();
    }
    applyLoaded(QImage(), QString(), 0);
}

// ---- geometry ------------------------------------------------------------------------------

void ImagePanel::updateScrollBars() {
    const QSize s = imageSize();
    const qint64 cw = qint64(std::ceil(s.width() * scale_));
    const qint64 ch = qint64(std::ceil(s.height() * scale_));
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setRange(0, int(std::clamp<qint64>(cw - vp.width(), 0, INT_MAX / 2)));
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(ch - vp.height(), 0, INT_MAX / 2)));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
}

void ImagePanel::setScale(double s) {
    if (!(s > 0)) return;
    if (s == scale_) return;
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    const QPointF keep = viewToImageF(centre);
    scale_ = s;
    updateScrollBars();
    setOffset(centre - keep * scale_);
    viewport()->update();
    Q_EMIT scaleChanged(scale_);
}

QPointF ImagePanel::offset() const {
    return QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

void ImagePanel::setOffset(const QPointF& o) {
    horizontalScrollBar()->setValue(int(std::lround(-o.x())));
    verticalScrollBar()->setValue(int(std::lround(-o.y())));
}

void ImagePanel::scrollBy(int dx, int dy) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

QPointF ImagePanel::viewToImageF(const QPointF& v) const { return (v - offset()) / scale_; }

QPoint ImagePanel::viewToImage(const QPointF& v) const {
    const QPointF p = viewToImageF(v);
    return QPoint(int(std::trunc(p.x())), int(std::trunc(p.y())));
}

QPointF ImagePanel::imageToView(const QPointF& p) const { return offset() + p * scale_; }

QRect ImagePanel::viewRect() const { return viewport()->rect(); }

QPoint ImagePanel::viewCentreImagePixel() const {
    const QRect r = viewRect();
    // (left + right) div 2 with right = left + width
    return viewToImage(QPointF((r.left() + r.left() + r.width()) / 2, (r.top() + r.top() + r.height()) / 2));
}

void ImagePanel::centreOn(const QPointF& p) {
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    setOffset(centre - p * scale_);
}

void ImagePanel::setBackgroundColor(const QColor& c) {
    background_ = c;
    viewport()->update();
}

// ---- settings and operations ---------------------------------------------------------------

void ImagePanel::setSmoothing(bool on) {
    if (on == smoothing_) return;
    smoothing_ = on;
    if (!on) levels_->drop();
    viewport()->update();
}

bool ImagePanel::showsSmooth() const {
    return smoothing_ && preview_.isNull() && !image_.isNull() && levels_->ready(imageSerial_, scale_);
}

void ImagePanel::rotate90() { requestEdit({PictureEdit::Turn, 1}); }

void ImagePanel::rotate180() { requestEdit({PictureEdit::Turn, 2}); }

void ImagePanel::adjustBrightness(int step) { requestEdit({PictureEdit::Brightness, step}); }

void ImagePanel::convertToBlackWhite() { requestEdit({PictureEdit::BlackWhite, 0}); }

// ---- layers --------------------------------------------------------------------------------

PanelLayer* ImagePanel::addLayer(std::unique_ptr<PanelLayer> layer) {
    PanelLayer* raw = layer.get();
    raw->panel_ = this;
    layers_.push_back(std::move(layer));
    viewport()->update();
    Q_EMIT layersChanged();
    return raw;
}

void ImagePanel::removeLayer(PanelLayer* layer) {
    auto it = std::find_if(layers_.begin(), layers_.end(), [&](const auto& p) { return p.get() == layer; });
    if (it == layers_.end()) return;
    if (layer == selected_) SelectMarkerLayer(nullptr);
    if (band_ && band_->child() == layer) band_->setChild(nullptr);
    if (layer == band_) band_ = nullptr;
    Q_EMIT layerRemoved(layer);
    std::unique_ptr<PanelLayer> gone = std::move(*it);
    layers_.erase(it);
    viewport()->update();
    Q_EMIT layersChanged();
}

bool ImagePanel::hasLayer(const PanelLayer* layer) const {
    return std::any_of(layers_.begin(), layers_.end(), [&](const auto& p) { return p.get() == layer; });
}

QList<PanelLayer*> ImagePanel::layers() const {
    QList<PanelLayer*> out;
    for (const auto& l : layers_) out << l.get();
    return out;
}

void ImagePanel::bringToFront(PanelLayer* layer) {
    auto it = std::find_if(layers_.begin(), layers_.end(), [&](const auto& p) { return p.get() == layer; });
    if (it == layers_.end() || it + 1 == layers_.end()) return;
    std::unique_ptr<PanelLayer> l = std::move(*it);
    layers_.erase(it);
    layers_.push_back(std::move(l));
    viewport()->update();
}

void ImagePanel::SelectMarkerLayer(PanelLayer* layer) {
    if (layer == selected_) return;
    if (band_) {
        band_->setChild(nullptr);
        band_->setVisible(false);
        band_->setTakesMouse(false);
        viewport()->update();
    }
    selected_ = layer;
    if (layer) {
        if (!band_) band_ = static_cast<RubberBandLayer*>(addLayer(std::make_unique<RubberBandLayer>()));
        else bringToFront(band_);
        band_->setChild(layer);
        band_->setVisible(true);
        band_->setTakesMouse(true);
        viewport()->update();
    }
    Q_EMIT selectionChanged(layer);
}

bool ImagePanel::CancelActiveLayer() {
    if (!selected_) return false;
    panMode_ = 1;
    PanelLayer* l = selected_;
    SelectMarkerLayer(nullptr);
    removeLayer(l);
    return true;
}

void ImagePanel::dropAllLayers() {
    if (selected_) SelectMarkerLayer(nullptr);
    band_ = nullptr;
    bandDrag_ = BandDrag::None;
    if (layers_.empty()) return;
    for (const auto& l : layers_) Q_EMIT layerRemoved(l.get());
    layers_.clear();
    viewport()->update();
    Q_EMIT layersChanged();
}

void ImagePanel::ClearLayers() {
    ensureFull();
    SelectMarkerLayer(nullptr);
    dropAllLayers();
    if (scale_ != 1.0) {
        scale_ = 1.0;
        updateScrollBars();
        Q_EMIT scaleChanged(scale_);
    }
    if (!image_.isNull()) {
        switch (image_.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: {
            QImage black(image_.size(), QImage::Format_Mono);
            black.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            black.fill(0);
            image_ = black;
            break;
        }
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8: {
            QImage black(image_.size(), QImage::Format_Grayscale8);
            black.fill(0);
            image_ = black;
            break;
        }
        default:
            image_.fill(0xFF000000u);
            break;
        }
        ++imageSerial_;
        Q_EMIT imageChanged();
    }
    viewport()->update();
}

void ImagePanel::FlattenLayers() {
    SelectMarkerLayer(nullptr);
    ensureFull();
    if (image_.isNull()) {
        dropAllLayers();
        return;
    }
    const bool anything = std::any_of(layers_.begin(), layers_.end(), [this](const auto& l) {
        return l->isVisible() && l.get() != band_;
    });
    if (!anything) {   // nothing paints over the picture: it stays as it is (and in its format)
        dropAllLayers();
        return;
    }
    QImage out(image_.size(), QImage::Format_RGB32);
    if (out.isNull()) throw VzError(QStringLiteral("메모리가 부족합니다."));
    out.setDotsPerMeterX(image_.dotsPerMeterX());
    out.setDotsPerMeterY(image_.dotsPerMeterY());
    composeInto(out, QPointF(0, 0), 1.0, RenderPurpose::Flatten, true, QColor());
    dropAllLayers();
    image_ = out;
    ++imageSerial_;
    levels_->drop();
    viewport()->update();
    Q_EMIT imageChanged();
}

PositionedLayer* ImagePanel::CreateMarkerLayer() {
    const QPoint p = viewCentreImagePixel();
    auto layer = std::make_unique<PositionedLayer>();
    layer->setLocation(QRectF(QPointF(p.x() - 32, p.y() - 32), QPointF(p.x() + 32, p.y() + 32)));
    return add(std::move(layer));
}

PositionedLayer* ImagePanel::CreateMagnifierLayer(int zoomPercent) {
    const double h = magnifierHalfSize(zoomPercent);
    const QPoint p = viewCentreImagePixel();
    auto layer = std::make_unique<PositionedLayer>();
    layer->setLocation(QRectF(QPointF(p.x() - h, p.y() - h), QPointF(p.x() + h, p.y() + h)));
    layer->setPaintHandler([this](PositionedLayer& l, LayerPaintContext& ctx) {
        PaintMagnifier(l, ctx, magnifier_);
    });
    return add(std::move(layer));
}

PositionedLayer* ImagePanel::addMagnifier(int zoomPercent) {
    if (isEmpty()) return nullptr;
    panMode_ = 0;
    PositionedLayer* lens = CreateMagnifierLayer(zoomPercent);
    SelectMarkerLayer(lens);
    return lens;
}

void ImagePanel::setMagnifierSettings(const MagnifierSettings& s) {
    MagnifierSettings c = s;
    c.magnification = std::clamp(c.magnification, 0, 50);
    c.rotation = std::clamp(c.rotation, -180, 180);
    c.opacity = std::clamp(c.opacity, 0, 255);
    const bool changed = c.magnification != magnifier_.magnification || c.rotation != magnifier_.rotation
                         || c.opacity != magnifier_.opacity || c.smooth != magnifier_.smooth;
    magnifier_ = c;
    if (!isEmpty()) viewport()->update();
    if (changed) Q_EMIT magnifierSettingsChanged(magnifier_);
}

PanelLayer* ImagePanel::addStamp(const QImage& stamp) {
    if (isEmpty() || stamp.isNull()) return nullptr;
    panMode_ = 0;
    auto layer = std::make_unique<StampLayer>(stamp);
    const QPoint c = viewCentreImagePixel();
    const double w = stamp.width(), h = stamp.height();
    layer->setLocation(QRectF(QPointF(c.x() - w / 2, c.y() - h / 2), QPointF(c.x() + w / 2, c.y() + h / 2)));
    PanelLayer* raw = addLayer(std::move(layer));
    SelectMarkerLayer(raw);
    return raw;
}

// ---- composing -----------------------------------------------------------------------------

namespace {

// Nearest neighbour: buffer pixel (bx, by) shows picture pixel trunc((b - origin) / scale), the
// same rule as the mouse. `f` maps full-picture pixels to the source (a preview is smaller).
void drawNearest(QImage& buf, const QRect& area, const QImage& src, double f, const QRect& cover,
                 const QPointF& origin, double scale) {
    const RowFetcher fetch(src);
    const int x0 = area.left(), x1 = area.left() + area.width();
    std::vector<int> xmap(size_t(std::max(0, x1 - x0)));
    for (int bx = x0; bx < x1; ++bx) {
        int sx = int(std::floor((bx - origin.x()) / scale));
        sx = std::clamp(sx, cover.left(), cover.right());
        xmap[size_t(bx - x0)] = std::min(src.width() - 1, int((sx - cover.left()) * f));
    }
    int lastRow = -1;
    QRgb* lastOut = nullptr;
    for (int by = area.top(); by < area.top() + area.height(); ++by) {
        int sy = int(std::floor((by - origin.y()) / scale));
        sy = std::clamp(sy, cover.top(), cover.bottom());
        const int row = std::min(src.height() - 1, int((sy - cover.top()) * f));
        QRgb* out = reinterpret_cast<QRgb*>(buf.scanLine(by)) + x0;
        if (row == lastRow && lastOut) {
            std::copy(lastOut, lastOut + (x1 - x0), out);
        } else {
            const uchar* s = src.constScanLine(row);
            if (fetch.f == QImage::Format_RGB32 || fetch.f == QImage::Format_ARGB32) {
                const QRgb* p = reinterpret_cast<const QRgb*>(s);
                for (int i = 0; i < x1 - x0; ++i) out[i] = p[xmap[size_t(i)]] | 0xFF000000u;
            } else {
                for (int i = 0; i < x1 - x0; ++i) out[i] = fetch.at(s, xmap[size_t(i)]);
            }
        }
        lastRow = row;
        lastOut = out;
    }
}

} // namespace

void ImagePanel::drawPicture(QPainter& p, const QRectF& bufferRect, const QPointF& origin, double scale,
                             bool smooth, bool wait) {
    QImage& buf = *static_cast<QImage*>(p.device());
    if (!preview_.isNull()) {
        // the preview covers previewRect_ of the full picture, possibly reduced
        const QRect cover = previewRect_.isEmpty() ? QRect(QPoint(0, 0), fullSize_) : previewRect_;
        const QRectF shown(origin + QPointF(cover.topLeft()) * scale, QSizeF(cover.size()) * scale);
        const QRect area = shown.intersected(bufferRect).toAlignedRect().intersected(buf.rect());
        if (area.isEmpty()) return;
        drawNearest(buf, area, preview_, double(preview_.width()) / cover.width(), cover, origin, scale);
        return;
    }
    if (image_.isNull()) return;
    const QSize full = image_.size();
    // the buffer area the picture covers
    const QRectF picture(origin, QSizeF(full.width() * scale, full.height() * scale));
    const QRect area = picture.intersected(bufferRect).toAlignedRect().intersected(buf.rect());
    if (area.isEmpty()) return;
    // the screen (which never waits) repaints from the kept view where it can
    if (!wait && !(smooth && scale > 1.0)) drawFromViewCache(p, buf, area, origin, scale, smooth);
    else drawFull(p, buf, area, origin, scale, smooth, wait);
}

namespace {

// Copies the rectangle `from` of `src` to `dst` at `to` (both RGB32).
void copyPixels(const QImage& src, const QRect& from, QImage& dst, const QPoint& to) {
    const qsizetype bytes = qsizetype(from.width()) * 4;
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(dst.scanLine(to.y() + y) + qsizetype(to.x()) * 4,
                    src.constScanLine(from.top() + y) + qsizetype(from.left()) * 4, size_t(bytes));
}

} // namespace

void ImagePanel::drawFromViewCache(QPainter& p, QImage& buf, const QRect& area, const QPointF& origin,
                                   double scale, bool smooth) {
    ViewCache& c = viewCache_;
    if (smooth && scale < 1.0 && !levels_->ready(imageSerial_, scale)) {
        // the levels are still being built: nearest now (which starts the build), kept nowhere
        drawFull(p, buf, area, origin, scale, smooth, false);
        c.pixels = QImage();
        return;
    }
    const QPoint shift(int(std::floor(origin.x())), int(std::floor(origin.y())));
    const QPointF fraction = origin - QPointF(shift);
    const QRect want = area.translated(-shift);
    const bool same = !c.pixels.isNull() && c.serial == imageSerial_ && c.scale == scale && c.fraction == fraction
                      && c.smooth == smooth;
    if (!same || !c.rect.contains(want)) {
        const QRect old = same ? c.rect : QRect();
        QRect next = want;
        if (old.intersects(want)) {
            // panning: reach a little further in the direction of the move, keep what is near
            const int m = 256;
            const int l = want.left() < old.left() ? want.left() - m : std::max(old.left(), want.left() - m);
            const int t = want.top() < old.top() ? want.top() - m : std::max(old.top(), want.top() - m);
            const int r = want.right() > old.right() ? want.right() + m : std::min(old.right(), want.right() + m);
            const int b = want.bottom() > old.bottom() ? want.bottom() + m : std::min(old.bottom(), want.bottom() + m);
            next = QRect(QPoint(l, t), QPoint(r, b));
        }
        const QSize full = image_.size();
        next &= QRectF(fraction, QSizeF(full.width() * scale, full.height() * scale)).toAlignedRect();
        next |= want;
        QImage pixels = ImageMemory::allocate(next.size(), QImage::Format_RGB32);   // every pixel painted below
        if (pixels.isNull()) {
            drawFull(p, buf, area, origin, scale, smooth, false);
            return;
        }
        const QRect keep = old.intersected(next);
        QList<QRect> todo;
        if (keep.isEmpty()) {
            todo << next;
        } else {
            copyPixels(c.pixels, keep.translated(-old.topLeft()), pixels, keep.topLeft() - next.topLeft());
            todo << QRect(QPoint(next.left(), next.top()), QPoint(next.right(), keep.top() - 1))
                 << QRect(QPoint(next.left(), keep.bottom() + 1), QPoint(next.right(), next.bottom()))
                 << QRect(QPoint(next.left(), keep.top()), QPoint(keep.left() - 1, keep.bottom()))
                 << QRect(QPoint(keep.right() + 1, keep.top()), QPoint(next.right(), keep.bottom()));
        }
        {
            QPainter cp(&pixels);
            const QPointF cacheOrigin = fraction - QPointF(next.topLeft());
            for (const QRect& r : std::as_const(todo))
                if (r.isValid() && !r.isEmpty())
                    drawFull(cp, pixels, r.translated(-next.topLeft()), cacheOrigin, scale, smooth, false);
        }
        c.serial = imageSerial_;
        c.scale = scale;
        c.fraction = fraction;
        c.smooth = smooth;
        c.rect = next;
        c.pixels = std::move(pixels);
    }
    copyPixels(c.pixels, want.translated(-c.rect.topLeft()), buf, area.topLeft());
}

bool ImagePanel::drawFull(QPainter& p, QImage& buf, const QRect& area, const QPointF& origin, double scale,
                          bool smooth, bool wait) {
    const QImage& src = image_;
    const QSize full = image_.size();
    const QRect cover(QPoint(0, 0), full);
    const double f = 1.0;

    if (!smooth || scale == 1.0) {
        drawNearest(buf, area, src, f, cover, origin, scale);
        return true;
    }
    // smoothing: picture pixels under the area
    const QRectF srcF((area.left() - origin.x()) / scale, (area.top() - origin.y()) / scale,
                      area.width() / scale, area.height() / scale);
    QRect srcPix = srcF.toAlignedRect().intersected(QRect(QPoint(0, 0), full));
    if (srcPix.isEmpty()) return true;
    if (scale < 1.0) {
        // reduced levels built once per picture; nearest until they are there (a screen paint
        // does not wait: the view repaints when they are ready)
        if (!levels_->paint(buf, area, src, imageSerial_, origin, scale, wait)) {
            drawNearest(buf, area, src, f, cover, origin, scale);
            return false;
        }
        return true;
    }
    // enlarging: bilinear over the few picture pixels in view (one pixel of margin)
    srcPix.adjust(-1, -1, 1, 1);
    srcPix = srcPix.intersected(QRect(QPoint(0, 0), full));
    const QRect sp = QRect(int(srcPix.left() * f), int(srcPix.top() * f),
                           std::max(1, int(std::ceil(srcPix.width() * f))),
                           std::max(1, int(std::ceil(srcPix.height() * f))))
                         .intersected(src.rect());
    QImage crop(sp.size(), QImage::Format_RGB32);
    const RowFetcher fetch(src);
    for (int y = 0; y < sp.height(); ++y) {
        const uchar* s = src.constScanLine(sp.top() + y);
        QRgb* o = reinterpret_cast<QRgb*>(crop.scanLine(y));
        for (int x = 0; x < sp.width(); ++x) o[x] = fetch.at(s, sp.left() + x);
    }
    p.save();
    p.setClipRect(area);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(origin + QPointF(sp.left() / f, sp.top() / f) * scale,
                       QSizeF(sp.width() / f * scale, sp.height() / f * scale)),
                crop);
    p.restore();
    return true;
}

void ImagePanel::composeInto(QImage& buffer, const QPointF& origin, double scale, RenderPurpose purpose,
                             bool withLayers, const QColor& background) {
    if (buffer.isNull()) return;
    if (background.isValid()) buffer.fill(background);
    QPainter p(&buffer);
    drawPicture(p, QRectF(buffer.rect()), origin, scale, smoothing_ && purpose != RenderPurpose::Flatten,
                purpose != RenderPurpose::Screen);
    if (!withLayers) return;
    LayerPaintContext ctx{p, buffer, origin, scale, purpose};
    for (size_t i = 0; i < layers_.size(); ++i) {
        PanelLayer* l = layers_[i].get();
        if (!l->isVisible()) continue;
        if (l == band_ && purpose != RenderPurpose::Screen) continue;
        p.save();
        l->paint(ctx);
        p.restore();
    }
}

void ImagePanel::render(QPainter& painter, const QRectF& sourceRect, const QRectF& targetRect,
                        RenderPurpose purpose, bool withLayers) {
    ensureFull();
    if (sourceRect.isEmpty() || targetRect.isEmpty()) return;
    // compose at the device's resolution, but never finer than the picture itself
    const QRectF dev = painter.deviceTransform().mapRect(targetRect);
    double s = std::min(dev.width() / sourceRect.width(), dev.height() / sourceRect.height());
    s = std::min(s, 1.0);
    const QImage img = renderImage(sourceRect, s, purpose, withLayers);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothing_);
    painter.drawImage(targetRect, img);
    painter.restore();
}

QImage ImagePanel::renderImage(const QRectF& sourceRect, double scale, RenderPurpose purpose, bool withLayers) {
    ensureFull();
    if (sourceRect.isEmpty() || !(scale > 0)) return QImage();
    const QSize size(std::max(1, int(std::ceil(sourceRect.width() * scale))),
                     std::max(1, int(std::ceil(sourceRect.height() * scale))));
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull()) throw VzError(QStringLiteral("메모리가 부족합니다."));
    composeInto(out, -sourceRect.topLeft() * scale, scale, purpose, withLayers, QColor(Qt::white));
    return out;
}

QImage ImagePanel::captureView() {
    ensureFull();
    QImage out(viewport()->size(), QImage::Format_RGB32);
    composeInto(out, offset(), scale_, RenderPurpose::Output, true, background_);
    return out;
}

// ---- events --------------------------------------------------------------------------------

void ImagePanel::paintEvent(QPaintEvent*) {
    const QSize vs = viewport()->size();
    if (vs.isEmpty()) return;
    if (screenBuffer_.size() != vs) screenBuffer_ = ImageMemory::allocate(vs, QImage::Format_RGB32);   // kept between paints
    composeInto(screenBuffer_, offset(), scale_, RenderPurpose::Screen, true, background_);
    QPainter p(viewport());
    p.drawImage(0, 0, screenBuffer_);
}

void ImagePanel::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void ImagePanel::scrollContentsBy(int, int) {
    viewport()->update();
    Q_EMIT offsetChanged();
}

bool ImagePanel::viewportEvent(QEvent* e) { return QAbstractScrollArea::viewportEvent(e); }

PanelLayer* ImagePanel::layerAt(const QPointF& viewPos) const {
    const QPointF ip = viewToImageF(viewPos);
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
        PanelLayer* l = it->get();
        if (l == band_ || !l->isVisible() || !l->takesMouse()) continue;
        if (l->hitTest(ip, scale_)) return l;
    }
    return nullptr;
}

void ImagePanel::mousePressEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    bool handled = false;
    if (band_ && band_->child() && band_->isVisible() && band_->takesMouse()) {
        const BandDrag d = band_->dragAt(pos, offset(), scale_);
        if (d != BandDrag::None) {
            handled = true;
            if (e->button() == Qt::LeftButton) {
                bandDrag_ = d;
                bandStartRect_ = band_->location();
                bandStartPos_ = pos;
            }
        }
    }
    if (!handled) {
        if (PanelLayer* l = layerAt(pos)) {
            handled = true;
            SelectMarkerLayer(l);   // MarkerLayerMouseDown
            if (e->button() == Qt::LeftButton && band_ && band_->child() == l) {
                bandDrag_ = BandDrag::Move;
                bandStartRect_ = band_->location();
                bandStartPos_ = pos;
            }
        }
    }
    if (!handled && panMode_ == 1 && e->button() == Qt::LeftButton) {
        panAnchor_ = pos.toPoint();
        panDragging_ = true;
    }
    Q_EMIT viewPressed(viewToImage(pos), pos, e->button(), e->modifiers());
}

void ImagePanel::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if (bandDrag_ != BandDrag::None && band_ && band_->child()) {
        const QPointF d = (pos - bandStartPos_) / scale_;
        const QRectF o = bandStartRect_;
        double l = o.left(), t = o.top(), r = o.right(), b = o.bottom();
        const double m = RubberBandLayer::kMinSize;
        switch (bandDrag_) {
        case BandDrag::Move: l += d.x(); r += d.x(); t += d.y(); b += d.y(); break;
        case BandDrag::Left: l = std::min(l + d.x(), r - m); break;
        case BandDrag::Right: r = std::max(r + d.x(), l + m); break;
        case BandDrag::Top: t = std::min(t + d.y(), b - m); break;
        case BandDrag::Bottom: b = std::max(b + d.y(), t + m); break;
        case BandDrag::TopLeft: l = std::min(l + d.x(), r - m); t = std::min(t + d.y(), b - m); break;
        case BandDrag::TopRight: r = std::max(r + d.x(), l + m); t = std::min(t + d.y(), b - m); break;
        case BandDrag::BottomLeft: l = std::min(l + d.x(), r - m); b = std::max(b + d.y(), t + m); break;
        case BandDrag::BottomRight: r = std::max(r + d.x(), l + m); b = std::max(b + d.y(), t + m); break;
        default: break;
        }
        const QRectF n = MarkerRubberBandResizing(o, QRectF(QPointF(l, t), QPointF(r, b)), bandDrag_, e->modifiers());
        band_->setLocation(n);
        viewport()->update();
    } else if (panDragging_) {
        const QPoint p = pos.toPoint();
        scrollBy(panAnchor_.x() - p.x(), panAnchor_.y() - p.y());
        panAnchor_ = p;
        viewport()->repaint();
    } else if (band_ && band_->child() && band_->isVisible()) {
        const BandDrag d = band_->dragAt(pos, offset(), scale_);
        static const Qt::CursorShape shapes[] = {Qt::OpenHandCursor, Qt::SizeAllCursor, Qt::SizeHorCursor,
                                                 Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SizeVerCursor,
                                                 Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};
        viewport()->setCursor(shapes[int(d)]);
    }
    Q_EMIT viewMoved(viewToImage(pos), pos, e->buttons());
}

void ImagePanel::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if (e->button() == Qt::LeftButton) {
        panDragging_ = false;
        bandDrag_ = BandDrag::None;
    }
    Q_EMIT viewReleased(viewToImage(pos), pos, e->button());
    if (e->button() == Qt::LeftButton) Q_EMIT viewClicked();
}
