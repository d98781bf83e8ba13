/*
 * Builds the widgets the card windows share and returns them as structs of plain pointers, each
 * widget parented to the frame or window it was given so Qt's parent ownership deletes it.
 * newLotEntry sets up an AddressEntry from its options and then limits the entry's main and sub
 * number boxes. newPageFields wraps one such entry with three category combos, their picker and a
 * front/back pair. newEditViewer joins an ImagePanel, a list-B ScaleCombo bound to it and a
 * ViewerToolSet into the picture frame. No state is kept between calls.
 */
#include "cards/card_ui.h"

#include "cards/card_category.h"
#include "viewer/image_panel.h"
#include "viewer/scale_combo.h"
#include "viewer/viewer_tools.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace CardUi {

AddressEntry* newLotEntry(AddressEntryOptions::San san, int buildingMaxLength, const QString& buildingHint,
                          QWidget* parent, int districtTyping, const QString& buildingCaption) {
    AddressEntryOptions opt;
    opt.districtMaxLength = districtTyping;
    opt.san = san;
    opt.building = true;
    opt.buildingMaxLength = buildingMaxLength;
    opt.buildingHint = buildingHint;
    opt.buildingCaption = buildingCaption;
    auto* entry = new AddressEntry(opt, parent);
    // Only the main and sub number boxes get the four-character limit and its tooltip; the
    // district and building boxes keep the limits passed through opt.
    for (QLineEdit* e : {entry->mainNumber(), entry->subNumber()}) {
        e->setMaxLength(4);
        e->setToolTip(QStringLiteral("최대 숫자 4자리"));
    }
    return entry;
}

PageFields newPageFields(QWidget* window, const QString& caption, const QString& buildingHint, int districtTyping) {
    PageFields f;
    f.box = new QGroupBox(caption, window);
    auto* form = new QFormLayout(f.box);
    // San::None, the 100-byte building limit and the "건물 :" caption are fixed here; only the hint
    // and the district typing limit differ between windows.
    f.entry = newLotEntry(AddressEntryOptions::San::None, 100, buildingHint, f.box, districtTyping, QStringLiteral("건물 :"));
    form->addRow(f.entry);
    // All three combos exist before the picker is built so it receives every level at once; the
    // picker is parented to window, not to box.
    QComboBox* levels[3];
    for (QComboBox*& level : levels) level = new QComboBox(f.box);
    form->addRow(QStringLiteral("구분1 :"), levels[0]);
    form->addRow(QStringLiteral("구분2 :"), levels[1]);
    form->addRow(QStringLiteral("구분3 :"), levels[2]);
    f.categories = new CardCategoryPicker(levels[0], levels[1], levels[2], window);
    // sideRow is handed back in the struct after it joins the form, so a window can still add
    // further side buttons to it.
    f.sideRow = new QHBoxLayout;
    f.front = new QRadioButton(QStringLiteral("앞면"), f.box);
    f.back = new QRadioButton(QStringLiteral("뒷면"), f.box);
    // Front starts checked so a side is always chosen; both radio buttons share box as parent and
    // so exclude each other.
    f.front->setChecked(true);
    f.sideRow->addWidget(f.front);
    f.sideRow->addWidget(f.back);
    form->addRow(f.sideRow);
    return f;
}

EditViewer newEditViewer(QWidget* window) {
    EditViewer v;
    v.frame = new QGroupBox(QStringLiteral("이미지 뷰어"), window);
    auto* column = new QVBoxLayout(v.frame);
    v.view = new ImagePanel(v.frame);
    v.zoom = new ScaleCombo(ScaleCombo::ListB, v.frame);
    v.zoom->setPanel(v.view);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("화면비율"), v.frame));
    bar->addWidget(v.zoom);
    ViewerToolSpec spec;
    spec.buttons = {{ViewerTool::Rotate90, QStringLiteral("90˚"), QStringLiteral("90도 회전")},
                    {ViewerTool::Rotate180, QStringLiteral("180˚"), QStringLiteral("180도 회전")},
                    {ViewerTool::Magnifier, QStringLiteral("돋보기"), QStringLiteral("돋보기 활성화")},
                    {ViewerTool::Cancel, QStringLiteral("취소"), QStringLiteral("활성화 된 기능 취소")},
                    {ViewerTool::Smoothing, QStringLiteral("화면보정")}};
    spec.menu = {{ViewerTool::Magnifier, QStringLiteral("돋보기 실행")},
                 {ViewerTool::Cancel, QStringLiteral("돋보기 취소")},
                 {ViewerTool::Rotate90, QStringLiteral("90˚ 회전")},
                 {ViewerTool::Rotate180, QStringLiteral("180˚ 회전")}};
    // The settings panel stays hidden, and magnificationInBar puts the magnification control into
    // the toolbar instead.
    spec.lens = ViewerToolSpec::LensHidden;
    spec.lensTitle = QStringLiteral("돋보기");
    spec.magnificationInBar = true;
    // The tool set is owned by window while its toolbar is placed into the bar; the picture goes
    // in last with stretch 1 so it takes the spare height.
    v.tools = new ViewerToolSet(window, v.view, v.zoom, spec);
    bar->addWidget(v.tools->toolBar());
    bar->addStretch(1);
    column->addLayout(bar);
    column->addWidget(v.view, 1);
    return v;
}

} // namespace CardUi
