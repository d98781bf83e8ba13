// One press of a stepping button: checks, the step, the lot numbers and the window's search.
#include "address/address_entry.h"
#include "shell/c8_lib.h"
#include "address/number_fields.h"
#include "platform/message_box.h"

#include <QApplication>

using namespace C8_Lib;

namespace {
// Scoped wait cursor: when on, the cursor is overridden for the object's lifetime and restored in
// the destructor, so any return or exception that leaves runStep undoes it.
struct WaitCursor {
    bool on;
    explicit WaitCursor(bool on_) : on(on_) { if (on) QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { if (on) QApplication::restoreOverrideCursor(); }
};

// Returns true only when a lot number was found and written into the entry; a failed check or a
// step that finds nothing gives false.
bool runStep(AddressEntry& entry, const StepConfig& cfg, StepDirection dir)
{
    QWidget* win = entry.window();
    const bool card = isCardTable(cfg.table);
    QLineEdit* mainEdit = entry.mainNumber();
    QLineEdit* subEdit = entry.subNumber();
    if (!mainEdit || !subEdit)
        return false;

    // 1. Checks, the first that fails ends the step.
    if (entry.villageText().isEmpty()) {
        // Card tables ask for an address, the others for a region; either way focus moves to the
        // district box.
        Msg::info(win, card ? QStringLiteral("주소를 선택하십시오!") : QStringLiteral("지역을 선택하십시오!"));
        entry.districtBox()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    StepFilters f;
    // The year range is read before the number fields are filled in, so a refused range leaves
    // them as typed.
    if (cfg.years && cfg.years->checked()) {
        const RangeRead r = cfg.years->NumberRangeField::ReadRange(YearRangeField::rangeMessage());
        if (!r.ok)
            return false;
        f.years = std::make_pair(int(r.first), int(r.last));
    }
    // cfg.trimmed decides whether blank-only text counts as empty. Empty fields become "0" before
    // parsing, so main "12" with an empty sub number steps from 12-0.
    auto isEmpty = [&](const QString& t) { return cfg.trimmed ? t.trimmed().isEmpty() : t.isEmpty(); };
    if (isEmpty(mainEdit->text()))
        mainEdit->setText(QStringLiteral("0"));
    if (isEmpty(subEdit->text()))
        subEdit->setText(QStringLiteral("0"));
    auto refuse = [&](const QString& msg, QLineEdit* field) {
        Msg::info(win, msg);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return false;
    };
    bool ok = false;
    const int juso1 = mainEdit->text().toInt(&ok);
    // The text must pass both NotNumber and toInt; toInt also fails on values that do not fit an
    // int.
    if (NotNumber(mainEdit->text()) || !ok)
        return refuse(QStringLiteral("본번이 숫자가 아닙니다! 확인하십시오."), mainEdit);
    const int juso2 = subEdit->text().toInt(&ok);
    if (NotNumber(subEdit->text()) || !ok)
        return refuse(QStringLiteral("부번이 숫자가 아닙니다! 확인하십시오."), subEdit);

    // 2. The cards show the hourglass to the end of the step, the search included.
    WaitCursor wait(card);

    f.san = entry.san();
    if (cfg.kindBox && cfg.kindBox->isChecked())
        f.kind = GetCkKindCode(cfg.kindCombo ? cfg.kindCombo->currentText() : QString());
    if (card)
        f.building = entry.buildingText();
    // The forest filter follows the 산 flag: san 1 asks for forest rows, any other value for land.
    if (cfg.forestFilter)
        f.forest = entry.san() == 1;
    if (cfg.afterSide)
        f.afterSide = cfg.afterSide();

    const QString xcode = GetZipCode(entry.districtText(), entry.villageText());
    // step can throw VzError. The throw leaves runStep before the numbers or the search are
    // touched, and the cursor guard restores the cursor on the way out.
    const std::optional<ParcelNumber> n = ParcelStepper(cfg.table).step(dir, xcode, juso1, juso2, f);
    if (!n)
        return false;
    // The numbers are written before the search runs, so the search sees the new lot.
    entry.setNumbers(QString::number(n->juso1), QString::number(n->juso2));
    if (cfg.search)
        cfg.search();
    return true;
}
} // namespace

bool StepParcel(AddressEntry& entry, const StepConfig& config, StepDirection dir)
{
    bool found = false;
    // found is set only when runStep returns; if it throws, found keeps its false.
    guardedCommand(entry.window(), [&] { found = runStep(entry, config, dir); });
    return found;
}
