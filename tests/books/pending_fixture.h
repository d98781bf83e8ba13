#pragma once
// A home with [kp] and [bb] stores, a restore folder and a few page scans made by the test.
#include "books/pending_book.h"
#include "shell/ini.h"
#include "test_support.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

struct PendingFixture {
    QTemporaryDir tmp;
    QString scanDir, storeDir, reDir;

    PendingFixture() {
        vztest::makeHome();
        scanDir = tmp.path() + "/scans";
        storeDir = tmp.path() + "/store";
        reDir = tmp.path() + "/restore";
        for (const QString& d : {scanDir, storeDir, reDir}) QDir().mkpath(d);
        for (const char* k : {"kp", "bb"}) {
            Ini().writeString(k, "savedir", storeDir);
            Ini().writeString(k, "redir", reDir);
            Ini().writeString(k, "opendir", scanDir);
        }
    }
    // n scans page1.jpg .. pageN.jpg (or another suffix) with their number drawn on them.
    QList<BookPageSource> scans(int n, const QString& suffix = "jpg", const QString& sub = QString()) {
        QList<BookPageSource> out;
        const QString dir = sub.isEmpty() ? scanDir : scanDir + "/" + sub;
        QDir().mkpath(dir);
        for (int i = 1; i <= n; ++i) {
            QImage img(300, 200, QImage::Format_RGB32);
            img.fill(QColor(240, 240 - 30 * i, 200));
            QPainter p(&img);
            p.drawText(img.rect(), Qt::AlignCenter, QString("page %1").arg(i));
            p.end();
            const QString path = dir + QString("/page%1.%2").arg(i).arg(suffix);
            if (!img.save(path, suffix == "tif" ? "TIFF" : suffix == "bmp" ? "BMP" : "JPEG")) qFatal("cannot save");
            out << BookPageSource{i, path};
        }
        return out;
    }
    // The first village of the sample lookups: district name, village name, village code.
    static QStringList firstVillage() {
        const QString code = vztest::scalar("SELECT xcode FROM c_zipcode ORDER BY xcode LIMIT 1").toString();
        const QString umgu = vztest::scalar("SELECT umgucode FROM c_zipcode ORDER BY xcode LIMIT 1").toString();
        const QString village = vztest::scalar("SELECT ridongname FROM c_zipcode ORDER BY xcode LIMIT 1").toString();
        const QString district = vztest::scalar("SELECT umguname FROM c_umgu WHERE xcode = " + umgu).toString();
        return {district, village, code};
    }
};
