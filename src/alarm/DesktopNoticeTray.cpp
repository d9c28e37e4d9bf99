// Notifications on Windows: the message of the program's icon in the taskbar's notification
// area, with the program's icon, and the system's alarm sound for an alarm's start.
#include "alarm/DesktopNotice.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <windows.h>

namespace {

// How long Windows is asked to show a message; it may keep it longer while the operator is away.
constexpr int MessageMs = 30000;

QPointer<QSystemTrayIcon> Tray;
// The notification the tray shows now; 0 when none. The tray holds one message at a time, so a
// new one always takes the place of the one before.
quint32 Showing = 0;
quint32 LastId = 0;

// A click on the message or the icon brings the program's window to the front.
void RaiseMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(w) || !w->isVisible()) continue;
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
        return;
    }
}

// The tray icon, made on first use; null, with the reason, where no notification area is.
QSystemTrayIcon* TrayIcon(QString& why) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        why = QStringLiteral("no windows in this program");
        return nullptr;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        why = QStringLiteral("the taskbar has no notification area");
        return nullptr;
    }
    if (!QSystemTrayIcon::supportsMessages()) {
        why = QStringLiteral("the notification area shows no messages");
        return nullptr;
    }
    if (!Tray) {
        Tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
        Tray->setToolTip(QCoreApplication::applicationName());
        QObject::connect(Tray, &QSystemTrayIcon::messageClicked, qApp, RaiseMainWindow);
        QObject::connect(Tray, &QSystemTrayIcon::activated, qApp, RaiseMainWindow);
    }
    return Tray;
}

// `done` later, from the event loop, as the desktop's answer comes on other systems.
void Later(std::function<void()> call) {
    QTimer::singleShot(0, qApp, std::move(call));
}

} // namespace

void ShowDesktopNotice(quint32 replaces, const TDesktopNotice& notice, TDesktopNoticeDone done) {
    QString why;
    QSystemTrayIcon* tray = TrayIcon(why);
    if (!tray) {
        Later([done = std::move(done), why] { done(false, why, 0); });
        return;
    }
    // The icon may have been set after the first notice (the main window sets it).
    if (!QApplication::windowIcon().isNull()) tray->setIcon(QApplication::windowIcon());
    tray->show();
    tray->showMessage(notice.summary, notice.body, QApplication::windowIcon(), MessageMs);
    if (notice.urgent) MessageBeep(MB_ICONEXCLAMATION);
    // An update keeps its id, as long as the notification it replaces is still the one shown.
    Showing = (replaces != 0 && replaces == Showing) ? replaces : ++LastId;
    const quint32 id = Showing;
    Later([done = std::move(done), id] { done(true, QString(), id); });
}

void CloseDesktopNotice(quint32 id) {
    if (id == 0 || id != Showing || !Tray) return;
    // Taking the icon out of the notification area takes its message with it.
    Tray->hide();
    Showing = 0;
}
