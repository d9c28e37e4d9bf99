#pragma once
// The store over one Qt SQL connection. The statements are portable SQL; what differs between
// SQLite and a server (key columns, pragmas, the integrity check) is asked of IsSqlite().
#include "store/Store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <map>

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
    bool LastCompleteReadRecords(uint32_t address, std::optional<int64_t>& records,
                                 TStoreProblem& problem) override;
    bool Devices(std::vector<TStoredDevice>& out, TStoreProblem& problem) override;
    bool Records(const TRecordFilter& filter, std::vector<TStoredRecord>& out,
                 TStoreProblem& problem) override;
    bool Readings(uint32_t address, int64_t from, int64_t to, std::vector<TReadingRow>& out,
                  TStoreProblem& problem) override;
    bool Events(std::vector<TStoredEvent>& out, TStoreProblem& problem) override;
    bool Check(QStringList& damage, std::vector<std::pair<QString, int64_t>>& counts,
               TStoreProblem& problem) override;

    QSqlDatabase Db() const { return QSqlDatabase::database(Connection, false); }
    bool IsSqlite() const;

  private:
    // The device answering at `address`, made when new (0 after a failure); FindDevice only
    // looks (0: none).
    int64_t DeviceAt(uint32_t address, int64_t pcTime, TStoreProblem& problem);
    int64_t FindDevice(uint32_t address);

    // Runs `body` in one transaction; on any failure rolls back and fills `problem`.
    template <class F> bool InTransaction(TStoreProblem& problem, F body);

    QString Connection;
    bool IsReadOnly = false;
    std::map<uint32_t, int64_t> DeviceIds; // only valid inside a transaction that found them
};

// A statement prepared, bound with `values` in order and run; a failure fills the problem.
struct TSqlRun {
    TSqlRun(const QSqlDatabase& db, TStoreProblem& problem)
        : Query(db), Problem(problem), Path(db.databaseName()) {
        Query.setForwardOnly(true);
    }
    bool Exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or `none` when there is no row.
    QVariant Value(const QVariant& none = {});
    QSqlQuery Query;
    TStoreProblem& Problem;
    QString Path;
};

// The UTC offset in force at `utcSeconds` by the PC's time-zone rules.
int UtcOffsetAt(int64_t utcSeconds);
// The operator's message for what the driver reported on the store at `path`.
TStoreProblem ProblemOf(const QSqlError& error, const QString& path);

// The Qt SQL "no value" for a column that may be null.
template <class T> QVariant OrNull(const std::optional<T>& v) {
    return v ? QVariant::fromValue(*v) : QVariant();
}

template <class F> bool TSqlStore::InTransaction(TStoreProblem& problem, F body) {
    QSqlDatabase db = Db();
    if (!db.transaction()) {
        problem = ProblemOf(db.lastError(), db.databaseName());
        return false;
    }
    DeviceIds.clear();
    if (body(problem) && db.commit()) return true;
    if (problem.Empty()) problem = ProblemOf(db.lastError(), db.databaseName());
    db.rollback();
    DeviceIds.clear();
    return false;
}
