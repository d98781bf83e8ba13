// The printer choice: printing to a PDF file is always offered, a workstation without a printer
// prints into a PDF file the user names, and a bad print quality does not stop printing.
#include "platform/app_paths.h"
#include "platform/command_cancelled.h"
#include "platform/printer_choice.h"
#include "platform/profile_file.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QtTest>

class TestPrinterChoice : public QObject {
    Q_OBJECT
    QString home;

private Q_SLOTS:
    void init() { home = vztest::makeHome(); }
    void cleanup() {
        PrinterChoice::setSystemPrintersForTest(std::nullopt);
        PrinterChoice::setPdfFileAsker([](QWidget*) { return QString(); });
    }

    void badPrintQualityFallsBackTo300_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("quality");
        QTest::newRow("number") << "600" << 600;
        QTest::newRow("with unit") << "300dpi" << 300;
        QTest::newRow("empty") << "" << 300;
        QTest::newRow("blanks round a number") << " 150 " << 150;
        QTest::newRow("zero") << "0" << 300;
        QTest::newRow("negative") << "-5" << 300;
    }
    void badPrintQualityFallsBackTo300() {
        QFETCH(QString, stored);
        QFETCH(int, quality);
        ProfileFile(AppPaths::iniPath()).writeString("print", "prnqrt", stored);
        QCOMPARE(PrintSettings::read().quality, quality);
    }

    // "기본 프린터 변경" offers the PDF file among the printers, also when the system has none;
    // picking it makes every later print ask for a file, even where printers exist.
    void pdfFileIsAlwaysAChoiceAndStaysChosen() {
        PrinterChoice::setSystemPrintersForTest(QStringList());
        QStringList choices;
        QTimer clerk;
        QObject::connect(&clerk, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dlg || dlg->property("answered").toBool()) return;
            dlg->setProperty("answered", true);
            auto* printers = dlg->findChild<QComboBox*>("printers");
            if (printers)
                for (int i = 0; i < printers->count(); ++i) choices << printers->itemText(i);
            if (printers && printers->count()) printers->setCurrentIndex(printers->count() - 1);
            dlg->accept();
        });
        clerk.start(20);
        QVERIFY(PrinterChoice::choose(nullptr));
        QVERIFY2(!choices.isEmpty(), "no printer list in the dialog");
        QVERIFY2(choices.last().contains("PDF"), qPrintable(choices.join(", ")));
        QVERIFY(PrinterChoice::printsToFile());
        QCOMPARE(ProfileFile(AppPaths::iniPath()).readString("print", "tofile", ""), QString("1"));

        PrinterChoice::setSystemPrintersForTest(QStringList{"Office"});
        QTemporaryDir out;
        int asked = 0;
        PrinterChoice::setPdfFileAsker([&](QWidget*) { ++asked; return out.filePath("copy"); });
        auto printer = PrinterChoice::makePrinter();
        QCOMPARE(asked, 1);
        QCOMPARE(printer->outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(printer->outputFileName(), out.filePath("copy.pdf"));
    }

    void noPrinterAsksAndCancelEndsQuietly() {
        PrinterChoice::setSystemPrintersForTest(QStringList());
        int asked = 0;
        PrinterChoice::setPdfFileAsker([&](QWidget*) { ++asked; return QString(); });
        QVERIFY_THROWS_EXCEPTION(CommandCancelled, PrinterChoice::makePrinter());
        QCOMPARE(asked, 1);
        // A preview asks nothing.
        auto preview = PrinterChoice::makePreviewPrinter();
        QVERIFY(preview);
        QCOMPARE(asked, 1);
        // A printer of the system, not chosen as PDF: no question.
        PrinterChoice::setSystemPrintersForTest(QStringList{"Office"});
        auto printer = PrinterChoice::makePrinter();
        QCOMPARE(asked, 1);
        QVERIFY(printer->outputFileName().isEmpty());
    }

    void faultMessageSaysWhatToDo() {
        const QString m = PrinterChoice::faultMessage();
        QVERIFY(m.startsWith(QStringLiteral("출력할 프린터 상태가 올바르지 않습니다!\n")));
        QVERIFY(m.contains(QStringLiteral("프린터 변경")));
        QVERIFY(m.contains(QStringLiteral("PDF")));
    }
};

QTEST_MAIN(TestPrinterChoice)
#include "tst_printer_choice.moc"
