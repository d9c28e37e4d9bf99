#include "tests/support/PgServer.h"

#include "tests/support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <csignal>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Every role of the tests has this password; the store finds it only in PGPASSFILE.
const char* const Password = "halvex-test-secret";
// Only the name of the socket file: the server listens on no TCP port.
const char* const Port = "5432";

bool Alive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

// The processes whose parent is `pid`.
std::vector<pid_t> Children(pid_t pid) {
    std::vector<pid_t> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // pid (name) state ppid ...: the name may hold spaces, so count from its closing ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == pid) children.push_back(entry.toInt());
    }
    return children;
}

} // namespace

TPgServer::TPgServer() {
    // The newest server Debian's postgresql package installed.
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (const QString& v : versions)
        if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v)))
            BinDir = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
    if (BinDir.isEmpty()) {
        Reason = QStringLiteral("no PostgreSQL server (/usr/lib/postgresql/*/bin/initdb): "
                                "install the package postgresql (tools/setup)");
        return;
    }
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user ||
            ::chown(QFile::encodeName(Dir.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            Reason = QStringLiteral("running as root, the server needs the user postgres that "
                                    "the package postgresql makes");
            return;
        }
    }
    {
        QFile pwfile(Dir.filePath(QStringLiteral("pw")));
        QFile pgpass(Dir.filePath(QStringLiteral("pgpass")));
        if (!pwfile.open(QIODevice::WriteOnly) || !pgpass.open(QIODevice::WriteOnly)) {
            Reason = QStringLiteral("cannot write into ") + Dir.path();
            return;
        }
        pwfile.write(Password);
        pwfile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        // libpq ignores a password file that others may read.
        pgpass.write(QByteArray("*:*:*:*:") + Password + '\n');
        pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    qputenv("PGPASSFILE", QFile::encodeName(Dir.filePath(QStringLiteral("pgpass"))));
    if (!Run({Bin("initdb"), "-D", Dir.filePath("data"), "-U", "halvex", "-E", "UTF8",
              "--no-locale", "-N", "--auth=scram-sha-256", "--pwfile", Dir.filePath("pw")},
             true))
        return;
    QFile::remove(Dir.filePath(QStringLiteral("pw")));
    Start();
}

TPgServer::~TPgServer() {
    if (Pid <= 0) return;
    // A fast shutdown: the sessions are ended, the data written.
    ::kill(Pid, SIGINT);
    if (!Eventually([this] { return !Alive(Pid); }, 20, 60000)) Kill();
}

QString TPgServer::Bin(const char* program) const {
    return BinDir + QLatin1Char('/') + QLatin1String(program);
}

bool TPgServer::Run(const QStringList& command, bool asServerUser) {
    QProcess p;
    p.setWorkingDirectory(Dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (asServerUser && geteuid() == 0) {
        arguments = QStringList{"-u", "postgres", "--", program} + arguments;
        program = QStringLiteral("runuser");
    }
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        Reason = QStringLiteral("%1 failed: %2 %3")
                     .arg(command.first(), p.errorString(), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

bool TPgServer::Start() {
    Pid = -1;
    const QString options =
        QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off").arg(Dir.path(), Port);
    if (!Run({Bin("pg_ctl"), "-D", Dir.filePath("data"), "-w", "-t", "120", "-l",
              Dir.filePath("log"), "-o", options, "start"},
             true)) {
        QFile log(Dir.filePath(QStringLiteral("log")));
        if (log.open(QIODevice::ReadOnly)) Reason += QString::fromLocal8Bit(log.readAll());
        return false;
    }
    QFile pidFile(Dir.filePath(QStringLiteral("data/postmaster.pid")));
    if (pidFile.open(QIODevice::ReadOnly)) Pid = pidFile.readLine().trimmed().toInt();
    if (Pid <= 0) Reason = QStringLiteral("the server started but wrote no postmaster.pid");
    return Pid > 0;
}

void TPgServer::Kill() {
    if (Pid <= 0) return;
    std::vector<pid_t> all = Children(Pid);
    all.push_back(Pid);
    for (pid_t p : all)
        ::kill(p, SIGKILL);
    // Gone for good before a new server may take the shared memory and the socket.
    Eventually([&all] {
        for (pid_t p : all)
            if (Alive(p)) return false;
        return true;
    });
    Pid = -1;
}

void TPgServer::Pause(bool stopped) {
    if (Pid <= 0) return;
    std::vector<pid_t> all = Children(Pid);
    all.push_back(Pid);
    for (pid_t p : all)
        ::kill(p, stopped ? SIGSTOP : SIGCONT);
}

QString TPgServer::Url(const QString& database, const QString& user) const {
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
        .arg(user, database, Dir.path(), QLatin1String(Port));
}

template <class F> void TPgServer::OnDatabase(const QString& database, F use) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(Dir.path());
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("halvex"));
        db.setConnectOptions(QStringLiteral("port=") + QLatin1String(Port));
        use(db);
    }
    QSqlDatabase::removeDatabase(name);
}

bool TPgServer::Sql(const QString& sql, const QString& database, QString* error) {
    bool ok = false;
    OnDatabase(database, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        ok = db.open() && q.exec(sql);
        if (!ok && error) *error = db.isOpen() ? q.lastError().text() : db.lastError().text();
    });
    return ok;
}

long long TPgServer::Number(const QString& sql, const QString& database) {
    long long value = -1;
    OnDatabase(database, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (db.open() && q.exec(sql) && q.next()) value = q.value(0).toLongLong();
    });
    return value;
}
