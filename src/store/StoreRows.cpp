// Rows going in on the portable path, every driver alike: one row's INSERT with bound values,
// and many rows' INSERTs with their values written into the statement's text.
#include "store/StoreDirect.h"

#include <cmath>
#include <utility>

namespace {

// Multi-row INSERTs of literal values, a few hundred rows a statement. Bound values cost more
// than the rows they carry here: the driver names and looks up every one of them, which made a
// read of 902 records a matter of a tenth of a second. Texts are quoted with their quotes
// doubled; a number that is not finite is no number to a database and goes in as NULL.
class TLiteralRows : public TRowSink {
  public:
    TLiteralRows(TSqlRun& q, const TTableShape& table, const QString& tail, int64_t* added)
        : Q(q), Head(QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                         .arg(QLatin1String(table.Name), QLatin1String(table.Columns))),
          Tail(tail), Added(added) {}
    void Int(int64_t v) override { Add(QString::number(v)); }
    void Real(double v) override {
        if (!std::isfinite(v)) return Null();
        Add(QString::number(v, 'g', 17));
    }
    void Text(const QString& v) override {
        Add(QLatin1Char('\'') + QString(v).replace(QLatin1Char('\''), QStringLiteral("''")) +
            QLatin1Char('\''));
    }
    void Utf8(const QByteArray& v) override { Text(QString::fromUtf8(v)); }
    void Null() override { Add(QStringLiteral("NULL")); }
    bool EndRow() override {
        Sql += QLatin1Char(')');
        Values = 0;
        return ++Rows < RowsPerStatement || Finish();
    }
    bool Finish() override {
        if (Rows == 0) return true;
        Rows = 0;
        if (!Q.Exec(std::exchange(Sql, QString()) + Tail)) return false;
        if (Added) *Added += Q.Query.numRowsAffected();
        return true;
    }

  private:
    static constexpr int RowsPerStatement = 500;
    void Add(const QString& literal) {
        if (Values++ > 0)
            Sql += QLatin1Char(',');
        else
            Sql += Sql.isEmpty() ? Head + QLatin1Char('(') : QStringLiteral(",(");
        Sql += literal;
    }
    TSqlRun& Q;
    const QString Head, Tail;
    int64_t* Added;
    QString Sql;
    int Rows = 0, Values = 0; // rows waiting, values of the row begun
};

} // namespace

QString InsertSql(const TTableShape& table) {
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?")
                      .arg(QLatin1String(table.Name), QLatin1String(table.Columns));
    for (int i = 1; i < table.Count; ++i)
        sql += QStringLiteral(", ?");
    return sql + QLatin1Char(')');
}

std::unique_ptr<TRowSink> LiteralRows(TSqlRun& q, const TTableShape& table, const QString& tail,
                                      int64_t* added) {
    return std::make_unique<TLiteralRows>(q, table, tail, added);
}

std::unique_ptr<TRowSink> TSqlStore::Rows(TSqlRun& q, const TTableShape& table, const char* tail) {
    if (TSqliteDirect* direct = Direct()) return direct->Rows(table, tail, q.Problem);
    return LiteralRows(q, table, QLatin1String(tail));
}
