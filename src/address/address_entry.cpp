/*
 * Builds one address input row from AddressEntryOptions: district and village combos, an optional
 * san widget, optional main and sub numbers with step arrows, and an optional building field.
 * Choosing a district loads its villages from c_zipcode, and a typed five-digit code is resolved
 * into both names. Enter moves focus along the chain district → village → next_, main → sub →
 * afterSub_, and building → afterBuilding_; eventFilter handles this for the combos and plain
 * edits, and NumberField handles its own. The district list must be loaded with LoadDistrictList
 * before villages can be chosen. ReadParcelAddress checks the fields and turns them into a
 * ParcelAddress with its code.
 */
#include "address/address_entry.h"

#include "shell/c8_lib.h"
#include "address/entry_fields.h"
#include "address/focus_guard.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/moduleu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace C8_Lib;

namespace {
// Both the main Return key and the keypad Enter key count.
bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}
// True only for printable text without Ctrl or Alt, so that shortcuts and navigation keys still
// pass through where typing is swallowed.
bool isTypedCharacter(const QKeyEvent* e)
{
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}
} // namespace

AddressEntry::AddressEntry(const AddressEntryOptions& options, QWidget* parent)
    : QWidget(parent), opt_(options)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);

    if (opt_.labels)
        lay->addWidget(new QLabel(QStringLiteral("지역 :"), this));
    xjuso1_ = new QComboBox(this);
    xjuso1_->setObjectName(QStringLiteral("xjuso1"));
    xjuso1_->setEditable(true);
    xjuso1_->setInsertPolicy(QComboBox::NoInsert);
    xjuso1_->setCompleter(nullptr);
    xjuso1_->setMaxVisibleItems(20);
    xjuso1_->setMinimumWidth(110);
    // The limit holds for typing only: a longer district chosen from the list stays whole.
    limitTyping(xjuso1_, opt_.districtMaxLength);
    if (!opt_.codeTyping)
        xjuso1_->lineEdit()->setReadOnly(true);
    // A name typed and left is not taken as a choice from the list (its villages stay those
    // of the district chosen before); only the list, Enter with a code, or the window choose.
    QObject::disconnect(xjuso1_->lineEdit(), &QLineEdit::editingFinished, nullptr, nullptr);
    xjuso1_->installEventFilter(this);
    lay->addWidget(xjuso1_);

    xjuso2_ = new QComboBox(this);
    xjuso2_->setObjectName(QStringLiteral("xjuso2"));
    xjuso2_->setEditable(true);            // holds a name that is not in its list after a code
    xjuso2_->lineEdit()->setReadOnly(true);// but takes no typed characters
    xjuso2_->setInsertPolicy(QComboBox::NoInsert);
    xjuso2_->setCompleter(nullptr);
    xjuso2_->setMaxVisibleItems(20);
    xjuso2_->setMinimumWidth(110);
    xjuso2_->installEventFilter(this);
    lay->addWidget(xjuso2_);

    if (opt_.san == AddressEntryOptions::San::CheckBox) {
        san_ = new QCheckBox(QStringLiteral("산"), this);
        san_->setObjectName(QStringLiteral("san"));
        lay->addWidget(san_);
    } else if (opt_.san == AddressEntryOptions::San::Choice) {
        sanck_ = new QComboBox(this);
        sanck_->setObjectName(QStringLiteral("sanck"));
        sanck_->addItems({QStringLiteral("토지"), QStringLiteral("임야")});
        lay->addWidget(sanck_);
    } else if (opt_.san == AddressEntryOptions::San::Radio) {
        if (opt_.labels)
            lay->addWidget(new QLabel(QStringLiteral("구분 :"), this));
        sanRadio_ = new SanRadio(this);
        sanRadio_->setObjectName(QStringLiteral("sanck"));
        lay->addWidget(sanRadio_);
    }

    if (opt_.numbers != AddressEntryOptions::Numbers::None) {
        if (opt_.labels)
            lay->addWidget(new QLabel(QStringLiteral("지번 :"), this));
        // NumberFields start at "0" and take care of Enter and selection themselves, so they get
        // no event filter here. Plain edits are limited to four characters, and eventFilter
        // handles their Enter and focus-in selection.
        if (opt_.numbers == AddressEntryOptions::Numbers::NumberFields) {
            auto* m = new NumberField(this, 4);
            auto* s = new NumberField(this, 4);
            m->setText(QStringLiteral("0"));
            s->setText(QStringLiteral("0"));
            m->setNext(s, opt_.selectSubOnEnter);
            m->setSelectOnEntry(opt_.selectNumbersOnEntry);
            s->setSelectOnEntry(opt_.selectNumbersOnEntry);
            xjuso3_ = m;
            xjuso4_ = s;
        } else {
            xjuso3_ = new QLineEdit(this);
            xjuso4_ = new QLineEdit(this);
            xjuso3_->setMaxLength(4);
            xjuso4_->setMaxLength(4);
            xjuso3_->installEventFilter(this);
            xjuso4_->installEventFilter(this);
        }
        xjuso3_->setObjectName(QStringLiteral("xjuso3"));
        xjuso4_->setObjectName(QStringLiteral("xjuso4"));
        for (QLineEdit* e : {xjuso3_, xjuso4_}) {
            e->setToolTip(QStringLiteral("최대 숫자 4자리"));
            e->setFixedWidth(56);
        }
        lay->addWidget(xjuso3_);
        lay->addWidget(new QLabel(QStringLiteral("-"), this));
        lay->addWidget(xjuso4_);

        auto* arrows = new QWidget(this);
        auto* al = new QVBoxLayout(arrows);
        al->setContentsMargins(0, 0, 0, 0);
        al->setSpacing(0);
        // The arrows stay hidden until setStepping. NoFocus keeps a click on them from taking
        // focus away from the number fields.
        up_ = new QToolButton(arrows);
        down_ = new QToolButton(arrows);
        up_->setArrowType(Qt::UpArrow);
        down_->setArrowType(Qt::DownArrow);
        for (QToolButton* b : {up_, down_}) {
            b->setFixedSize(18, 12);
            b->setFocusPolicy(Qt::NoFocus);
            b->hide();
            al->addWidget(b);
        }
        lay->addWidget(arrows);
        // step_ is read at click time, so a later setStepping takes effect without reconnecting.
        connect(up_, &QToolButton::clicked, this, [this] { StepParcel(*this, step_, StepDirection::Up); });
        connect(down_, &QToolButton::clicked, this, [this] { StepParcel(*this, step_, StepDirection::Down); });
        // Choosing a village moves focus to the main number by default, unless setNextField
        // replaces the target.
        next_ = xjuso3_;
        selectNext_ = opt_.selectNumbersOnEntry;
    }

    if (opt_.building) {
        building_ = new ByteLimitedEdit(opt_.buildingMaxLength, this);   // bytes, two per Korean syllable
        building_->setObjectName(QStringLiteral("xjuso5"));
        building_->setToolTip(opt_.buildingHint);
        building_->setMinimumWidth(120);
        building_->installEventFilter(this);
        if (!opt_.buildingCaption.isEmpty()) lay->addWidget(new QLabel(opt_.buildingCaption, this));
        lay->addWidget(building_);
    }
    lay->addStretch(1);

    // activated fires only for a choice made by the user, not for a programmatic index change, so
    // loading the list does not reload villages.
    connect(xjuso1_, qOverload<int>(&QComboBox::activated), this, [this] {
        guardedCommand(this, [this] { xjuso1Select(); });
    });
    // The signal is emitted before focus moves, so receivers see the village while it is still
    // current.
    connect(xjuso2_, qOverload<int>(&QComboBox::activated), this, [this] {
        Q_EMIT villageChosen();
        goNext();
    });
}

