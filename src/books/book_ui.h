#pragma once
// Window pieces shared by the book kinds (resolution, control-point and clan books): the file
// explorer of the registration windows and the picture with its zoom row.
#include <QString>
#include <functional>

class ImagePanel;
class NumberField;
class QComboBox;
class QFileSystemModel;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;
class QVBoxLayout;
class QWidget;
class ScaleCombo;
class ViewerToolSet;

namespace BookUi {

// The explorer of a registration window, laid out in `layout` of `box`: the folder tree (folders
// only, one column, no header, from `rootPath`; `model` owned by `window`), the file list (several
// files at once) and the read-only folder and file name of the chosen file.
struct Explorer {
    QFileSystemModel* model = nullptr;
    QTreeView* tree = nullptr;
    QListWidget* files = nullptr;
    QLineEdit* pathname = nullptr;
    QLineEdit* imgname = nullptr;
};
Explorer newExplorer(QWidget* window, QWidget* box, QVBoxLayout* layout, const QString& rootPath, bool rootDecorated);
// "추가" of a registration window needs a chosen file of the list: otherwise says what to do,
// puts the focus on the list and gives false.
bool fileChosen(QWidget* window, QListWidget* files);

// Makes the picture and its zoom list (list A, bound to the picture), both owned by `window`, and
// returns the row "화면비율" [zoom list] for the caller to finish and place.
QHBoxLayout* newZoomRow(QWidget* window, ImagePanel** view, ScaleCombo** zoom);

// The print range of the book viewers: the first and last page row as number fields of up to four
// digits starting at "0", owned by `window`; Enter in the first goes to the last, Enter in the
// last to `printButton`.
void newPrintRange(QWidget* window, QWidget* printButton, NumberField** first, NumberField** last);

// The viewer functions of the registration windows, added to `right` above the picture: " 화면보정",
// "90도 회전", "180도 회전", the magnifier panel "돋보기" (배율, 회전, 투명, " 부드럽게" with
// "돋보기 활성화" and "돋보기 기능 취소"), the pop-up menu "돋보기 실행", "돋보기 취소", "90˚ 회전",
// "180˚ 회전" and the zoom keys F7 and F8.
ViewerToolSet* addRegisterViewerTools(QWidget* window, ImagePanel* view, ScaleCombo* zoom, QHBoxLayout* top,
                                      QVBoxLayout* right);

// A list chosen with the mouse or the arrow keys only: typed characters are dropped and Enter
// runs `onEnter` (which moves the focus on).
void choiceKeys(QComboBox* list, std::function<void()> onEnter);

// The page "이미지 수정" of the book edit windows: the panels "이미지 회전" ("90도 회전",
// "180도 회전") and "이미지 저장" ("저장", hint "변형된 이미지 변경/저장"). The three buttons
// are shown disabled; nothing enables them and they carry no command.
QWidget* newImageEditPage();

// The button "타임스템프 인증 확인" of the book viewers (caption and hint alike): shown disabled,
// nothing enables it and it carries no command.
QPushButton* newTimestampButton(QWidget* parent);

} // namespace BookUi
