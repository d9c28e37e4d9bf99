#include "app/CloseSignals.h"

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
