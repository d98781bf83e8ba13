#include "cards/card_ui.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace CardUi {

AddressEntry* newLotEntry(AddressEntryOptions::San san, int buildingMaxLength, const QString& buildingHint,
                          QWidget* parent, int districtTyping) {
    AddressEntryOptions opt;
    opt.districtMaxLength = districtTyping;
    opt.san = san;
    opt.building = true;
    opt.buildingMaxLength = buildingMaxLength;
    opt.buildingHint = buildingHint;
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

} // namespace CardUi
