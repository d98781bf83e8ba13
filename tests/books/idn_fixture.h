/*
 * Sets up a temporary resolution-book store for tests. The constructor makes store, scan and
 * restore folders under one QTemporaryDir and writes their paths into the settings as [idn]
 * savedir, redir and opendir. makeScans writes numbered JPEG files into the scan folder, and
 * registerBook passes them to IdnStore and returns the new book's code. enterApplication then
 * rewrites one page of that book. The fixture must be constructed before any of these calls, since
 * each one reads the folder members.
 */
#pragma once
// A registered resolution book for the window tests: `pages` small JPEG scans stored through
// IdnStore below a temporary savedir written into the settings file.
#include "books/idn_store.h"
#include "shell/ini.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

struct IdnFixture {
    QTemporaryDir tmp;
    // These initializers call tmp.path(), so tmp must stay declared above them; it is then
    // constructed first.
    QString storeDir = tmp.path() + QStringLiteral("/store");
    QString scanDir = tmp.path() + QStringLiteral("/scans");
    QString redir = tmp.path() + QStringLiteral("/restore");

    IdnFixture() {
        QDir().mkpath(storeDir);
        QDir().mkpath(scanDir);
        QDir().mkpath(redir);
        ProfileFile ini = Ini();
        ini.writeString(QStringLiteral("idn"), QStringLiteral("savedir"), storeDir);
        ini.writeString(QStringLiteral("idn"), QStringLiteral("redir"), redir);
        ini.writeString(QStringLiteral("idn"), QStringLiteral("opendir"), scanDir);
    }
    QStringList makeScans(int n, const QString& prefix = QStringLiteral("scan")) {
        QStringList out;
        for (int i = 1; i <= n; ++i) {
            // The width grows with i, so each scan differs in size: i=1 gives 61x40 and i=3 gives
            // 63x40.
            QImage img(60 + i, 40, QImage::Format_RGB32);
            img.fill(QColor(40 * i % 255, 120, 200));
            // The number is padded to three digits, so prefix "scan" with i=2 gives scan002.jpg.
            const QString p = scanDir + QStringLiteral("/%1%2.jpg").arg(prefix).arg(i, 3, 10, QLatin1Char('0'));
            img.save(p, "JPEG");
            out << p;
        }
        return out;
    }
    qint64 registerBook(int pages, const QString& title = QStringLiteral("토지이동결의서")) {
        IdnStore s(storeDir);
        IdnRegistration r;
        r.sdate = QStringLiteral("2007");
        r.kname = QStringLiteral("2007-15");
        r.bname = title;
        // The scan prefix is "b" plus the title's length, so the default seven-character title
        // writes b7_001.jpg onward.
        r.pages = makeScans(pages, QStringLiteral("b%1_").arg(title.size()));
        return s.registerBook(r).xcode;
    }
    // Page `page` becomes a "신청서" page with the applicant and one parcel after the movement.
    void enterApplication(qint64 book, int page, const QString& name, const IdnParcel& parcel) {
        IdnStore s(storeDir);
        IdnPageEntry e;
        e.xkind = 5;
        e.gkind = 4;
        e.application = true;
        e.applicant = IdnApplicant{name, QStringLiteral("650101")};
        e.parcels = {parcel};
        // page counts from 1, and the stored file name of that page is read back from the store
        // before entering it.
        s.enterPage(book, page, s.pages(book)[page - 1].fname, e);
    }
};
