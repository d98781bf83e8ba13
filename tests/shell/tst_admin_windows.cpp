// The administration windows: what each rights level can reach, and no password on screen or in exports.
#include "test_support.h"
#include "window_fixture.h"

#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "platform/office_export.h"
#include "platform/password_hash.h"
#include "shell/fchecku.h"
#include "shell/grid.h"
#include "shell/grid_export.h"
#include "shell/gubunu.h"
#include "shell/image_label.h"
#include "shell/memberu.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

// Inserts a member whose name and id are both `id`, whose password is stored as the hash of "pw",
// with part 'part' and telephone '010'. It reads the new row's `xcode` back by id, so callers use
// a different id for each member. Tests that later append "2" to the part field expect to see
// "part2" stored.
static int addMember(const QString& id, int power) {
    vztest::execSql(QStringLiteral("INSERT INTO c_member (xname, xid, xpass, xpart, xtel, xpower) VALUES ('%1', '%1', '%2', 'part', '010', %3)")
                        .arg(id, PasswordHash::hash("pw")).arg(power));
    return vztest::scalar(QStringLiteral("SELECT xcode FROM c_member WHERE xid = '%1'").arg(id)).toInt();
}

// The text of one cell ("A2") of the first sheet of a workbook.
static QString sheetCell(const QString& xlsx, const QString& ref) {
    // Runs `unzip -p`, which writes one archive entry to standard output, and waits at most ten
    // seconds. A missing entry or tool gives empty text, and the lookup then falls through to an
    // empty result.
    auto unzip = [&](const QString& entry) {
        QProcess p;
        p.start("unzip", {"-p", xlsx, entry});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    QStringList shared;
    const QString strings = unzip("xl/sharedStrings.xml");
    // Collects the shared strings in order, so the position in `shared` equals the index a cell
    // stores. Only the first `<t>` run of each entry is kept.
    QRegularExpression si("<si>\\s*<t[^>]*>([^<]*)</t>");
    for (auto it = si.globalMatch(strings); it.hasNext();) shared << it.next().captured(1);
    // The closing quote after the reference keeps "A2" from matching "A20". Only cells typed as
    // shared strings (`t="s"`) match. For `<c r="A2" t="s"><v>3</v>` the result is `shared[3]`.
    const QRegularExpression cell("<c r=\"" + ref + "\"[^>]*t=\"s\"[^>]*>\\s*<v>(\\d+)</v>");
    const auto m = cell.match(unzip("xl/worksheets/sheet1.xml"));
    // A missing cell, a cell of another type or an index past the list all give an empty string,
    // because `value()` returns a default for an out-of-range index.
    return m.hasMatch() ? shared.value(m.captured(1).toInt()) : QString();
}

class TestAdminWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and `cleanup` after it, so each test works on
    // its own opened backend and adds the members it needs.
    void init() { vztest::openSqlite(); }
    void cleanup() { vztest::closeBackend(); }

    // A level-2 user with a second member present: the grid must list only the user's own row, the
    // command buttons must be hidden and the id and rights fields locked.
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
        // The lock on the id field is lifted by hand and the click handlers are called directly.
        // This proves the refusal comes from the commands, not from the hidden buttons. Both
        // members must remain and no "intruder" row may appear.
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
        // Opens the second member's row in the form by double-click. The password box must stay
        // blank although the stored row holds a hash.
        w.sgrid->selectDataRow(2);
        w.xgridDblClick();
        QVERIFY(w.mpass->text().isEmpty());
        // Both members are exported. No cell may begin with the encoded-hash prefix or equal the
        // plain "pw". No header may name a password column.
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
        // `sheetCell` shells out to unzip, so the test stops at once with a clear reason when the
        // tool is absent.
        QVERIFY2(!QStandardPaths::findExecutable("unzip").isEmpty(), "unzip is missing (scripts/deps.sh installs unzip)");
        const QString home = vztest::makeHome();
        const int boss = addMember("boss", 0);
        addMember("kim", 1);
        vztest::setUser(0, boss, "boss");
        QTemporaryDir chosen;
        QString suggested;
        QStringList opened;
        // Pretends a spreadsheet program is installed. The save chooser records the suggested path
        // and answers with a name without extension. The opener records the path instead of
        // launching anything.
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
        // Finder and opener are cleared right after the click so later tests do not inherit the
        // fakes.
        OfficeExport::setProgramFinder({});
        OfficeExport::setOpener({});
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join('\n')));
        QVERIFY(suggested.startsWith(OfficeExport::defaultExportFolder() + '/'));
        // The chooser answered "users", yet the opened file is "users.xlsx": the extension is
        // added after the dialog.
        QCOMPARE(opened, QStringList{chosen.filePath("users.xlsx")});
        // Boss was inserted first, so the first data row (sheet row 2) must begin with boss's
        // member number. The header of grid column 1 must be cell A1.
        QCOMPARE(sheetCell(opened.first(), "A2"), QString::number(boss));
        QCOMPARE(sheetCell(opened.first(), "A1"), w.sgrid->horizontalHeaderItem(1)->text());
        QCOMPARE(sheetCell(opened.first(), "B2"), w.sgrid->cell(2, 1));
        // Walks every file under the prepared home folder. No workbook or document may have been
        // left there by the export.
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
        // A single file row is enough to get a data row followed by the totals row.
        vztest::execSql("INSERT INTO c_ckfile (edate, fname) VALUES ('20200105', 'a.jpg')");
        MessageRecorder rec;
        Tfcheck w;
        w.gubun->setCurrentIndex(8);
        w.SearchClick();
        QVERIFY(rec.texts.isEmpty());
        const int n = w.ygrid->dataRowCount();
        QCOMPARE(n, 2);
        QCOMPARE(w.ygrid->cell(1, 2), QStringLiteral("합계"));
        // The totals row is marked by its caption and a pure red foreground on its cells.
        QCOMPARE(w.ygrid->item(1, 1)->foreground().color(), QColor(255, 0, 0));
        // A cell with no item counts as empty, so the last row may be left without items.
        for (int c = 0; c < w.ygrid->columnCount(); ++c) QVERIFY(!w.ygrid->item(n, c) || w.ygrid->item(n, c)->text().isEmpty());
    }

    void categoryWindowRegistersUnderTheChosenParent() {
        // Each `Save` registers one level. The parent chosen in the lists before a save decides
        // where the new entry goes.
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
        // The second-level entry just saved must already be offered as a parent, so saving
        // refreshes the parent list.
        QCOMPARE(w.skind2->currentText(), QString("카드"));
        w.gname3->setText("일반");
        w.Save(3, false);
        // The third-level save produces one grid row, with the new name in column 4, and ends with
        // the completion message.
        QCOMPARE(w.sgrid->dataRowCount(), 1);
        QCOMPARE(w.sgrid->cell(4, 1), QString("일반"));
        QCOMPARE(rec.texts.last(), QStringLiteral("등록이 완료되었습니다."));
    }

    // The user window's captions are image labels with the small picture in front of the text,
    // each tied to its field, and the field's note stands beside the field.
    void userWindowCaptionsAndNotes_data() {
        // Each row gives a label caption, the object name of its field, the note text beside the
        // field and the field's tooltip. The rights list has no note, which is shown by an empty
        // `note`.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("hint");
        QTest::newRow("성명") << "성명 :" << "mname" << "한글 10자리 미만" << "최대 한글 10자리";
        QTest::newRow("아이디") << "아이디 :" << "mid" << "영문, 숫자 포함 10자리 미만" << "최대 10자리";
        QTest::newRow("패스워드") << "패스워드 :" << "mpass" << "영문, 숫자 포함 10자리 미만" << "최대 10자리";
        QTest::newRow("소속") << "소속 :" << "mpart" << "한글 25자리 미만" << "최대 한글 25자리";
        QTest::newRow("연락처") << "연락처 :" << "mtel" << "숫자 15자리 미만" << "최대 15자리";
        QTest::newRow("설정 권한") << "설정 권한 :" << "mpower" << "" << "사용자 권한";
    }
    void userWindowCaptionsAndNotes() {
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(QString, note);
        QFETCH(QString, hint);
        const int boss = addMember("boss", 0);
        vztest::setUser(0, boss, "boss");
        MessageRecorder rec;
        Tmember w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TImageLabel* label = nullptr;
        // Takes the image label whose caption matches exactly; if several matched, the last one
        // found would be used.
        for (TImageLabel* l : w.findChildren<TImageLabel*>())
            if (l->caption() == caption) label = l;
        QVERIFY2(label, qPrintable(caption));
        QVERIFY(label->isVisible());
        QVERIFY(label->imageList() && label->imageList()->has(label->imageIndex()));
        QCOMPARE(label->focusControl() ? label->focusControl()->objectName() : QString(), field);
        // The picture is drawn before the caption.
        QVERIFY(label->textRect().left() >= label->imageList()->width() + 4);
        QCOMPARE(label->focusControl()->toolTip(), hint);
        // Notes are found by the field's object name plus "_note". A field with no note must have
        // no such label at all.
        QLabel* noteLabel = w.findChild<QLabel*>(field + "_note");
        if (note.isEmpty()) {
            QVERIFY(!noteLabel);
        } else {
            QVERIFY(noteLabel);
            QCOMPARE(noteLabel->text(), note);
            QVERIFY(noteLabel->isVisible());
            // The note and the hint name the same number of places.
            const QRegularExpression places("(\\d+)자리");
            QCOMPARE(places.match(noteLabel->text()).captured(1), places.match(hint).captured(1));
        }
    }

    // The name fields hold as many bytes as their columns, two for a Korean syllable, whatever is
    // typed; the telephone takes digits only.
    void fieldsHoldTheBytesOfTheirColumns_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Twelve Korean syllables are cut to ten, 20 bytes at two each. The part field keeps 25 of
        // 36, that is 50 bytes.
        const QString twelve = QStringLiteral("가나다라마바사아자차카타");
        QTest::newRow("성명") << "member" << "mname" << twelve << twelve.left(10);
        const QString thirtySix = twelve.repeated(3);
        QTest::newRow("소속") << "member" << "mpart" << thirtySix << thirtySix.left(25);
        // Limits fall on whole syllables: "kim" plus three syllables is 3 + 3×2 = 9 bytes; a
        // fourth would make 11, so it and the rest are dropped.
        QTest::newRow("아이디") << "member" << "mid" << "kim가나다라마" << "kim가나다";
        // Dashes, letters and the space are refused as typed, leaving the eleven digits.
        QTest::newRow("연락처") << "member" << "mtel" << "010-12ab34 5678" << "01012345678";
        QTest::newRow("구분1명") << "gubun" << "gname1" << twelve << twelve.left(10);
        QTest::newRow("구분2명") << "gubun" << "gname2" << twelve << twelve.left(10);
        QTest::newRow("구분3명") << "gubun" << "gname3" << twelve << twelve.left(10);
    }
    void fieldsHoldTheBytesOfTheirColumns() {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        const int boss = addMember("boss", 0);
        vztest::setUser(0, boss, "boss");
        MessageRecorder rec;
        // The window type depends on the data row, so it is built on the heap and owned here. It
        // is destroyed when the test returns, even after a failed check.
        std::unique_ptr<QWidget> w;
        QLineEdit* e = nullptr;
        if (window == "member") {
            auto* m = new Tmember;
            w.reset(m);
            e = m->findChild<QLineEdit*>(field);
        } else {
            auto* g = new Tgubun;
            w.reset(g);
            e = field == "gname1" ? g->gname1 : field == "gname2" ? g->gname2 : g->gname3;
        }
        QVERIFY(e);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        vztest::bringForward(e);
        e->setFocus();
        // Keys are typed one by one into the focused field, so the input limits act while typing
        // rather than on a text set in code.
        vztest::typeText(e, typed);
        QCOMPARE(e->text(), kept);
    }

    // "등록" with a field left empty says which and puts the focus there; nothing is stored.
    void registerNamesTheEmptyField_data() {
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("message");
        QTest::newRow("성명") << "mname" << "성명을 입력하십시오!";
        QTest::newRow("아이디") << "mid" << "아이디를 입력하십시오!";
        QTest::newRow("패스워드") << "mpass" << "패스워드를 입력하십시오!";
    }
    void registerNamesTheEmptyField() {
        QFETCH(QString, empty);
        QFETCH(QString, message);
        const int boss = addMember("boss", 0);
        vztest::setUser(0, boss, "boss");
        MessageRecorder rec(true);
        Tmember w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Every required field except the one named by the data row is filled: the name with
        // Korean text, the id and password with "kim01".
        for (QLineEdit* e : {w.mname, w.mid, w.mpass}) {
            if (e->objectName() == empty) continue;
            e->setFocus();
            vztest::typeText(e, e == w.mname ? QStringLiteral("홍길동") : QStringLiteral("kim01"));
        }
        QTest::mouseClick(w.btnRegister, Qt::LeftButton);
        // Exactly one message: the check stops at the empty field and stores nothing. Only boss
        // remains in the table.
        QCOMPARE(rec.texts, QStringList{message});
        QCOMPARE(QApplication::focusWidget()->objectName(), empty);
        QCOMPARE(vztest::scalar("SELECT count(*) FROM c_member").toInt(), 1);
    }

    // The clerk fills the user window with Enter after each field. At level 0 the chain ends in the
    // rights list; at levels 1 and 2 the id and the rights list are locked, so Enter passes them by
    // and lands on "수정", where the next Enter changes the clerk's own row.
    void enterWalksTheFormPastLockedControls_data() {
        QTest::addColumn<int>("level");
        // At level 0 the chain ends in the rights list; at the locked levels it ends on the "수정"
        // button.
        QTest::addColumn<QStringList>("chain");   // the focus after each Enter: field names, or a button's caption
        QTest::newRow("시스템 담당자") << 0 << QStringList{"mid", "mpass", "mpart", "mtel", "mpower"};
        QTest::newRow("일반 관리자") << 1 << QStringList{"mpass", "mpart", "mtel", "수정"};
        QTest::newRow("일반 사용자") << 2 << QStringList{"mpass", "mpart", "mtel", "수정"};
    }
    void enterWalksTheFormPastLockedControls() {
        QFETCH(int, level);
        QFETCH(QStringList, chain);
        // At levels 1 and 2 a level-0 member exists besides the clerk, so the clerk's row is not
        // the only one.
        if (level != 0) addMember("boss", 0);
        const int me = addMember("me", level);
        vztest::setUser(level, me, "me");
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w(vztest::openActive("member"));
        QVERIFY(w);
        auto* m = qobject_cast<Tmember*>(w.get());
        QVERIFY(m);
        // Waits until the window has put the focus on the name field, because the chain below
        // starts there.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m->mname));
        if (level == 0) vztest::typeText(m->mname, "kim");
        // Reports the focus as a button caption, else as an object name, or "nothing" when no
        // widget has focus. This lets the chain compare both kinds of step.
        auto where = [] {
            QWidget* f = QApplication::focusWidget();
            if (auto* b = qobject_cast<QPushButton*>(f)) return b->text();
            return f ? f->objectName() : QString("nothing");
        };
        for (const QString& step : chain) {
            // Every Enter must be pressed in a line edit. A focus elsewhere fails with the
            // expected step and the current focus in the message.
            auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY2(field, qPrintable("Enter before " + step + " from " + where()));
            // Appends to the loaded part, so "part" becomes "part2" in the stored row. The
            // password gets "pw2".
            if (field == m->mpart) vztest::typeText(field, "2");
            if (field == m->mpass) vztest::typeText(field, "pw2");
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(where(), step);
        }
        QVERIFY(rec.texts.isEmpty());
        // Level 0 only checks the walk and saves nothing.
        if (level == 0) return;
        // The last Enter presses the focused "수정" button: a confirmation and then the completion
        // message. The part must read "part2" while the rights keep the clerk's own level.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // on "수정"
        QCOMPARE(rec.texts, (QStringList{"선택한 사용자들 수정하겠습니까?", "수정이 완료되었습니다."}));
        QCOMPARE(vztest::scalar(QString("SELECT xpart FROM c_member WHERE xcode = %1").arg(me)).toString(), QString("part2"));
        QCOMPARE(vztest::scalar(QString("SELECT xpower FROM c_member WHERE xcode = %1").arg(me)).toInt(), level);
    }

    // Another workstation holds the database while the clerk changes his row: the box says the
    // system's one sentence, without the driver's own words after it; nothing is changed.
    void lockedDatabaseIsToldInTheSystemsWordsOnly() {
        const int me = addMember("me", 2);
        vztest::setUser(2, me, "me");
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w(vztest::openActive("member"));
        QVERIFY(w);
        auto* m = qobject_cast<Tmember*>(w.get());
        QVERIFY(m);
        // A second connection to the same database stands for the other workstation. "BEGIN
        // IMMEDIATE" takes SQLite's write lock at once.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(Db::database(), "other_station");
        QVERIFY(other.open());
        {
            QSqlQuery hold(other);
            QVERIFY(hold.exec("BEGIN IMMEDIATE"));
            // The window's connection waits only 200 ms for the lock, so the change fails quickly
            // with a busy error instead of waiting.
            QSqlQuery(Db::database()).exec("PRAGMA busy_timeout = 200");
            m->mpart->setFocus();
            vztest::typeText(m->mpart, "2");
            QTest::mouseClick(m->btnChange, Qt::LeftButton);
            // The lock is released inside the block, so the `QSqlQuery` is gone before its
            // connection is closed below.
            hold.exec("ROLLBACK");
        }
        other.close();
        // The handle is emptied before `removeDatabase`, which Qt requires for a connection no
        // longer in use.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other_station");
        // After the confirmation comes exactly `Db::busyMessage()`, with no driver text appended.
        // The part stays "part".
        QCOMPARE(rec.texts, (QStringList{"선택한 사용자들 수정하겠습니까?", Db::busyMessage()}));
        QCOMPARE(vztest::scalar(QString("SELECT xpart FROM c_member WHERE xcode = %1").arg(me)).toString(), QString("part"));
    }

    // "엑셀" of the user list on a workstation without a spreadsheet program: "not installed" with
    // the warning icon, and nothing written.
    void missingSpreadsheetIsAWarning() {
        const int boss = addMember("boss", 0);
        vztest::setUser(0, boss, "boss");
        // No spreadsheet program is reported. The chooser counts its calls, and it must never be
        // asked: the check comes before the save dialog.
        OfficeExport::setProgramFinder([](const QString&) { return false; });
        int chosen = 0;
        OfficeExport::setSaveChooser([&](QWidget*, const QString&) { ++chosen; return QString(); });
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w(vztest::openActive("member"));
        QVERIFY(w);
        auto* m = qobject_cast<Tmember*>(w.get());
        QVERIFY(m);
        QTest::mouseClick(m->btnExcel, Qt::LeftButton);
        QCOMPARE(rec.texts, QStringList{OfficeExport::spreadsheetMissingMessage()});
        // The only message must be shown with the warning kind.
        QVERIFY(rec.kinds == QList<Msg::Kind>{Msg::Kind::Warning});
        QCOMPARE(chosen, 0);
        OfficeExport::setProgramFinder({});
        OfficeExport::setSaveChooser({});
    }

    void categoryWindowCaptionsAreImageLabels() {
        Tgubun w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<QWidget*> named;
        for (TImageLabel* l : w.findChildren<TImageLabel*>()) {
            // Each image label's caption starts with a leading space and "등록할 구분", and its image
            // must exist in its list.
            QVERIFY(l->caption().startsWith(" 등록할 구분"));
            QVERIFY(l->imageList() && l->imageList()->has(l->imageIndex()));
            named << l->focusControl();
        }
        for (QWidget* f : {static_cast<QWidget*>(w.skind1), static_cast<QWidget*>(w.skind2), static_cast<QWidget*>(w.gname3),
                           static_cast<QWidget*>(w.xkind1), static_cast<QWidget*>(w.gname2), static_cast<QWidget*>(w.gname1)})
            QVERIFY(named.contains(f));
        // Six labels must cover six distinct fields, so each field has exactly one label.
        QCOMPARE(named.size(), 6);
    }
};

// Creates the application, runs each private slot as a test and returns the failure count. The moc
// include builds the meta-object for the `Q_OBJECT` class defined in this file.
QTEST_MAIN(TestAdminWindows)
#include "tst_admin_windows.moc"
