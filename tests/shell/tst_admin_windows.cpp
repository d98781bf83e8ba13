// The administration windows: what each rights level can reach, and no password on screen or in exports.
#include "test_support.h"

#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/office_export.h"
#include "platform/password_hash.h"
#include "shell/fchecku.h"
#include "shell/grid.h"
#include "shell/grid_export.h"
#include "shell/gubunu.h"
#include "shell/memberu.h"

#include <QComboBox>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

static int addMember(const QString& id, int power) {
    vztest::execSql(QStringLiteral("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('%1', '%1', '%2', 'part', '010', %3)")
                        .arg(id, PasswordHash::hash("pw")).arg(power));
    return vztest::scalar(QStringLiteral("SELECT xcode FROM c_member WHERE xid = '%1'").arg(id)).toInt();
}

// The text of one cell ("A2") of the first sheet of a workbook.
static QString sheetCell(const QString& xlsx, const QString& ref) {
    auto unzip = [&](const QString& entry) {
        QProcess p;
        p.start("unzip", {"-p", xlsx, entry});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    QStringList shared;
    const QString strings = unzip("xl/sharedStrings.xml");
    QRegularExpression si("<si>\\s*<t[^>]*>([^<]*)</t>");
    for (auto it = si.globalMatch(strings); it.hasNext();) shared << it.next().captured(1);
    const QRegularExpression cell("<c r=\"" + ref + "\"[^>]*t=\"s\"[^>]*>\\s*<v>(\\d+)</v>");
    const auto m = cell.match(unzip("xl/worksheets/sheet1.xml"));
    return m.hasMatch() ? shared.value(m.captured(1).toInt()) : QString();
}

class TestAdminWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { vztest::openSqlite(); }
    void cleanup() { vztest::closeBackend(); }

    void ordinaryUserSeesOnlyHisRowAndCannotRegister() {
        addMember("boss", 0);
        const int me = addMember("me", 2);
        vztest::setUser(2, me, "me");
        MessageRecorder rec;
        Tmember w;
        QVERIFY(w.btnRegister->isHidden());
        QVERIFY(w.btnDelete->isHidden());
        QVERIFY(!w.mid->isEnabled());
        QVERIFY(!w.mpower->isEnabled());
        QCOMPARE(w.sgrid->dataRowCount(), 1);
        QCOMPARE(w.mid->text(), QString("me"));
        // The commands check the rights themselves, whatever the buttons show.
        w.mname->setText("x");
        w.mid->setEnabled(true);
        w.mid->setText("intruder");
        w.mpass->setText("pw");
        w.RegisterClick();
        w.DeleteClick();
        QCOMPARE(vztest::scalar("SELECT count(*) FROM c_member").toInt(), 2);
        QCOMPARE(vztest::scalar("SELECT count(*) FROM c_member WHERE xid = 'intruder'").toInt(), 0);
    }

    void noPasswordInTheListTheFormOrTheExport() {
        const int boss = addMember("boss", 0);
        addMember("kim", 1);
        vztest::setUser(0, boss, "boss");
        MessageRecorder rec;
        Tmember w;
        w.sgrid->selectDataRow(2);
        w.xgridDblClick();
        QVERIFY(w.mpass->text().isEmpty());
        const auto rows = GridExport::rows(w.sgrid);
        QCOMPARE(rows.size(), 2);
        for (const QStringList& r : rows)
            for (const QString& c : r) QVERIFY2(!c.startsWith("$argon2") && c != "pw", qPrintable(c));
        for (const QString& h : GridExport::header(w.sgrid)) QVERIFY(!h.contains("패스워드"));
    }

    // "엑셀" of the user window: the user chooses where the workbook goes (the dialog starts in the
    // documents folder), the desktop opens it, the member number is column A, and nothing of it
    // stays in the program's folders.
    void userListExportStartsWithMemberNumberAndStaysOutOfProgramFolders() {
        if (QStandardPaths::findExecutable("unzip").isEmpty()) QSKIP("unzip missing");
        const QString home = vztest::makeHome();
        const int boss = addMember("boss", 0);
        addMember("kim", 1);
        vztest::setUser(0, boss, "boss");
        QTemporaryDir chosen;
        QString suggested;
        QStringList opened;
        OfficeExport::setProgramFinder([](const QString&) { return true; });
        OfficeExport::setSaveChooser([&](QWidget*, const QString& s) {
            suggested = s;
            return chosen.filePath("users");
        });
        OfficeExport::setOpener([&](const QString& p) { opened << p; return true; });
        MessageRecorder rec;
        Tmember w;
        w.show();
        QTest::mouseClick(w.btnExcel, Qt::LeftButton);
        OfficeExport::setProgramFinder({});
        OfficeExport::setOpener({});
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('\n')));
        QVERIFY(suggested.startsWith(OfficeExport::defaultExportFolder() + '/'));
        QCOMPARE(opened, QStringList{chosen.filePath("users.xlsx")});
        QCOMPARE(sheetCell(opened.first(), "A2"), QString::number(boss));
        QCOMPARE(sheetCell(opened.first(), "A1"), w.sgrid->horizontalHeaderItem(1)->text());
        QCOMPARE(sheetCell(opened.first(), "B2"), w.sgrid->cell(2, 1));
        QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            QVERIFY2(!f.endsWith(".xlsx") && !f.endsWith(".odt"), qPrintable(f));
        }
        // Cancelling the dialog writes and opens nothing.
        OfficeExport::setSaveChooser([](QWidget*, const QString&) { return QString(); });
        OfficeExport::setProgramFinder([](const QString&) { return true; });
        opened.clear();
        QTest::mouseClick(w.btnExcel, Qt::LeftButton);
        OfficeExport::setProgramFinder({});
        QVERIFY(opened.isEmpty());
        QVERIFY(rec.texts.isEmpty());
    }

    void statisticsListEndsWithColouredTotalsAndAnEmptyRow() {
        vztest::execSql("INSERT INTO c_ckfile (edate, fname) VALUES ('20200105', 'a.jpg')");
        MessageRecorder rec;
        Tfcheck w;
        w.gubun->setCurrentIndex(8);
        w.SearchClick();
        QVERIFY(rec.texts.isEmpty());
        const int n = w.ygrid->dataRowCount();
        QCOMPARE(n, 2);
        QCOMPARE(w.ygrid->cell(1, 2), QStringLiteral("합계"));
        QCOMPARE(w.ygrid->item(1, 1)->foreground().color(), QColor(255, 0, 0));
        for (int c = 0; c < w.ygrid->columnCount(); ++c) QVERIFY(!w.ygrid->item(n, c) || w.ygrid->item(n, c)->text().isEmpty());
    }

    void categoryWindowRegistersUnderTheChosenParent() {
        MessageRecorder rec(true);
        Tgubun w;
        w.sel->setCurrentIndex(2);
        w.gname1->setText("토지");
        w.Save(1, false);
        w.sel->setCurrentIndex(1);
        w.xkind1->setCurrentIndex(0);
        w.gname2->setText("카드");
        w.Save(2, false);
        w.sel->setCurrentIndex(0);
        QCOMPARE(w.skind2->currentText(), QString("카드"));
        w.gname3->setText("일반");
        w.Save(3, false);
        QCOMPARE(w.sgrid->dataRowCount(), 1);
        QCOMPARE(w.sgrid->cell(4, 1), QString("일반"));
        QCOMPARE(rec.texts.last(), QStringLiteral("등록이 완료되었습니다."));
    }
};

QTEST_MAIN(TestAdminWindows)
#include "tst_admin_windows.moc"
