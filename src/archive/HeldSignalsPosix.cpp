#include "archive/HeldSignals.h"

#include <csignal>
#include <iterator>
#include <signal.h>

namespace {

constexpr int Held[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t HeldSignal = 0;
extern "C" void HoldSignal(int signal) {
    HeldSignal = signal;
}

} // namespace

// The actions the signals had before, restored after the command.
struct THeldSignals::TSaved {
    struct sigaction Actions[std::size(Held)] = {};
};

THeldSignals::THeldSignals() = default;
THeldSignals::~THeldSignals() = default;

void THeldSignals::Hold() {
    Saved = std::make_unique<TSaved>();
    struct sigaction hold = {};
    hold.sa_handler = HoldSignal;
    sigemptyset(&hold.sa_mask);
    HeldSignal = 0;
    for (size_t i = 0; i < std::size(Held); ++i)
        sigaction(Held[i], &hold, &Saved->Actions[i]);
}

int THeldSignals::Release() {
    if (!Saved) return 0;
    for (size_t i = 0; i < std::size(Held); ++i)
        sigaction(Held[i], &Saved->Actions[i], nullptr);
    Saved.reset();
    const int signal = HeldSignal;
    HeldSignal = 0;
    return signal;
}
