/*
 * Gathers everything a service report needs for one unit and turns the store's alarm events into
 * episodes. GatherReport finds the unit among the store's devices by its hex address and works out
 * the period's PC-time span. It then makes five store queries, each of which can end the gathering
 * with the store's problem. Only after all five succeed does it derive the history, statistics,
 * alarm episodes, fingerprint and the who/where/when fields; ReportAlarms and ReportOperator are
 * the helpers it calls for two of these.
 */
#include "documents/ServiceReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <algorithm>
#include <map>

#include "base/Clock.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "documents/RecordsFingerprint.h"

// The prog.ini key wins only when it is present and non-empty; an empty Operator= falls through to
// the environment.
QString ReportOperator() {
    const std::optional<QString> named = IniReadString(
        QStringLiteral("prog.ini"), QStringLiteral("Halvex"), QStringLiteral("Operator"));
    if (named && !named->isEmpty()) return *named;
    // USER is read first with USERNAME as its default, so a system with neither yields an empty
    // operator.
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return user;
}

std::vector<TReportAlarm> ReportAlarms(const std::vector<TStoredEvent>& events) {
    std::vector<TReportAlarm> out;
    // Holds the index into `out`, not a copy, so a later clear can set End on the episode already
    // pushed.
    std::map<QString, size_t> open; // alarm -> its episode under way
    for (const TStoredEvent& e : events) {
        if (e.Event.Kind != QLatin1String("alarm")) continue;
        QJsonObject d = QJsonDocument::fromJson(e.Event.Details.toUtf8()).object();
        const QString alarm = d.value(QStringLiteral("alarm")).toString();
        // take() and remove() strip state and alarm from the details, so only the remaining keys
        // end up in Details below.
        const QString state = d.take(QStringLiteral("state")).toString();
        d.remove(QStringLiteral("alarm"));
        // An event that is a whole episode already carries its start and end.
        if (d.contains(QStringLiteral("start"))) {
            // Whole keeps the full event, so ReportHtml can print the history's own sentence
            // instead of Details; End stays empty when the event carries no end.
            TReportAlarm episode{
                alarm, d.take(QStringLiteral("start")).toInteger(), {}, {}, e.Event};
            if (d.contains(QStringLiteral("end")))
                episode.End = d.take(QStringLiteral("end")).toInteger();
            QStringList rest;
            for (auto it = d.begin(); it != d.end(); ++it)
                rest << it.key() + QStringLiteral(": ") + it.value().toVariant().toString();
            episode.Details = rest.join(QStringLiteral("; "));
            out.push_back(episode);
            continue;
        }
        auto it = open.find(alarm);
        if (state == QLatin1String("raised")) {
            if (it != open.end()) continue; // raised twice: the first start stands
            open[alarm] = out.size();
            out.push_back({alarm, e.Event.PcTime, {}, {}, {}});
        } else if (state == QLatin1String("cleared") && it != open.end()) {
            out[it->second].End = e.Event.PcTime;
            open.erase(it);
        }
    }
    return out;
}

// Builds into a local TReportData and moves it into `out` only after every step succeeds, so `out`
// is left as it was on any failure.
bool GatherReport(TRecordsStore& store, uint32_t address, std::optional<int64_t> from,
                  std::optional<int64_t> to, TReportData& out, TProblem& problem) {
    TReportData d;
    d.Address = address;
    d.From = from;
    d.To = to;
    // Only language index 1 selects the English texts; any other index gives Russian.
    d.English = LanguageIndex == 1;
    std::vector<TStoredDevice> devices;
    if (!store.Devices(devices, problem)) return false;
    // Devices are matched by the hex text of the address, the form TStoredDevice keeps it in.
    const QString hex = AddressHex(address);
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const TStoredDevice& x) { return x.Address == hex; });
    if (device == devices.end()) {
        problem = {QStringLiteral("В хранилище записей нет прибора с адресом %1").arg(hex),
                   QStringLiteral("The records store knows no unit at address %1").arg(hex)};
        return false;
    }
    d.Device = *device;
    d.SpanFrom = from.value_or(d.Device.FirstSeen);
    // Open ends fall back to the unit's sightings; e.g. LastSeen 1000 gives SpanTo 1001.
    d.SpanTo = to.value_or(d.Device.LastSeen + 1);
    TRecordFilter filter;
    // The records filter keeps the period exactly as asked, open ends included, while the event,
    // read, battery and rate queries below use the filled-in span.
    filter.Address = address;
    filter.From = from;
    filter.To = to;
    if (!store.Records(filter, d.Records, problem) ||
        !store.Events(d.Events, problem, {address, d.SpanFrom, d.SpanTo}) ||
        !store.ArchiveReads(address, d.SpanFrom, d.SpanTo, d.Reads, problem) ||
        !store.LastBatteries(address, d.SpanTo, d.Batteries, problem) ||
        !store.DoseRates(address, d.SpanFrom, d.SpanTo, d.Rates, problem))
        return false;
    // Order matters: statistics are taken from the history, which is built from the records just
    // read.
    d.History = HistoryRecords(d.Records);
    d.Statistics = KindStatistics(d.History);
    d.Alarms = ReportAlarms(d.Events);
    d.Fingerprint = RecordsFingerprint(d.Records);
    d.Pc = QSysInfo::machineHostName();
    d.Operator = ReportOperator();
    d.Version = QStringLiteral(HALVEX_VERSION);
    d.MadeAt = NowSeconds();
    out = std::move(d);
    return true;
}