// Button id 0 is 토지 and id 1 is 임야; 토지 starts checked, and a click is forwarded as `chosen` with
// its id.
SanRadio::SanRadio(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this))
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    int id = 0;
    for (const QString& t : {QStringLiteral("토지"), QStringLiteral("임야")}) {
        auto* b = new QRadioButton(t, this);
        group_->addButton(b, id++);
        lay->addWidget(b);
    }
    lay->addStretch(1);   // the buttons keep their own width, so a click beside a caption misses
    group_->button(0)->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &SanRadio::chosen);
}

int SanRadio::index() const
{
    // Any id other than 1, including -1 when nothing is checked, reads as 0.
    return group_->checkedId() == 1 ? 1 : 0;
}

void SanRadio::setIndex(int index)
{
    // Any value other than 1 checks button 0.
    group_->button(index == 1 ? 1 : 0)->setChecked(true);
}

QRadioButton* SanRadio::button(int index) const
{
    return qobject_cast<QRadioButton*>(group_->button(index));
}

// The constructor creates at most one san widget (else-if), so the first one present gives the
// value; with none the result is 0.
int AddressEntry::san() const
{
    if (san_)
        return san_->isChecked() ? 1 : 0;
    if (sanck_)
        return sanck_->currentIndex() == 1 ? 1 : 0;
    if (sanRadio_)
        return sanRadio_->index();
    return 0;
}

