#pragma once
// The window of the GDB file viewer program: the GIS viewer filling it, and "열기" in its tool bar
// to choose a GDB survey file; the title names the file shown. A file that cannot be drawn is named
// in a message box.
#include <QMainWindow>
#include <QString>
#include <QStringList>

class GisViewer;
class QAction;
class QToolBar;

class TerravueWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TerravueWindow(QWidget* parent = nullptr);

    // Imports the file into the viewer; false (after the message) when it is missing. A file that
    // turns out unreadable while it is read shows the message then.
    bool openFile(const QString& path);
    // The program's command line: the file given as the first argument, if any, is opened.
    void openArguments(const QStringList& arguments);

    GisViewer* viewer() const { return viewer_; }
    QToolBar* toolBar() const { return tools_; }
    QAction* openAction() const { return open_; }

    static QString programTitle();    // "GDB파일뷰어": the title, after the name of the file shown ("a.gdb - GDB파일뷰어")
    static QString chooserTitle();    // "GDB파일 선택"
    static QString chooserFilter();   // "GDB File (*.gdb);;All (*)"

private:
    void chooseFile();

    GisViewer* viewer_ = nullptr;
    QToolBar* tools_ = nullptr;
    QAction* open_ = nullptr;
    QString folder_;   // where the chooser starts: the folder of the last file opened
};
