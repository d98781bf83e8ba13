/*
 * Store tests build a user, store and restore folder under one temporary folder and fill the user
 * folder with files of distinct, known sizes and bytes. Folder contents are captured as sorted
 * text lists, so two states compare with one equality. rowCount reads through scalar from
 * test_support.h.
 */
#include "store_fixture.h"

#include "platform/vz_error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include "test_support.h"

namespace vztest {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // qFatal ends the whole test process, not just the current case.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(data);
}

QStringList entriesBelow(const QString& dir) {
    QStringList out;
    // Hidden and system entries and folders are listed too, so stray dotfiles or an empty folder
    // left behind show up.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList snapshotFiles(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // Hex keeps each file on one line, and a change to either the path or the bytes changes
        // the entry.
        out << QDir(dir).relativeFilePath(p) + '=' + QString::fromLatin1(readAll(p).toHex());
    }
    out.sort();
    return out;
}

// The table name is pasted into the SQL as it stands, so it must be a plain name.
int rowCount(const QString& table) { return scalar("SELECT COUNT(*) FROM " + table).toInt(); }

// Only VzError is caught, and other exceptions pass through. A VzError with empty text reads the
// same as no throw.
QString expectError(const std::function<void()>& f) {
    try {
        f();
    } catch (const VzError& e) {
        return e.text();
    }
    return QString();
}

void StoreFolders::make() {
    // Replacing tmp removes the previous temporary folder.
    tmp = std::make_unique<QTemporaryDir>();
    srcDir = tmp->filePath("user");
    storeDir = tmp->filePath("store");
    reDir = tmp->filePath("restore");
}

void StoreFolders::reset() {
    // Each folder is removed and made again, so every case starts with three empty folders that
    // exist.
    for (const QString& d : {srcDir, storeDir, reDir}) {
        QDir(d).removeRecursively();
        QDir().mkpath(d);
    }
}

void SourceFiles::write(const QString& dir, const QStringList& names, int unit) {
    // The lists are cleared so indexes match this call's names. For example, names
    // {"a.jpg","b.jpg"} with unit 3 hold "source a.jpg" + "aaa" and "source b.jpg" + "bbbbbb".
    sources.clear();
    contents.clear();
    for (int i = 0; i < names.size(); ++i) {
        const QString p = dir + '/' + names[i];
        const QByteArray data = QByteArray("source ") + names[i].toUtf8() + QByteArray(unit * (i + 1), char('a' + i));
        writeFile(p, data);
        sources << p;
        contents << data;
    }
}

void SourceFiles::checkUntouched(const QString& what) const {
    // A deleted source reads as "<missing>" and fails the check.
    for (int i = 0; i < sources.size(); ++i)
        QVERIFY2(readAll(sources[i]) == contents[i], qPrintable(what + ": source changed " + sources[i]));
}

CkParcel ckParcel(const QString& xcode, int san, int juso1, std::optional<int> juso2, const QString& zimok, int xv, int yv) {
    CkParcel p;
    p.xcode = xcode;
    p.san = san;
    p.juso1 = juso1;
    p.juso2 = juso2;
    p.zimok = zimok;
    p.xv = xv;
    p.yv = yv;
    return p;
}

} // namespace vztest
