#include "tests/support/MqttBroker.h"

#include "tests/support/Eventually.h"

#include <QFile>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <csignal>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A port nobody listens on now; the broker takes it a moment later.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

} // namespace

TMqttBroker::TMqttBroker() {
    Port = FreePort();
}

TMqttBroker::~TMqttBroker() {
    Stop();
}

QString TMqttBroker::Url(const QString& tail) const {
    return QStringLiteral("mqtt://127.0.0.1:%1%2").arg(Port).arg(tail);
}

bool TMqttBroker::Start() {
    QString program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                                     {QStringLiteral("/usr/sbin")});
    if (program.isEmpty()) program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (program.isEmpty()) {
        Reason = QStringLiteral("no mosquitto broker (Debian's mosquitto package; tools/setup)");
        return false;
    }
    const QString config = Dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) {
        Reason = config + QStringLiteral(": ") + f.errorString();
        return false;
    }
    f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"
                           "log_dest file %2\n")
                .arg(Port)
                .arg(Dir.filePath(QStringLiteral("broker.log")))
                .toUtf8());
    // As root it would change to the mosquitto user, who cannot read the test's folder.
    if (::geteuid() == 0) f.write("user root\n");
    f.close();
    const QByteArray path = program.toLocal8Bit(), conf = config.toLocal8Bit();
    Pid = ::fork();
    if (Pid == 0) {
        ::execl(path.constData(), path.constData(), "-c", conf.constData(), nullptr);
        ::_exit(127);
    }
    if (Pid < 0 || !Eventually([this] { return Accepts(Port) || ::waitpid(Pid, nullptr, WNOHANG) != 0; }) ||
        !Accepts(Port)) {
        Reason = QStringLiteral("mosquitto did not start on port %1").arg(Port);
        Stop();
        return false;
    }
    return true;
}

void TMqttBroker::Stop() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    ::waitpid(Pid, nullptr, 0);
    Pid = -1;
}

struct TMqttSubscriber::TState {
    mosquitto* Handle = nullptr;
    mutable std::mutex Lock;
    std::vector<TMqttSeen> Seen;
    int Subscribed = 0;
};

TMqttSubscriber::TMqttSubscriber(int port) : State(std::make_unique<TState>()) {
    mosquitto_lib_init();
    State->Handle = mosquitto_new(nullptr, true, State.get());
    mosquitto_connect_callback_set(State->Handle, [](mosquitto* m, void*, int rc) {
        if (rc == 0) mosquitto_subscribe(m, nullptr, "#", 1);
    });
    mosquitto_subscribe_callback_set(State->Handle, [](mosquitto*, void* self, int, int,
                                                       const int*) {
        auto* s = static_cast<TState*>(self);
        std::lock_guard<std::mutex> lock(s->Lock);
        ++s->Subscribed;
    });
    mosquitto_message_callback_set(State->Handle, [](mosquitto*, void* self,
                                                     const mosquitto_message* m) {
        auto* s = static_cast<TState*>(self);
        std::lock_guard<std::mutex> lock(s->Lock);
        s->Seen.push_back({m->topic,
                           std::string(static_cast<const char*>(m->payload), size_t(m->payloadlen)),
                           m->retain});
    });
    mosquitto_reconnect_delay_set(State->Handle, 1, 1, false);
    mosquitto_connect_async(State->Handle, "127.0.0.1", port, 60);
    mosquitto_loop_start(State->Handle);
}

TMqttSubscriber::~TMqttSubscriber() {
    mosquitto_disconnect(State->Handle);
    mosquitto_loop_stop(State->Handle, true);
    mosquitto_destroy(State->Handle);
}

std::vector<TMqttSeen> TMqttSubscriber::Seen() const {
    std::lock_guard<std::mutex> lock(State->Lock);
    return State->Seen;
}

std::vector<TMqttSeen> TMqttSubscriber::On(const std::string& topic) const {
    std::vector<TMqttSeen> out;
    for (const TMqttSeen& m : Seen())
        if (m.Topic == topic) out.push_back(m);
    return out;
}

int TMqttSubscriber::Subscribed() const {
    std::lock_guard<std::mutex> lock(State->Lock);
    return State->Subscribed;
}
