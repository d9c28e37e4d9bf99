// The records store on a PostgreSQL server, named by a libpq address
// (postgresql://user@host:port/db?param=value): the department's share, or the run's store
// itself (--store). The address is taken apart by libpq itself, so that every form the server's
// own tools take works here too; the password is never part of it: libpq finds it in PGPASSFILE
// or ~/.pgpass.
#include "store/StoreSql.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>
#include <cmath>
#include <libpq-fe.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// A server that does not answer within this many seconds is taken as down.
constexpr int ConnectTimeoutSeconds = 5;
// A link that goes quiet is probed after 10 s, every 5 s, and taken as lost after 3 probes;
// data it does not acknowledge within 30 s ends the connection. A statement the server has not
// finished within 45 s is ended by the server.
constexpr int KeepAliveIdleSeconds = 10, KeepAliveIntervalSeconds = 5, KeepAliveCount = 3;
constexpr int UnacknowledgedMs = 30000;
constexpr int StatementTimeoutMs = 45000;

TProblem AddressProblem(const QString& url, const QString& russian, const QString& english) {
    return {QStringLiteral("Адрес хранилища %1: %2.").arg(MaskedAddress(url), russian),
            QStringLiteral("Records store address %1: %2.").arg(MaskedAddress(url), english)};
}

// A value for a libpq connection string: quoted, its quotes and backslashes escaped.
QString Quoted(QString value) {
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Qt's PostgreSQL driver writes some of its failures to standard error as well, on a lost
// connection one per statement ("Unable to free statement: ..."); the store tells the operator
// once, in words of its own.
QtMessageHandler OtherMessages = nullptr;

void QuietDriverMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg &&
        (text.startsWith(QLatin1String("Unable to free statement")) ||
         text.startsWith(QLatin1String("QPSQLDriver::")) ||
         text.startsWith(QLatin1String("QPSQLResult::"))))
        return;
    OtherMessages(type, context, text);
}

} // namespace

std::unique_ptr<TRecordsStore> OpenPostgresStore(const QString& url, TProblem& problem) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        problem =
            AddressProblem(url, QStringLiteral("нет драйвера PostgreSQL (пакет libqt6sql6-psql)"),
                           QStringLiteral("no PostgreSQL driver (package libqt6sql6-psql)"));
        return nullptr;
    }
    if (AddressHasPassword(url)) {
        problem = PasswordInAddressProblem(url);
        return nullptr;
    }
    static std::once_flag quiet;
    std::call_once(quiet, [] { OtherMessages = qInstallMessageHandler(QuietDriverMessages); });
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).simplified() : QStringLiteral("?");
        PQfreemem(error);
        problem = AddressProblem(url, QStringLiteral("не адрес PostgreSQL: ") + why,
                                 QStringLiteral("not a PostgreSQL address: ") + why);
        return nullptr;
    }
    QString host, database, user, serverOptions;
    QStringList rest;
    bool password = false, semicolon = false;
    QStringList given;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const QString key = QString::fromLatin1(o->keyword), value = QString::fromUtf8(o->val);
        if (key == QLatin1String("password"))
            password = true;
        else if (key == QLatin1String("host"))
            host = value;
        else if (key == QLatin1String("dbname"))
            database = value;
        else if (key == QLatin1String("user"))
            user = value;
        else if (key == QLatin1String("options"))
            serverOptions = value;
        else
            rest << key + QLatin1Char('=') + Quoted(value);
        given << key;
        // Qt SQL reads the options as a list split at semicolons.
        semicolon = semicolon || value.contains(QLatin1Char(';'));
    }
    PQconninfoFree(options);
    if (password) {
        problem = PasswordInAddressProblem(url);
        return nullptr;
    }
    if (semicolon) {
        problem = AddressProblem(url, QStringLiteral("знак ; в значении не поддерживается"),
                                 QStringLiteral("a value with ; is not supported"));
        return nullptr;
    }
    // A server that stops answering, or a network that drops, ends a statement with an error
    // rather than holding it for ever: keep-alives and the kernel's give-up time for data
    // nobody acknowledges find a dead link, the statement time-out a server that hangs; each
    // only where the address does not set its own.
    const std::pair<const char*, int> limits[] = {
        {"connect_timeout", ConnectTimeoutSeconds}, {"keepalives", 1},
        {"keepalives_idle", KeepAliveIdleSeconds},  {"keepalives_interval", KeepAliveIntervalSeconds},
        {"keepalives_count", KeepAliveCount},       {"tcp_user_timeout", UnacknowledgedMs}};
    for (const auto& [key, value] : limits)
        if (!given.contains(QLatin1String(key)))
            rest << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value);
    if (!serverOptions.contains(QLatin1String("statement_timeout")))
        serverOptions += QStringLiteral(" -c statement_timeout=%1").arg(StatementTimeoutMs);
    rest << QStringLiteral("options=") + Quoted(serverOptions.trimmed());
    const QString name = QStringLiteral("halvex-server-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setDatabaseName(database);
        db.setUserName(user);
        db.setConnectOptions(rest.join(QLatin1Char(';')));
    }
    SetStoreName(name, url);
    return OpenStoreOnConnection(name, problem);
}