void AddressEntry::setSan(int san)
{
    if (san_)
        san_->setChecked(san == 1);
    if (sanck_)
        sanck_->setCurrentIndex(san == 1 ? 1 : 0);
    if (sanRadio_)
        sanRadio_->setIndex(san);
}

void AddressEntry::setNumbers(const QString& main, const QString& sub)
{
    if (xjuso3_)
        xjuso3_->setText(main);
    if (xjuso4_)
        xjuso4_->setText(sub);
}

void AddressEntry::setNextField(QWidget* w, bool selectAll)
{
    next_ = w;
    selectNext_ = selectAll;
}

// A NumberField sub handles Enter on its own, so it is given the target too; plain edits use
// afterSub_ in eventFilter.
void AddressEntry::setAfterSubNumber(QWidget* w)
{
    afterSub_ = w;
    if (auto* s = qobject_cast<NumberField*>(xjuso4_))
        s->setNext(w);
}

void AddressEntry::setAfterBuilding(QWidget* w)
{
    afterBuilding_ = w;
}

// The config is kept even without number fields, but then there are no arrows to show.
void AddressEntry::setStepping(const StepConfig& config)
{
    step_ = config;
    if (!up_)
        return;
    up_->setToolTip(config.upHint);
    down_->setToolTip(config.downHint);
    up_->show();
    down_->show();
}

QStringList AddressEntry::districtNames(AddressEntryOptions::Order order) const
{
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select umguname from c_umgu "));
    q.add(order == AddressEntryOptions::Order::ByCode ? QStringLiteral(" order by xcode")
                                                      : QStringLiteral(" order by umguname"));
    q.exec();
    QStringList names;
    while (q.next())
        names << q.str(QStringLiteral("umguname"));
    return names;
}

void AddressEntry::LoadDistrictList()
{
    LoadDistrictList(QList<AddressEntry*>{this});
}

// Each ordering is queried at most once and the result is shared by all groups. For example, three
// entries, two by code and one by name, cost two queries. Each combo is set to its first name, and
// the numbers are reset to "0" for NumberFields or to blank otherwise.
void AddressEntry::LoadDistrictList(const QList<AddressEntry*>& groups)
{
    std::optional<QStringList> byCode, byName;
    for (AddressEntry* g : groups) {
        const auto order = g->opt_.districtOrder;
        std::optional<QStringList>& names = order == AddressEntryOptions::Order::ByCode ? byCode : byName;
        if (!names)
            names = g->districtNames(order);
        g->xjuso1_->clear();
        g->xjuso1_->addItems(*names);
        if (!names->isEmpty())
            g->xjuso1_->setCurrentIndex(0);
        const QString start = g->opt_.numbers == AddressEntryOptions::Numbers::NumberFields ? QStringLiteral("0") : QString();
        g->setNumbers(start, start);
    }
}

