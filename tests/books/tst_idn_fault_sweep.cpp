// The resolution-book edit window under faults. The year change, the page withdrawal, the book
// withdrawal and the page insertion each run once cleanly to learn their file steps and row
// writes, then again with each of them failing in turn. After a failure the window shows an error
// in Korean and never a completion, the rows and every folder are exactly as before, and pressing
// the same button again without the fault goes through. A failure after the commit (an old file
// that cannot be removed) leaves the command done, says which file stayed, and leaves the store in
// the state the consistency check repairs: only files that no row names, which it quarantines.
#include "books/idn_selectu.h"
#include "idn_fixture.h"

#include "address/number_fields.h"
#include "platform/db.h"
#include "platform/db_fault.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"
#include "shell/c8_lib.h"
#include "shell/grid.h"
#include "shell/store_check.h"
#include "store_fixture.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QtTest>
#include <memory>

namespace {

enum class Command { YearChange, WithdrawPage, WithdrawBook, InsertPage };

const char* const kTables[] = {"c_idnbook", "c_idnfile", "c_idnown", "c_idnbefor", "c_idnafter"};

// Every row of the book tables, as sorted text.
QStringList rows() {
    QStringList out;
    for (const char* t : kTables) {
        QSqlQuery q(Db::database());
        if (!q.exec(QStringLiteral("select * from ") + QLatin1String(t))) qFatal("cannot read %s", t);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
            out << QLatin1String(t) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    out.sort();
    return out;
}

QString digest(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()); }

bool hasHangul(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) return true;
    return false;
}

bool isRowWrite(const QString& sql) {
    static const QRegularExpression write(QStringLiteral("^\\s*(insert|update|delete)\\b"), QRegularExpression::CaseInsensitiveOption);
    return sql == QLatin1String("COMMIT") || write.match(sql).hasMatch();
}

// Fails the n-th row write (or commit) while alive; n = 0 only counts them.
struct RowFault {
    int failAt = 0;
    int seen = 0;
    QStringList log;
    explicit RowFault(int n) : failAt(n) {
        Db::setStatementFault([this](const QString& sql) {
            if (!isRowWrite(sql)) return false;
            ++seen;
            log << sql.simplified().left(60);
            return seen == failAt;
        });
    }
    ~RowFault() { Db::setStatementFault({}); }
};

} // namespace

class TestIdnFaultSweep : public QObject {
    Q_OBJECT

    std::unique_ptr<IdnFixture> fx;
    qint64 book = 0, other = 0;
    QString extra;                 // the scan the insertion adds
    QByteArray extraBytes;
    int insertKind = 0;            // the kind the insertion gives it
    QStringList pagesBefore;       // pageEntries(book) after set-up
    QString otherBefore;

    QList<QByteArray> jpegs;       // page pictures, each of its own colour

    // A book as registration leaves it, written directly (rows in one transaction, files without
    // flushing) so that every case starts quickly from the same state.
    qint64 seedBook(const QString& title, int pages) {
        static int serial = 0;
        SqlQuery ins;
        ins.add(QStringLiteral("insert into c_idnbook(sdate, kname, bname, regcode, iuser, idate, itime) values ('2007', '2007-15', :aa, :bb, 7, '20071203', '1530')"))
            .add(QStringLiteral(" RETURNING xcode"))
            .bind(QStringLiteral("aa"), title).bind(QStringLiteral("bb"), QStringLiteral("0712031530%1").arg(++serial, 8, 10, QLatin1Char('0'))).exec();
        if (!ins.next()) qFatal("no book");
        const qint64 xcode = ins.integer(QStringLiteral("xcode"));
        ins.raw().finish();
        const QString fpath = IdnStore::bookFolder(QStringLiteral("2007"), xcode);
        for (int i = 1; i <= pages; ++i) {
            const QString name = QStringLiteral("%1_%2.jpg").arg(xcode).arg(i, 4, 10, QLatin1Char('0'));
            vztest::writeFile(QStringLiteral("%1/2007/%2/%3").arg(fx->storeDir).arg(xcode).arg(name), jpegs[(i + int(xcode)) % jpegs.size()]);
            SqlQuery().add(QStringLiteral("insert into c_idnfile values (:aa, :bb, 0, 0, :cc, :dd)"))
                .bind(QStringLiteral("aa"), xcode).bind(QStringLiteral("bb"), i).bind(QStringLiteral("cc"), fpath).bind(QStringLiteral("dd"), name).exec();
        }
        return xcode;
    }

