// The signals that end the program on a POSIX system: SIGINT, SIGTERM and SIGHUP.
#include "base/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler may do next to nothing; it hands the signal to the event loop through a pipe.
int SignalPipe[2] = {-1, -1};

void OnSignal(int signal) {
    const char c = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &c, 1);
}

volatile std::sig_atomic_t HeldSignal = 0;
extern "C" void HoldSignal(int signal) {
    HeldSignal = signal;
}

} // namespace

void CloseOnSignals(std::function<void(const QString& what)> close) {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [close = std::move(close)] {
        char c = 0;
        if (::read(SignalPipe[0], &c, 1) != 1) return;
        close(QStringLiteral("signal %1").arg(int(c)));
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : EndSignals)
        sigaction(s, &sa, nullptr);
}

// The actions the signals had before, restored after the command.
struct THeldSignals::TSaved {
    struct sigaction Actions[std::size(EndSignals)] = {};
};

THeldSignals::THeldSignals() = default;
THeldSignals::~THeldSignals() = default;

void THeldSignals::Hold() {
    Saved = std::make_unique<TSaved>();
    struct sigaction hold = {};
    hold.sa_handler = HoldSignal;
    sigemptyset(&hold.sa_mask);
    HeldSignal = 0;
    for (size_t i = 0; i < std::size(EndSignals); ++i)
        sigaction(EndSignals[i], &hold, &Saved->Actions[i]);
}

int THeldSignals::Release() {
    if (!Saved) return 0;
    for (size_t i = 0; i < std::size(EndSignals); ++i)
        sigaction(EndSignals[i], &Saved->Actions[i], nullptr);
    Saved.reset();
    const int signal = HeldSignal;
    HeldSignal = 0;
    return signal;
}
