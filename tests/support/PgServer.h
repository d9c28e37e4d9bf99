#pragma once
// A throwaway PostgreSQL cluster of the test's own: initdb into a temporary folder, the server
// listening only on a Unix socket in that folder (no TCP port), stopped by its process id when
// the object goes. As root the server runs as the unprivileged `postgres` user that Debian's
// package makes (PostgreSQL refuses to run as root). Every role logs in with a password, which
// libpq takes from the PGPASSFILE this object writes and sets, as it would on an operator's PC.
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

class TPgServer {
  public:
    TPgServer();
    ~TPgServer();
    TPgServer(const TPgServer&) = delete;
    TPgServer& operator=(const TPgServer&) = delete;

    // False with the reason (a missing package, initdb or the start failing).
    bool Running() const { return Pid > 0; }
    const QString& Why() const { return Reason; }
    // The address of `database` as `user`, with the socket folder as host=.
    QString Url(const QString& database, const QString& user = QStringLiteral("halvex")) const;
    QString SocketDir() const { return Dir.path(); }
    // Runs `sql` as the superuser on `database`; false with the server's message in `error`.
    bool Sql(const QString& sql, const QString& database = QStringLiteral("postgres"),
             QString* error = nullptr);
    // The first column of the first row of `sql`, -1 when it failed.
    long long Number(const QString& sql, const QString& database);
    // A new, empty database owned by the superuser.
    bool CreateDatabase(const QString& name) { return Sql("CREATE DATABASE " + name); }
    // The server and every process of it killed with SIGKILL, as a crash would; Start() again.
    void Kill();
    // Every process of the server stopped (SIGSTOP) or let go on: a server that no longer
    // answers while its sockets stay open.
    void Pause(bool stopped);
    bool Start();

  private:
    bool Run(const QStringList& command, bool asServerUser);
    // `use` gets a connection as the superuser to `database`, not yet open.
    template <class F> void OnDatabase(const QString& database, F use);
    QString Bin(const char* program) const;
    QTemporaryDir Dir;
    QString BinDir, Reason;
    pid_t Pid = -1;
};
