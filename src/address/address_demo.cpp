/*
 * Builds a test window that joins a parcel-table choice, an AddressEntry, kind and year filters, a
 * few number fields and a result grid. The table chosen in the combo box decides, through
 * applyTable, which filters are enabled and which StepConfig the entry uses for its step arrows.
 * The "검색" button, and Enter in the last field of each input, runs suiButton18Click. That method
 * reads the entered address and lists the matching rows of the chosen table. The constructor fills
 * the kind and district lists inside guardedCommand before it applies the first table.
 */
#include "address/address_demo.h"

#include "address/address_entry.h"
#include "address/number_fields.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/moduleu.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// One entry per combo item. The combo box is filled in array order, so a combo index is an index
// into kTables. `san` decides both whether the search filters on the san column and whether the
// san box is enabled.
struct TableChoice {
    const char* caption;
    StepTable table;
    const char* parcelTable;   // fixed names only: nothing typed reaches the statement text
    const char* codeColumn;
    bool san;
};
// The card tables have `san` false: their search has no san condition, and applyTable turns on the
// building field only for them.
const TableChoice kTables[] = {
    {"측량결과도", StepTable::CkJoined, "c_ckjuso", "xcode", true},
    {"측량결과도 수정 (문서별 연도 검사)", StepTable::CkRowYear, "c_ckjuso", "xcode", true},
    {"GDB파일", StepTable::GdbJoined, "c_gdbjuso", "xcode", true},
    {"면적측정부", StepTable::MzJoined, "c_mzjuso", "xcode", true},
    {"면적측정부 수정 (문서별 연도 검사)", StepTable::MzRowYear, "c_mzjuso", "xcode", true},
    {"이동결의서", StepTable::IdnBook, "c_idnbefor", "zipcode", true},
    {"기준점표석대장", StepTable::KpBook, "c_kpfile", "zipcode", true},
    {"흑백토지대장", StepTable::CardBw, "c_cardfile", "xcode", false},
    {"컬러토지대장", StepTable::CardColor, "c_cardfile2", "xcode", false},
};
}

AddressDemoWindow::AddressDemoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("지번 입력 시험"));
    auto* lay = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("대상 :"), this));
    table_ = new QComboBox(this);
    for (const TableChoice& t : kTables)
        table_->addItem(QString::fromUtf8(t.caption));
    top->addWidget(table_);
    before_ = new QRadioButton(QStringLiteral("이동전"), this);
    after_ = new QRadioButton(QStringLiteral("이동후"), this);
    before_->setChecked(true);
    auto* side = new QButtonGroup(this);
    side->addButton(before_);
    side->addButton(after_);
    top->addWidget(before_);
    top->addWidget(after_);
    top->addStretch(1);
    lay->addLayout(top);

    // The building field is always created here; applyTable enables it only for card tables.
    AddressEntryOptions o;
    o.building = true;
    entry_ = new AddressEntry(o, this);
    lay->addWidget(entry_);

    auto* filters = new QHBoxLayout;
    kindBox_ = new QCheckBox(QStringLiteral(" 이동종목 :"), this);
    kind_ = new QComboBox(this);
    filters->addWidget(kindBox_);
    filters->addWidget(kind_);
    years_ = new YearRangeField(QStringLiteral(" 측량연도 :"), this);
    years_->setCurrentYear();
    filters->addWidget(years_);
    search_ = new QPushButton(QStringLiteral("검색"), this);
    filters->addWidget(search_);
    filters->addStretch(1);
    lay->addLayout(filters);

    auto* fieldsBox = new QGroupBox(QStringLiteral("번호 입력란"), this);
    auto* fl = new QHBoxLayout(fieldsBox);
    fl->addWidget(new QLabel(QStringLiteral("도호 :"), fieldsBox));
    auto* doho = new SheetNumberField(fieldsBox);
    doho->setMaximumWidth(60);
    fl->addWidget(doho);
    auto* dohoRange = new SheetRangeField(fieldsBox);
    fl->addWidget(dohoRange);
    fl->addWidget(new QLabel(QStringLiteral("시행연도 :"), fieldsBox));
    auto* sdate = new EnforcementYearField(fieldsBox);
    sdate->setText(QString::number(QDate::currentDate().year()));
    sdate->setMaximumWidth(60);
    fl->addWidget(sdate);
    fl->addStretch(1);
    lay->addWidget(fieldsBox);

    count_ = new QLabel(this);
    lay->addWidget(count_);
    grid_ = new Grid(this);
    grid_->setColumns({QStringLiteral("번호"), QStringLiteral("지번"), QStringLiteral("대상")}, {50, 120, 200});
    lay->addWidget(grid_, 1);

    // Enter in the sub number, the building field, the year range, the sheet range and the sheet
    // number all move focus to the search button.
    entry_->setAfterSubNumber(search_);
    entry_->setAfterBuilding(search_);
    years_->setSearchButton(search_);
    dohoRange->setSearchButton(search_);
    doho->setNext(search_);

    connect(search_, &QPushButton::clicked, this, [this] { guardedCommand(this, [this] { suiButton18Click(); }); });
    // This is connected after the items were added at construction, so it does not fire for the
    // first item; the explicit applyTable at the end covers that case.
    connect(table_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { applyTable(); });

    // The kind names are listed in xcode order. LoadDistrictList must come before xjuso1Select,
    // which loads the villages of whichever district the list now shows.
    guardedCommand(this, [this] {
        SqlQuery q = Tmodule::query();
        q.add(QStringLiteral("select xname from c_ckkind order by xcode")).exec();
        while (q.next())
            kind_->addItem(q.str(QStringLiteral("xname")));
        entry_->LoadDistrictList();
        entry_->xjuso1Select();
    });
    applyTable();
}

