#pragma once
// The one door to the desktop's notifications. Each platform's build links its own
// implementation (CMake picks the file); the rest of the program sees only this.
#include <QString>
#include <QtGlobal>
#include <functional>

// One notification as the desktop shows it.
struct TDesktopNotice {
    QString summary;
    QString body;
    // Critical urgency and the alarm sound: an alarm's start. An update in place or an alarm's
    // end is shown quietly.
    bool urgent = true;
};

// Called once, later, with whether the desktop took the notification, the reason when it did
// not, and the id that updates it in place (0 when there is none).
using TDesktopNoticeDone = std::function<void(bool delivered, const QString& why, quint32 id)>;

// Shows `notice`, in place of the notification `replaces` when that is not 0 (an update keeps
// one notification per alarm on the desktop).
void ShowDesktopNotice(quint32 replaces, const TDesktopNotice& notice, TDesktopNoticeDone done);
// Takes the notification `id` off the desktop; 0 does nothing.
void CloseDesktopNotice(quint32 id);
