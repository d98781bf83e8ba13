#pragma once
// The image panel of the document windows: one scanned picture with zoom, pan, smoothing,
// rotation and the layers that lie over it (magnifier lenses, stamps, parcel markers, measurement
// segments, the rubber band).
//
// Coordinates. The picture's top-left corner sits at the view position (ox, oy) = offset(); a view
// position (x, y) shows the picture pixel (trunc((x - ox) / Scale), trunc((y - oy) / Scale)).
// Layer rectangles are held in picture pixels (real numbers) and follow zoom and scrolling.
//
// One paint path composes the picture and its layers: the screen, FlattenLayers and every output
// (print, capture, export) go through render(), so they show the same thing. Only the part of the
// picture that lies in the target is read.
//
// The picture keeps the format it was read in (Mono and Grayscale8 scans stay so) until an edit
// needs 32 bits; image() may therefore be any QImage format. Loading decodes off the window thread
// and shows a reduced preview first.
//
// Edits (turns, brightness, black-and-white) never hold up the window: the view shows the edited
// picture at once from what it has at hand (the preview, or the part in view sampled from the full
// picture), and the edit itself runs on other threads; the full edited picture replaces the quick
// one when it is done. An edit asked for while the picture is still loading waits for it; a second
// edit queues behind the first. Everything that reads the picture (image(), render, capture,
// flattening) waits for the loading and the edits first; a new picture or the panel's end drops
// what is queued.
#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

class ImagePanel;
class QPainter;
class RubberBandLayer;
class SmoothLevels;

// Why a picture is being composed; a layer may act on it (the parcel marker being placed reports
// its centre on the screen and while flattening, not for a print).
enum class RenderPurpose { Screen, Flatten, Output };

// What a layer's paint gets: the painter on the target buffer, the buffer itself as painted so far
// (the magnifier reads what lies beneath it) and the mapping from picture pixels to the buffer.
struct LayerPaintContext {
    QPainter& painter;
    QImage& buffer;          // the target being painted (the painter is active on it)
    QPointF origin;          // buffer position of picture point (0, 0)
    double scale = 1.0;      // buffer pixels per picture pixel
    RenderPurpose purpose = RenderPurpose::Screen;

    QPointF toBuffer(const QPointF& p) const { return origin + p * scale; }
    QRectF toBuffer(const QRectF& r) const {
        return QRectF(toBuffer(r.topLeft()), toBuffer(r.bottomRight()));
    }
    QPointF toImage(const QPointF& b) const { return (b - origin) / scale; }
};

// A layer over the picture. The panel owns its layers; a caller keeps plain pointers and learns of
// a layer's end through ImagePanel::layerRemoved.
class PanelLayer {
public:
    virtual ~PanelLayer();

    QRectF location() const { return location_; }      // picture pixels
    virtual void setLocation(const QRectF& r);
    bool isVisible() const { return visible_; }
    void setVisible(bool on);
    bool takesMouse() const { return takesMouse_; }     // a press on it selects it
    void setTakesMouse(bool on) { takesMouse_ = on; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    ImagePanel* panel() const { return panel_; }

    // True for the layers with a rectangle of their own (lenses, markers, stamps).
    virtual bool isPositioned() const { return true; }
    virtual void paint(LayerPaintContext& ctx) = 0;
    // Hit test in picture coordinates; by default the location.
    virtual bool hitTest(const QPointF& imagePoint, double scale) const;

    void update();   // repaints the panel when the layer is in one

private:
    friend class ImagePanel;
    QRectF location_;
    bool visible_ = true;
    bool takesMouse_ = true;
    int tag_ = 0;
    ImagePanel* panel_ = nullptr;
};

// A positioned layer painted by a handler the caller sets (the parcel markers, measurement segments
// and lenses are such layers). Without a handler it paints nothing.
class PositionedLayer : public PanelLayer {
public:
    using PaintHandler = std::function<void(PositionedLayer& layer, LayerPaintContext& ctx)>;
    void setPaintHandler(PaintHandler h) { handler_ = std::move(h); }
    void paint(LayerPaintContext& ctx) override {
        if (handler_) handler_(*this, ctx);
    }

private:
    PaintHandler handler_;
};

// Settings shared by every magnifier lens of one panel (the window's sliders).
struct MagnifierSettings {
    int magnification = 10;   // 0..50; M = 10^(position / 50)
    int rotation = 0;         // -180..180 degrees, clockwise on the screen
    int opacity = 255;        // 0..255
    bool smooth = false;      // linear sampling instead of nearest
};

// Drag kinds of the rubber band.
enum class BandDrag { None, Move, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The resize rule of the rubber band: with Ctrl held a sizing drag keeps the centre of the rectangle
// at the start of the drag (half sizes at least 2); otherwise the proposed rectangle stands.
QRectF MarkerRubberBandResizing(const QRectF& oldRect, const QRectF& proposed, BandDrag drag,
                                Qt::KeyboardModifiers keys);

class ImagePanel : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImagePanel(QWidget* parent = nullptr);
    ~ImagePanel() override;

