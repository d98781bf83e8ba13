/*
 * Singleton data module whose methods forward connecting, disconnecting, the open state and the
 * database handle to Db.
 */
#include "shell/moduleu.h"

Tmodule& Tmodule::instance() {
    static Tmodule m;
    return m;
}

bool Tmodule::connect(const DbConfig& cfg, QString* error) { return Db::connect(cfg, error); }
void Tmodule::disconnect() { Db::disconnect(); }
bool Tmodule::connected() const { return Db::isOpen(); }
QSqlDatabase Tmodule::LumoDB() const { return Db::database(); }
