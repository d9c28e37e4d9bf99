#include "app/ScreenshotsHistory.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "alarm/AlarmView.h"
#include "archive/ArchiveView.h"
#include "connection/Polling.h"
#include "documents/ServiceReport.h"
#include "history/HistoryView.h"
#include "link/SerialLink.h"
#include "settings/SettingsRead.h"
#include "settings/SettingsWrite.h"
#include "sim/SimDevice.h"
#include "sim/SimPort.h"
#include "link/Address.h"
#include "store/StoreRun.h"
#include "ui/Forms.h"
#include "ui/HistoryForm.h"
#include "ui/LanguageSwitch.h"
#include "views/DoseView.h"

namespace {

TSimDevice* Device = nullptr;

void Poll(int64_t& clock, int seconds, int tab) {
    Form1->PageControl1->setCurrentIndex(tab);
    for (int i = 0; i < seconds; ++i) {
        Device->Model().Advance(1);
        ++clock;
        Timer1Timer(*Form1);
    }
}

// Until the window has every answer. A minute on the clock, not a count of turns: with no event
// waiting a turn takes no time, and a busy machine's store thread may need longer.
bool Settle(const THistoryForm& window) {
    const QDeadlineTimer deadline(60000);
    while (HistoryBusy(window) && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    QApplication::processEvents();
    return !HistoryBusy(window);
}

// The unit's service report over all time, in the language of the moment, its pages drawn by
// poppler's pdftoppm as report-<code>-1.png, -2.png ... The PC and operator are fixed so that
// pictures of two machines compare.
bool SaveReport(const QString& dir, const QString& code) {
    TReportData data;
    TProblem problem;
    if (!RecordsStore || !GatherReport(*RecordsStore, LinkAddress(), {}, {}, data, problem)) {
        std::printf("report: %s\n", problem.English.toUtf8().constData());
        return false;
    }
    data.Pc = QStringLiteral("service-pc");
    data.Operator = QStringLiteral("operator");
    data.Remark = code == QLatin1String("ru") ? QStringLiteral("Корпус протёрт, пломба цела.")
                                              : QStringLiteral("Casing cleaned, seal intact.");
    QTemporaryDir work;
    const QString pdf = work.filePath(QStringLiteral("report.pdf"));
    QFile file(pdf);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(ReportPdfFile(data, ReportPictures(data))) < 0)
        return false;
    file.close();
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {"-png", "-r", "90", pdf, dir + QStringLiteral("/report-%1").arg(code)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::printf("report: pdftoppm failed (poppler-utils): %s\n",
                    p.readAllStandardError().constData());
        return false;
    }
    std::printf("wrote %s/report-%s-*.png\n", dir.toUtf8().constData(), code.toUtf8().constData());
    return true;
}

} // namespace

bool SaveHistory(const QString& dir, TSavePicture save, int64_t& clock) {
    static TSimOptions options;
    options.RealTime = false;
    options.ArchiveRecords = 300;
    options.ArchivePages = 3;
    options.DoseRateLevel = 0.12e-6;
    static TSimDevice device(options);
    Device = &device;
    SetPortOpener([](uint8_t n) -> std::unique_ptr<TSerialPort> {
        if (n != 3) return nullptr;
        return std::make_unique<TSimPort>(*Device);
    });
    QTemporaryDir storeDir;
    bool ok = OpenRunStore({false, storeDir.filePath(QStringLiteral("records.sqlite"))});
    ok &= OpenPort(3) != nullptr;
    ForgetAlarms(*Form1); // a unit of its own: no alarm of the live pictures' one goes on
    N4Click(*Form1);
    Button1Click(*Form1); // the settings, as discovery reads them
    Poll(clock, 2, 4);    // the batteries once
    Poll(clock, 60, 0);
    // A dose rate at the threshold (0.3): the alarm flaps for a minute, one episode.
    device.Model().SetDoseRateLevel(0.31e-6);
    Poll(clock, 60, 0);
    device.Model().SetDoseRateLevel(options.DoseRateLevel);
    Poll(clock, 120, 0);
    // Two minutes without polling (the port was away): the readings chart breaks there.
    for (int i = 0; i < 120; ++i) {
        device.Model().Advance(1);
        ++clock;
    }
    // A settings write: the threshold up, the sound off.
    Form1->Edit9->setText(QStringLiteral("5.00E-01"));
    Form1->ComboBox2->setCurrentIndex(1);
    Button2Click(*Form1);
    Poll(clock, 60, 0);
    device.Model().SetDoseRateLevel(0.8e-6); // a hot spot: a second episode
    Poll(clock, 30, 0);
    device.Model().SetDoseRateLevel(options.DoseRateLevel);
    Poll(clock, 150, 0);
    Button3Click(*Form1); // a dose reset: an event
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet3);
    for (int read = 0; read < 3; ++read)
        Button4Click(*Form1);
    TProblem problem;
    ok &=
        RecordsStore && RecordsStore->SetLabel(LinkAddress(), QStringLiteral("Участок 3"), problem);

    History1Click(*Form1);
    THistoryForm* window = HistoryWindow(*Form1);
    ok &= window != nullptr;
    if (!window) return false;
    window->AllButton->click();
    ok &= Settle(*window);
    const char* pages[5] = {"devices", "records", "readings", "map", "events"};
    for (int lang = 0; lang < 2; ++lang) {
        if (lang == 1) English1Click(*Form1);
        const QString code = lang == 0 ? QStringLiteral("ru") : QStringLiteral("en");
        for (int page = 0; page < 5; ++page) {
            window->Tabs->setCurrentIndex(page);
            QApplication::processEvents();
            ok &= save(window, dir,
                       QStringLiteral("history-%1-%2-%3").arg(code).arg(page + 1).arg(pages[page]));
        }
        ok &= SaveReport(dir, code);
    }
    N4Click(*Form1);
    window->close();
    ClosePort();
    SetPortOpener(nullptr);
    delete window; // its store connection goes before the store's file
    CloseRunStore();
    return ok;
}
