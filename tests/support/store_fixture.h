#pragma once
// Fixtures of the document-store tests: files with known bytes, what a folder holds, row counts,
// and the survey-map rows the bundle tests register.
#include "bundles/ck_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace vztest {

// The bytes of a file; "<missing>" when it cannot be read.
QByteArray readAll(const QString& path);
// Writes a file, making its folder; a file that cannot be written ends the test run.
void writeFile(const QString& path, const QByteArray& data);
// Every entry (files and folders) below dir, relative and sorted.
QStringList entriesBelow(const QString& dir);
// Every file below dir with its bytes: "2011/a.jpg=<hex>", sorted.
QStringList snapshotFiles(const QString& dir);
// Rows of a table.
int rowCount(const QString& table);
// The text of the VzError f throws; "" when it throws none.
QString expectError(const std::function<void()>& f);

// The folders of a store test below one temporary folder: the user's files ("user"), the store
// ("store") and the restore folder ("restore").
struct StoreFolders {
    std::unique_ptr<QTemporaryDir> tmp;
    QString srcDir, storeDir, reDir;
    void make();   // a fresh temporary folder; the three paths are set, nothing is created
    void reset();  // the three folders emptied (made when missing)
};

// User files with known bytes: file i of `names` holds "source <name>" and unit x (i + 1) bytes
// of 'a' + i.
struct SourceFiles {
    QStringList sources;
    QList<QByteArray> contents;
    void write(const QString& dir, const QStringList& names, int unit);
    // QVERIFY2 that every file still holds its bytes; `what` names the case.
    void checkUntouched(const QString& what) const;
};

// The clock of the survey-map store tests.
inline const QDateTime kCkNow{QDate(2012, 3, 5), QTime(14, 7, 9)};
// One parcel row of a survey map.
CkParcel ckParcel(const QString& xcode, int san, int juso1, std::optional<int> juso2, const QString& zimok, int xv, int yv);

} // namespace vztest
