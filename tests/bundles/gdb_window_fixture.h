#pragma once
// A home, a GDB store with its restore folder and helpers shared by the GDB window tests.
#include "address/address_entry.h"
#include "bundles/gdb_store.h"
#include "gis_fixtures.h"
#include "platform/app_paths.h"
#include "shell/ini.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

struct GdbWindowFixture {
    std::unique_ptr<QTemporaryDir> tmp;
    QString storeDir, userDir, redir;

    void setUp() {
        vztest::makeHome();
        tmp = std::make_unique<QTemporaryDir>();
        storeDir = tmp->filePath("store");
        userDir = tmp->filePath("user");
        redir = tmp->filePath("restore");
        for (const QString& d : {storeDir, userDir, redir}) QDir().mkpath(d);
        Ini().writeString("gdb", "savedir", storeDir);
        Ini().writeString("gdb", "redir", redir);
    }

    // A survey file written by another program (tests/fixtures/gis): the zipped File Geodatabase
    // of the parcels around 12-3, or another fixture.
    static QByteArray surveyFile(const QString& fixture = QStringLiteral("survey_fgdb.zip")) {
        QFile f(gisFixture(fixture));
        if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(fixture));
        return f.readAll();
    }

    // A file in the user's folder; a ".gdb" without given bytes holds the survey file.
    QString file(const QString& name, const QByteArray& bytes = QByteArray()) const {
        const QString p = userDir + '/' + name;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(!bytes.isEmpty() ? bytes : name.endsWith(QLatin1String(".gdb")) ? surveyFile() : QByteArray("attached file"));
        return p;
    }

    // A bundle on parcel 벨모르읍 중앙리 12-3 (and 7 when twoParcels) with a PDF and a GDB attachment.
    GdbRegistered registerBundle(const QString& gdbName, const QString& date, int kind, bool twoParcels = true) {
        GdbStore store(storeDir, redir);
        GdbRegistration r;
        r.gdbPath = file(gdbName);
        r.surveyDate = date;
        r.xkind = kind;
        r.remark = QStringLiteral("비고 ") + date;
        r.parcels << GdbParcel{"25021", 0, 12, 3, "01"};
        if (twoParcels) r.parcels << GdbParcel{"25021", 0, 7, 0, "02"};
        r.attachments << GdbAttachmentSource{0, file("sub/" + gdbName + ".pdf", "pdf")}
                      << GdbAttachmentSource{4, file("sub/extra_" + gdbName, surveyFile(QStringLiteral("survey.gpkg")))};
        return store.registerBundle(r);
    }

    static void enter(AddressEntry* e, const QString& main, const QString& sub) {
        e->districtBox()->setCurrentText(QStringLiteral("벨모르읍"));
        e->xjuso1Select();
        e->setVillageText(QStringLiteral("중앙리"));
        e->setSan(0);
        e->setNumbers(main, sub);
    }

    // The shown push button of that caption.
    static QPushButton* button(QWidget* w, const QString& caption) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == caption && b->isVisible()) return b;
        return nullptr;
    }

    static void shoot(QWidget* w, const QString& name) {
        w->resize(1400, 850);
        vztest::saveShot(w, name);
    }
};
