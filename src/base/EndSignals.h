#pragma once
// Requests to end the program that come from outside its windows: SIGINT, SIGTERM and SIGHUP on a
// POSIX system; Ctrl+C, Ctrl+Break and the console's closing on Windows (where a close message to
// the window needs nothing of this). The build picks the file for the system (EndSignalsPosix.cpp,
// EndSignalsWin32.cpp).
#include <QString>
#include <functional>
#include <memory>

// From now on such a request runs `close` on the event loop with what came ("signal 15").
void CloseOnSignals(std::function<void(const QString& what)> close);

// The signals that end the program, held while a command that must not be cut short runs (an
// archive read or erase) and given back after it. Windows has no such signals (a request to end
// the program reaches the window as a close event, which the command's guard holds itself):
// holding them does nothing there.
class THeldSignals {
  public:
    THeldSignals();
    ~THeldSignals();
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;

    // From now on the signals are only noted.
    void Hold();
    // Their former actions are back; returns the signal noted meanwhile, 0 when none came.
    int Release();

  private:
    struct TSaved;
    std::unique_ptr<TSaved> Saved;
};
