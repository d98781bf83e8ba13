#pragma once
// The GIS viewer of the GDB windows and the integrated search: a widget that fills its host panel
// and shows the last file imported into it until the next import or the close.
//
//  - A GDB survey file (importGdbFile; importGdbCopy copies it over the work copy first, off the
//    window thread) is read by a reader process of our own (GisReadProcess: confined, bounded in
//    time and memory, killed when the file is let go), every text of it cut there, and drawn north up,
//    fitted into the panel on its own extent, in the file's own units (parcels 0.001 degrees
//    across fill it as parcels of metres do), clear of the corner controls: every layer in its
//    own colour (polygons outlined with a light fill, lines, points as small marks), a parcel's
//    lot number inside it where it fits, a point's number beside it when few are in view. The
//    wheel zooms around the cursor, "+" / "-" around the middle, a drag pans, a double click fits
//    again. The layer list in the corner switches layers off and on (named as the clerk gave the
//    file, counting the features drawn); a click on a feature (Gis::hitTest) outlines it and shows
//    its attributes in a box that scrolls, in the corner where it hides least of it, one row a
//    field (a break or tab in a name or value shown as a mark); the foot shows the cursor's
//    coordinates in the file's reference system (X north, Y east, as survey records write them;
//    latitude and longitude for a file in degrees) with the system's name, and a scale bar; over
//    the foot a note says what the reader left out and why.
//  - An image (importImageFile) is shown alone when no drawing is shown, else laid under the
//    drawing: at its four corner coordinates when the caller knows them, else fitted to the
//    drawing's extents. The next GDB import and the close clear it.
//  - The program named by the caller (a settings key of the window) can open any imported GDB
//    file, drawn or not, while the path still names the file the drawing was read from; it is
//    started with a hand-over of that file as its one argument (openInProgram).
//
// The window thread never draws the file itself: a worker paints the view into a picture, and
// the clicked feature's outline into another, and the panel shows the last of each moved and
// scaled to the present view until the next one is ready. A failed import shows the standard file message in the panel, and under it why the file
// was refused in the clerk's words (refusalText()), and emits importFailed().
#include "gis/gis_attribute_text.h"
#include "gis/gis_model.h"
#include "gis/gis_read_process.h"

#include <QDateTime>
#include <QFont>
#include <QFutureWatcher>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;

class GisViewer : public QWidget {
    Q_OBJECT
public:
    enum class Content { None, Gdb, Image };
    // The world points of a picture's top-left, top-right, bottom-left and bottom-right corners.
    using Corners = std::array<QPointF, 4>;

    // Creates the viewer inside host (CreateTerravueViewer); it fills the host's whole area.
    explicit GisViewer(QWidget* host);
    ~GisViewer() override;

    // ImportGdbFileName. `path` is the file handed over (the work copy); `shownAs` the file it
    // stands for (the stored file), whose name is shown; empty: path itself. The file is read off
    // the window thread: false (with the standard message) only when it is missing; a file that
    // turns out unreadable later shows the message in the panel and emits importFailed().
    bool importGdbFile(const QString& path, const QString& shownAs = QString(), QString* why = nullptr);
    // ImportGdbFileName of a file handed over through the work copy: `source` is copied over
    // `workCopy` off the window thread (the panel says it is reading meanwhile), then the work copy
    // is read as above. False (with the standard message) at once when the source is missing or
    // larger than the reader reads; a copy that fails later is reported as a file that cannot be
    // read. Another import, CloseGDBFile and the close give the copy up at once. An empty
    // `workCopy` (the program has no work copy of its own, AppPaths::gdbWorkFile) is refused at
    // once with AppPaths::workSlotMessage().
    bool importGdbCopy(const QString& source, const QString& workCopy, QString* why = nullptr);
    // ImportImageFileName. False with the reason when the picture cannot be read.
    bool importImageFile(const QString& path, QString* why = nullptr);
    // With `corners` (world points in EPSG `cornerEpsg`, 0: in the drawing's own system when it is
    // projected, kSurveyRecordsEpsg when it is in degrees) a picture is laid at its corners, transformed
    // into the drawing's system; where they cannot be, it is fitted to the drawing and a note over
    // the foot says so.
    bool importImageFile(const QString& path, const std::optional<Corners>& corners, int cornerEpsg = 0, QString* why = nullptr);
    static constexpr int kSurveyRecordsEpsg = 5186;   // Korea 2000 / Central Belt 2010
    // Takes the picture away (the drawing stays).
    void clearImage();
    // CloseGDBFile: stops a read, closes the file (so the work copy may be replaced) and forgets
    // the drawing and the image.
    void closeGdbFile();
    // CloseTerravueForm: forgets everything and hides the viewer.
    void closeViewer();

    // Waits (running the event loop) until the file is read, the picture decoded, the view drawn
    // and a clicked feature's attributes are in and laid out in the box; false on timeout. For
    // tests, benchmarks and prints.
    bool waitForDrawing(int timeoutMs = 30000);
    bool isBusy() const;

