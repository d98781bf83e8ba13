#pragma once
// The survey files of tests/fixtures/gis (made by its make_fixtures.sh), and copies of them under
// the name a test hands over: the viewer's work copy is always "GDBTEMP.gdb", and a stored file
// keeps whatever name the store gave it, so the readers must go by content.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline QString gisFixture(const QString& name) { return QStringLiteral(VZ_FIXTURES "/gis/") + name; }

// A copy of the fixture `name` as `as` in `dir`, replacing one there; "" when it cannot be made.
inline QString gisFixtureCopy(const QTemporaryDir& dir, const QString& name,
                              const QString& as = QStringLiteral("GDBTEMP.gdb")) {
    const QString path = dir.filePath(as);
    QFile::remove(path);
    return QFile::copy(gisFixture(name), path) ? path : QString();
}
