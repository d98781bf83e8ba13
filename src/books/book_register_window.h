#pragma once
// What the book registration windows (resolution books; control-point and clan books) share: the
// folder explorer, the book's classification number and title, the list of its pages with
// "취소", the row "추가", "등록" and the progress bar, and the picture with the register viewer
// tools.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class Grid;
class ImagePanel;
class QFileSystemModel;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeView;
class ScaleCombo;
class ViewerToolSet;

class BookRegisterWindow : public QWidget {
public:
    ~BookRegisterWindow() override;

    // ---- controls (tests) ---------------------------------------------------------------------
    ViewerToolSet* viewerTools() const { return viewerTools_; }
    QListWidget* fileList() const { return files_; }
    QLineEdit* pathname() const { return pathname_; }
    QLineEdit* imgname() const { return imgname_; }
    QLineEdit* f_kname() const { return kname_; }
    QLineEdit* f_bname() const { return bname_; }
    ImagePanel* ImgView() const { return view_; }

protected:
    explicit BookRegisterWindow(QWidget* parent);

    // What differs between the windows' layouts.
    struct Layout {
        QString rootPath;          // the explorer's root
        bool rootDecorated = false;
        int stretch = 1;           // of the explorer and of the page list in the left column
        QString titleCaption;      // of the title field
        QList<int> pageWidths;     // of the page list's columns "순번", "파일경로", "파일명"
        // The window's own fields of "등록할 한 권의 정보", before "분류번호 :".
        std::function<void(QFormLayout* form, QWidget* box)> firstFields;
    };
    // Makes and lays out the controls below. Enter in the classification number moves to the
    // title (selected), Enter in the title to "등록"; F12 opens the help topic.
    void buildLayout(const Layout& l);

    QFileSystemModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    QListWidget* files_ = nullptr;
    QLineEdit *pathname_ = nullptr, *imgname_ = nullptr, *kname_ = nullptr, *bname_ = nullptr;
    Grid* pages_ = nullptr;
    QPushButton *cancel_ = nullptr, *add_ = nullptr, *register_ = nullptr;
    QProgressBar* bar_ = nullptr;
    ImagePanel* view_ = nullptr;
    ScaleCombo* zoom_ = nullptr;
    ViewerToolSet* viewerTools_ = nullptr;
};
