#include "cards/card_ui.h"
#include "viewer/viewer_tools.h"
#include <QBoxLayout>

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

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
    for (QLineEdit* e : {entry->mainNumber(), entry->subNumber()}) {
        e->setMaxLength(4);
        e->setToolTip(QStringLiteral("최대 숫자 4자리"));
    }
    return entry;
}

CategoryBoxes addCategoryRows(QFormLayout* form, QWidget* parent) {
    CategoryBoxes b;
    b.g1 = new QComboBox(parent);
    b.g2 = new QComboBox(parent);
    b.g3 = new QComboBox(parent);
    form->addRow(QStringLiteral("구분1 :"), b.g1);
    form->addRow(QStringLiteral("구분2 :"), b.g2);
    form->addRow(QStringLiteral("구분3 :"), b.g3);
    return b;
}

ViewerToolSet* addEditViewerTools(QWidget* window, ImagePanel* view, ScaleCombo* zoom, QBoxLayout* bar) {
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
    spec.lens = ViewerToolSpec::LensHidden;
    spec.lensTitle = QStringLiteral("돋보기");
    spec.magnificationInBar = true;
    auto* set = new ViewerToolSet(window, view, zoom, spec);
    bar->addWidget(set->toolBar());
    return set;
}

} // namespace CardUi
