/*
 * Widget builders for the book windows: the folder explorer, the zoom row, the print-range fields,
 * the register viewer tools, a disabled image-edit page and timestamp button. There is also a
 * check that files are chosen and a key filter for choice lists. Each builder parents what it
 * makes to the given window or box and hands the pointers back. Only newExplorer and
 * addRegisterViewerTools also place widgets, into the layouts they are given; everything else is
 * placed by the caller.
 */
#include "books/book_ui.h"
#include "viewer/viewer_tools.h"
#include <QGroupBox>

#include "platform/message_box.h"

#include "address/number_fields.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace BookUi {

Explorer newExplorer(QWidget* window, QWidget* box, QVBoxLayout* layout, const QString& rootPath, bool rootDecorated) {
    Explorer x;
    x.model = new QFileSystemModel(window);
    // Only directories are listed, without "." and "..", so the tree shows folders only.
    x.model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    x.model->setRootPath(rootPath);
    x.tree = new QTreeView(box);
    x.tree->setModel(x.model);
    // Every column after the name, column 0, is hidden, leaving a one-column folder tree.
    for (int c = 1; c < x.model->columnCount(); ++c) x.tree->hideColumn(c);
    x.tree->setHeaderHidden(true);
    if (!rootDecorated) x.tree->setRootIsDecorated(false);
    x.files = new QListWidget(box);
    // Extended selection lets several files be picked for one registration.
    x.files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    x.pathname = new QLineEdit(box);
    x.imgname = new QLineEdit(box);
    x.pathname->setReadOnly(true);
    x.imgname->setReadOnly(true);
    layout->addWidget(x.tree, 2);
    layout->addWidget(x.files, 2);
    layout->addWidget(x.pathname);
    layout->addWidget(x.imgname);
    return x;
}

QHBoxLayout* newZoomRow(QWidget* window, ImagePanel** view, ScaleCombo** zoom) {
    *view = new ImagePanel(window);
    *zoom = new ScaleCombo(ScaleCombo::ListA, window);
    (*zoom)->setPanel(*view);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("화면비율"), window));
    row->addWidget(*zoom);
    return row;
}

void newPrintRange(QWidget* window, QWidget* printButton, NumberField** first, NumberField** last) {
    *first = new NumberField(window, 4);
    *last = new NumberField(window, 4);
    for (NumberField* f : {*first, *last}) {
        f->setText(QStringLiteral("0"));
        f->setMaximumWidth(50);
    }
    (*first)->setNext(*last, true);
    (*last)->setNext(printButton);
}

ViewerToolSet* addRegisterViewerTools(QWidget* window, ImagePanel* view, ScaleCombo* zoom, QHBoxLayout* top,
                                      QVBoxLayout* right) {
    ViewerToolSpec spec;
    spec.buttons = {{ViewerTool::Smoothing, QStringLiteral(" 화면보정")},
                    {ViewerTool::Rotate90, QStringLiteral("90도 회전"), QStringLiteral("90도 회전")},
                    {ViewerTool::Rotate180, QStringLiteral("180도 회전"), QStringLiteral("180도 회전")},
                    {ViewerTool::Magnifier, QStringLiteral("돋보기 활성화"), QStringLiteral("돋보기 활성화")},
                    {ViewerTool::Cancel, QStringLiteral("돋보기 기능 취소"), QStringLiteral("활성화 된 기능 취소")}};
    spec.menu = {{ViewerTool::Magnifier, QStringLiteral("돋보기 실행")},
                 {ViewerTool::Cancel, QStringLiteral("돋보기 취소")},
                 {ViewerTool::Rotate90, QStringLiteral("90˚ 회전")},
                 {ViewerTool::Rotate180, QStringLiteral("180˚ 회전")}};
    // F7 and F8 zoom the picture in and out.
    spec.keys = {{Qt::Key_F7, ViewerTool::ZoomIn}, {Qt::Key_F8, ViewerTool::ZoomOut}};
    spec.lens = ViewerToolSpec::LensShown;
    spec.lensTitle = QStringLiteral("돋보기");
    spec.lensButtonsInPanel = true;
    // The tool set's bar joins the zoom row, then a stretch pushes both to the left; the row and
    // then the lens panel go into the right column.
    auto* set = new ViewerToolSet(window, view, zoom, spec);
    top->addWidget(set->toolBar());
    top->addStretch(1);
    right->addLayout(top);
    right->addWidget(set->lensPanel());
    return set;
}

} // namespace BookUi

bool BookUi::fileChosen(QWidget* window, QListWidget* files)
{
    // Any selected item is enough. Otherwise the message depends on whether the list is empty or
    // merely has nothing selected, and focus moves to the list.
    if (!files->selectedItems().isEmpty())
        return true;
    Msg::info(window, files->count() == 0 ? QStringLiteral("등록할 서류가 없습니다! 서류가 있는 폴더를 선택하십시오.")
                                          : QStringLiteral("등록할 서류를 선택하십시오!"));
    files->setFocus();
    return false;
}

QWidget* BookUi::newImageEditPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto panel = [&](const QString& title, const QList<std::pair<QString, QString>>& buttons) {
        auto* box = new QGroupBox(title, page);
        auto* row = new QHBoxLayout(box);
        for (const auto& [caption, hint] : buttons) {
            auto* b = new QPushButton(caption, box);
            b->setToolTip(hint);
            // Every button is created disabled, so the page only shows the controls.
            b->setEnabled(false);
            row->addWidget(b);
        }
        v->addWidget(box);
    };
    panel(QStringLiteral("이미지 회전"), {{QStringLiteral("90도 회전"), QString()}, {QStringLiteral("180도 회전"), QString()}});
    panel(QStringLiteral("이미지 저장"), {{QStringLiteral("저장"), QStringLiteral("변형된 이미지 변경/저장")}});
    v->addStretch(1);
    return page;
}

QPushButton* BookUi::newTimestampButton(QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("타임스템프 인증 확인"), parent);
    b->setToolTip(QStringLiteral("타임스템프 인증 확인"));
    b->setEnabled(false);
    return b;
}

namespace {
class ChoiceKeys : public QObject {
public:
    ChoiceKeys(QComboBox* list, std::function<void()> onEnter) : QObject(list), onEnter_(std::move(onEnter)) {
        list->installEventFilter(this);
    }
    // Return and Enter run onEnter and are consumed. Any key whose text starts with a printable
    // character is swallowed, so typing cannot change the choice. Keys with no text, such as the
    // arrows, pass through.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (onEnter_) onEnter_();
            return true;
        }
        return !k->text().isEmpty() && k->text().at(0).isPrint();
    }

private:
    std::function<void()> onEnter_;
};
} // namespace

// The filter is parented to the combo and is destroyed with it, so the pointer need not be kept.
void BookUi::choiceKeys(QComboBox* list, std::function<void()> onEnter) { new ChoiceKeys(list, std::move(onEnter)); }
