/*
 * Drives three cascading category combo boxes. load fills level 1 from c_gubun1. Choosing level 1
 * refills level 2 from c_gubun2 by the level-1 code and, right after, level 3 from c_gubun3 by the
 * level-2 code. choose replays that cascade for given names. filling_ is set during each refill so
 * that activations meanwhile run no handler, and the event filter turns Enter into a focus step
 * and drops typed characters.
 */
#include "cards/card_category.h"

#include "platform/db.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/moduleu.h"

#include <QComboBox>
#include <QKeyEvent>

CardCategoryPicker::CardCategoryPicker(QComboBox* l1, QComboBox* l2, QComboBox* l3, QObject* parent)
    : QObject(parent), l1_(l1), l2_(l2), l3_(l3) {
    for (QComboBox* c : {l1_, l2_, l3_}) {
        c->setEditable(false);
        c->installEventFilter(this);
    }
    auto guarded = [this](std::function<void()> f) {
        // Activations are ignored while filling_ is set; otherwise they run under guardedCommand
        // with the lists' window.
        return [this, f](int) { if (!filling_) guardedCommand(l1_->window(), f); };
    };
    connect(l1_, qOverload<int>(&QComboBox::activated), this, guarded([this] { level1Changed(); }));
    connect(l2_, qOverload<int>(&QComboBox::activated), this, guarded([this] { level2Changed(); }));
    connect(l3_, qOverload<int>(&QComboBox::activated), this, guarded([this] { if (after_) after_->setFocus(); }));
}

bool CardCategoryPicker::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter moves the focus from level 1 to level 2, to level 3, then to the widget given
            // by setAfterLevel3. With none set, Enter on level 3 is consumed without moving the
            // focus.
            if (o == l1_) l2_->setFocus();
            else if (o == l2_) l3_->setFocus();
            else if (after_) after_->setFocus();
            return true;
        }
        // Printable typed characters are swallowed so typing cannot pick an item. Keys without
        // text, such as arrows, still reach the list.
        if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;   // no typed characters
    }
    return QObject::eventFilter(o, e);
}

void CardCategoryPicker::load() {
    filling_ = true;
    l1_->clear();
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select * from c_gubun1 order by code1")).exec();
    while (q.next()) l1_->addItem(q.str(QStringLiteral("name1")));
    if (l1_->count()) l1_->setCurrentIndex(0);
    filling_ = false;
}

void CardCategoryPicker::level1Changed() {
    filling_ = true;
    l2_->clear();
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select * from c_gubun2 ")).add(QStringLiteral(" where code1 = :aa order by code2"))
        .bind(QStringLiteral("aa"), C8_Lib::GetGubun1Code(name1())).exec();
    while (q.next()) l2_->addItem(q.str(QStringLiteral("name2")));
    if (l2_->count()) l2_->setCurrentIndex(0);
    filling_ = false;
    // level2Changed leaves the focus on level 3; the setFocus after it puts it back on level 2.
    level2Changed();
    l2_->setFocus();
}

void CardCategoryPicker::level2Changed() {
    filling_ = true;
    l3_->clear();
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select * from c_gubun3 ")).add(QStringLiteral(" where code2 = :aa order by code3"))
        .bind(QStringLiteral("aa"), C8_Lib::GetGubun2Code(name1(), name2())).exec();
    while (q.next()) l3_->addItem(q.str(QStringLiteral("name3")));
    if (l3_->count()) l3_->setCurrentIndex(0);
    filling_ = false;
    l3_->setFocus();
}

QString CardCategoryPicker::name1() const { return l1_->currentText(); }
QString CardCategoryPicker::name2() const { return l2_->currentText(); }
QString CardCategoryPicker::name3() const { return l3_->currentText(); }
// The level-3 code is looked up from all three current names.
int CardCategoryPicker::code() const { return C8_Lib::GetGubun3Code(name1(), name2(), name3()); }

void CardCategoryPicker::choose(const QString& n1, const QString& n2, const QString& n3) {
    // A name missing from its list makes findText return -1. That list then has no current item
    // when the next level is filled from its text.
    l1_->setCurrentIndex(l1_->findText(n1));
    level1Changed();
    l2_->setCurrentIndex(l2_->findText(n2));
    level2Changed();
    l3_->setCurrentIndex(l3_->findText(n3));
}
