#pragma once
// The store's hot statements run straight on SQLite's own connection under a Qt SQL SQLite
// connection: prepared once, values bound as they are, rows read without a QVariant per value.
// Qt SQL costs more per value than SQLite costs per row, which made storing a read's records and
// reading a day of readings back slow; every other statement and every other driver stays on the
// portable path. The statements run inside the transaction Qt SQL began on the same connection.
#include "store/StoreSql.h"

struct sqlite3;
struct sqlite3_stmt;

class TSqliteDirect {
  public:
    // Null when `db` is no SQLite connection or its handle cannot be had.
    static std::unique_ptr<TSqliteDirect> On(const QSqlDatabase& db);
    explicit TSqliteDirect(sqlite3* handle, QString path) : Handle(handle), Path(std::move(path)) {}
    ~TSqliteDirect();
    TSqliteDirect(const TSqliteDirect&) = delete;
    TSqliteDirect& operator=(const TSqliteDirect&) = delete;

    // Rows into `table`, `tail` after them (a conflict clause); the statements are prepared
    // once and kept for the store's life.
    std::unique_ptr<TRowSink> Rows(const TTableShape& table, const char* tail,
                                   TProblem& problem);
    bool Readings(const QString& address, int64_t from, int64_t to, std::vector<TReadingRow>& out,
                  TProblem& problem);
    bool DoseRates(const QString& address, int64_t from, int64_t to, std::vector<TRatePoint>& out,
                   TProblem& problem);

  private:
    friend class TDirectRows;
    // The statement for `sql`, prepared on first use and reset for the next; null on failure.
    sqlite3_stmt* Statement(const std::string& sql, TProblem& problem);
    bool Fail(TProblem& problem) const;
    // Runs `sql` for one device's time span and hands each row to `row`.
    template <class F>
    bool Span(const char* sql, const QString& address, int64_t from, int64_t to,
              TProblem& problem, F row);

    sqlite3* Handle;
    QString Path;
    std::map<std::string, sqlite3_stmt*> Statements;
};