    // The program that opens GDB files.
    void setProgram(const QString& program) { program_ = program; }
    const QString& program() const { return program_; }
    // Whether the panel offers the program's button (the viewer program itself does not).
    void setOfferProgram(bool on) { offerProgram_ = on; }
    // Starts the program with the imported GDB file: with a hand-over of the file drawn of its own,
    // named as the file shown (HandOver), which stays that file while the program runs whatever
    // this viewer and its program do next. False, with the reason, when no GDB file was imported,
    // it is still being copied, another file was put in its place since its read started
    // (fileChangedText()), no program is set, no hand-over can be made (handOverFailedText()) or the
    // start fails. (Where the file system has no hard links the hand-over is a copy, made off the
    // window thread: the program starts once it is whole, and a failure then shows in the panel.)
    bool openInProgram(QString* why = nullptr);
    static QString fileChangedText();
    static QString handOverFailedText();

    // ---- what is shown -------------------------------------------------------------------------
    Content content() const { return content_; }
    std::shared_ptr<const Gis::Model> model() const { return model_; }
    bool hasImage() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }          // as decoded (may be reduced)
    QTransform imageToWorld() const;                          // picture pixels of the full picture -> world
    QString filePath() const { return path_; }              // the file handed over
    QString fileName() const { return name_; }              // shown name
    QString statusText() const { return status_; }          // the failure shown, "" when none
    QString detail() const { return detail_; }              // the reader's reason of a failure
    // Why the file was refused, in the clerk's words (GisRefusal::clerkText of detail()), shown
    // under the standard message; "" when no file was refused.
    QString refusalText() const { return refusal_; }
    QString footText() const;                                // coordinates and reference system
    QString scaleBarText() const;
    QString attributeText() const;                           // of the clicked feature, "" when none
    QString layerName(int layer) const;                      // as the layer list, the box and the note name it
    Gis::Hit selected() const { return selected_; }
    QPushButton* openButton() const { return open_; }
    QListWidget* layerList() const { return layers_; }
    GisAttributeText* attributePanel() const { return attributes_; }   // the attribute box's text
    QScrollArea* attributeBox() const { return attributeBox_; }   // the box itself (scrolls a long text)
    QString overlayNote() const { return overlayNote_; }   // why a picture is not at its corners
    GisReadProcess* readProcess() const { return reader_; }   // the reader of the file shown (tests)

    // ---- the view ------------------------------------------------------------------------------
    double scale() const { return scale_; }                  // screen pixels per world unit
    QPointF center() const { return center_; }               // world point at the panel's middle
    QPointF worldAt(const QPointF& widgetPoint) const;
    QPointF widgetAt(const QPointF& world) const;
    void fit();
    void zoomBy(double factor, const QPointF& around = QPointF(-1, -1));
    void panBy(const QPointF& delta);
    void setLayerVisible(int layer, bool on);
    bool layerVisible(int layer) const;
    // The click: shows the attributes of the feature under `widgetPoint` (none: hides them). They
    // come from the reader process a moment later (waitForDrawing waits for them).
    void selectAt(const QPointF& widgetPoint);

    static QColor layerColor(int layer);
    static QColor fillColor(int layer);   // the light fill of a layer's polygons (drawn opaque over white)
    static QColor outlineColor();         // the clicked feature's outline
    static QString readingText();         // shown while a file is read
    static QString attributesLoadingText();   // in the attribute box until the fields come
    static QString attributesMissingText();   // when the reader cannot give them
    // When the click's bound has passed while the reader reads on (the box then shows them when
    // they come), and when it stopped the reader.
    static QString attributesStillReadingText();
    static QString attributesTimedOutText();
    static QString attributesNoneText();      // for a feature of a layer without attribute fields
    // Over the foot, where a GeoPackage's write-ahead log (not empty) lay beside it: its rows,
    // not yet written into the file, were not read.
    static QString unreadLogText();

    // Timings of the last frames, for the benchmarks.
    qint64 lastRenderMs() const { return lastRenderMs_; }

Q_SIGNALS:
    void drawingReady();                     // a GDB file was read and its first view drawn
    // `message` the standard message, `reason` refusalText() (what a window shows in its box).
    void importFailed(const QString& message, const QString& reason);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    struct Frame {
        QImage image;
        QPointF center;
        double scale = 0;
        QSize size;
        int serial = 0;
        bool complete = false;
        qint64 ms = 0;
    };