    // ---- picture ---------------------------------------------------------------------------
    // Reads the file at once (on this thread). On failure throws VzError(ImageLoader::badFileMessage())
    // and leaves the panel as it was. Layers stay (the windows clear them when they mean to).
    void loadFile(const QString& path, int page = 0);
    // Reads the file off the window thread: a screen-sized preview is shown first, then the full
    // picture. `done` runs on the window thread when the full picture is in (ok) or the file
    // failed (the panel is then as it was; error is the text to show). A newer open or load
    // supersedes an older one, whose `done` then never runs.
    // With `halveWiderThan` > 0, a picture wider than that is shown at half its size (truncated),
    // averaged down off the window thread (a 1-bit drawing is not widened to 32 bits for it).
    void openFile(const QString& path, int page = 0,
                  std::function<void(bool ok, const QString& error)> done = {}, int halveWiderThan = 0);
    bool isLoading() const;
    void waitForLoad();   // blocks until the running open has finished (and applies its result)
    bool isEditing() const;   // edits asked for that the full picture does not hold yet
    // Blocks until the open and the edits have finished: the full picture as edited is then in.
    // An edit that failed (too little memory) throws VzError; the picture is then as far as the
    // edits got.
    void waitForPicture();

    // Shows a picture given in memory (path is what filePath() reports).
    void setImage(const QImage& image, const QString& path = QString());
    // The full picture as edited, in its own format (waits for a running open and the edits).
    // Null while empty.
    const QImage& image();
    QImage picture() { return image(); }
    bool isEmpty() const;             // no picture (0 x 0) and none being opened
    QSize imageSize() const;          // full size as edited, also while only the preview is in
    QString filePath() const { return filePath_; }
    int page() const { return page_; }
    void clearImage();                // empties the picture (0 x 0); layers and zoom stay

    // ---- view geometry ---------------------------------------------------------------------
    double scale() const { return scale_; }          // `Scale`: view pixels per picture pixel
    void setScale(double s);                         // keeps the picture point at the view centre
    QPointF offset() const;                          // (ox, oy): view position of the picture's top-left
    void setOffset(const QPointF& o);                // scrolls (within the scroll range)
    void scrollBy(int dx, int dy);                   // picture follows by (-dx, -dy)
    QPoint viewToImage(const QPointF& viewPos) const;   // the coordinate rule (truncation)
    QPointF viewToImageF(const QPointF& viewPos) const;
    QPointF imageToView(const QPointF& imagePos) const;
    QRect viewRect() const;                          // the visible area (scroll bars excluded)
    QPoint viewCentreImagePixel() const;             // picture pixel under the centre of viewRect()
    void centreOn(const QPointF& imagePos);          // scrolls so the point is at the view centre
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& c);        // default RGB(88, 88, 103)

    // ---- pan and mouse ---------------------------------------------------------------------
    int PanMode() const { return panMode_; }         // 1: a left drag pans; 0: a layer tool is in use
    void setPanMode(int mode) { panMode_ = mode; }
    bool PanDragging() const { return panDragging_; }
    QPoint PanAnchor() const { return panAnchor_; }

