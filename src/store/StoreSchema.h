#pragma once
// The store's tables: numbered migrations, applied at open in one transaction.
#include "store/Store.h"

class QSqlDatabase;

// The schema this program writes.
extern const int SchemaVersion;

// Switches the connection's pragmas on (SQLite) and brings an older schema up to SchemaVersion.
// `version` gets the file's version as found; above SchemaVersion nothing was changed. A lower
// `target` stops there, so that tests can make the files an older program made.
bool PrepareSchema(QSqlDatabase& db, bool sqlite, int& version, TProblem& problem,
                   int target = SchemaVersion);
