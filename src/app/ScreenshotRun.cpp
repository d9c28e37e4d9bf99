#include "app/ScreenshotRun.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "base/Language.h"
#include "history/HistoryView.h"
#include "ui/Forms.h"
#include "ui/HistoryForm.h"

namespace {

constexpr int SettleMs = 10000;
constexpr int TabMs = 1300;
const char* const TabNames[5] = {"measurement", "settings", "archive", "spectrum", "batteries"};

QString LanguageCode() {
    return LanguageIndex == 1 ? QStringLiteral("en") : QStringLiteral("ru");
}

void Save(QWidget* widget, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Qt's own save dialog (not the system's), its buttons named on standard output in UTF-8: in
// the operator's language when Qt's translations were found.
void SaveFileDialog(const QString& folder) {
    QFileDialog dialog(Form1);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QStringList texts;
    if (auto* box = dialog.findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            texts << button->text();
    std::printf("file dialog buttons: %s\n", texts.join(QLatin1Char('|')).toUtf8().constData());
    Save(&dialog, folder, QStringLiteral("filedialog-%1").arg(LanguageCode()));
}

// The history window over the store this run keeps, each of its pages once its questions are
// answered; then closed.
void ShowHistoryPage(const QString& folder, int page) {
    static const char* const pages[5] = {"devices", "records", "readings", "map", "events"};
    THistoryForm* window = HistoryWindow(*Form1);
    if (!window) return;
    if (page == 0 && HistoryBusy(*window)) {
        QTimer::singleShot(200, Form1, [folder] { ShowHistoryPage(folder, 0); });
        return;
    }
    if (page == 5) {
        // Gone, as when the operator closes it: its questions' connection with it.
        window->close();
        window->deleteLater();
        SaveFileDialog(folder);
        return;
    }
    window->Tabs->setCurrentIndex(page);
    QTimer::singleShot(TabMs, Form1, [folder, page] {
        THistoryForm* window = HistoryWindow(*Form1);
        if (!window) return;
        Save(window, folder,
             QStringLiteral("history-%1-%2-%3").arg(LanguageCode()).arg(page + 1).arg(pages[page]));
        ShowHistoryPage(folder, page + 1);
    });
}

void ShowHistory(const QString& folder) {
    History1Click(*Form1);
    THistoryForm* window = HistoryWindow(*Form1);
    if (!window) {
        std::printf("FAILED no history window\n");
        std::fflush(stdout);
        return;
    }
    window->AllButton->click();
    QTimer::singleShot(TabMs, Form1, [folder] { ShowHistoryPage(folder, 0); });
}

void ShowTab(const QString& folder, int tab) {
    if (tab == 5) {
        Form1->PageControl1->setCurrentIndex(0);
        ShowHistory(folder);
        return;
    }
    Form1->PageControl1->setCurrentIndex(tab);
    QTimer::singleShot(TabMs, Form1, [folder, tab] {
        Save(Form1, folder,
             QStringLiteral("main-%1-%2-%3").arg(LanguageCode()).arg(tab + 1).arg(TabNames[tab]));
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