    // ---- view settings and picture operations (all do nothing while the panel is empty) -----
    void setSmoothing(bool on);                      // ImageInterpolateClick: smooth or nearest
    bool smoothing() const { return smoothing_; }
    // True when the screen shows the picture smoothed at the zoom now (smoothing on, the full
    // picture in and, below 50 %, its reduced level for the zoom built).
    bool showsSmooth() const;
    // The edits return at once (see above). A turn of a full picture the memory cannot hold twice
    // throws VzError("메모리가 부족합니다.") and changes nothing.
    void rotate90();                                 // clockwise; zoom, scroll and layers stay
    void rotate180();                                // in place
    void adjustBrightness(int step);                 // AdjustBrightness: +step on R, G, B, clamped, opaque
    void convertToBlackWhite();                      // max(R,G,B) > 210 white, else black (no question)

    // ---- layers -----------------------------------------------------------------------------
    // Adds a layer at the top of the list (above the rubber band until the next selection).
    PanelLayer* addLayer(std::unique_ptr<PanelLayer> layer);
    template <class L> L* add(std::unique_ptr<L> layer) {
        L* raw = layer.get();
        addLayer(std::move(layer));
        return raw;
    }
    void removeLayer(PanelLayer* layer);             // frees it (deselects it first)
    bool hasLayer(const PanelLayer* layer) const;
    QList<PanelLayer*> layers() const;               // bottom to top, rubber band included
    int layerCount() const { return int(layers_.size()); }
    void bringToFront(PanelLayer* layer);

    // SelectMarkerLayer: the one selected layer, framed by the rubber band; nullptr deselects.
    void SelectMarkerLayer(PanelLayer* layer);
    PanelLayer* SelectedLayer() const { return selected_; }
    RubberBandLayer* RubberBand() const { return band_; }
    // CancelActiveLayer: with a selected layer, PanMode := 1, deselect, free it; true when one was.
    bool CancelActiveLayer();
    // ClearLayers: deselect, drop every layer, Scale := 1, every pixel opaque black (size stays).
    void ClearLayers();
    // FlattenLayers: deselect, paint picture and layers 1:1 into a new picture, drop every layer.
    // The zoom and scroll position stay; PanMode is the caller's.
    void FlattenLayers();

    // CreateMarkerLayer: a 64 x 64 positioned layer centred on the view centre, selectable; the
    // caller sets its paint handler and selects it.
    PositionedLayer* CreateMarkerLayer();
    // CreateMagnifierLayer: a lens of half-size 16000 / zoomPercent picture pixels at the view centre.
    PositionedLayer* CreateMagnifierLayer(int zoomPercent);
    // PanMode := 0, a lens created and selected, with the settings as they stand (every lens of the
    // panel shares them; the windows' magnifier-on command, ViewerToolSet::magnifierOn, resets
    // them first). nullptr while the panel is empty.
    PositionedLayer* addMagnifier(int zoomPercent);
    MagnifierSettings magnifierSettings() const { return magnifier_; }
    void setMagnifierSettings(const MagnifierSettings& s);   // repaints every lens
    // A stamp picture as a blended layer centred on the view centre, one stamp pixel per picture
    // pixel, selected; PanMode := 0. nullptr while the panel is empty.
    PanelLayer* addStamp(const QImage& stamp);

    // ---- composing --------------------------------------------------------------------------
    // The one paint path: paints the picture part `sourceRect` (picture pixels) and every visible
    // layer into `targetRect` of the painter's device. A target much larger than the source is
    // composed at the source's resolution and scaled by the painter.
    void render(QPainter& painter, const QRectF& sourceRect, const QRectF& targetRect,
                RenderPurpose purpose = RenderPurpose::Output, bool withLayers = true);
    // The same into a new image: the picture part `sourceRect` at `scale` (RGB32).
    QImage renderImage(const QRectF& sourceRect, double scale,
                       RenderPurpose purpose = RenderPurpose::Output, bool withLayers = true);
    // What the view shows now (the visible area with its background), as a capture takes it.
    QImage captureView();

