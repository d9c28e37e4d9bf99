// The records store on a PostgreSQL server, named by a libpq address
// (postgresql://user@host:port/db?param=value). The address is taken apart by libpq itself, so
// that every form the server's own tools take works here too; the password is never part of it:
// libpq finds it in PGPASSFILE or ~/.pgpass.
#include "store/StoreSql.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QUuid>
#include <libpq-fe.h>

namespace {

// A server that does not answer within this many seconds is taken as down.
constexpr int ConnectTimeoutSeconds = 5;

QMutex NamesLock;
QHash<QString, QString> Names; // connection -> address

TStoreProblem AddressProblem(const QString& url, const QString& russian, const QString& english) {
    return {QStringLiteral("Адрес хранилища %1: %2.").arg(url, russian),
            QStringLiteral("Records store address %1: %2.").arg(url, english)};
}

// A value for a libpq connection string: quoted, its quotes and backslashes escaped.
QString Quoted(QString value) {
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

QString StoreName(const QSqlDatabase& db) {
    QMutexLocker lock(&NamesLock);
    return Names.value(db.connectionName(), db.databaseName());
}

void SetStoreName(const QString& connection, const QString& name) {
    QMutexLocker lock(&NamesLock);
    if (name.isEmpty())
        Names.remove(connection);
    else
        Names.insert(connection, name);
}

TStoreProblem ProblemOf(const QSqlError& error, const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QPSQL")) return ProblemOf(error, db.databaseName());
    const QString code = error.nativeErrorCode();
    QString text = error.databaseText().simplified();
    if (text.isEmpty()) text = error.text().simplified();
    QString russian = text, english = text;
    if (error.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"))) {
        const bool login = code.startsWith(QLatin1String("28")) ||
                           text.contains(QLatin1String("password")) ||
                           text.contains(QLatin1String("authentication"));
        russian = (login ? QStringLiteral("сервер отказал во входе (пароль берётся из PGPASSFILE "
                                          "или ~/.pgpass)")
                         : QStringLiteral("сервер недоступен")) +
                  QStringLiteral(": ") + text;
        english = (login ? QStringLiteral("the server refused the login (the password comes from "
                                          "PGPASSFILE or ~/.pgpass)")
                         : QStringLiteral("the server cannot be reached")) +
                  QStringLiteral(": ") + text;
    } else if (code == QLatin1String("42501")) {
        russian = QStringLiteral("нет права на это на сервере: ") + text;
        english = QStringLiteral("no right to do this on the server: ") + text;
    }
    const QString name = StoreName(db);
    return {QStringLiteral("Хранилище записей %1: %2").arg(name, russian),
            QStringLiteral("Records store %1: %2").arg(name, english)};
}

std::unique_ptr<TRecordsStore> OpenServerStore(const QString& url, TStoreProblem& problem) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        problem =
            AddressProblem(url, QStringLiteral("нет драйвера PostgreSQL (пакет libqt6sql6-psql)"),
                           QStringLiteral("no PostgreSQL driver (package libqt6sql6-psql)"));
        return nullptr;
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).simplified() : QStringLiteral("?");
        PQfreemem(error);
        problem = AddressProblem(url, QStringLiteral("не адрес PostgreSQL: ") + why,
                                 QStringLiteral("not a PostgreSQL address: ") + why);
        return nullptr;
    }
    QString host, database, user;
    QStringList rest;
    bool password = false, timeout = false, semicolon = false;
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
        else
            rest << key + QLatin1Char('=') + Quoted(value);
        timeout = timeout || key == QLatin1String("connect_timeout");
        // Qt SQL reads the options as a list split at semicolons.
        semicolon = semicolon || value.contains(QLatin1Char(';'));
    }
    PQconninfoFree(options);
    if (password) {
        problem = AddressProblem(
            url,
            QStringLiteral("пароль не указывается в адресе, его место в PGPASSFILE или ~/.pgpass"),
            QStringLiteral("a password does not belong in the address; put it in PGPASSFILE or "
                           "~/.pgpass"));
        return nullptr;
    }
    if (semicolon) {
        problem = AddressProblem(url, QStringLiteral("знак ; в значении не поддерживается"),
                                 QStringLiteral("a value with ; is not supported"));
        return nullptr;
    }
    if (!timeout) rest << QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutSeconds);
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

std::unique_ptr<TRecordsStore> OpenStoreAt(const QString& location, TStoreProblem& problem) {
    return IsServerAddress(location) ? OpenServerStore(location, problem)
                                     : OpenSqliteStore(location, problem);
}
