// Requests to end the program on Windows: the console's events. A close message to the window
// needs nothing of this, and waits in a command's guard like the operator's own close.
#include "base/EndSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {

std::function<void(const QString&)> Close;

// Runs on a thread of its own that the system starts: the close is queued to the event loop.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    QMetaObject::invokeMethod(
        qApp, [event] { Close(QStringLiteral("console event %1").arg(event)); },
        Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void CloseOnSignals(std::function<void(const QString& what)> close) {
    Close = std::move(close);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

struct THeldSignals::TSaved {};

THeldSignals::THeldSignals() = default;
THeldSignals::~THeldSignals() = default;

void THeldSignals::Hold() {}

int THeldSignals::Release() {
    return 0;
}