namespace {

// Rows through COPY into a temporary table of the session, then into `table` in one INSERT that
// skips what the server holds: the server parses a line of COPY for a fraction of what a row of
// an INSERT costs it. COPY is libpq's own, on the connection Qt SQL opened, inside its
// transaction.
class TCopyRows : public TRowSink {
  public:
    TCopyRows(TSqlRun& s, PGconn* connection, const TTableShape& table, int64_t* added)
        : S(s), Connection(connection), Table(QLatin1String(table.Name)),
          Columns(QLatin1String(table.Columns)), Added(added) {}
    void Int(int64_t v) override { Field(QByteArray::number(qlonglong(v))); }
    void Real(double v) override {
        if (!std::isfinite(v)) return Null();
        Field(QByteArray::number(v, 'g', 17));
    }
    void Text(const QString& v) override { Utf8(v.toUtf8()); }
    void Utf8(const QByteArray& v) override {
        QByteArray text = v;
        text.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
        Field(text);
    }
    void Null() override { Field("\\N"); }
    bool EndRow() override {
        Data += '\n';
        Begun = false;
        ++Rows;
        return Data.size() < (1 << 20) || Send();
    }
    bool Finish() override {
        if (Rows == 0) return true;
        if (!Send()) return false;
        if (PQputCopyEnd(Connection, nullptr) != 1) return Failed(nullptr);
        bool ok = true;
        while (PGresult* result = PQgetResult(Connection)) {
            if (ok && PQresultStatus(result) != PGRES_COMMAND_OK) ok = Failed(result);
            PQclear(result);
        }
        if (!ok) return false;
        if (!S.Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM pg_temp.push_%1 ON "
                                   "CONFLICT DO NOTHING")
                        .arg(Table, Columns)))
            return false;
        if (Added) *Added += S.Query.numRowsAffected();
        return S.Exec(QStringLiteral("TRUNCATE pg_temp.push_%1").arg(Table));
    }

  private:
    void Field(const QByteArray& text) {
        if (Begun) Data += '\t';
        Begun = true;
        Data += text;
    }
    // The rows so far to the server, the COPY begun with the first of them.
    bool Send() {
        if (!Copying) {
            // Quiet: the table made by an earlier batch of the session is no news.
            if (!S.Exec(QStringLiteral("SET LOCAL client_min_messages = warning")) ||
                !S.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS push_%1 AS SELECT %2 "
                                       "FROM %1 WITH NO DATA")
                            .arg(Table, Columns)))
                return false;
            PGresult* result =
                PQexec(Connection, QStringLiteral("COPY pg_temp.push_%1 (%2) FROM STDIN")
                                       .arg(Table, Columns)
                                       .toUtf8()
                                       .constData());
            const bool ok = PQresultStatus(result) == PGRES_COPY_IN;
            if (!ok) Failed(result);
            PQclear(result);
            if (!ok) return false;
            Copying = true;
        }
        if (PQputCopyData(Connection, Data.constData(), int(Data.size())) != 1)
            return Failed(nullptr);
        Data.clear();
        return true;
    }
    bool Failed(const PGresult* result) {
        const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        S.Problem =
            ProblemOf(QSqlError(QString(),
                                QString::fromUtf8(result ? PQresultErrorMessage(result)
                                                         : PQerrorMessage(Connection)),
                                QSqlError::StatementError, QString::fromLatin1(code ? code : "")),
                      S.Db);
        return false;
    }
    TSqlRun& S;
    PGconn* Connection;
    const QString Table, Columns;
    int64_t* Added;
    QByteArray Data;
    bool Begun = false, Copying = false;
    int64_t Rows = 0;
};

// libpq's connection under a Qt SQL connection; null on any other driver.
PGconn* PostgresConnection(const QSqlDatabase& db) {
    if (!db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver names libpq's connection by its struct's name.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

} // namespace

std::unique_ptr<TRowSink> CopyRows(TSqlRun& s, const TTableShape& table, int64_t* added) {
    PGconn* connection = PostgresConnection(s.Db);
    if (!connection) return nullptr;
    return std::make_unique<TCopyRows>(s, connection, table, added);
}

struct TPostgresDeadline::TState {
    std::mutex Lock;
    std::condition_variable Wake;
    bool Done = false;
    std::thread Watch;
};

TPostgresDeadline::TPostgresDeadline(const QSqlDatabase& db, int seconds) {
    PGconn* connection = PostgresConnection(db);
    const int socket = connection ? PQsocket(connection) : -1;
    if (socket < 0) return;
    State = std::make_unique<TState>();
    State->Watch = std::thread([state = State.get(), socket, seconds] {
        std::unique_lock<std::mutex> lock(state->Lock);
        if (state->Wake.wait_for(lock, std::chrono::seconds(seconds), [state] { return state->Done; }))
            return;
        // The call waiting on it returns at once with the connection lost.
#ifdef _WIN32
        ::shutdown(SOCKET(socket), SD_BOTH);
#else
        ::shutdown(socket, SHUT_RDWR);
#endif
    });
}

TPostgresDeadline::~TPostgresDeadline() {
    if (!State) return;
    {
        std::lock_guard<std::mutex> lock(State->Lock);
        State->Done = true;
    }
    State->Wake.notify_all();
    State->Watch.join();
}
