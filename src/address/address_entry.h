#pragma once
// The parcel address entry every document window places: district (읍/면) and village (리/동)
// lists, the "산" box (or the "토지"/"임야" choice of the map-sheet windows), the main and sub
// lot numbers with their Enter chain, optionally a building name and the two stepping buttons.
//
// Typing a five-digit village code into the district box and pressing Enter fills district and
// village from the lookup tables. Leaving the district box with a name that is no district sends
// the focus back into it, but only for a user's own move inside the window: a click that closes
// the window, a message box or another window is never held up.
//
// Windows read the group with ReadParcelAddress() and step with StepParcel().
#include "address/parcel_address.h"
#include "address/parcel_step.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

class NumberField;
class YearRangeField;
class QButtonGroup;
class QRadioButton;

// The "토지" / "임야" choice as two radio buttons (position 0 / 1, "토지" at start). A click
// on a button emits chosen(position); setIndex() from code emits nothing.
class SanRadio : public QWidget {
    Q_OBJECT
public:
    explicit SanRadio(QWidget* parent = nullptr);
    int index() const;
    void setIndex(int index);
    QRadioButton* button(int index) const;
Q_SIGNALS:
    void chosen(int index);
private:
    QButtonGroup* group_ = nullptr;
};

struct AddressEntryOptions {
    enum class Order { ByCode, ByName };
    enum class San { CheckBox, Choice, None, Radio }; // Choice: "토지" / "임야" of the map sheets as a
                                                      // list; Radio: the same two as radio buttons
    enum class Numbers { Plain, NumberFields, None }; // NumberFields: digits only, start "0"

    Order districtOrder = Order::ByCode;
    Order villageOrder = Order::ByCode;
    bool codeTyping = true;          // Enter in the district box reads a five-digit village code
    San san = San::CheckBox;
    Numbers numbers = Numbers::Plain;
    bool selectNumbersOnEntry = false; // book view windows: entering a number selects it
    bool selectSubOnEnter = false;     // Enter in the main number selects the sub number's text
    int districtMaxLength = 5;         // 0: no limit
    bool building = false;             // card windows: building-name field
    int buildingMaxLength = 80;        // bytes
    QString buildingHint = QStringLiteral("최대 한글 40자리");
    QString buildingCaption;           // shown before the building name when not empty
    bool labels = true;                // "지역 :" and "지번 :" captions
};

// How a place steps: the parcel table, the window's filter controls and its search command.
struct StepConfig {
    StepTable table = StepTable::CkJoined;
    bool trimmed = true;                    // a lot number of blanks counts as empty
    QCheckBox* kindBox = nullptr;           // "이동종목 :" with its kind list
    QComboBox* kindCombo = nullptr;
    YearRangeField* years = nullptr;        // the year range of the place
    std::function<bool()> afterSide;        // land-movement books: true while "이동후" is chosen
    bool forestFilter = false;              // colour-card edit window: the 산 box picks forest cards
    std::function<void()> search;           // the window's "검색", run after a found step
    QString upHint = QStringLiteral("전 지번 빠른 검색");
    QString downHint = QStringLiteral("후 지번 빠른 검색");
};

// How a command reads the group.
struct ReadOptions {
    // The add-parcel and register commands of survey maps, area books and GDB files check the
    // lot numbers before a blank sub number becomes "0", so a sub number of blanks is refused.
    bool numbersFirst = false;
    bool refuseZeroMain = false;       // the search of the colour-card edit window
};

class AddressEntry : public QWidget {
    Q_OBJECT
public:
    explicit AddressEntry(const AddressEntryOptions& options = {}, QWidget* parent = nullptr);

    const AddressEntryOptions& options() const { return opt_; }

