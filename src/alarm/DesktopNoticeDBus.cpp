#include "alarm/DesktopNotice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

void SendDesktopNotice(const QString& summary, const QString& body,
                       std::function<void(bool delivered, const QString& why)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false, bus.lastError().message().isEmpty() ? QStringLiteral("no session bus")
                                                        : bus.lastError().message());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("alarm-clock-elapsed"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2))); // critical
    hints.insert(QStringLiteral("desktop-entry"), QCoreApplication::applicationName().toLower());
    call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("dialog-warning")
         << summary << body << QStringList() << hints << int(-1);
    // Never waits: polling goes on while the desktop answers, or does not.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                     [watcher, done = std::move(done)] {
                         const QDBusPendingReply<uint> reply = *watcher;
                         done(!reply.isError(), reply.error().message());
                         watcher->deleteLater();
                     });
}
