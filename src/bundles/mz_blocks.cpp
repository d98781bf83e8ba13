/*
 * Builds the widget pieces that the area-book windows share, plus helpers that turn lot numbers
 * and stored parcels into field text, list cells and a row number. viewerFunctions builds a
 * ViewerToolSet from one spec that lists the panel buttons, the context-menu entries and a visible
 * lens panel. It can hand the menu back through an optional out-pointer. pictureSide creates the
 * view, the zoom list and the page output, links the zoom list to the view, and places
 * viewerFunctions above the view. sheetInfoPage creates the sheet fields and chains their focus
 * order, which differs from their row order.
 */
#include "bundles/mz_blocks.h"

#include "address/entry_fields.h"

#include "bundles/doc_window_blocks.h"

#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "viewer/image_panel.h"
#include "viewer/page_output.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace MzBlocks {

QGroupBox* viewerFunctions(QWidget* window, ImagePanel* view, ScaleCombo* zoom, PageOutput* output, QMenu** menuOut) {
    auto* box = new QGroupBox(QStringLiteral("뷰어 기능"), window);
    auto* l = new QVBoxLayout(box);
    // The button and the menu entry share this action. It prints only while the view holds a
    // picture, so clicking it on an empty view does nothing.
    auto capture = [view, output] { if (!view->isEmpty()) output->CapturePrint(false); };
    ViewerToolSpec spec;
    // The Custom entry is the only one that carries its own action; ViewerToolSet handles every
    // other tool by its kind.
    spec.buttons = {{ViewerTool::Smoothing, QStringLiteral("화면보정")},
                    {ViewerTool::Rotate90, QStringLiteral("90도 회전"), QStringLiteral("90도 회전")},
                    {ViewerTool::Rotate180, QStringLiteral("180도 회전"), QStringLiteral("180도 회전")},
                    {ViewerTool::Magnifier, QStringLiteral("돋보기"), QStringLiteral("돋보기 활성화")},
                    {ViewerTool::Cancel, QStringLiteral("돋보기 취소"), QStringLiteral("활성화 된 기능 취소")},
                    {ViewerTool::Custom, QStringLiteral("출력"), QStringLiteral("화면 출력"), capture}};
    // With six button entries, three columns give two rows.
    spec.columns = 3;
    spec.menu = {{ViewerTool::Magnifier, QStringLiteral("돋보기")},
                 {ViewerTool::Cancel, QStringLiteral("돋보기 취소")},
                 {ViewerTool::Custom, QStringLiteral("화면 출력"), QString(), capture}};
    // the lens settings stand visible beside the buttons
    spec.lens = ViewerToolSpec::LensShown;
    spec.lensTitle = QStringLiteral("돋보기");
    auto* tools = new ViewerToolSet(window, view, zoom, spec);
    auto* row = new QHBoxLayout;
    row->addWidget(tools->toolBar());
    // Stretch 1 lets the lens panel take the spare width while the tool bar keeps its own size.
    row->addWidget(tools->lensPanel(), 1);
    l->addLayout(row);
    // The menu stays owned by the tool set. pictureSide passes no pointer, so its windows never
    // receive it.
    if (menuOut) *menuOut = tools->menu();
    return box;
}

// The out-pointers are filled before the layout is built, so the caller holds the view, zoom list
// and output at once. The returned layout has no parent, and the caller must add it to the
// window's layout.
QVBoxLayout* pictureSide(QWidget* window, ImagePanel** view, ScaleCombo** zoom, PageOutput** output) {
    auto* right = new QVBoxLayout;
    *view = new ImagePanel(window);
    *zoom = new ScaleCombo(ScaleCombo::ListA, window);
    (*zoom)->setPanel(*view);
    *output = new PageOutput(*view, window);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("화면비율"), window));
    top->addWidget(*zoom);
    // Stretch 1 gives the viewer-functions box whatever width the label and the zoom list leave.
    top->addWidget(viewerFunctions(window, *view, *zoom, *output), 1);
    right->addLayout(top);
    right->addWidget(*view, 1);
    return right;
}

// The page is made without a parent; adding it as a tab reparents it to the tab widget.
QWidget* sheetInfoPage(YearField** date, SheetNumberField** doho, QComboBox** scale, QComboBox** kind, bool kindByPosition) {
    auto* info = new QWidget;
    auto* form = new QFormLayout(info);
    *date = new YearField(info);
    *doho = new SheetNumberField(info);
    *scale = new ChoiceOnlyCombo(info);   // the scale is chosen, never typed
    (*scale)->addItems(MzStore::scaleTexts());
    // The kind list goes on to the sheet number (selected); in the register window a typed
    // number chooses the kind at that position.
    if (kindByPosition) {
        auto* k = new PositionCombo(info);
        k->setNext(*doho, true);
        *kind = k;
    } else {
        auto* k = new ChoiceOnlyCombo(info);
        k->setNext(*doho, true);
        *kind = k;
    }
    (*date)->setNext(*kind);
    (*doho)->setNext(*scale);
    form->addRow(QStringLiteral("연도 :"), *date);
    form->addRow(QStringLiteral("도호 :"), *doho);
    form->addRow(QStringLiteral("축척 :"), *scale);
    form->addRow(QStringLiteral("종목 :"), *kind);
    return info;
}

// Any text that is not a number, or a value of 1 or less, empties the field. Otherwise the value
// drops by one: " 12 " becomes "11", while "1", "0", "-3" and "abc" all become empty.
void lotDown(QLineEdit* field) {
    bool ok = false;
    const int v = field->text().trimmed().toInt(&ok);
    field->setText(!ok || v <= 1 ? QString() : QString::number(v - 1));
}

QStringList parcelCells(const MzParcel& p) {
    // A parcel with no sub number gets an empty sub cell rather than "0".
    return DocWindow::parcelCells(p.xcode, p.san, p.juso1, p.juso2 ? QString::number(*p.juso2) : QString(), p.zimok);
}

// 산 is compared only as zero or non-zero, and the main number is compared as text, so a typed
// "007" never matches a stored 7. The loop never breaks, so the last match wins. For example,
// matches at indexes 0 and 3 return row 4.
int searchedRow(const QList<MzParcel>& parcels, int san, const QString& xcode, const QString& mainText,
                const QString& subText) {
    int row = 1;
    for (int i = 0; i < parcels.size(); ++i) {
        const MzParcel& p = parcels[i];
        // A parcel without a sub number compares as empty text, so it matches only an empty
        // subText.
        const QString sub = p.juso2 ? QString::number(*p.juso2) : QString();
        if ((p.san != 0) == (san != 0) && p.xcode == xcode && QString::number(p.juso1) == mainText && sub == subText)
            row = i + 1;
    }
    return row;
}

} // namespace MzBlocks
