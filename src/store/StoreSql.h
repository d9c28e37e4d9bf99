#pragma once
// The store over one Qt SQL connection. The statements are portable SQL; what differs between
// SQLite and a server (key columns, pragmas, the integrity check) is asked of IsSqlite().
#include "store/Store.h"
#include "store/StoreTables.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <type_traits>

class TSqliteDirect;
struct TSqlRun;

// Rows of one table going in, value by value in the order of its shape's columns. Both store paths fill rows through this, so what a row holds is written once.
class TRowSink {
  public:
    virtual ~TRowSink() = default;
    virtual void Int(int64_t v) = 0;
    virtual void Real(double v) = 0; // a number that is not finite goes in as NULL
    virtual void Text(const QString& v) = 0;
    virtual void Utf8(const QByteArray& v) = 0; // a text already in UTF-8
    virtual void Null() = 0;
    // False (the problem filled) when the row could not go in.
    virtual bool EndRow() = 0;
    // After the last row; false when the rows still waiting could not go in.
    virtual bool Finish() = 0;

    // A value as Qt SQL read it from another store.
    void Value(const QVariant& v) {
        if (v.isNull()) return Null();
        switch (v.typeId()) {
        case QMetaType::Double:
            return Real(v.toDouble());
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return Int(v.toLongLong());
        default:
            return Text(v.toString());
        }
    }

    template <class T> void Optional(const std::optional<T>& v) {
        if (!v) return Null();
        if constexpr (std::is_floating_point_v<T>)
            Real(double(*v));
        else
            Int(int64_t(*v));
    }
};

class TSqlStore : public TRecordsStore {
  public:
    TSqlStore(const QString& connection, bool readOnly);
    ~TSqlStore() override;

    bool ReadOnly() const override { return IsReadOnly; }
    void MarkReadOnly() { IsReadOnly = true; }
    bool StoreArchiveRead(const TArchiveRead& read, TArchiveReadStored& out,
                          TProblem& problem) override;
    bool StoreReadings(uint32_t address, const std::vector<TReadingRow>& readings,
                       const std::vector<TBatteryRow>& batteries, TProblem& problem) override;
    bool StoreEvent(uint32_t address, const TServiceEvent& event, TProblem& problem) override;
    bool MoveDevice(uint32_t from, uint32_t to, int64_t pcTime, TProblem& problem) override;
    bool SetLabel(uint32_t address, const QString& label, TProblem& problem) override;
    bool ReadRecordsHeld(int64_t readId, int64_t& records, TProblem& problem) override;
    bool LastCompleteReadRecords(uint32_t address, std::optional<int64_t>& records,
                                 TProblem& problem) override;
    bool Devices(std::vector<TStoredDevice>& out, TProblem& problem) override;
    bool Records(const TRecordFilter& filter, std::vector<TStoredRecord>& out,
                 TProblem& problem) override;
    bool Readings(uint32_t address, int64_t from, int64_t to, std::vector<TReadingRow>& out,
                  TProblem& problem) override;
    bool DoseRates(uint32_t address, int64_t from, int64_t to, std::vector<TRatePoint>& out,
                   TProblem& problem) override;
    bool Events(std::vector<TStoredEvent>& out, TProblem& problem,
                const TEventFilter& filter = {}) override;
    bool ArchiveReads(uint32_t address, int64_t from, int64_t to, std::vector<TStoredRead>& out,
                      TProblem& problem) override;
    bool LastBatteries(uint32_t address, int64_t before, std::vector<TBatteryRow>& out,
                       TProblem& problem) override;
    bool Check(QStringList& damage, std::vector<std::pair<QString, int64_t>>& counts,
               TProblem& problem) override;
    bool Unpushed(std::vector<std::pair<QString, int64_t>>& rows, TProblem& problem) override;
    bool Unpublished(const QString& target, uint32_t address,
                     std::vector<std::pair<int64_t, TStoredRecord>>& out,
                     TProblem& problem) override;
    bool MarkPublished(const QString& target, const std::vector<int64_t>& ids,
                       TProblem& problem) override;

    QSqlDatabase Db() const { return QSqlDatabase::database(Connection, false); }
    bool IsSqlite() const;
    // On a share a reading, a battery reading or an event it holds already (the same
    // moment, pushed by another PC or stored twice within a second) is not added again, rather
    // than costing the batch; a PC's own SQLite store has no such identities.
    const char* SkipsHeldRows() const { return IsSqlite() ? "" : " ON CONFLICT DO NOTHING"; }

    // Turns SQLite's direct path off (on by default where the connection is SQLite), so that the
    // portable path is tested on the same files.
    static void UseSqliteDirect(bool on);

    // Runs `body` in one transaction; on any failure rolls back and fills `problem`.
    template <class F> bool InTransaction(TProblem& problem, F body);

  private:
    // SQLite's own statements under this connection, made on first use; null on other drivers.
    TSqliteDirect* Direct();
    // A sink for rows of `table` (`tail` after them) on the fastest path at hand.
    std::unique_ptr<TRowSink> Rows(TSqlRun& q, const TTableShape& table, const char* tail = "");

    // The device answering at `address`, made when new (0 after a failure) as first seen at
    // `since` (the earliest row of the batch that made it; `pcTime` unless given); FindDevice
    // only looks (0: none).
    int64_t DeviceAt(uint32_t address, int64_t pcTime, TProblem& problem,
                     std::optional<int64_t> since = std::nullopt);
    int64_t FindDevice(uint32_t address);

