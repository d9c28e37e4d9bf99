// A build without a desktop notification service: the window title alone shows an alarm.
#include "alarm/DesktopNotice.h"

void SendDesktopNotice(const QString&, const QString&,
                       std::function<void(bool delivered, const QString& why)> done) {
    done(false, QStringLiteral("this build has no desktop notifications"));
}
