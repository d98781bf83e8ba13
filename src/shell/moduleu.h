#pragma once
// The data module: the one connection LumoDB and the roles of the shared queries.
//
// Callers build a SqlQuery on Tmodule::db() for each statement (the query objects of the old
// design shared one statement buffer; a fresh SqlQuery per statement keeps nested reads apart
// the same way TempQuery2 and FuncQuery did).
#include "platform/db.h"

class Tmodule {
public:
    static Tmodule& instance();

    // Connects LumoDB with the settings of the home folder's limbrix.ini.
    bool connect(const DbConfig& cfg, QString* error);
    void disconnect();
    bool connected() const;
    QSqlDatabase LumoDB() const;

    // Statement helpers on LumoDB.
    static SqlQuery query() { return SqlQuery(Db::database()); }
};

inline Tmodule& module() { return Tmodule::instance(); }