    // Low level: composes into `buffer`, where picture point (0, 0) lies at `origin` and one
    // picture pixel spans `scale` buffer pixels. Background is filled only when `background` is valid.
    void composeInto(QImage& buffer, const QPointF& origin, double scale, RenderPurpose purpose,
                     bool withLayers, const QColor& background);

Q_SIGNALS:
    void aboutToBeDestroyed();            // first thing in the destructor: helpers let go
    void imageChanged();                  // picture loaded, replaced, edited or emptied
    void previewShown();                  // a reduced picture is shown while the full one loads
    void scaleChanged(double scale);
    void offsetChanged();
    void layersChanged();
    void magnifierSettingsChanged(const MagnifierSettings& s);   // the window's sliders follow
    void selectionChanged(PanelLayer* layer);
    void layerRemoved(PanelLayer* layer); // just before the layer is freed
    // Mouse on the view, in picture pixels (the coordinate rule) and view pixels. A press is
    // reported whether or not it started a pan or hit a layer.
    void viewPressed(const QPoint& imagePixel, const QPointF& viewPos, Qt::MouseButton button,
                     Qt::KeyboardModifiers keys);
    void viewMoved(const QPoint& imagePixel, const QPointF& viewPos, Qt::MouseButtons buttons);
    void viewReleased(const QPoint& imagePixel, const QPointF& viewPos, Qt::MouseButton button);
    void viewClicked();                   // ImgViewClick: the window gives the zoom list the focus

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    struct Loader;
    struct EditJob;
    struct QuickPieces;
    // One edit of the picture: `value` quarter turns clockwise, or the brightness step.
    struct PictureEdit {
        enum Kind : quint8 { Turn, Brightness, BlackWhite };
        Kind kind = Turn;
        int value = 0;
    };
    void applyLoaded(const QImage& image, const QString& path, int page);
    void fullPictureIn(const QImage& image, const QString& path, int page);
    void requestEdit(const PictureEdit& edit);
    void quickFromFull(const QImage& full, const std::vector<PictureEdit>& edits);
    void editQuick(const PictureEdit& edit);
    void showQuickPiece();
    void startEdits(QImage picture, std::vector<PictureEdit> edits);
    QString editsDone(EditJob* job);
    void cancelEdits();
    void updateScrollBars();
    void ensureFull();
    void ensureEditable32();
    void dropAllLayers();
    PanelLayer* layerAt(const QPointF& viewPos) const;
    void drawPicture(QPainter& p, const QRectF& bufferRect, const QPointF& origin, double scale,
                     bool smooth, bool wait);
    // Paints the full picture's part of `area` into `buf`; false when a smooth paint fell back to
    // nearest because the reduced levels are still being built.
    bool drawFull(QPainter& p, QImage& buf, const QRect& area, const QPointF& origin, double scale,
                  bool smooth, bool wait);
    void drawFromViewCache(QPainter& p, QImage& buf, const QRect& area, const QPointF& origin, double scale,
                           bool smooth);

    QImage image_;          // the full picture
    QImage preview_;        // shown while the full picture loads
    QRect previewRect_;     // the part of the full picture the preview covers
    QSize fullSize_;
    QString filePath_;
    int page_ = 0;
    double scale_ = 1.0;
    bool smoothing_ = false;
    QColor background_{88, 88, 103};
    int panMode_ = 1;
    bool panDragging_ = false;
    QPoint panAnchor_;
    std::vector<std::unique_ptr<PanelLayer>> layers_;
    PanelLayer* selected_ = nullptr;
    RubberBandLayer* band_ = nullptr;
    MagnifierSettings magnifier_;
    // rubber band drag in progress
    BandDrag bandDrag_ = BandDrag::None;
    QRectF bandStartRect_;
    QPointF bandStartPos_;
    std::unique_ptr<Loader> loader_;
    std::unique_ptr<EditJob> editJob_;          // edits running on the full picture
    std::vector<PictureEdit> pendingEdits_;     // edits waiting for the picture or the running job
    std::unique_ptr<QuickPieces> quick_;        // what the quick picture is made from while editing
    std::unique_ptr<SmoothLevels> levels_;   // reduced pictures for smooth painting below 100 %
    quint64 imageSerial_ = 0;
    // The picture as the screen last showed it at this zoom, a little beyond the view: a repaint
    // while panning copies from it and paints only the strips the move uncovered.
    struct ViewCache {
        quint64 serial = 0;
        double scale = 0;
        QPointF fraction;   // origin - floor(origin) the pixels were painted for
        bool smooth = false;
        QRect rect;         // in view pixels relative to floor(origin)
        QImage pixels;
    };
    ViewCache viewCache_;
    QImage screenBuffer_;
};
