#include "alarm/DesktopNotice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

QDBusMessage NotificationsCall(const char* method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"),
                                          QString::fromLatin1(method));
}

} // namespace

void ShowDesktopNotice(quint32 replaces, const TDesktopNotice& notice, TDesktopNoticeDone done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message().isEmpty() ? QStringLiteral("no session bus")
                                                                : bus.lastError().message();
        QMetaObject::invokeMethod(
            qApp, [done = std::move(done), why] { done(false, why, 0); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = NotificationsCall("Notify");
    QVariantMap hints;
    if (notice.urgent) {
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("alarm-clock-elapsed"));
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2))); // critical
    } else {
        // An update in place must not ring again.
        hints.insert(QStringLiteral("suppress-sound"), true);
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    }
    // The launcher's id, by which the desktop finds the program's name and icon.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(HALVEX_APP_ID));
    call << QCoreApplication::applicationName() << uint(replaces)
         << QStringLiteral("dialog-warning") << notice.summary << notice.body << QStringList()
         << hints << int(-1);
    // Never waits: polling goes on while the desktop answers, or does not.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                     [watcher, done = std::move(done)] {
                         const QDBusPendingReply<uint> reply = *watcher;
                         done(!reply.isError(), reply.error().message(),
                              reply.isError() ? 0 : quint32(reply.value()));
                         watcher->deleteLater();
                     });
}

void CloseDesktopNotice(quint32 id) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (id == 0 || !bus.isConnected()) return;
    QDBusMessage call = NotificationsCall("CloseNotification");
    call << uint(id);
    // Nobody to tell when it fails: the notification expires or the operator closes it.
    bus.call(call, QDBus::NoBlock);
}