// An empty result also blanks the edit text, so no village name of the previous district stays
// visible.
void AddressEntry::loadVillages(int umguCode)
{
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select ridongname from c_zipcode "));
    q.add(QStringLiteral(" where umgucode = :aa "));
    q.add(opt_.villageOrder == AddressEntryOptions::Order::ByCode ? QStringLiteral(" order by xcode")
                                                                  : QStringLiteral(" order by ridongname"));
    q.bind(QStringLiteral(":aa"), umguCode);
    q.exec();
    QStringList names;
    while (q.next())
        names << q.str(QStringLiteral("ridongname"));
    xjuso2_->clear();
    xjuso2_->addItems(names);
    if (names.isEmpty())
        xjuso2_->setEditText(QString());
    else
        xjuso2_->setCurrentIndex(0);
}

void AddressEntry::xjuso1Select()
{
    loadVillages(GetUmguCode(districtText()));
    xjuso2_->setFocus(Qt::OtherFocusReason);
}

void AddressEntry::goNext()
{
    // When next_ is unset or not visible in this window, focus stays where it is.
    if (!next_ || !next_->isVisibleTo(window()))
        return;
    next_->setFocus(Qt::OtherFocusReason);
    if (selectNext_) {
        if (auto* e = qobject_cast<QLineEdit*>(next_.data()))
            e->selectAll();
    }
}

// Only text of exactly five ASCII digits counts as a code. For example, for "12345" part 1 of the
// lookup becomes the district, its villages are loaded, and part 2 becomes the village unless it
// is 미등록. In that case the village is blanked, codeResolved(false) is emitted, and focus returns
// to the selected district. Text that is not a code empties the village list.
void AddressEntry::xjuso1KeyEnter()
{
    const QString text = districtText();
    bool code = text.size() == 5;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            code = false;
    if (code) {
        setDistrictText(GetRidongName(text, 1));
        xjuso1Select();
        const QString village = GetRidongName(text, 2);
        if (village != QStringLiteral("미등록")) {
            setVillageText(village);
            Q_EMIT codeResolved(true);
            // A set codeResolved_ callback replaces the default move to the next field.
            if (codeResolved_)
                codeResolved_();
            else
                goNext();
            return;
        }
        setVillageText(QString());
        Q_EMIT codeResolved(false);
    } else {
        xjuso2_->clear();
        xjuso2_->setEditText(QString());
    }
    xjuso1_->setFocus(Qt::OtherFocusReason);
    xjuso1_->lineEdit()->selectAll();
}

// A district name that is not found in c_umgu pulls focus back to the district field.
void AddressEntry::xjuso1Exit()
{
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select xcode from c_umgu ")).add(QStringLiteral(" where umguname = :aa"));
    q.bind(QStringLiteral(":aa"), districtText());
    if (!q.first())
        xjuso1_->setFocus(Qt::OtherFocusReason);
}

// The edit text is always set, so a name that is not in the list is still shown, and a matching
// item is selected as well.
void AddressEntry::setVillageText(const QString& t)
{
    const int i = t.isEmpty() ? -1 : xjuso2_->findText(t);
    if (i >= 0)
        xjuso2_->setCurrentIndex(i);
    xjuso2_->setEditText(t);
}

void AddressEntry::xjuso2Exit()
{
    if (codeLabel_)
        codeLabel_->setText(GetZipCode(districtText(), villageText()));
}

