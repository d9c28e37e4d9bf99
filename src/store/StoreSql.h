#pragma once
// The store over one Qt SQL connection. The statements are portable SQL; what differs between
// SQLite and a server (key columns, pragmas, the integrity check) is asked of IsSqlite().
#include "store/Store.h"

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

// Rows of one table going in, value by value in the order of the columns named when the sink
// was made. Both store paths fill rows through this, so what a row holds is written once.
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
    bool StoreArchiveRead(const TArchiveReadInput& read, TArchiveReadStored& out,
                          TStoreProblem& problem) override;
    bool StoreReadings(uint32_t address, const std::vector<TReadingRow>& readings,
                       const std::vector<TBatteryRow>& batteries, TStoreProblem& problem) override;
    bool StoreEvent(uint32_t address, const TServiceEvent& event, TStoreProblem& problem) override;
    bool MoveDevice(uint32_t from, uint32_t to, int64_t pcTime, TStoreProblem& problem) override;
    bool SetLabel(uint32_t address, const QString& label, TStoreProblem& problem) override;
    bool ReadRecordsHeld(int64_t readId, int64_t& records, TStoreProblem& problem) override;
    bool LastCompleteReadRecords(uint32_t address, std::optional<int64_t>& records,
                                 TStoreProblem& problem) override;
    bool Devices(std::vector<TStoredDevice>& out, TStoreProblem& problem) override;
    bool Records(const TRecordFilter& filter, std::vector<TStoredRecord>& out,
                 TStoreProblem& problem) override;
    bool Readings(uint32_t address, int64_t from, int64_t to, std::vector<TReadingRow>& out,
                  TStoreProblem& problem) override;
    bool DoseRates(uint32_t address, int64_t from, int64_t to, std::vector<TRatePoint>& out,
                   TStoreProblem& problem) override;
    bool Events(std::vector<TStoredEvent>& out, TStoreProblem& problem,
                const TEventFilter& filter = {}) override;
    bool ArchiveReads(uint32_t address, int64_t from, int64_t to, std::vector<TStoredRead>& out,
                      TStoreProblem& problem) override;
    bool LastBatteries(uint32_t address, int64_t before, std::vector<TBatteryRow>& out,
                       TStoreProblem& problem) override;
    bool Check(QStringList& damage, std::vector<std::pair<QString, int64_t>>& counts,
               TStoreProblem& problem) override;
    bool Unpushed(std::vector<std::pair<QString, int64_t>>& rows, TStoreProblem& problem) override;
    bool Unpublished(const QString& target, uint32_t address,
                     std::vector<std::pair<int64_t, TStoredRecord>>& out,
                     TStoreProblem& problem) override;
    bool MarkPublished(const QString& target, const std::vector<int64_t>& ids,
                       TStoreProblem& problem) override;

    QSqlDatabase Db() const { return QSqlDatabase::database(Connection, false); }
    bool IsSqlite() const;
    // On a shared server a reading, a battery reading or an event it holds already (the same
    // moment, pushed by another PC or stored twice within a second) is not added again, rather
    // than costing the batch; a PC's own SQLite store has no such identities.
    const char* SkipsHeldRows() const { return IsSqlite() ? "" : " ON CONFLICT DO NOTHING"; }

    // Turns SQLite's direct path off (on by default where the connection is SQLite), so that the
    // portable path is tested on the same files.
    static void UseSqliteDirect(bool on);

    // Runs `body` in one transaction; on any failure rolls back and fills `problem`.
    template <class F> bool InTransaction(TStoreProblem& problem, F body);

  private:
    // SQLite's own statements under this connection, made on first use; null on other drivers.
    TSqliteDirect* Direct();
    // A sink for rows of `table` (`columns`, `count` of them, then `tail`) on the fastest path
    // at hand.
    std::unique_ptr<TRowSink> Rows(TSqlRun& q, const char* table, const char* columns, int count,
                                   const char* tail = "");

    // The device answering at `address`, made when new (0 after a failure) as first seen at
    // `since` (the earliest row of the batch that made it; `pcTime` unless given); FindDevice
    // only looks (0: none).
    int64_t DeviceAt(uint32_t address, int64_t pcTime, TStoreProblem& problem,
                     std::optional<int64_t> since = std::nullopt);
    int64_t FindDevice(uint32_t address);

    QString Connection;
    bool IsReadOnly = false;
    std::map<uint32_t, int64_t> DeviceIds; // only valid inside a transaction that found them
    std::unique_ptr<TSqliteDirect> DirectPath;
    bool DirectTried = false;
};

// A statement prepared, bound with `values` in order and run; a failure fills the problem.
struct TSqlRun {
    TSqlRun(const QSqlDatabase& db, TStoreProblem& problem)
        : Query(db), Problem(problem), Db(db), Path(db.databaseName()) {
        Query.setForwardOnly(true);
    }
    // Without values the text runs as it is: a server would otherwise prepare it and run it
    // in a second exchange.
    bool Exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or `none` when there is no row.
    QVariant Value(const QVariant& none = {});
    QSqlQuery Query;
    TStoreProblem& Problem;
    QSqlDatabase Db;
    QString Path; // the file, for SQLite's own messages
};

// One device's readings in a time span, oldest first (address, from, to bound in that order):
// whole, and their times and dose rates only.
extern const char* const ReadingsSql;
extern const char* const DoseRatesSql;

// The operator's message that the store at `path` cannot be used, and why.
TStoreProblem StoreMessage(const QString& path, const QString& russian, const QString& english);
// The operator's message for what the driver reported on the SQLite store at `path`.
TStoreProblem ProblemOf(const QSqlError& error, const QString& path);
// The same for any connection of the store, SQLite or a server.
TStoreProblem ProblemOf(const QSqlError& error, const QSqlDatabase& db);
// How the store on `db` is named to the operator: a file's path, a server's address.
QString StoreName(const QSqlDatabase& db);
void SetStoreName(const QString& connection, const QString& name);

// A value written into a statement's text (see StoreWrite.cpp for why).
QString Literal(const QVariant& v);
// Rows into `table` on a PostgreSQL server through COPY, skipping those it holds (counted in
// `added` as for LiteralRows); null when `s` is no PostgreSQL connection.
std::unique_ptr<TRowSink> CopyRows(TSqlRun& s, const char* table, const char* columns,
                                   int64_t* added);
// Multi-row INSERTs of literal values into `table`, `tail` after each statement; `added`, when
// given, counts the rows the database reports as inserted.
std::unique_ptr<TRowSink> LiteralRows(TSqlRun& q, const char* table, const char* columns,
                                      const QString& tail = QString(), int64_t* added = nullptr);

// Ends what a server connection waits for once `seconds` have passed, for a server that stopped
// answering while the network still stands (its processes stopped): the connection's socket is
// shut down under the waiting call, which then fails as a lost connection. Nothing on SQLite.
class TServerDeadline {
  public:
    TServerDeadline(const QSqlDatabase& db, int seconds);
    ~TServerDeadline();
    TServerDeadline(const TServerDeadline&) = delete;
    TServerDeadline& operator=(const TServerDeadline&) = delete;

  private:
    struct TState;
    std::unique_ptr<TState> State;
};

// How long one server transaction of a push may take before the push gives up (50 s; tests
// shorten it).
void SetPushStepSeconds(int seconds);

// The Qt SQL "no value" for a column that may be null.
template <class T> QVariant OrNull(const std::optional<T>& v) {
    return v ? QVariant::fromValue(*v) : QVariant();
}

template <class F> bool TSqlStore::InTransaction(TStoreProblem& problem, F body) {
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
