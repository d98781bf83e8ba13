// Store paths: stored folders with "\" map below savedir; nothing read from a row may leave it.
#include "platform/document_store.h"
#include "platform/file_ops.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestStorePaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a savedir, a stored folder written with "\" (or "/") separators, a file name
    // and the absolute path filePath must build. For example, "/srv/ck" with "2024\\07\\" and
    // "a.jpg" gives "/srv/ck/2024/07/a.jpg": both separators split segments, and savedir's own
    // trailing separator is not doubled.
    void storedFolderMapsBelowSavedir_data() {
        QTest::addColumn<QString>("savedir");
        QTest::addColumn<QString>("fpath");
        QTest::addColumn<QString>("fname");
        QTest::addColumn<QString>("expected");
        QTest::newRow("year folder") << "/srv/ck" << "2024\\" << "a.jpg" << "/srv/ck/2024/a.jpg";
        QTest::newRow("savedir with trailing slash") << "/srv/ck/" << "2024\\" << "a.jpg" << "/srv/ck/2024/a.jpg";
        QTest::newRow("savedir written with backslashes") << "\\srv\\ck\\" << "2024\\" << "a.jpg" << "/srv/ck/2024/a.jpg";
        // An empty stored folder puts the file directly in savedir, with no extra separator.
        QTest::newRow("empty folder is savedir") << "/srv/ck" << "" << "a.jpg" << "/srv/ck/a.jpg";
        QTest::newRow("two levels") << "/srv/ck" << "2024\\07\\" << "a.jpg" << "/srv/ck/2024/07/a.jpg";
        QTest::newRow("no trailing separator") << "/srv/ck" << "2024" << "a.jpg" << "/srv/ck/2024/a.jpg";
        QTest::newRow("slash separator in a row") << "/srv/ck" << "2024/" << "a.jpg" << "/srv/ck/2024/a.jpg";
        // A doubled separator gives an empty segment, which is dropped rather than kept as "//".
        QTest::newRow("doubled separator") << "/srv/ck" << "2024\\\\" << "a.jpg" << "/srv/ck/2024/a.jpg";
        // A "." segment is dropped, so it never shows up in the built path.
        QTest::newRow("dot folder") << "/srv/ck" << ".\\2024\\" << "a.jpg" << "/srv/ck/2024/a.jpg";
        QTest::newRow("Korean names") << "/srv/측량" << "2024\\" << "도면 1.jpg" << "/srv/측량/2024/도면 1.jpg";
        QTest::newRow("dots inside a name") << "/srv/ck" << "2024\\" << "a..b.jpg" << "/srv/ck/2024/a..b.jpg";
        // With "/" as the store, the join must still give a single leading slash and not "//2024".
        QTest::newRow("root store") << "/" << "2024\\" << "a.jpg" << "/2024/a.jpg";
        // Older rows write the folder below the store with a leading separator; it stays below it.
        QTest::newRow("leading backslash year") << "/srv/mz" << "\\2009\\" << "a.jpg" << "/srv/mz/2009/a.jpg";
        // A single leading separator is read as relative to savedir, so "\\etc\\" lands at
        // savedir/etc and never at the file system's /etc.
        QTest::newRow("leading backslash is no root") << "/srv/ck" << "\\etc\\" << "passwd" << "/srv/ck/etc/passwd";
        // The same holds for one leading "/". Two of them, as in the UNC rows of the refusal
        // table, are refused instead.
        QTest::newRow("leading slash is no root") << "/srv/ck" << "/etc/" << "passwd" << "/srv/ck/etc/passwd";
    }
    void storedFolderMapsBelowSavedir() {
        QFETCH(QString, savedir);
        QFETCH(QString, fpath);
        QFETCH(QString, fname);
        QFETCH(QString, expected);
        // The comparison is on the exact string, so the result must use "/" only, whatever
        // separators savedir and the row were written with.
        QCOMPARE(DocumentStore(savedir).filePath(fpath, fname), expected);
    }

    // Rows that filePath must refuse. They cover ".." in any segment, UNC prefixes with either
    // separator, drive letters at the start or in a later segment, control characters, and names
    // that are "." or "..", are empty, or carry a separator or a drive.
    void pathLeavingSavedirIsRefused_data() {
        QTest::addColumn<QString>("fpath");
        QTest::addColumn<QString>("fname");
        QTest::newRow("parent folder") << "..\\" << "a.jpg";
        QTest::newRow("parent inside") << "2024\\..\\..\\etc\\" << "passwd";
        QTest::newRow("parent with slash") << "2024/../../" << "a.jpg";
        QTest::newRow("UNC with slashes") << "//server/share/" << "a.jpg";
        // Stripping the leading separator does not make the ".." after it acceptable.
        QTest::newRow("leading separator then parent") << "\\..\\" << "a.jpg";
        QTest::newRow("UNC") << "\\\\server\\share\\" << "a.jpg";
        QTest::newRow("drive letter") << "C:\\2024\\" << "a.jpg";
        // A drive in a later segment is refused too, so the check looks at every segment and not
        // only the first.
        QTest::newRow("drive letter later") << "2024\\D:\\" << "a.jpg";
        QTest::newRow("control character in folder") << "20\n24\\" << "a.jpg";
        QTest::newRow("control character in name") << "2024\\" << "a\t.jpg";
        QTest::newRow("name is parent") << "2024\\" << "..";
        QTest::newRow("name is dot") << "2024\\" << ".";
        // A name may not add folders of its own, which would get past the folder checks.
        QTest::newRow("name with backslash") << "2024\\" << "..\\..\\a.jpg";
        QTest::newRow("name with slash") << "2024\\" << "../a.jpg";
        QTest::newRow("empty name") << "2024\\" << "";
        // "C:a.jpg" is a drive-relative form. It is refused even though the folder is empty.
        QTest::newRow("name with drive") << "" << "C:a.jpg";
    }
    // Refusal is signalled only by a VzError. Any returned path fails the test, and the message
    // must contain the store's fixed refusal wording, so an unrelated error does not pass.
    void pathLeavingSavedirIsRefused() {
        QFETCH(QString, fpath);
        QFETCH(QString, fname);
        try {
            const QString p = DocumentStore("/srv/ck").filePath(fpath, fname);
            QFAIL(qPrintable("accepted: " + p));
        } catch (const VzError& e) {
            QVERIFY(e.text().contains(QStringLiteral("올바르지 않습니다")));
        }
    }

    void relativeSavedirIsRefused() {
        // A relative or empty savedir throws at construction, so no store can ever resolve its
        // paths against the working directory.
        QVERIFY_THROWS_EXCEPTION(VzError, DocumentStore("ck/store"));
        QVERIFY_THROWS_EXCEPTION(VzError, DocumentStore(""));
    }

    void yearFolderKeepsBackslash() {
        // The year is zero-padded to four digits and ends in a backslash, which is the form stored
        // in rows. For example, 812 becomes "0812\\".
        QCOMPARE(DocumentStore::yearFolder(2024), QString("2024\\"));
        QCOMPARE(DocumentStore::yearFolder(812), QString("0812\\"));
    }

    // recoveryName adds "re_" in front. Attempt 0 keeps the name as it is, and attempt n puts "_n"
    // before the suffix after the last dot. A name with no dot, or with only a leading dot, gets
    // "_n" at its end: ".jpg" at attempt 1 gives "re_.jpg_1".
    void recoveryNameOnClash_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << "120305140709_1_7_417.jpg" << 0 << "re_120305140709_1_7_417.jpg";
        QTest::newRow("clash") << "120305140709_1_7_417.jpg" << 1 << "re_120305140709_1_7_417_1.jpg";
        QTest::newRow("second clash") << "a.jpg" << 2 << "re_a_2.jpg";
        QTest::newRow("last dot only") << "a.b.tif" << 1 << "re_a.b_1.tif";
        QTest::newRow("no suffix") << "scan" << 3 << "re_scan_3";
        QTest::newRow("hidden-looking name") << ".jpg" << 1 << "re_.jpg_1";
    }
    void recoveryNameOnClash() {
        QFETCH(QString, name);
        QFETCH(int, attempt);
        QFETCH(QString, expected);
        QCOMPARE(DocumentStore::recoveryName(name, attempt), expected);
        // A move into a folder numbers the same way, without the "re_" of a withdrawal.
        QCOMPARE(DocumentStore::numberedName(name, attempt), attempt == 0 ? name : expected.mid(3));
    }

    // Every kind refuses a withdrawal unless its restore folder is set, absolute and there.
    void restoreFolderMustBeAnAbsoluteExistingFolder() {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(DocumentStore::restoreFolderExists(folder, FileOps::real()));
        // The backslash form with a trailing separator is accepted, so a restore folder written
        // with "\" separators still counts as existing.
        QVERIFY(DocumentStore::restoreFolderExists(QString(folder).replace('/', '\\') + "\\", FileOps::real()));
        QVERIFY(!DocumentStore::restoreFolderExists(QString(), FileOps::real()));
        // A folder setting of only blanks counts as unset.
        QVERIFY(!DocumentStore::restoreFolderExists("   ", FileOps::real()));
        QVERIFY(!DocumentStore::restoreFolderExists(folder + "/missing", FileOps::real()));
        QVERIFY(!DocumentStore::restoreFolderExists(".", FileOps::real()));   // relative: refused
        QFile f(dir.filePath("file"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // An existing regular file is not a folder and is refused.
        QVERIFY(!DocumentStore::restoreFolderExists(dir.filePath("file"), FileOps::real()));
    }

    // The real operations: exclusive names, checked copies, links only where they are safe.
    void reserveNeverOpensAnExistingName() {
        QTemporaryDir dir;
        const QString p = dir.filePath("a.jpg");
        // reserve creates the name exclusively. It returns true the first time and false once
        // anything stands under that name.
        QVERIFY(FileOps::real().reserve(p));
        QVERIFY(!FileOps::real().reserve(p));
        QFile::link(dir.filePath("nowhere"), dir.filePath("dangling"));
        // A dangling symlink counts as a taken name. The next line checks that reserve did not
        // follow the link and create its target.
        QVERIFY(!FileOps::real().reserve(dir.filePath("dangling")));
        QVERIFY(!QFile::exists(dir.filePath("nowhere")));
        // A missing parent folder is an error (a throw), which is kept apart from a taken name
        // (false).
        QVERIFY_THROWS_EXCEPTION(VzError, FileOps::real().reserve(dir.filePath("missing/a.jpg")));
    }

    void copyIntoKeepsEveryByte() {
        QTemporaryDir dir;
        // The size is 17 bytes past a whole number of mebibytes, so a copy made in blocks ends
        // with a partial one. The byte pattern changes with the position, so a repeated or shifted
        // block would not compare equal.
        QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i) data[i] = char(i * 131 + (i >> 9));
        QFile src(dir.filePath("src.bin"));
        QVERIFY(src.open(QIODevice::WriteOnly));
        src.write(data);
        src.close();
        const QString dst = dir.filePath("dst.bin");
        // copyInto writes into a name that already exists, so the destination is reserved first,
        // as the store does.
        QVERIFY(FileOps::real().reserve(dst));
        FileOps::real().copyInto(src.fileName(), dst);
        QFile out(dst);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), data);
        // A missing source throws and does not leave the reserved destination half-written by a
        // new copy.
        QVERIFY_THROWS_EXCEPTION(VzError, FileOps::real().copyInto(dir.filePath("missing"), dst));
    }

    void linkOnlyForAPlainFileWithOneName() {
        QTemporaryDir dir;
        const QString src = dir.filePath("src.jpg");
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        auto& ops = FileOps::real();
        // link has three outcomes: Linked, Unsupported, or NameTaken when the destination already
        // exists.
        QCOMPARE(ops.link(src, dir.filePath("taken")), FileOps::LinkResult::Linked);
        // Now src has two names: a further link would tie the store to a name outside it.
        QCOMPARE(ops.link(src, dir.filePath("third")), FileOps::LinkResult::Unsupported);
        // Removing the extra name brings src back to a single name before the symlink case is
        // tried.
        QVERIFY(ops.remove(dir.filePath("taken")));
        QFile::link(src, dir.filePath("sym"));
        // A symlink source is refused, so a stored name is never a hard link to a link.
        QCOMPARE(ops.link(dir.filePath("sym"), dir.filePath("viaSym")), FileOps::LinkResult::Unsupported);
        QVERIFY(ops.reserve(dir.filePath("busy")));
        // An existing destination is reported as NameTaken and is not replaced.
        QCOMPARE(ops.link(src, dir.filePath("busy")), FileOps::LinkResult::NameTaken);
    }

    void makeDirCreatesOneLevelOnly() {
        QTemporaryDir dir;
        FileOps::real().makeDir(dir.filePath("2024"));
        QVERIFY(QFileInfo(dir.filePath("2024")).isDir());
        FileOps::real().makeDir(dir.filePath("2024")); // already there: fine
        // makeDir does not create missing parents. It throws, and the next line checks that no
        // partial folder was made.
        QVERIFY_THROWS_EXCEPTION(VzError, FileOps::real().makeDir(dir.filePath("missing/2024")));
        QVERIFY(!QFileInfo(dir.filePath("missing")).exists());
    }

    // A file that already lies in the store cannot be registered again (it would leave its row).
    void fileInsideTheStoreIsNotRegisteredAgain() {
        QTemporaryDir dir;
        // The store folder does not exist yet, so the constructor only checks that the path is
        // absolute, not that it exists.
        const DocumentStore store(dir.filePath("store"));
        QDir().mkpath(dir.filePath("store/2024"));
        QFile f(dir.filePath("store/2024/a.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        StoreTxn txn;
        auto name = [](int) { return QStringLiteral("b.jpg"); };
        // A source that already lies below savedir is refused at addMove, before anything is
        // planned.
        QVERIFY_THROWS_EXCEPTION(VzError, txn.addMove(dir.filePath("store/2024/a.jpg"), store, "2024\\", name));
        // The source path is normalised before the check, so "x/.." cannot hide that it lies
        // inside the store.
        QVERIFY_THROWS_EXCEPTION(VzError, txn.addMove(dir.filePath("store/x/../2024/a.jpg"), store, "2025\\", name));
        // Beside the store (a name that only starts like it) is fine.
        QCOMPARE(txn.addMove(dir.filePath("store2/a.jpg"), store, "2024\\", name), 0);
        // Nothing was committed, so the file inside the store is still in place.
        QVERIFY(QFile::exists(dir.filePath("store/2024/a.jpg")));
    }
};

QTEST_MAIN(TestStorePaths)
#include "tst_store_paths.moc"
