#include "store/StoreDirect.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <cmath>
#include <map>
#include <sqlite3.h>

// Rows gathered and then bound into one prepared INSERT of many rows: SQLite's cost per
// statement run (opening and closing its journal, resetting) is paid once per batch, not once
// per row, and no statement text is built or parsed per row.
class TDirectRows : public TRowSink {
  public:
    TDirectRows(TSqliteDirect& owner, std::string head, std::string tail, int count,
                TProblem& problem)
        : Owner(owner), Head(std::move(head)), Tail(std::move(tail)), Count(count),
          Batch(std::max(1, std::min(64, 999 / count))), Problem(problem) {
        Values.reserve(size_t(Batch * Count));
    }
    void Int(int64_t v) override { Values.push_back({SQLITE_INTEGER, v, 0, {}}); }
    void Real(double v) override {
        if (!std::isfinite(v)) return Null();
        Values.push_back({SQLITE_FLOAT, 0, v, {}});
    }
    void Text(const QString& v) override { Utf8(v.toUtf8()); }
    void Utf8(const QByteArray& v) override { Values.push_back({SQLITE_TEXT, 0, 0, v}); }
    void Null() override { Values.push_back({SQLITE_NULL, 0, 0, {}}); }
    bool EndRow() override { return int(Values.size()) < Batch * Count || Flush(); }
    bool Finish() override { return Values.empty() || Flush(); }

  private:
    struct TValue {
        int Type;
        int64_t Int;
        double Real;
        QByteArray Text;
    };

    // The statement's text for `rows` rows.
    std::string Sql(int rows) const {
        std::string sql = Head;
        for (int r = 0; r < rows; ++r) {
            sql += r ? ",(?" : "(?";
            for (int i = 1; i < Count; ++i)
                sql += ",?";
            sql += ')';
        }
        return sql + Tail;
    }

    // Every row waiting: a whole batch at a time, and what is left in halves (32, 16, ... rows),
    // so that a table needs a handful of prepared statements, not one for every row count.
    bool Flush() {
        for (size_t done = 0; done < Values.size();) {
            int rows = Batch;
            while (size_t(rows * Count) > Values.size() - done)
                rows /= 2;
            if (!Insert(rows, done)) {
                Values.clear();
                return Owner.Fail(Problem);
            }
            done += size_t(rows * Count);
        }
        Values.clear();
        return true;
    }

    bool Insert(int rows, size_t first) {
        std::string& sql = Texts[rows];
        if (sql.empty()) sql = Sql(rows);
        TProblem ignored; // told by Flush
        sqlite3_stmt* insert = Owner.Statement(sql, ignored);
        if (!insert) return false;
        bool ok = true;
        for (int i = 0; ok && i < rows * Count; ++i) {
            const TValue& v = Values[first + size_t(i)];
            switch (v.Type) {
            case SQLITE_INTEGER:
                ok = sqlite3_bind_int64(insert, i + 1, v.Int) == SQLITE_OK;
                break;
            case SQLITE_FLOAT:
                ok = sqlite3_bind_double(insert, i + 1, v.Real) == SQLITE_OK;
                break;
            case SQLITE_TEXT:
                ok = sqlite3_bind_text(insert, i + 1, v.Text.constData(), int(v.Text.size()),
                                       SQLITE_STATIC) == SQLITE_OK;
                break;
            default:
                ok = sqlite3_bind_null(insert, i + 1) == SQLITE_OK;
            }
        }
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        // The texts are bound where they lie: unbound before they go. Reset keeps the error.
        sqlite3_clear_bindings(insert);
        if (!ok) return false;
        sqlite3_reset(insert);
        return true;
    }

    TSqliteDirect& Owner;
    const std::string Head, Tail; // INSERT INTO table (columns) VALUES, what follows the rows
    const int Count, Batch;       // values a row, rows a statement
    TProblem& Problem;
    std::vector<TValue> Values;
    std::map<int, std::string> Texts; // statement texts by rows, made once
};

namespace {

bool DirectOn = true;

// NULL is a value the device sent as no number: it comes back as NaN, never as a zero dose.
// SQLite gives NULL as 0, so only a 0 needs the second call that tells the two apart.
double Measured(sqlite3_stmt* select, int column) {
    const double v = sqlite3_column_double(select, column);
    return v == 0 && sqlite3_column_type(select, column) == SQLITE_NULL ? NotMeasured : v;
}

} // namespace

void TSqlStore::UseSqliteDirect(bool on) {
    DirectOn = on;
}