void AddressDemoWindow::applyTable()
{
    // qBound turns an index of -1 (no current item) into 0, so the array is never read out of
    // range.
    const TableChoice& t = kTables[qBound(0, table_->currentIndex(), int(std::size(kTables)) - 1)];
    StepConfig cfg;
    cfg.table = t.table;
    // Joined tables get the kind filter and the years, row-year tables get only the years, the
    // 이동결의서 table gets the before/after side, and card tables get arrow hints. For example,
    // choosing 이동결의서 leaves the kind and years disabled and enables both radio buttons.
    const bool joined = t.table == StepTable::CkJoined || t.table == StepTable::GdbJoined || t.table == StepTable::MzJoined;
    const bool rowYear = t.table == StepTable::CkRowYear || t.table == StepTable::MzRowYear;
    if (joined) {
        cfg.kindBox = kindBox_;
        cfg.kindCombo = kind_;
    }
    if (joined || rowYear)
        cfg.years = years_;
    if (t.table == StepTable::IdnBook)
        cfg.afterSide = [this] { return after_->isChecked(); };
    if (isCardTable(t.table)) {
        cfg.upHint = QStringLiteral("전 부번");
        cfg.downHint = QStringLiteral("후 부번");
    }
    // The search itself is handed to the stepping config as a callback.
    cfg.search = [this] { suiButton18Click(); };
    entry_->setStepping(cfg);
    kindBox_->setEnabled(joined);
    kind_->setEnabled(joined);
    years_->setEnabled(joined || rowYear);
    before_->setEnabled(t.table == StepTable::IdnBook);
    after_->setEnabled(t.table == StepTable::IdnBook);
    // The enabled states follow the same table tests as the config above, so the widgets and the
    // stepping agree.
    entry_->sanBox()->setEnabled(t.san);
    entry_->buildingEdit()->setEnabled(isCardTable(t.table));
}

void AddressDemoWindow::suiButton18Click()
{
    const TableChoice& t = kTables[qBound(0, table_->currentIndex(), int(std::size(kTables)) - 1)];
    // When the address is missing or bad, ReadParcelAddress has already shown a message and moved
    // focus, so the search simply stops.
    const std::optional<ParcelAddress> a = entry_->ReadParcelAddress(QStringLiteral("주소를 입력하십시오!"));
    if (!a)
        return;
    // Only names from kTables or the one fixed alternative enter the statement text; every typed
    // value is bound. 이동결의서 with 이동후 checked reads c_idnafter instead of c_idnbefor.
    QString parcelTable = QString::fromLatin1(t.parcelTable);
    if (t.table == StepTable::IdnBook && after_->isChecked())
        parcelTable = QStringLiteral("c_idnafter");
    SqlQuery q = Tmodule::query();
    // COALESCE makes a null juso2 compare and display as 0, which is what a blank sub number is
    // read as.
    q.add(QStringLiteral("select juso1, COALESCE(juso2, 0) as juso2 from ") + parcelTable + QStringLiteral(" "));
    q.add(QStringLiteral(" where ") + QString::fromLatin1(t.codeColumn) + QStringLiteral(" = :aa "));
    q.add(QStringLiteral(" and juso1 = :bb and COALESCE(juso2, 0) = :cc "));
    q.bind(QStringLiteral(":aa"), a->xcode).bind(QStringLiteral(":bb"), a->juso1).bind(QStringLiteral(":cc"), a->juso2);
    if (t.san) {
        q.add(QStringLiteral(" and san = :dd "));
        q.bind(QStringLiteral(":dd"), a->san);
    }
    q.exec();
    // Old rows are cleared first, so the count below reflects only this search. Each row shows
    // "juso1-juso2" and the table caption.
    grid_->clearRows();
    while (q.next())
        grid_->addRow({q.str(QStringLiteral("juso1")) + QLatin1Char('-') + q.str(QStringLiteral("juso2")), table_->currentText()});
    // With san 1 the label reads district, village, "산 ", the lot number, the xcode in
    // parentheses, then the row count followed by 건.
    count_->setText(a->district + QLatin1Char(' ') + a->village + QLatin1Char(' ') + (a->san ? QStringLiteral("산 ") : QString())
                    + a->jibun() + QStringLiteral(" (") + a->xcode + QStringLiteral(") : ")
                    + QString::number(grid_->dataRowCount()) + QStringLiteral("건"));
}

QWidget* createAddressDemoWindow(QWidget* parent)
{
    auto* w = new AddressDemoWindow(parent);
    // The window is deleted on close, so the caller does not keep or free it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}
