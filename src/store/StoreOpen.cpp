/*
 * Opens a records store either as a SQLite file or, by its address, on a PostgreSQL server, and
 * defines the SQL store's statement runner and connection lifetime. Every open registers a
 * uniquely named Qt SQL connection, records its operator-facing name, and ends in
 * OpenStoreOnConnection, which opens it, prepares the schema and falls back to read-only for a
 * newer schema. A file that cannot be written is instead opened read-only by a separate route that
 * touches no schema. A non-empty problem can come back together with a store, as a notice rather
 * than a failure.
 */
#include "store/StoreDirect.h"
#include "store/StoreSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QUuid>

#include "base/FileAccess.h"

namespace {

// A store on a read-only medium, or a file this user may not write: read as it is, nothing
// changed, not even the schema. SQLite reads a file whose write-ahead log was closed cleanly
// only as an immutable file there.
std::unique_ptr<TRecordsStore> OpenSqliteReadOnly(const QString& path, TProblem& problem) {
    // Each store gets its own connection name, so several stores can be registered with Qt SQL at
    // once.
    const QString name = QStringLiteral("halvex-store-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The plain path is registered as the name, so messages never show the URI form tried
        // below.
        SetStoreName(name, path);
    }
    auto store = std::make_unique<TSqlStore>(name, true);
    QSqlDatabase db = store->Db();
    // The plain read-only open comes first; the immutable URI is the second try, for a file that
    // only opens that way.
    const std::pair<QString, QString> ways[] = {
        {path, QStringLiteral("QSQLITE_OPEN_READONLY")},
        {QUrl::fromLocalFile(path).toString() + QStringLiteral("?immutable=1"),
         QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI")}};
    for (const auto& [file, options] : ways) {
        db.close();
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        // Each try starts with no problem, so after the loop an empty problem means the last try
        // opened the file and read schema_version.
        problem = {};
        TSqlRun q(db, problem);
        if (!db.open())
            problem = ProblemOf(db.lastError(), path);
        else if (q.Exec(QStringLiteral("SELECT COUNT(*) FROM schema_version")))
            break;
    }
    // Only the last try's failure is reported.
    if (!problem.Empty()) return nullptr;
    // Success is still told, so the operator learns that nothing will be stored.
    problem = StoreMessage(path, QStringLiteral("открыто только для чтения (файл, папка или диск "
                                                "только для чтения)"),
                           QStringLiteral("opened read-only (read-only file, folder or disk)"));
    return store;
}

} // namespace

bool StoreBuilt() {
    return true;
}

bool TSqlRun::Exec(const QString& sql, const QVariantList& values) {
    // Without values the text runs as is; with values it is prepared and they are bound by
    // position.
    if (values.isEmpty()) {
        if (Query.exec(sql)) return true;
    } else if (Query.prepare(sql)) {
        for (int i = 0; i < values.size(); ++i)
            Query.bindValue(i, values[i]);
        if (Query.exec()) return true;
    }
    // A failed prepare and a failed run both end here with the query's last error.
    Problem = ProblemOf(Query.lastError(), Db);
    return false;
}

// Reads the first column of the next row; none is returned when there is no row.
QVariant TSqlRun::Value(const QVariant& none) {
    return Query.next() ? Query.value(0) : none;
}

TSqlStore::TSqlStore(const QString& connection, bool readOnly)
    : Connection(connection), IsReadOnly(readOnly) {}

TSqlStore::~TSqlStore() {
    // The direct SQLite statements are finalized before the connection closes, because a statement
    // left open keeps it busy.
    DirectPath.reset();
    {
        QSqlDatabase db = Db();
        if (db.isOpen()) db.close();
    }
    // The scope above has let go of the database handle before the connection is removed.
    QSqlDatabase::removeDatabase(Connection);
    SetStoreName(Connection, QString());
}

bool TSqlStore::IsSqlite() const {
    return Db().driverName() == QLatin1String("QSQLITE");
}

std::unique_ptr<TRecordsStore> OpenSqliteStore(const QString& path, TProblem& problem) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        problem =
            StoreMessage(path, QStringLiteral("нет драйвера SQLite (пакет libqt6sql6-sqlite)"),
                         QStringLiteral("no SQLite driver (package libqt6sql6-sqlite)"));
        return nullptr;
    }
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        problem =
            StoreMessage(path, QStringLiteral("это не файл"), QStringLiteral("it is not a file"));
        return nullptr;
    }
    // The system's answer and not the permission bits: a read-only disk refuses even the superuser.
    if (info.exists() && !MayWriteFile(path)) return OpenSqliteReadOnly(path, problem);
    // Creates the parent folders, so that SQLite can create a new file there.
    QDir().mkpath(info.absolutePath());
    const QString name = QStringLiteral("halvex-store-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The busy time-out is the same value that ProblemOf quotes when a file stays locked.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyTimeoutMs));
    }
    return OpenStoreOnConnection(name, problem);
}

std::unique_ptr<TRecordsStore> OpenStoreOnConnection(const QString& connection,
                                                     TProblem& problem) {
    auto store = std::make_unique<TSqlStore>(connection, false);
    QSqlDatabase db = store->Db();
    // Read before opening, so failure messages name the file or address.
    const QString path = StoreName(db);
    if (!db.open()) {
        problem = ProblemOf(db.lastError(), db);
        return nullptr;
    }
    int version = 0;
    if (!PrepareSchema(db, store->IsSqlite(), version, problem)) return nullptr;
    // The schema is newer than this program knows.
    if (version > SchemaVersion) {
        // Not one byte of a newer program's file is changed: reopened read-only, no pragmas.
        if (store->IsSqlite()) {
            db.close();
            // The existing options, such as the busy time-out, are kept and read-only is added.
            db.setConnectOptions(db.connectOptions() + QStringLiteral(";QSQLITE_OPEN_READONLY"));
            if (!db.open()) {
                problem = ProblemOf(db.lastError(), db);
                return nullptr;
            }
        }
        // A server connection is not reopened; the store is only marked read-only.
        store->MarkReadOnly();
        problem = {QStringLiteral("Хранилище записей %1 создано более новой версией Halvex "
                                  "(схема %2): оно открыто только для чтения, новые записи не "
                                  "сохраняются.")
                       .arg(path)
                       .arg(version),
                   QStringLiteral("The records store %1 was made by a newer Halvex (schema %2): "
                                  "it is opened read-only and nothing new is stored.")
                       .arg(path)
                       .arg(version)};
    }
    return store;
}

// The address alone decides between the server and a file.
std::unique_ptr<TRecordsStore> OpenStoreAt(const QString& location, TProblem& problem) {
    return IsPostgresAddress(location) ? OpenPostgresStore(location, problem)
                                     : OpenSqliteStore(location, problem);
}
