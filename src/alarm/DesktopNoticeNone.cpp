// A build without a desktop notification service: the window title alone shows an alarm.
#include "alarm/DesktopNotice.h"

#include <QCoreApplication>

void ShowDesktopNotice(quint32, const TDesktopNotice&, TDesktopNoticeDone done) {
    QMetaObject::invokeMethod(
        qApp,
        [done = std::move(done)] {
            done(false, QStringLiteral("this build has no desktop notifications"), 0);
        },
        Qt::QueuedConnection);
}

void CloseDesktopNotice(quint32) {}
