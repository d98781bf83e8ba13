#pragma once
// The GIS viewer of the GDB windows and the integrated search: a widget that fills its host panel
// and shows the last file imported into it until the next import or the close.
//
//  - An image (importImageFile) is decoded by ImageLoader and shown for real: fitted into the
//    panel at first, zoomed with the wheel, "+" / "-" or zoomBy(), panned by dragging, fitted
//    again with a double click or fit().
//  - A GDB survey file (importGdbFile) is a format this platform has no reader for, so the viewer
//    draws no geometry: it shows the file's name, size and date, and a button that opens the
//    file in the outside program named by the caller (a settings key of the window). The program
//    is started with the file as its one argument (Launcher), never through a shell.
//
// Nothing is thrown to the caller: an import that fails leaves the panel showing the failure's
// text and returns false with the reason.
#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPushButton;

class GisViewer : public QWidget {
    Q_OBJECT
public:
    enum class Content { None, Gdb, Image };

    // Creates the viewer inside host (CreateTerravueViewer); it fills the host's whole area.
    explicit GisViewer(QWidget* host);

    // ImportGdbFileName. `path` is the file handed over (the work copy); `shownAs` the file it
    // stands for (the stored file), whose name, size and date are shown; empty: path itself.
    bool importGdbFile(const QString& path, const QString& shownAs = QString(), QString* why = nullptr);
    // ImportImageFileName.
    bool importImageFile(const QString& path, QString* why = nullptr);
    // CloseGDBFile: forgets the shown file (the panel becomes empty).
    void closeGdbFile();
    // CloseTerravueForm: forgets everything and hides the viewer.
    void closeViewer();

    // The program that opens GDB files, and whether the last open succeeded.
    void setProgram(const QString& program) { program_ = program; }
    const QString& program() const { return program_; }
    // Starts the program with the shown GDB file. False, with the reason, when there is no GDB
    // file, no program or the start fails.
    bool openInProgram(QString* why = nullptr);

    // ---- what is shown -------------------------------------------------------------------------
    Content content() const { return content_; }
    QString filePath() const { return path_; }        // the file handed over
    QString fileName() const { return name_; }        // shown name
    qint64 fileSize() const { return size_; }
    QDateTime fileDate() const { return date_; }
    QString infoText() const;                          // the lines shown for a GDB file
    QString statusText() const { return status_; }     // failure text, "" when none
    const QImage& image() const { return image_; }
    double zoom() const { return zoom_; }               // screen pixels per image pixel
    QPointF offset() const { return offset_; }          // image origin in widget pixels
    QPushButton* openButton() const { return open_; }

    void fit();
    void zoomBy(double factor, const QPointF& around = QPointF(-1, -1));
    void panBy(const QPointF& delta);

    // Shown texts.
    static QString noReaderText();   // the line that says why no geometry is drawn
    static QString noProgramMessage();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clear();
    void placeButton();

    Content content_ = Content::None;
    QString path_, name_, status_, program_;
    qint64 size_ = 0;
    QDateTime date_;
    QImage image_;
    double zoom_ = 1.0;
    QPointF offset_;
    bool fitted_ = true;
    bool dragging_ = false;
    QPointF dragFrom_;
    QPushButton* open_ = nullptr;
};
