#include "store/StoreSchema.h"

#include "store/StoreSql.h"

#include <QSqlError>

namespace {

// The advisory lock a server's schema is made or moved on under ("Halv").
constexpr qint64 SchemaLockKey = 0x48616C76;

// Every statement runs on SQLite and PostgreSQL alike but for the key column (SQLite's 64-bit
// rowid is only the key when spelled INTEGER PRIMARY KEY) and those marked "server:", which only
// a server gets.
const char* const Migration1[] = {
    "CREATE TABLE device (id @KEY, address VARCHAR(6), label VARCHAR(200) NOT NULL DEFAULT '', "
    "first_seen BIGINT NOT NULL, last_seen BIGINT NOT NULL)",
    // A unit's address now; NULL once another unit took it over.
    "CREATE UNIQUE INDEX device_by_address ON device (address)",
    "CREATE TABLE device_address (id @KEY, device_id BIGINT NOT NULL REFERENCES device (id), "
    "address VARCHAR(6) NOT NULL, since BIGINT NOT NULL)",
    "CREATE INDEX device_address_by_device ON device_address (device_id)",
    "CREATE TABLE archive_read (id @KEY, device_id BIGINT NOT NULL REFERENCES device (id), "
    "pc_time BIGINT NOT NULL, pc_offset INTEGER NOT NULL, slots_read INTEGER NOT NULL, "
    "damaged_slots INTEGER NOT NULL, records_new INTEGER NOT NULL, records_held INTEGER NOT NULL, "
    "complete SMALLINT NOT NULL, trusted SMALLINT NOT NULL, sha256 VARCHAR(64) NOT NULL, "
    // 1 once the device was erased after this read: its records are no guide to what the
    // device holds now.
    "erased_after SMALLINT NOT NULL DEFAULT 0)",
    "CREATE INDEX archive_read_by_device ON archive_read (device_id, pc_time)",
    // A record is (device, its 18 bytes in hex, which copy): equal records of one read are
    // copies 1..n. Slot and page are where the first read found it.
    "CREATE TABLE archive_record (id @KEY, device_id BIGINT NOT NULL REFERENCES device (id), "
    "bytes VARCHAR(36) NOT NULL, copy_no INTEGER NOT NULL, slot INTEGER NOT NULL, "
    "page INTEGER NOT NULL, record_time VARCHAR(24) NOT NULL, "
    "record_utc BIGINT, utc_offset INTEGER, kind SMALLINT NOT NULL, "
    "value DOUBLE PRECISION NOT NULL, unit VARCHAR(16) NOT NULL, latitude DOUBLE PRECISION, "
    "longitude DOUBLE PRECISION, first_read BIGINT NOT NULL REFERENCES archive_read (id), "
    "last_read BIGINT NOT NULL REFERENCES archive_read (id))",
    "CREATE UNIQUE INDEX archive_record_identity ON archive_record (device_id, bytes, copy_no)",
    "CREATE INDEX archive_record_by_time ON archive_record (record_utc)",
    "CREATE TABLE reading (id @KEY, device_id BIGINT NOT NULL REFERENCES device (id), "
    "pc_time BIGINT NOT NULL, pc_offset INTEGER NOT NULL, device_time INTEGER, "
    "dose_rate DOUBLE PRECISION NOT NULL, dose DOUBLE PRECISION NOT NULL, "
    "uncertainty DOUBLE PRECISION NOT NULL, status SMALLINT NOT NULL, "
    "accumulation BIGINT NOT NULL)",
    // On a server the row's identity (below) leads with the same columns and serves instead.
    "sqlite:CREATE INDEX reading_by_device_time ON reading (device_id, pc_time)",
    "CREATE TABLE battery_reading (id @KEY, device_id BIGINT NOT NULL REFERENCES device (id), "
    "pc_time BIGINT NOT NULL, pc_offset INTEGER NOT NULL, module SMALLINT NOT NULL, "
    "temperature DOUBLE PRECISION NOT NULL, current_ma DOUBLE PRECISION NOT NULL, "
    "remaining BIGINT NOT NULL, condition_pct SMALLINT NOT NULL, charge_pct SMALLINT NOT NULL)",
    "sqlite:CREATE INDEX battery_reading_by_device_time ON battery_reading (device_id, pc_time)",
    "CREATE TABLE service_event (id @KEY, device_id BIGINT NOT NULL REFERENCES device (id), "
    "pc_time BIGINT NOT NULL, pc_offset INTEGER NOT NULL, kind VARCHAR(16) NOT NULL, "
    "ok SMALLINT NOT NULL, details TEXT NOT NULL)",
    "CREATE INDEX service_event_by_time ON service_event (pc_time)",
    // How far each table's rows (by id) have been copied to the department's share.
    "CREATE TABLE push_mark (table_name VARCHAR(32) PRIMARY KEY, pushed_upto BIGINT NOT NULL)",
    // The share holds the rows of many PCs, each pushed perhaps more than once: what makes a row
    // the same row there. A PC's own store needs none of them (and two readings within one
    // second must never make its batch fail). A read is looked up by device, time and hash
    // before it goes in: two reads within one second are two reads.
    "server:CREATE UNIQUE INDEX reading_identity ON reading (device_id, pc_time, "
    "(COALESCE(device_time, -1)))",
    "server:CREATE UNIQUE INDEX battery_reading_identity ON battery_reading (device_id, "
    "pc_time, module)",
    "server:CREATE UNIQUE INDEX service_event_identity ON service_event (device_id, pc_time, "
    "kind, ok, (md5(details)))",
    "server:CREATE UNIQUE INDEX device_address_identity ON device_address (device_id, address, "
    "since)",
    nullptr,
};

// Values the device sent that are no number (NaN, infinite) are kept as NULL, "not measured",
// so that one such value no longer costs the rows stored beside it. SQLite's part is
// DropNotNullInPlace.
const char* const Migration2[] = {
    "server:ALTER TABLE reading ALTER COLUMN dose_rate DROP NOT NULL, ALTER COLUMN dose DROP NOT "
    "NULL, ALTER COLUMN uncertainty DROP NOT NULL",
    "server:ALTER TABLE battery_reading ALTER COLUMN temperature DROP NOT NULL, ALTER COLUMN "
    "current_ma DROP NOT NULL",
    "server:ALTER TABLE archive_record ALTER COLUMN value DROP NOT NULL",
    nullptr,
};

// The records a device's last read saw are found again by that read, not by walking every
// record the device ever had: an archive read once more costs the same after years of reads.
const char* const Migration3[] = {
    "CREATE INDEX archive_record_by_last_read ON archive_record (device_id, last_read)",
    nullptr,
};

// What changes in a row after it was written reaches the share on the next push: a device's
// address, label and times (the label with the time it was set, so that the latest label wins
// on the share many PCs push to), a read's erase mark. On a PC a trigger queues such a row in
// push_change, each row once, the queue's order its newest change; on a server a label is text
// of any length (the program sets at most 200 characters).
const char* const Migration4[] = {
    "ALTER TABLE device ADD COLUMN label_set BIGINT NOT NULL DEFAULT 0",
    "sqlite:UPDATE device SET label_set = 1 WHERE label <> ''",
    "server:ALTER TABLE device ALTER COLUMN label TYPE TEXT",
    "sqlite:CREATE TABLE push_change (table_name VARCHAR(32) NOT NULL, row_id BIGINT NOT NULL, "
    "PRIMARY KEY (table_name, row_id))",
    "sqlite:CREATE TRIGGER device_changed AFTER UPDATE OF address, label, label_set, first_seen "
    "ON device BEGIN INSERT OR REPLACE INTO push_change (table_name, row_id) VALUES ('device', "
    "NEW.id); END",
    // Last seen moves with every batch of readings: a change of its own, cheap to send.
    "sqlite:CREATE TRIGGER device_seen AFTER UPDATE OF last_seen ON device BEGIN INSERT OR "
    "REPLACE INTO push_change (table_name, row_id) VALUES ('device_seen', NEW.id); END",
    "sqlite:CREATE TRIGGER device_address_added AFTER INSERT ON device_address BEGIN INSERT OR "
    "REPLACE INTO push_change (table_name, row_id) VALUES ('device', NEW.device_id); END",
    "sqlite:CREATE TRIGGER archive_read_erased AFTER UPDATE OF erased_after ON archive_read WHEN "
    "NEW.erased_after <> OLD.erased_after BEGIN INSERT OR REPLACE INTO push_change (table_name, "
    "row_id) VALUES ('archive_read', NEW.id); END",
    // What an earlier program wrote once and changed later was never sent again: all of it once.
    "sqlite:INSERT OR REPLACE INTO push_change (table_name, row_id) SELECT 'device', id FROM "
    "device",
    "sqlite:INSERT OR REPLACE INTO push_change (table_name, row_id) SELECT 'archive_read', id FROM "
    "archive_read WHERE erased_after = 1",
    nullptr,
};

// Which archive records went to which MQTT broker and topic prefix: a record is published once
// however often it is read, and a broker that was away gets what it missed.
const char* const Migration5[] = {
    "CREATE TABLE archive_published (target VARCHAR(300) NOT NULL, record_id BIGINT NOT NULL "
    "REFERENCES archive_record (id), PRIMARY KEY (target, record_id))",
    nullptr,
};

// SQLite has no ALTER COLUMN, and copying a month or a year of readings into a new table would
// hold the program for seconds to minutes at start. A NOT NULL constraint lives only in the
// table's CREATE text, and SQLite lets that text be edited (writable_schema, with the schema
// cookie moved on so that every connection reads it again) for exactly this change: no row is
// read or written. Every measured column of the three tables is DOUBLE PRECISION NOT NULL in
// schema 1; the edit is refused unless none is left.
bool DropNotNullInPlace(TSqlRun& q) {
    const QString tables = QStringLiteral("('reading', 'battery_reading', 'archive_record')");
    if (!q.Exec(QStringLiteral("PRAGMA schema_version"))) return false;
    const int cookie = q.Value(0).toInt();
    if (!q.Exec(QStringLiteral("PRAGMA writable_schema = ON")) ||
        !q.Exec(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, ' DOUBLE PRECISION "
                               "NOT NULL', ' DOUBLE PRECISION') WHERE type = 'table' AND name "
                               "IN ") +
                tables) ||
        !q.Exec(QStringLiteral("PRAGMA schema_version = %1").arg(cookie + 1)) ||
        !q.Exec(QStringLiteral("PRAGMA writable_schema = OFF")) ||
        !q.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name "
                               "IN ") +
                tables +
                QStringLiteral(" AND (sql LIKE '%PRECISION NOT NULL%' OR sql NOT LIKE "
                               "'%DOUBLE PRECISION%')")))
        return false;
    if (q.Value(0).toInt() == 0) return true;
    q.Problem = StoreMessage(q.Path, QStringLiteral("неизвестное строение таблиц, файл не изменён"),
                             QStringLiteral("its tables are not as expected; the file was left "
                                            "unchanged"));
    return false;
}

