// Certified card copies: which pages one "출력" prints, and the printed copy's text in a PDF.
#include "cards/card_print.h"
#include "platform/printer_choice.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "test_support.h"
#include "viewer/page_output.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using CardCopy::Job;
using CardCopy::Row;

namespace {
// Letters other than F, B, C and c are skipped, so a spec's length is also its row count.
QList<Row> rowsOf(const QString& spec) {
    // "F" front card, "B" back card, "C" co-owner list page, "c" co-owner page of another register
    QList<Row> out;
    for (QChar c : spec) {
        if (c == 'F') out << Row{"토지대장", "카드", "토지대장", "앞면"};
        if (c == 'B') out << Row{"토지대장", "카드", "토지대장", "뒷면"};
        if (c == 'C') out << Row{"토지대장", "카드", "공유지연명부", "앞면"};
        if (c == 'c') out << Row{"폐쇄토지대장", "카드", "공유지연명부", "앞면"};
    }
    return out;
}
QString jobsText(const QList<Job>& jobs) {
    QStringList s;
    // Row numbers joined by spaces, with "*" on jobs that have shown set, e.g. "1* 2".
    for (const Job& j : jobs) s << QString::number(j.row) + (j.shown ? "*" : "");
    return s.join(' ');
}
} // namespace

class TestCardPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        vztest::setUser(1, 1, "tester");
    }
    void cleanup() { vztest::closeBackend(); }

    void printPlanFindsOtherSideOrBundle_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("expected");
        // Traces. With "FB", choosing row 2 prints it and then the front before it ("2* 1"). With
        // "CFCcC" and row 3, the co-owner pages of the same register, rows 1, 3 and 5, form the
        // bundle; row 4 belongs to another register and is left out. Row 3 on "FB" selects an
        // empty row and prints nothing.
        QTest::newRow("front with its back, edited first only") << "FB" << 1 << false << true << "1* 2";
        QTest::newRow("back with the front before it") << "FB" << 2 << false << true << "2* 1";
        QTest::newRow("front in the last row") << "BF" << 2 << false << true << "2*";
        QTest::newRow("back in the first row") << "BF" << 1 << false << true << "1*";
        QTest::newRow("single page") << "FB" << 1 << true << true << "1*";
        QTest::newRow("co-owner bundle") << "CFCcC" << 3 << false << true << "1 3* 5";
        QTest::newRow("co-owner bundle declined") << "CFCcC" << 3 << false << false << "3*";
        QTest::newRow("co-owner single asks nothing") << "CFC" << 3 << true << true << "3*";
        QTest::newRow("empty row selected") << "FB" << 3 << false << true << "";
    }
    void printPlanFindsOtherSideOrBundle() {
        QFETCH(QString, rows);
        QFETCH(int, selected);
        QFETCH(bool, single);
        QFETCH(bool, answer);
        QFETCH(QString, expected);
        int asked = 0;
        // The callback stands for the question put to the user; it counts how often it is asked
        // and returns the row's answer.
        const auto jobs = CardCopy::plan(rowsOf(rows), selected, single, true, [&] { ++asked; return answer; });
        QCOMPARE(jobsText(jobs), expected);
        // Exactly one question is expected, and only when not printing a single page and the
        // chosen row is a co-owner page; the size guard keeps at() within range for the empty-row
        // case.
        QCOMPARE(asked, (!single && selected <= rows.size() && rows.at(selected - 1) == QChar('C')) ? 1 : 0);
    }

    void copyPageCarriesRegisterLineAndOfficer() {
        // The officer's name and phone on the copy come from the c_member row of "tester", the
        // user set in init.
        vztest::execSql("INSERT INTO c_member(xid, xname, xtel, xpower) VALUES ('tester', '김담당', '031-555-0101', 1)");
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        CardCopySettings s = CardCopySettings::read(false);
        QVERIFY(s.labels && s.frame);
        auto page = CardCopy::makePage(picture, picture.size(), "토지", s);
        QVERIFY(page->isLandscape());
        QVERIFY(page->QRImage1().rect.width() > 0);
        // The picture's box keeps the 3:2 shape of the 600 by 400 picture, within 0.02.
        QVERIFY(qAbs(page->QRImage1().rect.width() / page->QRImage1().rect.height() - 1.5) < 0.02);
        QTemporaryDir pdf;
        PrinterChoice::setPdfOutputDir(pdf.path());
        PagePrint::print(*page, PrintSettings::read(), false);
        const QString file = PrinterChoice::lastPdfFile();
        PrinterChoice::setPdfOutputDir(QString());
        QVERIFY(QFile::exists(file));
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "pdftotext is missing (scripts/deps.sh installs poppler-utils)");
        QProcess p;
        p.start("pdftotext", {file, "-"});
        // Waits at most 20 seconds for pdftotext to finish.
        p.waitForFinished(20000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& want : {QString("토지대장에 의하여 작성한 등본입니다."), QString("김담당"), QString("031-555-0101"),
                                    QString("Velmor군수"), CardCopy::todayText()})
            QVERIFY2(text.contains(want), qPrintable(want + " not in:\n" + text));
    }

    // The copy line reads right for the short names of the original category tree and for names
    // that already are a whole register name (the demo's "토지대장").
    void copyLineNamesTheRegisterOnce_data() {
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("line");
        // Short names get "대장" appended, names that are already whole register names are used once
        // as they stand, and blanks around a name are trimmed.
        QTest::newRow("short name") << "토지" << "토지대장에 의하여 작성한 등본입니다.";
        QTest::newRow("register name") << "토지대장" << "토지대장에 의하여 작성한 등본입니다.";
        QTest::newRow("closed forest register") << "폐쇄임야대장" << "폐쇄임야대장에 의하여 작성한 등본입니다.";
        QTest::newRow("land-right book") << "대지권등록부" << "대지권등록부에 의하여 작성한 등본입니다.";
        QTest::newRow("blanks round the name") << " 임야 " << "임야대장에 의하여 작성한 등본입니다.";
    }
    void copyLineNamesTheRegisterOnce() {
        QFETCH(QString, name1);
        QFETCH(QString, line);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::white);
        auto page = CardCopy::makePage(picture, picture.size(), name1, CardCopySettings::read(false));
        QCOMPARE(page->item("Label1").text, line);
    }

    void halfPrintDefaultsLeaveLabelsOff() {
        const CardCopySettings half = CardCopySettings::read(true);
        QVERIFY(!half.labels && !half.frame);
        QImage picture(800, 500, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // Taking one half of the 800 by 500 picture gives 400 by 500, so its page is portrait.
        const QImage right = CardCopy::half(picture, true);
        QCOMPARE(right.size(), QSize(400, 500));
        auto page = CardCopy::makePage(right, right.size(), "토지대장", half, true);
        QVERIFY(!page->isLandscape());
        QVERIFY(!page->item("Label1").enabled);
        QVERIFY(!page->item("QRShape1").enabled);
        // With labelck "0" and frame "1" written to the settings, a full-page copy disables both
        // the date label and the name label.
        Ini().writeString("print", "labelck", "0");
        Ini().writeString("print", "frame", "1");
        auto bare = CardCopy::makePage(picture, picture.size(), "토지대장", CardCopySettings::read(false));
        QVERIFY(!bare->item("DTLabel").enabled);
        QVERIFY(!bare->item("q_name").enabled);
    }
};

QTEST_MAIN(TestCardPrint)
#include "tst_card_print.moc"
