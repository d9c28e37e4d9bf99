#pragma once
// The one door to the desktop's notifications. Each platform's build links its own
// implementation (CMake picks the file); the rest of the program sees only this.
#include <QString>
#include <functional>

// Hands a notification to the desktop, asking for its alarm sound; `done` is called later with
// false and the reason when nobody took it (no notification service, no session).
void SendDesktopNotice(const QString& summary, const QString& body,
                       std::function<void(bool delivered, const QString& why)> done);
