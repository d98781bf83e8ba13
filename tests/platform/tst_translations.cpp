// Qt's own texts in Korean: standard buttons of message boxes and dialogs.
#include "platform/translations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Returns the button's label with every '&' removed, so mnemonic markers do not break the
// comparison; a null button gives an empty string, which fails startsWith instead of crashing.
QString shown(const QAbstractButton* b) { return b ? QString(b->text()).remove('&') : QString(); }
}

class TestTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Installed once, before any test function runs; if installKorean returns false the whole test
    // case fails here.
    void initTestCase() { QVERIFY(Translations::installKorean(*qApp)); }

    // Each row pairs a standard button with the Korean word its label must start with.
    void standardButtonsSpeakKorean_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("예");
        QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("아니요");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("취소");
        QTest::newRow("save") << int(QMessageBox::Save) << QStringLiteral("저장");
    }
    void standardButtonsSpeakKorean() {
        QFETCH(int, button);
        QFETCH(QString, text);
        QMessageBox box;
        box.setStandardButtons(QMessageBox::StandardButton(button));
        // Only the beginning is compared, so anything the translation adds after the word still
        // passes; on failure the label actually shown is printed.
        QVERIFY2(shown(box.button(QMessageBox::StandardButton(button))).startsWith(text),
                 qPrintable(shown(box.button(QMessageBox::StandardButton(button)))));
    }

    void fileDialogSpeaksKorean() {
        QFileDialog dlg(nullptr, QString(), QDir::tempPath());
        // Without the native dialog Qt builds the dialog from its own widgets, so findChild can
        // reach its QDialogButtonBox and Qt's own translation supplies the Cancel label.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        auto* buttons = dlg.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QVERIFY2(shown(buttons->button(QDialogButtonBox::Cancel)).startsWith(QStringLiteral("취소")),
                 qPrintable(shown(buttons->button(QDialogButtonBox::Cancel))));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