TSqliteDirect* TSqlStore::Direct() {
    // Asked once the connection is open for good (a newer program's file is reopened read-only
    // before the store is handed out).
    if (!DirectTried) {
        DirectTried = true;
        if (DirectOn) DirectPath = TSqliteDirect::On(Db());
    }
    return DirectPath.get();
}

std::unique_ptr<TSqliteDirect> TSqliteDirect::On(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection) return nullptr;
    return std::make_unique<TSqliteDirect>(connection, db.databaseName());
}

TSqliteDirect::~TSqliteDirect() {
    // Before Qt SQL closes the connection, which a statement left open would keep busy.
    for (auto& [sql, statement] : Statements)
        sqlite3_finalize(statement);
}

bool TSqliteDirect::Fail(TProblem& problem) const {
    // Told as the portable path tells it: the driver's error carries SQLite's code and text.
    problem = ProblemOf(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(Handle)),
                                  QSqlError::StatementError,
                                  QString::number(sqlite3_extended_errcode(Handle))),
                        Path);
    return false;
}

sqlite3_stmt* TSqliteDirect::Statement(const std::string& sql, TProblem& problem) {
    sqlite3_stmt*& statement = Statements[sql];
    if (!statement &&
        sqlite3_prepare_v3(Handle, sql.c_str(), int(sql.size() + 1), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
        Statements.erase(sql);
        Fail(problem);
        return nullptr;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return statement;
}

std::unique_ptr<TRowSink> TSqliteDirect::Rows(const TTableShape& table, const char* tail,
                                              TProblem& problem) {
    return std::make_unique<TDirectRows>(
        *this, std::string("INSERT INTO ") + table.Name + " (" + table.Columns + ") VALUES ",
        tail, table.Count, problem);
}

template <class F>
bool TSqliteDirect::Span(const char* sql, const QString& address, int64_t from, int64_t to,
                         TProblem& problem, F row) {
    sqlite3_stmt* select = Statement(sql, problem);
    if (!select) return false;
    const QByteArray hex = address.toUtf8();
    if (sqlite3_bind_text(select, 1, hex.constData(), int(hex.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK ||
        sqlite3_bind_int64(select, 2, from) != SQLITE_OK ||
        sqlite3_bind_int64(select, 3, to) != SQLITE_OK)
        return Fail(problem);
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW)
        row(select);
    const bool ok = step == SQLITE_DONE;
    // Reset at once: a statement left stepping would hold the read open on the file.
    sqlite3_reset(select);
    return ok || Fail(problem);
}

bool TSqliteDirect::Readings(const QString& address, int64_t from, int64_t to,
                             std::vector<TReadingRow>& out, TProblem& problem) {
    return Span(ReadingsSql, address, from, to, problem, [&out](sqlite3_stmt* select) {
        TReadingRow& r = out.emplace_back();
        r.PcTime = sqlite3_column_int64(select, 0);
        r.DeviceTime = sqlite3_column_int(select, 1);
        if (r.DeviceTime == 0 && sqlite3_column_type(select, 1) == SQLITE_NULL) r.DeviceTime = -1;
        r.DoseRate = Measured(select, 2);
        r.Dose = Measured(select, 3);
        r.Uncertainty = Measured(select, 4);
        r.Status = sqlite3_column_int(select, 5);
        r.Accumulation = sqlite3_column_int64(select, 6);
    });
}

bool TSqliteDirect::DoseRates(const QString& address, int64_t from, int64_t to,
                              std::vector<TRatePoint>& out, TProblem& problem) {
    return Span(DoseRatesSql, address, from, to, problem, [&out](sqlite3_stmt* select) {
        out.push_back({sqlite3_column_int64(select, 0), Measured(select, 1)});
    });
}

bool SqliteIntegrity(const QString& path, QStringList& damage) {
    damage.clear();
    sqlite3* handle = nullptr;
    // Read-only and without Qt SQL: a file that the store cannot open is still examined.
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        damage << QString::fromUtf8(handle ? sqlite3_errmsg(handle) : "cannot be opened");
        sqlite3_close(handle);
        return false;
    }
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK) {
        damage << QString::fromUtf8(sqlite3_errmsg(handle));
    } else {
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(check)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            if (text && qstrcmp(text, "ok") != 0) damage << QString::fromUtf8(text);
        }
        if (step != SQLITE_DONE) damage << QString::fromUtf8(sqlite3_errmsg(handle));
    }
    sqlite3_finalize(check);
    sqlite3_close(handle);
    return true;
}
