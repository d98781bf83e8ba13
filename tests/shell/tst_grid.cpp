// The list control: numbering, the one empty row, hidden columns left out of exports.
#include "shell/grid.h"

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

    void hiddenKeyColumnsStayOutOfExports() {
        Grid g;
        g.setColumns({"번호", "이름", "xpass"});
        g.hideColumn(2);
        g.addRow({"가", "secret"});
        QCOMPARE(g.headerTexts(), (QStringList{"번호", "이름"}));
        QCOMPARE(g.rowsAsText(), (QList<QStringList>{{"1", "가"}}));
        QCOMPARE(g.rowsAsText(true).first().last(), QString("secret"));
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