private:
    void clearAll();
    void forgetImage();   // the picture, shown or on its way, and where it lies
    void stopRead();
    void readFinished(bool ok);
    void attributesReady(int serial, const QList<QPair<QString, QString>>& attributes, int more, bool read, GisReadProcess::Missing why);
    void copyFinished(int serial, bool ok, const QString& why, bool logBeside);
    QString featureTitle(const Gis::Hit& hit) const;
    void placeCorners();
    void imageFinished(int serial);
    // A picture of the present view painted on a worker: the drawing, and the clicked feature's
    // outline over it (made once a view, so that neither a paint nor a move of the mouse goes
    // through the feature's vertices on the window thread). Asked for again while one is painted,
    // that one is cancelled (its view is stale) and let go of: it stops on its worker soon after,
    // and what it holds (the drawing it paints) is let go of there. The next starts at once; nothing
    // on the window thread waits for a painting, neither a new view, a new file, the close nor the
    // program's end.
    struct Painting {
        QFutureWatcher<Frame>* watch = nullptr;   // of the picture being painted; null: none
        std::shared_ptr<std::atomic_bool> cancel;
        bool pending = false;
        int serial = 0;
        int shownFrom = 0;   // a picture of a serial up to this one is of what was shown before
        bool busy() const { return pending || watch; }
        void forget() {      // what is painted now is not shown
            if (cancel) cancel->store(true);
            shownFrom = serial;
        }
    };
    bool outlined() const { return model_ && selected_.layer >= 0; }   // a feature clicked, its outline shown
    void scheduleRender();    // the drawing, and the outline with it
    void scheduleOutline();
    void schedule(Painting* painting);
    void startPainting(Painting* painting);
    void paintingFinished(Painting* painting, QFutureWatcher<Frame>* watch);
    void letGo(Painting* painting);   // the picture being painted cancelled and no longer waited for
    // The click's feature, found on a worker (a boundary of millions of vertices takes a while);
    // `hitSerial_` tells the click it answers from the clicks before it.
    void hitFound(const Gis::Hit& hit);
    int hitSerial_ = 0;
    bool hitPending_ = false;
    void buildLayerList();
    void placeChildren();
    QRectF worldExtent() const;     // what fit() shows
    bool hasContent() const;
    void showFailure(const QString& why);
    void refuseImport(const QString& detail);   // a file refused: the standard message, the reason, the clerk's text of it

    Content content_ = Content::None;
    bool gdbImported_ = false;      // a GDB file was handed over (drawn or not)
    bool offerProgram_ = true;
    QString path_, name_, status_, detail_, refusal_, program_;
    bool buttonSaid_ = false;       // status_ is the program button's answer, not a failure of the file
    bool logBeside_ = false;        // a write-ahead log of its name (not empty) lay beside the file chosen

    GisReadProcess* reader_ = nullptr;
    int attributeRequest_ = -1;     // the attribute request the panel waits for (-1: none)
    std::shared_ptr<const Gis::Model> model_;
    std::vector<bool> visible_;

    QImage image_;
    int imageReduction_ = 1;        // image_ is the picture at 1 / imageReduction_
    QSize imageFullSize_;
    std::optional<Corners> corners_;       // as given
    int cornerEpsg_ = 0;
    std::optional<Corners> placedCorners_; // in the drawing's system
    QFutureWatcher<QImage>* imageWatch_ = nullptr;
    int imageSerial_ = 0;
    bool imageLoading_ = false;

    double scale_ = 1.0;
    QPointF center_;
    bool fitted_ = true;

    Painting drawing_, outline_;
    Frame frame_, outlineFrame_;
    bool firstDrawingPending_ = false;
    qint64 lastRenderMs_ = 0;
    QFont font_;

    bool pressed_ = false, dragging_ = false;
    QPointF pressAt_, dragFrom_;
    QPointF cursor_ = QPointF(-1, -1);
    Gis::Hit selected_;
    QString attributeText_;

    QPushButton* open_ = nullptr;
    QListWidget* layers_ = nullptr;
    GisAttributeText* attributes_ = nullptr;
    QScrollArea* attributeBox_ = nullptr;

    // the work copy being made
    std::shared_ptr<std::atomic_bool> copyCancel_;
    int copySerial_ = 0;
    bool copying_ = false;
    QString overlayNote_;

    // ---- the fit clear of the corners, the attribute box, the note on what was left out ----------
public:
    // What the panel says of the features and layers the reader left out ("" when none), as the
    // note over the foot; of the file shown, and of any model.
    QString leftOutText() const;
    // `fileLayerName`: the name a layer that stands for the file is shown under (its name in the
    // model when empty).
    static QString leftOutText(const Gis::Model& m, const QString& fileLayerName = QString());
    // How the layer list, the attribute box and the note name the layer `l`.
    static QString shownName(const Gis::Layer& l, const QString& fileLayerName);

private:
    std::vector<QRectF> fitAreas() const;   // where a fitted drawing may lie (widget rectangles)
    int bottomBand() const;                 // rows the foot and the note take at the bottom
    QString fileLayerName() const;          // a layer that stands for the file is shown under this
    int noteHeight() const;                 // of the note over the foot, 0 when none
    void placeAttributes();
    void showAttributeText();   // attributeText_ into the box
};