    QString Connection;
    bool IsReadOnly = false;
    std::map<uint32_t, int64_t> DeviceIds; // only valid inside a transaction that found them
    std::unique_ptr<TSqliteDirect> DirectPath;
    bool DirectTried = false;
};

// A row of a query's result, read column by column in the order they were selected.
class TRowReader {
  public:
    explicit TRowReader(const QSqlQuery& row) : Row(row) {}
    QVariant Value() { return Row.value(Next++); }
    int64_t Int64() { return Value().toLongLong(); }
    int Int() { return Value().toInt(); }
    bool Flag() { return Value().toInt() != 0; }
    double Real() { return Value().toDouble(); }
    QString Text() { return Value().toString(); }

  private:
    const QSqlQuery& Row;
    int Next = 0;
};

// A statement prepared, bound with `values` in order and run; a failure fills the problem.
struct TSqlRun {
    TSqlRun(const QSqlDatabase& db, TProblem& problem)
        : Query(db), Problem(problem), Db(db), Path(db.databaseName()) {
        Query.setForwardOnly(true);
    }
    // Without values the text runs as it is: a server would otherwise prepare it and run it
    // in a second exchange.
    bool Exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or `none` when there is no row.
    QVariant Value(const QVariant& none = {});
    // Runs `sql` and appends to `out` what `of` makes of each row (given as a TRowReader).
    template <class T, class F>
    bool Append(const QString& sql, const QVariantList& values, std::vector<T>& out, F of) {
        if (!Exec(sql, values)) return false;
        while (Query.next()) {
            TRowReader row(Query);
            out.push_back(of(row));
        }
        return true;
    }
    QSqlQuery Query;
    TProblem& Problem;
    QSqlDatabase Db;
    QString Path; // the file, for SQLite's own messages
};

// The rows `r` of `table` of the device at an address in a span [from, to) of PC time, oldest
// first, two within one second in the order stored: the address, from and to bound in that
// order (SpanValues).
#define OF_DEVICE_IN_SPAN(table)                                                                   \
    " FROM " table " r JOIN device d ON d.id = r.device_id WHERE d.address = ? AND r.pc_time >= "  \
    "? AND r.pc_time < ? ORDER BY r.pc_time, r.id"
QVariantList SpanValues(uint32_t address, int64_t from, int64_t to);

// One device's readings in a time span (OF_DEVICE_IN_SPAN): whole, and their times and dose
// rates only.
extern const char* const ReadingsSql;
extern const char* const DoseRatesSql;

// How long a writer waits for another program's lock on a SQLite file before the store gives up.
inline constexpr int SqliteBusyTimeoutMs = 2000;

// What the operator is told of a connection (StoreConnections.cpp): the message that the store
// at `path` cannot be used, and why;
TProblem StoreMessage(const QString& path, const QString& russian, const QString& english);
// The operator's message for what the driver reported on the SQLite store at `path`.
TProblem ProblemOf(const QSqlError& error, const QString& path);
// The same for any connection of the store, SQLite or a server.
TProblem ProblemOf(const QSqlError& error, const QSqlDatabase& db);
// How the store on `db` is named to the operator: a file's path, a server's address.
QString StoreName(const QSqlDatabase& db);
void SetStoreName(const QString& connection, const QString& name);

// One row into `table`, its values bound in the order of its columns:
// "INSERT INTO table (columns) VALUES (?, ...)".
QString InsertSql(const TTableShape& table);

// Rows into `table` on a PostgreSQL server through COPY, skipping those it holds (counted in
// `added` as for LiteralRows); null when `s` is no PostgreSQL connection.
std::unique_ptr<TRowSink> CopyRows(TSqlRun& s, const TTableShape& table, int64_t* added);
// Multi-row INSERTs of literal values into `table`, `tail` after each statement; `added`, when
// given, counts the rows the database reports as inserted.
std::unique_ptr<TRowSink> LiteralRows(TSqlRun& q, const TTableShape& table,
                                      const QString& tail = QString(), int64_t* added = nullptr);

// Ends what a PostgreSQL connection waits for once `seconds` have passed, for a server that
// stopped answering while the network still stands (its processes stopped): the connection's
// socket is shut down under the waiting call, which then fails as a lost connection. Nothing on
// SQLite.
class TPostgresDeadline {
  public:
    TPostgresDeadline(const QSqlDatabase& db, int seconds);
    ~TPostgresDeadline();
    TPostgresDeadline(const TPostgresDeadline&) = delete;
    TPostgresDeadline& operator=(const TPostgresDeadline&) = delete;

  private:
    struct TState;
    std::unique_ptr<TState> State;
};

// How long one transaction on the share may take before a push gives up (50 s; tests shorten
// it).
void SetShareStepSeconds(int seconds);

template <class F> bool TSqlStore::InTransaction(TProblem& problem, F body) {
    QSqlDatabase db = Db();
    if (!db.transaction()) {
        problem = ProblemOf(db.lastError(), db);
        return false;
    }
    DeviceIds.clear();
    if (body(problem) && db.commit()) return true;
    if (problem.Empty()) problem = ProblemOf(db.lastError(), db);
    db.rollback();
    DeviceIds.clear();
    return false;
}
