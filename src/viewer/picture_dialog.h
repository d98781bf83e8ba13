#pragma once
// The file dialogs of the registration and edit windows. A kind's [..] view switch chooses
// between the plain open dialog and the picture dialog, which shows a reduced copy of the
// highlighted file beside the file list with its size in pixels, so the clerk sees the scan
// before taking it.
#include <QFileDialog>
#include <QString>

class QLabel;

class PictureFileDialog : public QFileDialog {
    Q_OBJECT
public:
    PictureFileDialog(QWidget* parent, const QString& title, const QString& startDir, const QString& filter);

    QLabel* preview() const { return preview_; }      // the reduced picture ("(없음)" without one)
    QLabel* pictureSize() const { return size_; }     // "가로 x 세로" in pixels, or empty
    // Shows the file's picture in the preview (an unreadable file or a folder shows none).
    void showPreview(const QString& path);

    // The chosen file of one "select a file" command: the picture dialog when `withPreview`, else
    // the plain open dialog; "" when cancelled.
    static QString choose(QWidget* parent, const QString& title, const QString& startDir, const QString& filter,
                          bool withPreview);
    // The filter of the scan dialogs ("All", "JPEG Image File" twice, "Bitmaps").
    static QString scanFilter();
    // True when a [..] view value asks for the picture dialog (anything but "0").
    static bool previewWanted(const QString& viewSetting);

private:
    QLabel* preview_ = nullptr;
    QLabel* size_ = nullptr;
};
