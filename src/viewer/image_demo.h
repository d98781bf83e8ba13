#pragma once
// A small window to open a scan and try every tool of the image panel: zoom list, smoothing,
// rotation, magnifier with its settings, stamp, apply, brightness, black-and-white, cancel, clear,
// reopen and a parcel marker.
#include <QWidget>

class ImagePanel;
class ImageTools;
class ScaleCombo;
class QLabel;

class ImageDemoWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImageDemoWindow(QWidget* parent = nullptr);

    ImagePanel* panel() const { return panel_; }
    ScaleCombo* zoomList() const { return zoom_; }
    ImageTools* tools() const { return tools_; }

    // Opens a file (what the file button does after its dialog); the message on failure.
    void openPath(const QString& path);

private:
    void chooseFile();
    ImagePanel* panel_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ImageTools* tools_ = nullptr;
    QLabel* status_ = nullptr;
    QString lastPath_;
};

// The factory the main window uses.
QWidget* createImageDemoWindow(QWidget* parent);