    // A book of four pages, page 2 an application with its applicant and a parcel, and another
    // book beside it.
    void setup() {
        if (!fx) fx = std::make_unique<IdnFixture>();
        for (const QString& d : QStringList{fx->storeDir, fx->scanDir, fx->redir, fx->tmp.path() + QStringLiteral("/quarantine")})
            QDir(d).removeRecursively();
        for (const QString& d : QStringList{fx->storeDir, fx->scanDir, fx->redir}) QDir().mkpath(d);
        if (jpegs.isEmpty()) {
            for (const QColor& c : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::yellow), QColor(Qt::gray), QColor(Qt::cyan)}) {
                QImage img(40, 30, QImage::Format_RGB32);
                img.fill(c);
                QBuffer buf;
                buf.open(QIODevice::WriteOnly);
                img.save(&buf, "JPEG");
                jpegs << buf.data();
            }
        }
        {
            DbTransaction tx;
            for (const char* t : kTables) SqlQuery().add(QStringLiteral("delete from ") + QLatin1String(t)).exec();
            book = seedBook(QStringLiteral("토지이동결의서"), 4);
            SqlQuery().add(QStringLiteral("update c_idnfile set xkind = 5, gkind = 4 where xcode = :aa and fcode = 2")).bind(QStringLiteral("aa"), book).exec();
            SqlQuery().add(QStringLiteral("insert into c_idnown values(:aa, 2, '홍길동', '650101')")).bind(QStringLiteral("aa"), book).exec();
            SqlQuery().add(QStringLiteral("insert into c_idnafter values (:aa, 2, '25021', 0, 12, 3)")).bind(QStringLiteral("aa"), book).exec();
            SqlQuery().add(QStringLiteral("insert into c_idnbefor values (:aa, 2, '25021', 0, 12, 0)")).bind(QStringLiteral("aa"), book).exec();
            other = seedBook(QStringLiteral("다른 대장"), 2);
            tx.commit();
        }
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        extra = fx->scanDir + QStringLiteral("/extra.bmp");
        QVERIFY(img.save(extra, "BMP"));
        extraBytes = vztest::readAll(extra);
        pagesBefore = pageEntries(book);
        otherBefore = pageEntries(other).join(QLatin1Char('\n'));
    }

    // Everything a command may touch: the rows and every file and folder of the fixture.
    QStringList state() const {
        return rows() + vztest::entriesBelow(fx->tmp.path()) + vztest::snapshotFiles(fx->tmp.path());
    }

    // A book's pages as "fcode|xkind|gkind|folder|digest of the file|applicant|parcels", the book
    // number in the folder written as B.
    QStringList pageEntries(qint64 xcode) const {
        IdnStore s(fx->storeDir);
        QStringList out;
        for (const IdnPage& p : s.pages(xcode)) {
            QString folder = p.fpath;
            folder.replace(QStringLiteral("\\%1\\").arg(xcode), QStringLiteral("\\B\\"));
            const auto a = IdnStore::applicant(xcode, p.fcode);
            QStringList parcels;
            for (const IdnParcel& q : IdnStore::parcels(xcode, p.fcode))
                parcels << QStringLiteral("%1-%2-%3-%4-%5").arg(q.zipcode).arg(q.san).arg(q.juso1).arg(q.juso2).arg(q.after);
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                       .arg(p.fcode).arg(p.xkind).arg(p.gkind).arg(folder)
                       .arg(digest(vztest::readAll(s.filePath(p.fpath, p.fname))))
                       .arg(a ? a->oname : QString(), parcels.join(QLatin1Char(',')));
        }
        return out;
    }

    static QString withNumber(const QString& entry, int fcode) { return QString::number(fcode) + entry.mid(entry.indexOf(QLatin1Char('|'))); }

    StoreCheck::Report check(const QString& quarantine = QString()) const {
        // Immediately after the command: every file counts, however young.
        return StoreCheck::check(Db::database(), {{QStringLiteral("idn"), fx->storeDir}}, {quarantine, 0});
    }

    static QPushButton* button(QWidget* w, const QString& panel, const QString& caption) {
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            auto* box = qobject_cast<QGroupBox*>(b->parentWidget());
            if (b->text() == caption && (panel.isEmpty() || (box && box->title() == panel))) return b;
        }
        qFatal("no button %s", qPrintable(caption));
        return nullptr;
    }

    static void clickRow(Grid* g, int dataRow) {
        const QRect cell = g->visualRect(g->model()->index(dataRow - 1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Finds the book by its number and opens it, as a clerk does.
    void openBook(Tidn_select& w) {
        w.searchTabs()->setCurrentIndex(1);
        w.codeList()->lineEdit()->selectAll();
        QTest::keyClicks(w.codeList()->lineEdit(), QString::number(book));
        QTest::mouseClick(button(&w, QString(), QStringLiteral("검색")), Qt::LeftButton);
        QCOMPARE(w.xgrid()->dataRowCount(), 1);
        clickRow(w.xgrid(), 1);
        QCOMPARE(w.openedBook(), book);
        QCOMPARE(w.ygrid()->dataRowCount(), 4);
    }

    // Gets the window ready for the command (fields typed, row chosen).
    void prepare(Tidn_select& w, Command c) {
        switch (c) {
        case Command::YearChange:
            w.editTabs()->setCurrentIndex(0);
            w.bookYear()->setFocus();
            w.bookYear()->selectAll();
            QTest::keyClicks(w.bookYear(), QStringLiteral("2008"));
            QCOMPARE(w.bookYear()->year(), QStringLiteral("2008"));
            break;
        case Command::WithdrawPage:
            clickRow(w.ygrid(), 2);
            QCOMPARE(w.ygrid()->selectedDataRow(), 2);
            break;
        case Command::WithdrawBook:
            w.editTabs()->setCurrentIndex(0);
            for (QGroupBox* g : w.findChildren<QGroupBox*>()) {
                if (g->title() != QStringLiteral("한 권 삭제")) continue;
                // The panel unfolds by the tick in its title.
                QStyleOptionGroupBox opt;
                opt.initFrom(g);
                opt.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
                opt.text = g->title();
                opt.features = QStyleOptionFrame::None;
                const QRect tick = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, g);
                QTest::mouseClick(g, Qt::LeftButton, {}, tick.center());
                QVERIFY(g->isChecked());
            }
            break;
        case Command::InsertPage:
            clickRow(w.ygrid(), 2);
            w.editTabs()->setCurrentIndex(0);
            w.choosePageFile(extra);
            QTRY_VERIFY(!w.ImgView()->isEmpty());
            insertKind = C8_Lib::GetIdnKindCode(w.addKindList()->currentText());
            break;
        }
    }

    static void press(Tidn_select& w, Command c) {
        switch (c) {
        case Command::YearChange: QTest::mouseClick(button(&w, QStringLiteral("수정할 한 권의 정보"), QStringLiteral("수정")), Qt::LeftButton); break;
        case Command::WithdrawPage: QTest::mouseClick(button(&w, QString(), QStringLiteral("서류삭제")), Qt::LeftButton); break;
        case Command::WithdrawBook: QTest::mouseClick(button(&w, QStringLiteral("한 권 삭제"), QStringLiteral("삭제")), Qt::LeftButton); break;
        case Command::InsertPage: QTest::mouseClick(button(&w, QStringLiteral("서류 추가"), QStringLiteral("추가")), Qt::LeftButton); break;
        }
    }

    // The rows and files the command leaves when it went through.
    // sourceLeft: the chosen scan could not be removed after the commit.
    void checkDone(Command c, const QString& what, bool sourceLeft = false) {
        const QStringList now = pageEntries(book);
        QStringList expected;
        switch (c) {
        case Command::YearChange:
            for (QString e : pagesBefore) expected << e.replace(QStringLiteral("|2007\\B\\|"), QStringLiteral("|2008\\B\\|"));
            QVERIFY2(vztest::scalar(QStringLiteral("select sdate from c_idnbook where xcode = %1").arg(book)).toString() == QStringLiteral("2008"),
                     qPrintable(what));
            break;
        case Command::WithdrawPage:
            for (int i = 0; i < pagesBefore.size(); ++i)
                if (i != 1) expected << withNumber(pagesBefore[i], expected.size() + 1);
            QVERIFY2(vztest::snapshotFiles(fx->redir).size() == 1, qPrintable(what));
            break;
        case Command::WithdrawBook:
            QVERIFY2(!vztest::scalar(QStringLiteral("select count(*) from c_idnbook where xcode = %1").arg(book)).toInt(), qPrintable(what));
            QVERIFY2(vztest::snapshotFiles(fx->redir).size() == 4, qPrintable(what));
            break;
        case Command::InsertPage:
            expected << pagesBefore[0];
            expected << QStringLiteral("2|%1|0|2007\\B\\|%2||").arg(insertKind).arg(digest(extraBytes));
            for (int i = 1; i < pagesBefore.size(); ++i) expected << withNumber(pagesBefore[i], i + 2);
            break;
        }
        if (c == Command::InsertPage)
            QVERIFY2(QFile::exists(extra) == sourceLeft, qPrintable(what + QStringLiteral(": the chosen scan stayed or went")));
        QVERIFY2(now == expected, qPrintable(what + QStringLiteral(":\n") + now.join(QLatin1Char('\n')) + QStringLiteral("\nexpected:\n")
                                           + expected.join(QLatin1Char('\n'))));
        QVERIFY2(pageEntries(other).join(QLatin1Char('\n')) == otherBefore, qPrintable(what + QStringLiteral(": the other book changed")));
        // Withdrawn files stand in the restore folder under "re_" names with their pages' bytes.
        QStringList restored, withdrawn;
        for (const QString& f : vztest::snapshotFiles(fx->redir)) {
            QVERIFY2(f.startsWith(QStringLiteral("re_")), qPrintable(f));
            restored << digest(QByteArray::fromHex(f.section(QLatin1Char('='), 1).toLatin1()));
        }
        for (int i = 0; i < pagesBefore.size(); ++i)
            if (c == Command::WithdrawBook || (c == Command::WithdrawPage && i == 1)) withdrawn << pagesBefore[i].section(QLatin1Char('|'), 4, 4);
        restored.sort();
        withdrawn.sort();
        QVERIFY2(restored == withdrawn, qPrintable(what + QStringLiteral(": the restore folder does not hold the withdrawn pages")));
        // Every row names a file; a store file that no row names is only left by a failure after
        // the commit (checked by the caller).
        const StoreCheck::Report r = check();
        QVERIFY2(r.count(StoreCheck::Finding::MissingFile) == 0 && r.count(StoreCheck::Finding::BadRow) == 0
                     && r.count(StoreCheck::Finding::SharedData) == 0,
                 qPrintable(what + QStringLiteral(": ") + r.lines().join(QLatin1Char('\n'))));
    }

    // A window opened on the book and made ready for the command, with its file operations.
    struct Session {
        MessageRecorder msgs;
        Tidn_select w;
    };
    std::unique_ptr<Session> open(Command c, FaultyFileOps& ops) {
        auto s = std::make_unique<Session>();
        s->w.resize(1400, 850);
        s->w.show();
        s->w.setFileOps(ops);
        openBook(s->w);
        prepare(s->w, c);
        s->w.ImgView()->waitForLoad();
        s->msgs.clear();
        ops.reset();
        return s;
    }

    // A failed command: an error in Korean, no completion, nothing changed.
    void checkFailed(const QString& what, const MessageRecorder& msgs, const QStringList& before) {
        const QString shown = msgs.texts.join(QLatin1Char('/'));
        QVERIFY2(msgs.kinds.contains(Msg::Kind::Error), qPrintable(what + QStringLiteral(": no error shown: ") + shown));
        for (int i = 0; i < msgs.texts.size(); ++i) {
            QVERIFY2(!msgs.texts[i].contains(QStringLiteral("완료")), qPrintable(what + QStringLiteral(": ") + shown));
            if (msgs.kinds[i] == Msg::Kind::Error)
                QVERIFY2(hasHangul(msgs.texts[i].section(QLatin1Char('\n'), 0, 0)), qPrintable(what + QStringLiteral(": ") + shown));
        }
        const QStringList now = state();
        if (now != before) {
            QStringList gone, added;
            for (const QString& x : before) if (!now.contains(x)) gone << x;
            for (const QString& x : now) if (!before.contains(x)) added << x;
            QFAIL(qPrintable(what + QStringLiteral(": changed\n- ") + gone.join(QStringLiteral("\n- ")) + QStringLiteral("\n+ ")
                             + added.join(QStringLiteral("\n+ "))));
        }
    }

    // The same button pressed again, the fault gone: the command goes through.
    void checkRetry(const QString& what, Session& s, Command c) {
        s.msgs.clear();
        press(s.w, c);
        const QString shown = s.msgs.texts.join(QLatin1Char('/'));
        QVERIFY2(!s.msgs.kinds.contains(Msg::Kind::Error), qPrintable(what + QStringLiteral(", then without the fault: ") + shown));
        checkDone(c, what + QStringLiteral(", then without the fault"));
        QVERIFY2(check().clean(), qPrintable(what + QStringLiteral(", then: ") + check().lines().join(QLatin1Char('\n'))));
    }

    void sweep(Command c) {
        // The clean run: its file steps and row writes.
        setup();
        FaultyFileOps dry;
        QList<FileOps::Op> ops;
        QStringList log, writes;
        {
            auto s = open(c, dry);
            RowFault count(0);
            press(s->w, c);
            ops = dry.ops();
            log = dry.log();
            writes = count.log;
            const QString shown = s->msgs.texts.join(QLatin1Char('/'));
            QVERIFY2(!s->msgs.kinds.contains(Msg::Kind::Error), qPrintable(shown));
            QVERIFY2(shown.contains(QStringLiteral("완료")) || c == Command::InsertPage, qPrintable(shown));
        }
        checkDone(c, QStringLiteral("clean run"));
        QVERIFY2(check().clean(), qPrintable(check().lines().join(QLatin1Char('\n'))));
        QVERIFY(ops.contains(FileOps::Op::Copy));
        QVERIFY(ops.contains(FileOps::Op::SyncDir));
        QVERIFY(ops.contains(FileOps::Op::Remove));
        QVERIFY(writes.size() >= 2 && writes.last() == QLatin1String("COMMIT"));
        qInfo("%s: %d file steps, %d row writes", QTest::currentDataTag(), int(ops.size()), int(writes.size()));
        // A folder made for the files is flushed into its parent before the rows name it.
        const int firstRemove = ops.indexOf(FileOps::Op::Remove);
        for (int i = 0; i < ops.size(); ++i) {
            if (ops[i] != FileOps::Op::MakeDir) continue;
            const QString parent = QFileInfo(log[i].mid(log[i].indexOf(QLatin1Char(' ')) + 1)).path();
            QVERIFY2(log.mid(i, firstRemove - i).contains(QStringLiteral("syncDir ") + parent), qPrintable(log.join(QLatin1Char('\n'))));
        }

        // Every file step fails in turn.
        for (int k = 1; k <= ops.size(); ++k) {
            setup();
            const QStringList before = state();
            FaultyFileOps faulty;
            const QString what = QStringLiteral("file step %1 (%2)").arg(k).arg(log[k - 1]);
            const bool afterCommit = ops[k - 1] == FileOps::Op::Remove;
            auto s = open(c, faulty);
            faulty.failAtStep(k);
            press(s->w, c);
            QVERIFY2(faulty.failed() && faulty.ops().value(k - 1) == ops[k - 1],
                     qPrintable(what + QStringLiteral(": not reached, ran ") + faulty.log().join(QLatin1Char(','))));
            const QString shown = s->msgs.texts.join(QLatin1Char('\n'));
            if (afterCommit) {
                QVERIFY2(!s->msgs.kinds.contains(Msg::Kind::Error), qPrintable(what + QStringLiteral(": ") + shown));
                const QString failedStep = faulty.log().value(k - 1);
                const QString path = failedStep.mid(failedStep.indexOf(QLatin1Char(' ')) + 1);
                QVERIFY2(shown.contains(QDir::toNativeSeparators(path)), qPrintable(what + QStringLiteral(": the file left behind is not named: ") + shown));
                checkDone(c, what, true);
                // What is left is a file the consistency check quarantines; then the store is clean.
                const StoreCheck::Report r = check(fx->tmp.path() + QStringLiteral("/quarantine"));
                QVERIFY2(r.findings.size() == r.count(StoreCheck::Finding::Orphan), qPrintable(r.lines().join(QLatin1Char('\n'))));
                QVERIFY2(check().clean(), qPrintable(what + QStringLiteral(": ") + check().lines().join(QLatin1Char('\n'))));
            } else {
                checkFailed(what, s->msgs, before);
                if (QTest::currentTestFailed()) return;
                faulty.failAtStep(0);
                checkRetry(what, *s, c);
            }
            if (QTest::currentTestFailed()) return;
        }

        // Every row write (and the commit) fails in turn.
        for (int n = 1; n <= writes.size(); ++n) {
            setup();
            const QStringList before = state();
            const QString what = QStringLiteral("row write %1 (%2)").arg(n).arg(writes[n - 1]);
            FaultyFileOps real;
            auto s = open(c, real);
            {
                RowFault fault(n);
                press(s->w, c);
                QVERIFY2(fault.seen >= n, qPrintable(what + QStringLiteral(": not reached")));
            }
            checkFailed(what, s->msgs, before);
            if (QTest::currentTestFailed()) return;
            checkRetry(what, *s, c);
            if (QTest::currentTestFailed()) return;
        }
    }

private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::makeHome();
        vztest::setUser(1, 7);
    }
    void cleanup() { fx.reset(); }

    void everyStepOfACommandFailsInTurn_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("year change") << int(Command::YearChange);
        QTest::newRow("page withdrawal") << int(Command::WithdrawPage);
        QTest::newRow("book withdrawal") << int(Command::WithdrawBook);
        QTest::newRow("page insertion") << int(Command::InsertPage);
    }
    void everyStepOfACommandFailsInTurn() {
        QFETCH(int, command);
        sweep(Command(command));
    }
};

QTEST_MAIN(TestIdnFaultSweep)
#include "tst_idn_fault_sweep.moc"
