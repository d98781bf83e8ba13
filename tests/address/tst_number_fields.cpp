// Number, year, range, sheet-number and enforcement-year fields: keys, formats, Enter chains,
// range checks and the serial mode.
#include "address/number_fields.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Taken from the system date once at start-up, so the "this year" rows and the serial-mode reset
// follow the clock and not a fixed year.
const QString kThisYear = QString::number(QDate::currentDate().year());

// A shown, active window holding the fields under test.
struct Form {
    QWidget w;
    // The layout is built on w, which is declared first and so already exists here; widgets added
    // to it, including those made with no parent, are reparented to w and deleted with it.
    QVBoxLayout* lay = new QVBoxLayout(&w);
    QPushButton* search = new QPushButton("검색");
    QLineEdit* other = new QLineEdit;
    template <class T> T* add(T* x) { lay->addWidget(x); return x; }
    // search and other are laid out before any field passed to add, which therefore sits below
    // them.
    Form() { lay->addWidget(search); lay->addWidget(other); }
    void show()
    {
        w.show();
        // The focus checks below read QApplication::focusWidget, which only follows setFocus and
        // key clicks while this window is the active one.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
};
}

class TestNumberFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typing "a1-b2 3" keeps only the digits, giving "123". The leading zero of "0123" goes only
    // when focus leaves, and an emptied field shows "0" once left.
    void numberFieldTakesOnlyDigitsAndWritesItsFormatOnLeaving()
    {
        Form f;
        auto* n = f.add(new NumberField(nullptr, 4));
        f.show();
        n->setFocus();
        QTest::keyClicks(n, "a1-b2 3");
        QCOMPARE(n->text(), QString("123"));
        n->setText("12x");            // a pasted non-number puts the last value back
        QCOMPARE(n->text(), QString("123"));
        n->setText("0123");
        f.other->setFocus();
        QCOMPARE(n->text(), QString("123"));
        n->setFocus();
        n->clear();
        f.other->setFocus();
        QCOMPARE(n->text(), QString("0"));
    }

    void serialNumbersKeepTenDigits()
    {
        YearRangeField r(" 측량연도 :");
        // Serial mode allows ten digits. 9999999999 is above the 32-bit limit of 2147483647, so
        // value() and the range ends are qint64.
        r.setSerialMode(true);
        r.rdate()->setText("9999999999");
        QCOMPARE(r.rdate()->value(), qint64(9999999999));
        r.fdate()->setText("9999999998");
        const RangeRead rr = r.ReadRange();
        QVERIFY(rr.ok && rr.active);
        // fdate reads 9999999998 and rdate 9999999999, so last - first is exactly 1 with no
        // overflow.
        QCOMPARE(rr.last - rr.first, qint64(1));
    }

    void yearBlanksBecomeZeros_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Blanks read as zeros where they stand: "2 1 " gives "2010", " 999" gives "0999" and four
        // blanks give "0000".
        QTest::newRow("2 1 ") << "2 1 " << "2010";
        QTest::newRow("blank first") << " 999" << "0999";
        QTest::newRow("blanks only") << "    " << "0000";
    }
    void yearBlanksBecomeZeros()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        YearField y;
        y.setText(typed);
        QCOMPARE(y.text(), shown);
        // pasted the same way
        y.clear();
        // Writes the shared system clipboard, so paste goes through the same blank-to-zero rule as
        // setText.
        QApplication::clipboard()->setText(typed);
        y.paste();
        QCOMPARE(y.text(), shown);
    }

    // Accepted years run from 1000 up to the current year: 999, 0, 0999, a three-digit "201" and
    // next year stay put, while 1000 and this year move on.
    void enterInYearKeepsBadYearsAndMovesGoodOnes_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("movesOn");
        QTest::newRow("999") << "999" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0999") << "0999" << false;
        QTest::newRow("next year") << QString::number(QDate::currentDate().year() + 1) << false;
        QTest::newRow("three digits") << "201" << false;
        QTest::newRow("this year") << kThisYear << true;
        QTest::newRow("1000") << "1000" << true;
    }
    void enterInYearKeepsBadYearsAndMovesGoodOnes()
    {
        QFETCH(QString, year);
        QFETCH(bool, movesOn);
        Form f;
        auto* r = f.add(new YearRangeField(" 측량연도 :"));
        r->setSearchButton(f.search);
        f.show();
        r->fdate()->setFocus();
        r->fdate()->setText(year);
        // After a refused year, focus stays in fdate with its whole text selected, so the next
        // keys replace it.
        QTest::keyClick(r->fdate(), Qt::Key_Return);
        if (movesOn) {
            QCOMPARE(QApplication::focusWidget(), r->rdate());
            r->rdate()->setText(kThisYear);
            QTest::keyClick(r->rdate(), Qt::Key_Return);
            // Enter on rdate goes to the button given to setSearchButton.
            QCOMPARE(QApplication::focusWidget(), f.search);
        } else {
            QCOMPARE(QApplication::focusWidget(), r->fdate());
            QCOMPARE(r->fdate()->selectedText(), year);
        }
    }

    void boxClickFocusesFirstYear()
    {
        Form f;
        auto* r = f.add(new YearRangeField(" 측량연도 :"));
        f.show();
        f.other->setFocus();
        // One click both checks the box and puts the caret in the first year.
        QTest::mouseClick(r->box(), Qt::LeftButton);
        QVERIFY(r->checked());
        QCOMPARE(QApplication::focusWidget(), r->fdate());
    }

    void reversedRangeStopsTheCommandWithItsMessage()
    {
        MessageRecorder rec;
        Form f;
        auto* r = f.add(new YearRangeField(" 측량연도 :"));
        auto* s = f.add(new SheetRangeField);
        f.show();
        r->setChecked(true);
        // The first year is later than the last, so ReadRange refuses the range.
        r->setYears("2010", "2005");
        f.other->setFocus();
        QVERIFY(!r->ReadRange().ok);
        // rec.last() is the most recent message recorded. A refused range also sends focus back to
        // fdate and selects its text.
        QCOMPARE(rec.last(), YearRangeField::rangeMessage());
        QCOMPARE(QApplication::focusWidget(), r->fdate());
        QCOMPARE(r->fdate()->selectedText(), QString("2010"));
        r->setYears("2008", "2008");
        const RangeRead ok = r->ReadRange();
        // Equal ends pass, with first and last both 2008.
        QVERIFY(ok.ok && ok.active && ok.first == 2008 && ok.last == 2008);
        r->setYears("2010", "2005");
        r->setChecked(false);
        QVERIFY(r->ReadRange().ok);           // an unchecked box is not compared
        s->setChecked(true);
        s->firstField()->setText("12");
        s->lastField()->setText("3");
        QVERIFY(!s->ReadRange().ok);
        // The sheet range has its own wording: 12 above 3 fails just like a reversed year range.
        QCOMPARE(rec.last(), QString("시작 도호가 범위 도호보다 큽니다! 확인하십시오."));
    }

    void serialModeSwitchesCaptionValuesAndChain()
    {
        MessageRecorder rec;
        Form f;
        auto* r = f.add(new YearRangeField(" 측량연도 :"));
        r->setSearchButton(f.search);
        f.show();
        // Switching on changes the caption, checks the box, sets the ends to 1 and 100000, allows
        // ten characters and clears the four-digit tooltip.
        r->setSerialMode(true);
        QCOMPARE(r->box()->text(), QString(" 일련번호 :"));
        QVERIFY(r->checked());
        QCOMPARE(r->fdate()->text(), QString("1"));
        QCOMPARE(r->rdate()->text(), QString("100000"));
        QCOMPARE(r->fdate()->maxLength(), 10);
        QVERIFY(r->fdate()->toolTip().isEmpty());
        // "1 2" is refused outright rather than read as "102", so the last value, "1", stays.
        r->fdate()->setText("1 2");                 // no blank rule in serial mode
        QCOMPARE(r->fdate()->text(), QString("1"));
        r->fdate()->setText("500");
        r->rdate()->setText("20");
        QVERIFY(!r->ReadRange().ok);
        QCOMPARE(rec.last(), QString("시작 일련번호가 끝 일련번호보다 큽니다! 확인하십시오."));
        // The box was checked by serial mode; this click unchecks it, hiding rdate and the tilde,
        // so Enter in fdate goes straight to the search button.
        QTest::mouseClick(r->box(), Qt::LeftButton);  // unchecked: one serial number
        QVERIFY(!r->rdate()->isVisible());
        QVERIFY(!r->tilde()->isVisible());
        r->fdate()->setFocus();
        QTest::keyClick(r->fdate(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.search);
        QTest::mouseClick(r->box(), Qt::LeftButton);
        QVERIFY(r->rdate()->isVisible());
        // Leaving serial mode unchecks the box and resets both years to this year with a
        // four-character limit.
        r->setSerialMode(false);
        QCOMPARE(r->box()->text(), QString(" 측량연도 :"));
        QVERIFY(!r->checked());
        QCOMPARE(r->fdate()->text(), kThisYear);
        QCOMPARE(r->rdate()->text(), kThisYear);
        QCOMPARE(r->fdate()->maxLength(), 4);
        QCOMPARE(r->fdate()->toolTip(), QString("연도 4자리"));
    }

    void sheetNumbersChainAndStartAtZero()
    {
        Form f;
        auto* s = f.add(new SheetRangeField);
        auto* m = f.add(new SheetNumberField);
        s->setSearchButton(f.search);
        // setNext gives the single sheet number the target of its Enter.
        m->setNext(f.other);
        f.show();
        QCOMPARE(m->text(), QString("0"));
        QCOMPARE(s->firstField()->text(), QString("0"));
        s->firstField()->setFocus();
        s->firstField()->selectAll();
        // Typing over the selected "0" keeps the digits only: "1a2" gives "12".
        QTest::keyClicks(s->firstField(), "1a2");
        QCOMPARE(s->firstField()->text(), QString("12"));
        s->lastField()->setText("40");
        QTest::keyClick(s->firstField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), s->lastField());
        // Enter from the first sheet selects the last sheet's "40", so typing replaces it.
        QCOMPARE(s->lastField()->selectedText(), QString("40"));
        QTest::keyClick(s->lastField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.search);
        m->setFocus();
        QTest::keyClick(m, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.other);
    }

    // The enforcement year is judged when focus leaves, not by Enter itself. "0999" and next year
    // are bad, while "2 1 " reads as 2010 and passes.
    void enforcementYearIsJudgedWhenLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("bad");
        QTest::newRow("0999") << "0999" << true;
        QTest::newRow("2000") << "2000" << false;
        QTest::newRow("2 1 ") << "2 1 " << false;   // reads 2010
        QTest::newRow("next year") << QString::number(QDate::currentDate().year() + 1) << true;
    }
    void enforcementYearIsJudgedWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(bool, bad);
        MessageRecorder rec;
        Form f;
        auto* e = f.add(new EnforcementYearField);
        e->setNext(f.other, true);
        f.show();
        e->setFocus();
        e->setText(typed);
        QTest::keyClick(e, Qt::Key_Return);       // Enter moves on; leaving judges the year
        // Lets the focus change and the check it triggers run before the focus and messages are
        // compared.
        QCoreApplication::processEvents();
        if (bad) {
            QCOMPARE(rec.texts, QStringList{EnforcementYearField::badYearMessage()});
            // A bad year records exactly one message and pulls focus back to the field.
            QCOMPARE(QApplication::focusWidget(), e);
        } else {
            QVERIFY(rec.texts.isEmpty());
            QCOMPARE(QApplication::focusWidget(), f.other);
        }
        if (typed == "2 1 ")
            QCOMPARE(e->year(), QString("2010"));
    }

    // A bad enforcement year never keeps the window from closing.
    void badEnforcementYearDoesNotHoldTheWindowOpen()
    {
        MessageRecorder rec;
        Form f;
        auto* e = f.add(new EnforcementYearField);
        QObject::connect(f.search, &QPushButton::clicked, &f.w, &QWidget::close);
        f.show();
        e->setFocus();
        e->setText("0999");
        // The click moves focus off the bad year, yet no message is recorded and the connected
        // close still runs.
        QTest::mouseClick(f.search, Qt::LeftButton);   // the window's close button
        QCoreApplication::processEvents();
        QVERIFY(!f.w.isVisible());
        QVERIFY(rec.texts.isEmpty());
    }
};

// Builds the QApplication the widgets need and runs every private slot in turn, feeding each _data
// slot's rows to the test of the same name.
QTEST_MAIN(TestNumberFields)
#include "tst_number_fields.moc"
