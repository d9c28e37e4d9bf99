#include "store/StoreDirect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <cmath>
#include <sqlite3.h>

// Rows bound value by value into one prepared INSERT and stepped one at a time: no statement
// text is built or parsed per row.
class TDirectRows : public TRowSink {
  public:
    TDirectRows(TSqliteDirect& owner, sqlite3_stmt* insert, TStoreProblem& problem)
        : Owner(owner), Insert(insert), Problem(problem) {}
    void Int(int64_t v) override {
        Ok = Ok && sqlite3_bind_int64(Insert, ++Column, v) == SQLITE_OK;
    }
    void Real(double v) override {
        if (!std::isfinite(v)) return Null();
        Ok = Ok && sqlite3_bind_double(Insert, ++Column, v) == SQLITE_OK;
    }
    void Text(const QString& v) override {
        const QByteArray utf8 = v.toUtf8();
        Ok = Ok && sqlite3_bind_text(Insert, ++Column, utf8.constData(), int(utf8.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
    }
    void Null() override { Ok = Ok && sqlite3_bind_null(Insert, ++Column) == SQLITE_OK; }
    bool EndRow() override {
        Column = 0;
        Ok = Ok && sqlite3_step(Insert) == SQLITE_DONE;
        sqlite3_reset(Insert);
        return Ok || Owner.Fail(Problem);
    }
    bool Finish() override { return Ok || Owner.Fail(Problem); }

  private:
    TSqliteDirect& Owner;
    sqlite3_stmt* Insert;
    TStoreProblem& Problem;
    int Column = 0;
    bool Ok = true;
};

namespace {

bool DirectOn = true;

// NULL is a value the device sent as no number: it comes back as NaN, never as a zero dose.
double Measured(sqlite3_stmt* select, int column) {
    return sqlite3_column_type(select, column) == SQLITE_NULL
               ? NotMeasured
               : sqlite3_column_double(select, column);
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

bool TSqliteDirect::Fail(TStoreProblem& problem) const {
    // Told as the portable path tells it: the driver's error carries SQLite's code and text.
    problem = ProblemOf(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(Handle)),
                                  QSqlError::StatementError,
                                  QString::number(sqlite3_extended_errcode(Handle))),
                        Path);
    return false;
}

sqlite3_stmt* TSqliteDirect::Statement(const std::string& sql, TStoreProblem& problem) {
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

std::unique_ptr<TRowSink> TSqliteDirect::Rows(const char* table, const char* columns, int count,
                                              TStoreProblem& problem) {
    std::string sql = std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (?";
    for (int i = 1; i < count; ++i)
        sql += ", ?";
    sql += ")";
    sqlite3_stmt* insert = Statement(sql, problem);
    if (!insert) return nullptr;
    return std::make_unique<TDirectRows>(*this, insert, problem);
}

bool TSqliteDirect::HeldCopies(int64_t device, const QString& bytes, int& held,
                               TStoreProblem& problem) {
    // One index seek per identity, where a statement listing them all costs more to parse.
    sqlite3_stmt* select = Statement(
        "SELECT MAX(copy_no) FROM archive_record WHERE device_id = ? AND bytes = ?", problem);
    if (!select) return false;
    const QByteArray hex = bytes.toLatin1();
    if (sqlite3_bind_int64(select, 1, device) != SQLITE_OK ||
        sqlite3_bind_text(select, 2, hex.constData(), int(hex.size()), SQLITE_STATIC) !=
            SQLITE_OK ||
        sqlite3_step(select) != SQLITE_ROW) {
        sqlite3_reset(select);
        return Fail(problem);
    }
    held = sqlite3_column_int(select, 0);
    sqlite3_reset(select);
    return true;
}

bool TSqliteDirect::Readings(const QString& address, int64_t from, int64_t to,
                             std::vector<TReadingRow>& out, TStoreProblem& problem) {
    sqlite3_stmt* select = Statement(ReadingsSql, problem);
    if (!select) return false;
    const QByteArray hex = address.toUtf8();
    if (sqlite3_bind_text(select, 1, hex.constData(), int(hex.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK ||
        sqlite3_bind_int64(select, 2, from) != SQLITE_OK ||
        sqlite3_bind_int64(select, 3, to) != SQLITE_OK)
        return Fail(problem);
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        TReadingRow& r = out.emplace_back();
        r.PcTime = sqlite3_column_int64(select, 0);
        r.DeviceTime =
            sqlite3_column_type(select, 1) == SQLITE_NULL ? -1 : sqlite3_column_int(select, 1);
        r.DoseRate = Measured(select, 2);
        r.Dose = Measured(select, 3);
        r.Uncertainty = Measured(select, 4);
        r.Status = sqlite3_column_int(select, 5);
        r.Accumulation = sqlite3_column_int64(select, 6);
    }
    const bool ok = step == SQLITE_DONE;
    // Reset at once: a statement left stepping would hold the read open on the file.
    sqlite3_reset(select);
    return ok || Fail(problem);
}
