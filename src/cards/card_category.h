#pragma once
// The three category lists of the card register and edit windows ("구분1 :", "구분2 :", "구분3 :"):
// level 1 from c_gubun1, level 2 the children of level 1, level 3 those of level 2. Choosing a
// level fills the next and moves the focus on; the lists take no typed characters.
#include <QWidget>
#include <functional>

class QComboBox;

class CardCategoryPicker : public QObject {
    Q_OBJECT
public:
    CardCategoryPicker(QComboBox* level1, QComboBox* level2, QComboBox* level3, QObject* parent);

    void load();                   // level 1 from "select * from c_gubun1 order by code1", first item
    void level1Changed();          // fills level 2, selects its first item, runs level2Changed, focus level 2
    void level2Changed();          // fills level 3, selects its first item, focus level 3
    void setAfterLevel3(QWidget* w) { after_ = w; }
    QComboBox* level1() const { return l1_; }

    QString name1() const;
    QString name2() const;
    QString name3() const;
    int code() const;              // GetGubun3Code of the three names (0 when not found)
    void choose(const QString& n1, const QString& n2, const QString& n3);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QComboBox *l1_, *l2_, *l3_;
    QWidget* after_ = nullptr;
    bool filling_ = false;
};
