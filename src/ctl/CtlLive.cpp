/*
 * Runs the two commands that talk to the console unit live. Status reads one measurement and both
 * batteries, then prints them as JSON or as key-value lines. Watch polls measurements until it is
 * stopped and prints one CSV line for each new measurement. Both connect first and read through
 * TCtl's MeasurementData, ConsoleBattery and DetectorBattery. Watch drives a TPollStep whose hooks
 * it sets before its loop, and it stops on SIGINT or SIGTERM through the StopRequested flag that
 * RequestStop sets.
 */
#include "ctl/CtlSession.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "alarm/AlarmEpisodes.h"
#include "base/Clock.h"
#include "connection/PollStep.h"
#include "connection/PortKeeper.h"
#include "format/Numbers.h"
#include "link/Catalogue.h"
#include "link/ObjectTable.h"

namespace {

// Each watch cycle starts this many milliseconds after the previous one began; a step that takes
// longer starts the next cycle at once.
constexpr int PollIntervalMs = 600; // the program's polling cycle

// Only the signal handler writes it and only the watch loop reads it; volatile sig_atomic_t is the
// type a handler may set.
volatile std::sig_atomic_t StopRequested = 0;

QString FloatText(float x) {
    return QString::fromStdString(ShortestFloatText(x));
}

// Non-finite values become JSON null. Finite ones pass through the shortest text, so the JSON
// number matches the one printed in the text output.
QJsonValue FloatJson(float x) {
    return std::isfinite(x) ? QJsonValue(FloatText(x).toDouble()) : QJsonValue();
}

QJsonObject BatteryJson(const TBattery& b) {
    return {{QStringLiteral("charge_percent"), b.Charge},
            {QStringLiteral("condition_percent"), b.Condition},
            {QStringLiteral("temperature_c"), FloatJson(b.Temperature)},
            {QStringLiteral("current_ma"), FloatJson(b.Current)},
            {QStringLiteral("remaining_s"), qint64(b.RemainingTime)}};
}

QString BatteryText(const TBattery& b) {
    return QStringLiteral("charge %1 %, condition %2 %, %3 C, %4 mA, %5 s remaining")
        .arg(b.Charge)
        .arg(b.Condition)
        .arg(FloatText(b.Temperature), FloatText(b.Current))
        .arg(b.RemainingTime);
}

// Each part is padded to two digits: 9, 5 and 3 give "09:05:03".
QString DeviceTimeText(const TMeasurementData& m) {
    return QStringLiteral("%1:%2:%3")
        .arg(m.ClockHours, 2, 10, QLatin1Char('0'))
        .arg(m.ClockMinutes, 2, 10, QLatin1Char('0'))
        .arg(m.ClockSeconds, 2, 10, QLatin1Char('0'));
}

// Has C linkage for std::signal. It only sets the flag, so the loop stops at its next check.
extern "C" void RequestStop(int) {
    StopRequested = 1;
}

} // namespace

int TCtl::Status() {
    // Any failed read ends the command with RequestFailed's code before anything is printed.
    if (!Connect()) return ExitDeviceFailed;
    if (!Read(Obj::MeasurementData)) return RequestFailed(QStringLiteral("measurement read"));
    if (!Read(Obj::ConsoleBattery)) return RequestFailed(QStringLiteral("console battery read"));
    if (!Read(Obj::DetectorBattery))
        return RequestFailed(QStringLiteral("detection unit battery read"));
    const TMeasurementData& m = MeasurementData;
    QStringList alarms;
    if (m.Status & StatusDoseRateAlarm) alarms << QStringLiteral("dose_rate");
    if (m.Status & StatusDoseAlarm) alarms << QStringLiteral("dose");
    if (m.Status & StatusMemoryFull) alarms << QStringLiteral("memory_full");
    // Dose rate and dose are scaled by 1e6 to the uSv/h and uSv that the output names.
    const float doseRate = m.DoseRate * 1e6f, dose = m.Dose * 1e6f;
    if (Options.Json) {
        const QJsonObject o{{QStringLiteral("port"), Port},
                            {QStringLiteral("dose_rate_usv_h"), FloatJson(doseRate)},
                            {QStringLiteral("dose_usv"), FloatJson(dose)},
                            {QStringLiteral("accumulation_time_s"), qint64(m.AccumulationTime)},
                            {QStringLiteral("alarms"), QJsonArray::fromStringList(alarms)},
                            {QStringLiteral("archive_records"), qint64(m.RecordCount)},
                            {QStringLiteral("device_time"), DeviceTimeText(m)},
                            {QStringLiteral("console_battery"), BatteryJson(ConsoleBattery)},
                            {QStringLiteral("detector_battery"), BatteryJson(DetectorBattery)}};
        Print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
        return ExitOk;
    }
    Print(QStringLiteral("port: %1\n"
                         "dose_rate: %2 uSv/h\n"
                         "dose: %3 uSv\n"
                         "accumulation_time: %4 s\n"
                         "alarms: %5\n"
                         "archive_records: %6\n"
                         "device_time: %7\n"
                         "console_battery: %8\n"
                         "detector_battery: %9\n")
              .arg(PortName(Port), FloatText(doseRate), FloatText(dose))
              .arg(m.AccumulationTime)
              .arg(alarms.isEmpty() ? QStringLiteral("none") : alarms.join(QLatin1Char(',')))
              .arg(m.RecordCount)
              .arg(DeviceTimeText(m), BatteryText(ConsoleBattery), BatteryText(DetectorBattery)));
    return ExitOk;
}

