#pragma once
// A small window to try the address entry, the number fields and parcel stepping before the
// document windows exist: pick a parcel table, enter an address and step through the
// registered lot numbers; "검색" lists the rows of the entered lot number.
#include <QWidget>

class AddressEntry;
class Grid;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class YearRangeField;

class AddressDemoWindow : public QWidget {
    Q_OBJECT
public:
    explicit AddressDemoWindow(QWidget* parent = nullptr);

    AddressEntry* entry() const { return entry_; }
    QComboBox* tableChoice() const { return table_; }
    YearRangeField* years() const { return years_; }
    QCheckBox* kindBox() const { return kindBox_; }
    QComboBox* kindCombo() const { return kind_; }
    QRadioButton* afterSide() const { return after_; }
    Grid* grid() const { return grid_; }
    QPushButton* searchButton() const { return search_; }

    // "검색": the rows of the chosen table with the entered lot number.
    void suiButton18Click();

private:
    void applyTable();
    AddressEntry* entry_;
    QComboBox* table_;
    QCheckBox* kindBox_;
    QComboBox* kind_;
    YearRangeField* years_;
    QRadioButton* before_;
    QRadioButton* after_;
    QPushButton* search_;
    Grid* grid_;
    QLabel* count_;
};

// The demo window, for the main window's menu; it frees itself when closed.
QWidget* createAddressDemoWindow(QWidget* parent);
