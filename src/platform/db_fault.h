#pragma once
// Test seam of the database layer: statements that fail on purpose.
//
// While a fault hook is set, every statement run through SqlQuery is shown to it before it runs,
// and every commit of a DbTransaction as "COMMIT". When the hook returns true the statement fails
// on the server as a refused one would (the transaction is then aborted on PostgreSQL), or the
// commit fails and the transaction is rolled back; either throws VzError as a real failure does.
#include <QString>
#include <functional>

namespace Db {
using StatementFault = std::function<bool(const QString& statement)>;
void setStatementFault(StatementFault fault);   // {} ends it
}
