// The standard error box of a command and the plain boxes: a box never shows an empty text, so
// a command that stops after its own message does not raise a second, empty box.
#include "platform/message_box.h"
#include "platform/vz_error.h"

#include <QtTest>
#include <stdexcept>

class TestMessageBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandEndsWithItsErrorTextOnly_data() {
        QTest::addColumn<int>("how");          // 0 VzError, 1 std::runtime_error, 2 nothing thrown
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("ok");
        QTest::newRow("error text") << 0 << "도면을 선택하십시오!" << QStringList{"도면을 선택하십시오!"} << false;
        QTest::newRow("stopped after its own message") << 0 << "" << QStringList{} << false;
        QTest::newRow("blank text") << 0 << "  " << QStringList{} << false;
        QTest::newRow("other exception") << 1 << "disk full" << QStringList{"disk full"} << false;
        QTest::newRow("other exception without text") << 1 << "" << QStringList{} << false;
        QTest::newRow("no error") << 2 << "" << QStringList{} << true;
    }
    void commandEndsWithItsErrorTextOnly() {
        QFETCH(int, how);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QFETCH(bool, ok);
        MessageRecorder rec(true);
        const bool done = guardedCommand(nullptr, [&] {
            if (how == 0) throw VzError(text);
            if (how == 1) throw std::runtime_error(text.toStdString());
        });
        QCOMPARE(done, ok);
        QCOMPARE(rec.texts, shown);
    }

    void plainBoxesSkipEmptyTexts() {
        MessageRecorder rec(true);
        Msg::info(nullptr, QString());
        Msg::error(nullptr, QStringLiteral(" "));
        Msg::info(nullptr, QStringLiteral("등록이 완료되었습니다."));
        QCOMPARE(rec.texts, QStringList{"등록이 완료되었습니다."});
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