bool AddressEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == xjuso1_) {
            // Without code typing, Enter jumps to the village and typed characters are swallowed,
            // since returning true consumes the key.
            if (!opt_.codeTyping) {
                if (isEnter(ke)) {
                    xjuso2_->setFocus(Qt::OtherFocusReason);
                    return true;
                }
                return isTypedCharacter(ke);
            }
            // While the popup is open, Enter is left to the combo so that it picks the highlighted
            // item.
            if (isEnter(ke) && !xjuso1_->view()->isVisible()) {
                guardedCommand(this, [this] { xjuso1KeyEnter(); });
                return true;
            }
        } else if (watched == xjuso2_) {
            if (isEnter(ke) && !xjuso2_->view()->isVisible()) {
                goNext();
                return true;
            }
            if (isTypedCharacter(ke))
                return true;   // the village comes from the list
        } else if (watched == xjuso3_ && isEnter(ke)) {
            xjuso4_->setFocus(Qt::OtherFocusReason);
            if (opt_.selectSubOnEnter)
                xjuso4_->selectAll();
            return true;
        } else if (watched == xjuso4_ && isEnter(ke)) {
            if (afterSub_ && afterSub_->isVisibleTo(window()))
                afterSub_->setFocus(Qt::OtherFocusReason);
            return true;
        } else if (watched == building_ && isEnter(ke)) {
            if (afterBuilding_ && afterBuilding_->isVisibleTo(window()))
                afterBuilding_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        auto* fe = static_cast<QFocusEvent*>(event);
        // The check runs later, and it is skipped if focus has come back to the district by then.
        if (watched == xjuso1_ && opt_.codeTyping && FocusGuard::isLeaving(fe, false)) {
            FocusGuard::later(xjuso1_, [this] {
                if (QApplication::focusWidget() == xjuso1_)
                    return;
                guardedCommand(this, [this] { xjuso1Exit(); });
            });
        } else if (watched == xjuso2_ && codeLabel_ && fe->reason() != Qt::PopupFocusReason) {
            guardedCommand(this, [this] { xjuso2Exit(); });
        }
    } else if (event->type() == QEvent::FocusIn && opt_.selectNumbersOnEntry
               && (watched == xjuso3_ || watched == xjuso4_)) {
        static_cast<QLineEdit*>(watched)->selectAll();
    }
    // Every event not consumed above goes on to QWidget's handling.
    return QWidget::eventFilter(watched, event);
}

// refuse shows the message, focuses and selects the offending field, and yields no address.
// numbersFirst decides whether a blank sub is set to "0" before or after the number checks.
std::optional<ParcelAddress> AddressEntry::ReadParcelAddress(const QString& emptyMessage, const ReadOptions& read)
{
    QWidget* win = window();
    auto refuse = [&](const QString& msg, QLineEdit* field) {
        Msg::info(win, msg);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return std::nullopt;
    };
    const bool numbers = xjuso3_ != nullptr;
    // With refuseZeroMain, a main number of exactly "0" (after trimming) is treated as missing.
    if (villageText().isEmpty() || (numbers && (mainText().isEmpty() || (read.refuseZeroMain && mainText().trimmed() == QLatin1String("0"))))) {
        Msg::info(win, emptyMessage);
        xjuso1_->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    if (numbers) {
        auto blankSub = [&] {
            if (subText().trimmed().isEmpty())
                xjuso4_->setText(QStringLiteral("0"));
        };
        if (!read.numbersFirst)
            blankSub();
        if (NotNumber(mainText()))
            return refuse(QStringLiteral("본번이 숫자가 아닙니다! 확인하십시오."), xjuso3_);
        if (!subText().isEmpty() && NotNumber(subText()))
            return refuse(QStringLiteral("부번이 숫자가 아닙니다! 확인하십시오."), xjuso4_);
        if (read.numbersFirst)
            blankSub();
    }
    ParcelAddress a;
    a.district = districtText();
    a.village = villageText();
    // The code is looked up from the district and village names, not taken from a list index.
    a.xcode = GetZipCode(a.district, a.village);
    a.san = san();
    if (numbers) {
        // A failed conversion is refused as well, while an empty sub reads as 0.
        bool ok1 = false, ok2 = false;
        a.juso1 = mainText().toInt(&ok1);
        a.juso2 = subText().isEmpty() ? 0 : subText().toInt(&ok2);
        if (!ok1)
            return refuse(QStringLiteral("본번이 숫자가 아닙니다! 확인하십시오."), xjuso3_);
        if (!subText().isEmpty() && !ok2)
            return refuse(QStringLiteral("부번이 숫자가 아닙니다! 확인하십시오."), xjuso4_);
    }
    a.building = buildingText();
    return a;
}