// The alarm column of watch: "none", "dose_rate", "dose" or "dose_rate+dose".
static QString WatchAlarmText(uint8_t status) {
    QStringList names;
    // ReportedAlarms decides which alarms count; each becomes its AlarmKey, and the keys are
    // joined with '+'.
    for (TAlarm alarm : ReportedAlarms(status))
        names << QString::fromLatin1(AlarmKey(alarm));
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char('+'));
}

int TCtl::Watch() {
    if (!Connect()) return ExitDeviceFailed;
    // The handlers are set before polling, so Ctrl+C ends the loop and the command returns ExitOk
    // instead of being terminated.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    MarkPortInUse();
    int lines = 0;
    // lost and silent hold the state last announced, so each hook speaks only when that state
    // changes.
    bool lost = false, silent = false;
    // Polling goes on through a lost line or a silent device, as the program's does; each change
    // is said once.
    auto say = [this](const QString& what) {
        PrintError(PortName(Port) + QStringLiteral(": ") + what);
    };
    auto noteLost = [&] {
        if (!lost) say(QStringLiteral("the line is gone; opening it again every 2 s"));
        lost = true;
    };
    TPollStep step;
    step.SyncClock = false;
    // Runs after each read. A port that comes back clears both states; otherwise only the
    // measurement read decides whether the device is silent.
    step.AfterRead = [&](uint8_t index, bool delivered) {
        const TPortChange change = KeepPortAfterExchange();
        if (change == TPortChange::Back) {
            say(QStringLiteral("the line is back"));
            lost = silent = false;
        } else if (change == TPortChange::Lost) {
            noteLost();
        }
        // Nothing changes when delivery matches the current state, that is delivered with silent
        // false or undelivered with silent true. Reads of other objects and reads on a lost line
        // never change silent.
        if (lost || index != Obj::MeasurementData || delivered == !silent) return;
        silent = !delivered;
        say(silent ? QStringLiteral("no answer, polling goes on")
                   : QStringLiteral("answering again"));
    };
    if (Options.Header)
        Print(QStringLiteral("pc_time,device_time,dose_rate_uSv_h,dose_uSv,alarm\n"));
    step.NewMeasurement = [&] {
        const TMeasurementData& m = MeasurementData;
        // ISO 8601 with the offset in force, so that a log across a change of summer time, or
        // read elsewhere, still names each moment.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(NowSeconds());
        Print(QStringLiteral("%1,%2,%3,%4,%5\n")
                  .arg(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate),
                       DeviceTimeText(m), FloatText(m.DoseRate * 1e6f), FloatText(m.Dose * 1e6f),
                       WatchAlarmText(m.Status)));
        // Counts the printed rows for --count.
        ++lines;
    };
    // A Count of 0 means no limit, so only a signal stops the loop.
    while (!StopRequested && (Options.Count == 0 || lines < Options.Count)) {
        // The deadline is taken before the step, so the step's own time falls inside the 600 ms.
        const auto next =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(PollIntervalMs);
        if (KeepPortBeforeStep(Port) == TPortChange::Lost) noteLost();
        PollMeasurementStep(step);
        // Leaving right after the last wanted line saves one more wait.
        if (Options.Count && lines >= Options.Count) break;
        std::this_thread::sleep_until(next);
    }
    return ExitOk;
}
