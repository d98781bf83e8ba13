// The list control: numbering, the one empty row, and what its export ("엑셀") takes of it.
#include "platform/message_box.h"
#include "platform/office_export.h"
#include "shell/grid.h"
#include "shell/grid_export.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <QtTest>

class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAreNumberedAndOneEmptyRowStays() {
        Grid g;
        g.setColumns({"번호", "이름", "key"});
        QCOMPARE(g.rowCount(), 1);
        QCOMPARE(g.dataRowCount(), 0);
        QCOMPARE(g.addRow({"가", "10"}), 1);
        QCOMPARE(g.addRow({"나", "11"}), 2);
        QCOMPARE(g.rowCount(), 3);
        QCOMPARE(g.cell(0, 2), QString("2"));
        QCOMPARE(g.cell(2, 1), QString("10"));
        g.clearRows();
        QCOMPARE(g.rowCount(), 1);
        QCOMPARE(g.cell(1, 1), QString());
    }

    void emptyRowIsNeverTheSelectedDataRow() {
        Grid g;
        g.setColumns({"번호", "이름"});
        g.addRow({"가"});
        g.setCurrentCell(1, 0);
        QCOMPARE(g.selectedDataRow(), 0);
        g.selectDataRow(1);
        QCOMPARE(g.selectedDataRow(), 1);
    }

    void removingADataRowRenumbersTheRestAndKeepsTheEmptyRow() {
        Grid g;
        g.setColumns({"번호", "이름"});
        for (const char* name : {"가", "나", "다"}) g.addRow({QString::fromUtf8(name)});
        QVERIFY(g.removeDataRow(2));
        QCOMPARE(g.dataRowCount(), 2);
        QCOMPARE(g.rowCount(), 3);
        QCOMPARE(g.rowsAsText(), (QList<QStringList>{{"1", "가"}, {"2", "다"}}));
        QVERIFY(g.cell(1, 3).isEmpty());
        // Neither the empty row nor a row outside the list is removed.
        QVERIFY(!g.removeDataRow(3));
        QVERIFY(!g.removeDataRow(0));
        QCOMPARE(g.rowCount(), 3);
        QVERIFY(g.removeDataRow(1));
        QVERIFY(g.removeDataRow(1));
        QCOMPARE(g.rowCount(), 1);
        QCOMPARE(g.dataRowCount(), 0);
        // The list goes on numbering from 1 after it was emptied this way.
        QCOMPARE(g.addRow({"라"}), 1);
        QCOMPARE(g.cell(0, 1), QString("1"));
    }

    // "엑셀" takes every column of the list, hidden key columns included (the member number heads
    // the user sheet), and leaves out only the row-number column, which the sheet numbers itself;
    // the screen shows the list without its hidden columns. A list without data rows writes nothing.
    void exportsTakeEveryColumnButTheRowNumber() {
        Grid g;
        g.setColumns({"번호", "코드", "이름"});
        g.hideColumn(1);
        g.addRow({"007", "가"});
        g.addRow({"012", "나"});
        QCOMPARE(GridExport::header(&g), (QStringList{"코드", "이름"}));
        QCOMPARE(GridExport::rows(&g), (QList<QStringList>{{"007", "가"}, {"012", "나"}}));
        QCOMPARE(g.headerTexts(), (QStringList{"번호", "이름"}));

        MessageRecorder said;   // whatever the export tells the clerk, no box blocks the test
        QTemporaryDir out;
        QStringList opened;
        OfficeExport::setProgramFinder([](const QString&) { return true; });
        OfficeExport::setSaveChooser([&](QWidget*, const QString&) { return out.filePath("list.xlsx"); });
        OfficeExport::setOpener([&](const QString& path) {
            opened << path;
            return true;
        });
        GridExport::toSpreadsheet(nullptr, &g, "목록");
        g.clearRows();
        GridExport::toSpreadsheet(nullptr, &g, "목록");
        OfficeExport::setProgramFinder({});
        OfficeExport::setOpener({});
        QCOMPARE(opened, QStringList{out.filePath("list.xlsx")});
        QVERIFY(QFileInfo(opened.first()).size() > 0);
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