    // Controls, for the window's layout and tab order.
    QComboBox* districtBox() const { return xjuso1_; }   // xjuso1
    QComboBox* villageBox() const { return xjuso2_; }    // xjuso2
    QCheckBox* sanBox() const { return san_; }           // san (null unless San::CheckBox)
    QComboBox* sanChoice() const { return sanck_; }      // sanck (null unless San::Choice)
    SanRadio* sanRadio() const { return sanRadio_; }     // sanck (null unless San::Radio)
    QLineEdit* mainNumber() const { return xjuso3_; }    // xjuso3 (a NumberField with Numbers::NumberFields)
    QLineEdit* subNumber() const { return xjuso4_; }     // xjuso4
    QLineEdit* buildingEdit() const { return building_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

    QString districtText() const { return xjuso1_->currentText(); }
    QString villageText() const { return xjuso2_->currentText(); }
    void setDistrictText(const QString& t) { xjuso1_->setEditText(t); }
    // Chooses the village of that name when the list holds it (so the box's text and its chosen
    // item agree, and leaving the box is no new choice), else shows the name as it is.
    void setVillageText(const QString& t);
    int san() const;
    void setSan(int san);
    QString mainText() const { return xjuso3_ ? xjuso3_->text() : QString(); }
    QString subText() const { return xjuso4_ ? xjuso4_->text() : QString(); }
    void setNumbers(const QString& main, const QString& sub);
    QString buildingText() const { return building_ ? building_->text() : QString(); }

    // Where the focus goes after a village choice or a resolved code (default: the main number).
    void setNextField(QWidget* w, bool selectAll = false);
    // Where Enter in the sub number sends the focus (nothing by default).
    void setAfterSubNumber(QWidget* w);
    // Where Enter in the building name sends the focus.
    void setAfterBuilding(QWidget* w);
    // A resolved code runs this instead of moving the focus (the cadastral-map view's search).
    void setCodeResolvedAction(std::function<void()> action) { codeResolved_ = std::move(action); }
    // Leaving the village box writes its village code into this label.
    void setVillageCodeLabel(QLabel* label) { codeLabel_ = label; }
    // Shows the two arrow buttons and makes them step with this configuration.
    void setStepping(const StepConfig& config);
    const StepConfig& stepping() const { return step_; }

    // Fills the district box: "select umguname from c_umgu order by xcode" (or by umguname),
    // selects the first district and empties the lot numbers ("0" in number fields).
    void LoadDistrictList();
    // The same for every group of a window, one statement per order.
    static void LoadDistrictList(const QList<AddressEntry*>& groups);
    // A district was chosen: loads its villages, selects the first, focuses the village box.
    void xjuso1Select();

    // Reads the group for a command. Shows the failed check's message (`emptyMessage` when the
    // village or the main number is empty), moves the focus and gives nothing.
    std::optional<ParcelAddress> ReadParcelAddress(const QString& emptyMessage, const ReadOptions& read = {});

Q_SIGNALS:
    void villageChosen();
    void codeResolved(bool found);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void xjuso1KeyEnter();
    void xjuso1Exit();
    void xjuso2Exit();
    void loadVillages(int umguCode);
    void goNext();
    QStringList districtNames(AddressEntryOptions::Order order) const;

    AddressEntryOptions opt_;
    QComboBox* xjuso1_ = nullptr;
    QComboBox* xjuso2_ = nullptr;
    QCheckBox* san_ = nullptr;
    QComboBox* sanck_ = nullptr;
    SanRadio* sanRadio_ = nullptr;
    QLineEdit* xjuso3_ = nullptr;
    QLineEdit* xjuso4_ = nullptr;
    QLineEdit* building_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QPointer<QWidget> next_;
    bool selectNext_ = false;
    QPointer<QWidget> afterSub_;
    QPointer<QWidget> afterBuilding_;
    QPointer<QLabel> codeLabel_;
    std::function<void()> codeResolved_;
    StepConfig step_;
};

// One press of a stepping button: checks the group (messages as the place wants them), finds
// the next higher (Up) or lower (Down) registered lot number of the place's table, writes it
// into the lot numbers and runs the place's search. Returns true when a lot number was found.
// A database error ends the step with the standard error box.
bool StepParcel(AddressEntry& entry, const StepConfig& config, StepDirection dir);
