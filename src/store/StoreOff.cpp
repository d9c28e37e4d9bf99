// Stands in for the records store in a build without Qt SQL (HALVEX_WITH_STORE off): every
// front end asks here and is told plainly that this build keeps no store.
#include "store/Store.h"

namespace {

TProblem NotBuilt() {
    return {QStringLiteral("Эта сборка Halvex не ведёт хранилище записей."),
            QStringLiteral("This build of Halvex keeps no records store.")};
}

} // namespace

bool StoreBuilt() {
    return false;
}

std::unique_ptr<TRecordsStore> OpenSqliteStore(const QString&, TProblem& problem) {
    problem = NotBuilt();
    return nullptr;
}

std::unique_ptr<TRecordsStore> OpenStoreOnConnection(const QString&, TProblem& problem) {
    problem = NotBuilt();
    return nullptr;
}

std::unique_ptr<TRecordsStore> OpenPostgresStore(const QString&, TProblem& problem) {
    problem = NotBuilt();
    return nullptr;
}

std::unique_ptr<TRecordsStore> OpenStoreAt(const QString&, TProblem& problem) {
    problem = NotBuilt();
    return nullptr;
}

bool PushToShare(const QString&, const QString&, TPushCounts&, TProblem& problem,
                  const std::atomic<bool>*) {
    problem = NotBuilt();
    return false;
}

bool SqliteIntegrity(const QString&, QStringList& damage) {
    damage = QStringList{NotBuilt().English};
    return false;
}