// One step of the schema: its statements (null-terminated), then on SQLite its own step in code
// where SQLite cannot say the change in SQL.
struct TMigration {
    const char* const* Statements;
    bool (*SqliteStep)(TSqlRun& q) = nullptr;
};

// Schema n is made by the first n entries, in order.
const TMigration Migrations[] = {
    {Migration1}, {Migration2, DropNotNullInPlace}, {Migration3}, {Migration4}, {Migration5},
};

// A statement marked "server:" is not for SQLite, which takes its own way in code; one marked
// "sqlite:" only for SQLite.
bool RunsOn(QString& statement, bool sqlite) {
    for (const auto& [mark, on] : {std::pair(QLatin1String("server:"), !sqlite),
                                   std::pair(QLatin1String("sqlite:"), sqlite)})
        if (statement.startsWith(mark)) {
            statement.remove(0, mark.size());
            return on;
        }
    return true;
}

} // namespace

const int SchemaVersion = int(sizeof Migrations / sizeof Migrations[0]);

bool PrepareSchema(QSqlDatabase& db, bool sqlite, int& version, TProblem& problem,
                   int target) {
    TSqlRun q(db, problem);
    if (sqlite && !q.Exec(QStringLiteral("PRAGMA foreign_keys = ON"))) return false;
    // Touches the file, so a file that is no database says so here.
    if (sqlite && !q.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) return false;
    version = 0;
    if (db.tables().contains(QStringLiteral("schema_version"))) {
        if (!q.Exec(QStringLiteral("SELECT MAX(version) FROM schema_version"))) return false;
        version = q.Value(0).toInt();
    }
    if (version > SchemaVersion) return true;
    // A page cache of 32 MiB (SQLite's default is 2): an archive's records with their indexes
    // or a day of readings then stay in memory instead of being read from the file page by page.
    if (sqlite && (!q.Exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
                   !q.Exec(QStringLiteral("PRAGMA synchronous = NORMAL")) ||
                   !q.Exec(QStringLiteral("PRAGMA cache_size = -32768"))))
        return false;
    if (version >= target) return true;

    const QString key = sqlite
                            ? QStringLiteral("INTEGER PRIMARY KEY")
                            : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    if (!db.transaction()) {
        problem = ProblemOf(db.lastError(), db);
        return false;
    }
    // Two PCs that find a server without the schema at the same moment: the second waits for
    // the first and then finds the schema made.
    if (!sqlite) {
        if (!q.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey)) ||
            !q.Exec(QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL")))
            return db.rollback(), false;
        if (q.Value().toBool()) {
            if (!q.Exec(QStringLiteral("SELECT MAX(version) FROM schema_version")))
                return db.rollback(), false;
            version = q.Value(0).toInt();
        }
        if (version >= target) return db.commit() || (db.rollback(), false);
    }
    bool ok = version > 0 || (q.Exec(QStringLiteral("CREATE TABLE schema_version (version "
                                                    "INTEGER NOT NULL)")) &&
                              q.Exec(QStringLiteral("INSERT INTO schema_version VALUES (0)")));
    for (int v = version; ok && v < target; ++v) {
        const TMigration& migration = Migrations[v];
        for (const char* const* s = migration.Statements; ok && *s; ++s) {
            QString statement = QString::fromLatin1(*s).replace(QLatin1String("@KEY"), key);
            if (RunsOn(statement, sqlite)) ok = q.Exec(statement);
        }
        if (ok && sqlite && migration.SqliteStep) ok = migration.SqliteStep(q);
    }
    ok = ok && q.Exec(QStringLiteral("UPDATE schema_version SET version = ?"), {target});
    if (ok && db.commit()) return true;
    if (problem.Empty()) problem = ProblemOf(db.lastError(), db);
    db.rollback();
    return false;
}
