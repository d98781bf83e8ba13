#pragma once
// The three-level tree of land-register category codes as the code window works it.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct GubunRow {
    int code = 0;
    QStringList cells;   // the list's columns after the code, as shown
    int parent = 0;      // the row as read: its parent's code (none for level 1) and its name
    QString name;
};

struct GubunResult {
    enum Kind { Nothing, Refused, Done } kind = Nothing;
    QString message;
};

namespace GubunStore {
QStringList level1Names();                          // in code order
QStringList level2Names(const QString& name1);      // children of the named level-1 code, in code order
QList<GubunRow> list3();   // code3: level-1 name, level-2 name, level-3 name
QList<GubunRow> list2();   // code2: level-1 name, level-2 name
QList<GubunRow> list1();   // code1: level-1 name

// The refusal when the row to change (or its parent) changed or vanished meanwhile.
QString changedMessage();
// level 1..3. parents: the parent names (level 3: name1, name2; level 2: name1; level 1: none).
// code 0 registers; a code > 0 changes that row as it stands. The question is asked through
// confirm after every check has passed.
GubunResult save(int level, int code, const QStringList& parents, const QString& name,
                 const std::function<bool()>& confirm);
// Changes the row as the list showed it (shown: a row of list1..3 of that level): refused with
// changedMessage() when its name or parent changed elsewhere since.
GubunResult save(int level, const GubunRow& shown, const QStringList& parents, const QString& name,
                 const std::function<bool()>& confirm);
}
