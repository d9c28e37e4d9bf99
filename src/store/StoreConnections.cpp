// The store's connections as the operator knows them: each one's name (a file's path, a
// server's address), and what each driver's failure means, in both languages.
#include "store/StoreSql.h"

#include <QHash>
#include <QMutex>

namespace {

// Guards Names, since stores are opened and dropped through these functions and their connection
// names may be looked up from more than one thread.
QMutex NamesLock;
QHash<QString, QString> Names; // connection -> path or address

} // namespace

// A connection never given a name here falls back to its database name, so a plain SQLite
// connection is still named by its file.
QString StoreName(const QSqlDatabase& db) {
    QMutexLocker lock(&NamesLock);
    return Names.value(db.connectionName(), db.databaseName());
}

// An empty name removes the entry, which is how a closing store takes its connection back out of
// the map.
void SetStoreName(const QString& connection, const QString& name) {
    QMutexLocker lock(&NamesLock);
    if (name.isEmpty())
        Names.remove(connection);
    else
        Names.insert(connection, name);
}

// Both texts carry the same path and add that records are not being stored, so every SQLite
// failure says the same about its effect.
TProblem StoreMessage(const QString& path, const QString& russian, const QString& english) {
    return {
        QStringLiteral("Хранилище записей %1: %2. Записи не сохраняются.").arg(path, russian),
        QStringLiteral("Records store %1: %2. Records are not being stored.").arg(path, english)};
}

TProblem ProblemOf(const QSqlError& error, const QString& path) {
    // The driver reports SQLite's result code; its low byte is the primary code.
    bool ok = false;
    // A missing or non-numeric code leaves ok false; an extended code keeps its primary code in
    // the low byte, e.g. 517 & 0xFF = 5, which is told as busy.
    int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    // A failed commit comes without the code; SQLite's own text for it then tells.
    static const std::pair<const char*, int> texts[] = {{"database or disk is full", 13},
                                                        {"file is not a database", 26},
                                                        {"database is locked", 5},
                                                        {"readonly database", 8},
                                                        {"unable to open database", 14},
                                                        {"disk I/O error", 10},
                                                        {"malformed", 11}};
    // Only runs while no code is known, and the first matching text wins, because ok is then set.
    for (const auto& [text, c] : texts)
        if (!ok && error.databaseText().contains(QLatin1String(text))) {
            code = c;
            ok = true;
        }
    // A code outside these cases, including a numeric code of 0, falls through to the driver's own
    // text.
    if (ok) switch (code) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            // Busy and locked both mean the busy time-out ran out, so the seconds shown come from
            // SqliteBusyTimeoutMs.
            return StoreMessage(
                path,
                QStringLiteral("файл занят другой программой дольше %1 с")
                    .arg(SqliteBusyTimeoutMs / 1000),
                QStringLiteral("the file is locked by another program for longer than "
                               "%1 s")
                    .arg(SqliteBusyTimeoutMs / 1000));
        // Read-only and cannot-open share one message: both mean the file cannot be written where
        // it lies.
        case 8:  // SQLITE_READONLY
        case 14: // SQLITE_CANTOPEN
            return StoreMessage(
                path,
                QStringLiteral("запись невозможна (файл, папка или диск только для "
                               "чтения)"),
                QStringLiteral("it cannot be written (read-only file, folder or disk)"));
        case 13: // SQLITE_FULL
            return StoreMessage(path, QStringLiteral("диск заполнен"),
                                QStringLiteral("the disk is full"));
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return StoreMessage(path, QStringLiteral("файл не является базой данных или повреждён"),
                                QStringLiteral("the file is not a database or is damaged"));
        case 10: // SQLITE_IOERR
            return StoreMessage(path, QStringLiteral("ошибка ввода-вывода"),
                                QStringLiteral("input/output error"));
        }
    // The same untranslated text goes into both languages, with "?" so the message is never left
    // without a cause.
    const QString text = error.text().isEmpty() ? QStringLiteral("?") : error.text();
    return StoreMessage(path, text, text);
}

// Only the PostgreSQL driver takes this path; any other driver is read as SQLite and named by its
// database name.
TProblem ProblemOf(const QSqlError& error, const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QPSQL")) return ProblemOf(error, db.databaseName());
    const QString code = error.nativeErrorCode();
    QString text = error.databaseText().simplified();
    // The server's own text is preferred; the driver's combined text is the fallback when the
    // server gave none.
    if (text.isEmpty()) text = error.text().simplified();
    QString russian = text, english = text;
    // A connection lost under a statement (the server went away, or stopped answering and was
    // given up on) is a server that cannot be reached, whatever the statement was.
    const bool lost = text.contains(QLatin1String("server closed the connection")) ||
                      text.contains(QLatin1String("no connection to the server")) ||
                      text.contains(QLatin1String("could not receive data from server")) ||
                      text.contains(QLatin1String("could not send data to server"));
    // SQLSTATE class 08 is a connection exception; any of the lost-connection texts counts the
    // same.
    if (error.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08")) ||
        lost) {
        // Class 28 is an authorization failure; the text checks catch a refused login that arrives
        // without a code.
        const bool login = code.startsWith(QLatin1String("28")) ||
                           text.contains(QLatin1String("password")) ||
                           text.contains(QLatin1String("authentication"));
#ifdef _WIN32
        const QString passwords = QStringLiteral("PGPASSFILE или %APPDATA%\\postgresql\\pgpass.conf");
#else
        const QString passwords = QStringLiteral("PGPASSFILE или ~/.pgpass");
#endif
        russian = (login ? QStringLiteral("сервер отказал во входе (пароль берётся из %1)")
                               .arg(passwords)
                         : QStringLiteral("сервер недоступен")) +
                  QStringLiteral(": ") + text;
        // The English text reuses the password path with its Russian joining word turned into
        // "or".
        english = (login ? QStringLiteral("the server refused the login (the password comes from "
                                          "%1)")
                               .arg(QString(passwords).replace(QStringLiteral(" или "),
                                                               QStringLiteral(" or ")))
                         : QStringLiteral("the server cannot be reached")) +
                  QStringLiteral(": ") + text;
    } else if (code == QLatin1String("42501")) {
        // SQLSTATE 42501 is a missing privilege; other statement errors keep the server's text
        // unchanged.
        russian = QStringLiteral("нет права на это на сервере: ") + text;
        english = QStringLiteral("no right to do this on the server: ") + text;
    }
    // Unlike the SQLite texts, these do not add that records are not stored, and they name the
    // store by its registered address.
    const QString name = StoreName(db);
    return {QStringLiteral("Хранилище записей %1: %2").arg(name, russian),
            QStringLiteral("Records store %1: %2").arg(name, english)};
}
