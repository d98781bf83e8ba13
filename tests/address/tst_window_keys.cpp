// Function keys of the document windows: the lot-number step and keys that run as guarded commands.
#include "address/window_keys.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"

#include <QLineEdit>
#include <QShortcut>
#include <QtTest>

class TestWindowKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the field text, the result of a lenient step, and the result of a strict
    // step. For example, " 7 " is trimmed and becomes "8" in both modes, while "1a" becomes "1"
    // when lenient but is refused when strict.
    void lotStepsUp_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lenient");
        QTest::addColumn<QString>("strict");   // "!" = refused, field unchanged
        QTest::newRow("number") << "12" << "13" << "13";
        QTest::newRow("blanks around") << " 7 " << "8" << "8";
        QTest::newRow("empty") << "" << "1" << "1";
        QTest::newRow("not a number") << "1a" << "1" << "!";
    }
    void lotStepsUp() {
        QFETCH(QString, text);
        QFETCH(QString, lenient);
        QFETCH(QString, strict);
        QLineEdit e;
        e.setText(text);
        WindowKeys::stepLot(&e);
        QCOMPARE(e.text(), lenient);
        // The lenient step has already changed the field, so the original text is put back before
        // the strict step runs on the same input.
        e.setText(text);
        if (strict == "!") {
            QVERIFY_THROWS_EXCEPTION(VzError, WindowKeys::stepLot(&e, WindowKeys::LotStep::Strict));
            QCOMPARE(e.text(), text);
        } else {
            WindowKeys::stepLot(&e, WindowKeys::LotStep::Strict);
            QCOMPARE(e.text(), strict);
        }
    }

    // A failing key action is reported like any command, never thrown out of the event loop.
    void keyActionRunsAsGuardedCommand() {
        QWidget w;
        // The bound action always throws, and exactly one window-wide QShortcut for F5 must appear
        // as a child of the widget.
        WindowKeys::bind(&w, Qt::Key_F5, [] { throw VzError(QStringLiteral("안 됨")); });
        const auto keys = w.findChildren<QShortcut*>();
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.first()->key(), QKeySequence(Qt::Key_F5));
        QCOMPARE(keys.first()->context(), Qt::WindowShortcut);
        MessageRecorder rec;
        // Emitting activated directly runs the bound action without a real key press. The thrown
        // text must then turn up in the last recorded message, so the test fails if the exception
        // escapes the binding.
        Q_EMIT keys.first()->activated();
        QVERIFY(rec.last().contains(QStringLiteral("안 됨")));
    }
};

QTEST_MAIN(TestWindowKeys)
#include "tst_window_keys.moc"
