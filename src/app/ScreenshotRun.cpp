#include "app/ScreenshotRun.h"

#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "base/Language.h"
#include "ui/Forms.h"

namespace {

constexpr int SettleMs = 10000;
constexpr int TabMs = 1300;
const char* const TabNames[5] = {"measurement", "settings", "archive", "spectrum", "batteries"};

void ShowTab(const QString& folder, int tab) {
    if (tab == 5) {
        Form1->PageControl1->setCurrentIndex(0);
        return;
    }
    Form1->PageControl1->setCurrentIndex(tab);
    QTimer::singleShot(TabMs, Form1, [folder, tab] {
        const QString path = QDir(folder).filePath(
            QStringLiteral("main-%1-%2-%3.png")
                .arg(LanguageIndex == 1 ? QStringLiteral("en") : QStringLiteral("ru"))
                .arg(tab + 1)
                .arg(QLatin1String(TabNames[tab])));
        const bool ok = Form1->grab().save(path);
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
        std::fflush(stdout);
        ShowTab(folder, tab + 1);
    });
}

} // namespace

void TakeScreenshotsWhenShown(const QString& folder) {
    QDir().mkpath(folder);
    auto* wait = new QTimer(Form1);
    QObject::connect(wait, &QTimer::timeout, Form1, [wait, folder] {
        if (!Form1->isVisible()) return;
        wait->deleteLater();
        QTimer::singleShot(SettleMs, Form1, [folder] { ShowTab(folder, 0); });
    });
    wait->start(200);
}
