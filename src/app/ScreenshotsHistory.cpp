#include "app/ScreenshotsHistory.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "archive/ArchiveView.h"
#include "connection/Polling.h"
#include "documents/ServiceReport.h"
#include "history/HistoryView.h"
#include "link/SerialLink.h"
#include "sim/SimDevice.h"
#include "sim/SimPort.h"
#include "store/StoreSession.h"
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

bool Settle(const THistoryForm& window) {
    for (int i = 0; i < 3000 && HistoryBusy(window); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    return !HistoryBusy(window);
}

// The unit's service report over all time, in the language of the moment, its pages drawn by
// poppler's pdftoppm as report-<code>-1.png, -2.png ... The PC and operator are fixed so that
// pictures of two machines compare.
bool SaveReport(const QString& dir, const QString& code) {
    TReportData data;
    TStoreProblem problem;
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
    options.DoseRateLevel = 0.35e-6;
    static TSimDevice device(options);
    Device = &device;
    SetPortOpener([](uint8_t n) -> std::unique_ptr<TSerialPort> {
        if (n != 3) return nullptr;
        return std::make_unique<TSimPort>(*Device);
    });
    QTemporaryDir storeDir;
    bool ok = OpenRunStore({false, storeDir.filePath(QStringLiteral("records.sqlite"))});
    ok &= OpenPort(3) != nullptr;
    N4Click(*Form1);
    Poll(clock, 2, 4); // the batteries once
    Poll(clock, 240, 0);
    // Two minutes without polling (the port was away): the readings chart breaks there.
    for (int i = 0; i < 120; ++i) {
        device.Model().Advance(1);
        ++clock;
    }
    Poll(clock, 240, 0);
    Button3Click(*Form1); // a dose reset: an event
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet3);
    for (int read = 0; read < 3; ++read)
        Button4Click(*Form1);
    TStoreProblem problem;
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
