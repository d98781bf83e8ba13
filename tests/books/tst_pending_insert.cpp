// The book registration windows offscreen: a folder's scans become the page list, a removed row
// renumbers the rest, "등록" stores the book as pending and empties the list.
#include "books/bb_insertu.h"
#include "books/kp_insertu.h"
#include "pending_fixture.h"
#include "platform/message_box.h"
#include "shell/grid.h"
#include "shell/login_state.h"
#include "viewer/image_panel.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QtTest>

class TestPendingInsert : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(1, 7);
        Login().idnscale = 9;
    }
    void cleanup() { vztest::closeBackend(); }

    void folderPagesListedRenumberedAndRegisteredAsPending_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("kp") << int(BookKind::Kp);
        QTest::newRow("bb") << int(BookKind::Bb);
    }
    void folderPagesListedRenumberedAndRegisteredAsPending() {
        QFETCH(int, kind);
        PendingFixture fx;
        fx.scans(4, "jpg", "book");
        fx.scans(1, "TIF", "book");   // page1.TIF: upper-case suffix is a page too
        QFile(fx.scanDir + "/book/notes.txt").open(QIODevice::WriteOnly);

        MessageRecorder msgs;
        std::unique_ptr<TBookInsert> w(BookKind(kind) == BookKind::Kp ? static_cast<TBookInsert*>(new Tkp_insert)
                                                                        : new Tbb_insert);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1200, 800);
        w->show();
        w->chooseFolder(fx.scanDir + "/book");
        QCOMPARE(w->fileList()->count(), 5);
        // "추가" with no file chosen says what to do and adds nothing.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->fileList()->clearSelection();
        QPushButton* add = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "추가") add = b;
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(msgs.texts, QStringList{"등록할 서류를 선택하십시오!"});
        QCOMPARE(w->fgrid()->dataRowCount(), 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->fileList()));
        msgs.clear();
        w->fileList()->setCurrentRow(0);
        w->fileClick();
        w->ImgView()->waitForLoad();   // the scan opens off the window thread
        QCOMPARE(w->ImgView()->imageSize(), QSize(300, 200));
        w->addPages();   // one selected: every file of the list is taken
        QCOMPARE(w->fgrid()->dataRowCount(), 5);
        w->addPages();
        QCOMPARE(msgs.last(), QString("등록이 이미 준비중입니다! 신규로 시작하십시오."));
        w->fgrid()->selectDataRow(3);
        w->removePage();
        QCOMPARE(w->fgrid()->dataRowCount(), 4);
        QCOMPARE(w->fgrid()->cell(1, 4), QString("4"));
        vztest::saveShot(w.get(), QString("%1_insert").arg(kind == 0 ? "kp" : "bb"));

        w->registerBook();
        QCOMPARE(msgs.last(), QString("필수 정보를 입력한 후 등록하십시오!"));
        w->f_kname()->setText("12");
        w->f_bname()->setText("제목");
        msgs.clear();
        w->registerBook();
        QCOMPARE(msgs.texts.first(), QString("추가된 한 권을 등록(대기)하겠습니까?"));
        QVERIFY2(msgs.last().startsWith("한권의 등록(대기)이 완료되었습니다.\r\n등록코드 : "), qPrintable(msgs.last()));
        const qint64 code = msgs.last().section(": ", 1).toLongLong();
        QCOMPARE(w->fgrid()->dataRowCount(), 0);
        QCOMPARE(w->f_kname()->text(), QString("12"));   // kept for the next book
        const QList<BookPage> pages = w->store().pages(code);
        QCOMPARE(pages.size(), 4);
        QCOMPARE(pages[3].fname, QString("%1_004.jpg").arg(code));
        QVERIFY(QFile::exists(w->store().filePath(pages[3].fpath, pages[3].fname)));
        QCOMPARE(w->fileList()->count(), 1);   // the removed page stays in its folder
        QCOMPARE(w->store().pendingCodes(), QList<qint64>{code});
    }
};

QTEST_MAIN(TestPendingInsert)
#include "tst_pending_insert.moc"
