#include "records/HistoryModel.h"

#include "base/Clock.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <tuple>

THistoryPeriod PresetPeriod(TPeriodPreset preset, const QDate& today) {
    switch (preset) {
    case TPeriodPreset::Today:
        return {today, today};
    case TPeriodPreset::Week:
        return {today.addDays(-6), today};
    case TPeriodPreset::Month:
        return {today.addDays(-29), today};
    case TPeriodPreset::All:
        break;
    }
    return {};
}

std::optional<int64_t> PeriodStart(const THistoryPeriod& period) {
    if (!period.From) return std::nullopt;
    return period.From->startOfDay().toSecsSinceEpoch();
}

std::optional<int64_t> PeriodEnd(const THistoryPeriod& period) {
    if (!period.To) return std::nullopt;
    return period.To->addDays(1).startOfDay().toSecsSinceEpoch();
}

TRecordFilter RecordFilterOf(uint32_t address, const THistoryPeriod& period,
                             std::optional<int> kind) {
    TRecordFilter filter;
    filter.Address = address;
    filter.From = PeriodStart(period);
    filter.To = PeriodEnd(period);
    filter.Kind = kind;
    return filter;
}

std::pair<int64_t, int64_t> ReadingSpan(const THistoryPeriod& period, const TStoredDevice& device) {
    return {PeriodStart(period).value_or(device.FirstSeen),
            PeriodEnd(period).value_or(device.LastSeen + 1)};
}

std::optional<uint32_t> AddressOf(const QString& name) {
    bool ok = false;
    const uint32_t address = name.toUInt(&ok, 16);
    if (!ok || name.size() != 6) return std::nullopt;
    return address;
}

std::vector<TExportRecord> ExportRecordsOf(const std::vector<TStoredRecord>& stored) {
    std::vector<TExportRecord> records;
    records.reserve(stored.size());
    for (const TStoredRecord& s : stored)
        records.push_back({DecodeRecordBytes(s.Bytes.data(), s.Slot), s.Page,
                           s.Device.toStdString(), s.UtcOffset});
    return records;
}

std::string ExportStoredRecords(TExportFormat format, const std::vector<TStoredRecord>& stored,
                                int& skipped) {
    return ExportFile(format, ExportRecordsOf(stored), true, skipped);
}

std::vector<THistoryRecord> HistoryRecords(const std::vector<TStoredRecord>& stored) {
    std::vector<TExportRecord> exported = ExportRecordsOf(stored);
    std::vector<THistoryRecord> out(exported.size());
    for (size_t i = 0; i < exported.size(); ++i) {
        out[i].Export = std::move(exported[i]);
        out[i].FirstRead = stored[i].FirstRead;
        const DecodedRecord& r = out[i].Export.Record;
        if (PossibleDate(r)) {
            std::tm fields = RecordFields(r);
            out[i].Key = int64_t(UtcFieldsTime(fields));
        }
    }
    return out;
}

int64_t SessionWorkingSeconds(std::vector<int64_t> times) {
    if (times.size() < 2) return 0;
    std::sort(times.begin(), times.end());
    std::vector<int64_t> gaps(times.size() - 1);
    for (size_t i = 1; i < times.size(); ++i)
        gaps[i - 1] = times[i] - times[i - 1];
    std::vector<int64_t> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const int64_t median = sorted[sorted.size() / 2];
    int64_t working = 0;
    for (const int64_t gap : gaps)
        if (gap <= 10 * median || gap < SessionBreakSeconds) working += gap;
    return working;
}

std::vector<TKindStatistics> KindStatistics(const std::vector<THistoryRecord>& records) {
    std::map<int, TKindStatistics> kinds;
    // Per kind and session, the record times.
    std::map<std::tuple<int, std::string, int64_t, int>, std::vector<int64_t>> sessions;
    for (const THistoryRecord& h : records) {
        const DecodedRecord& r = h.Export.Record;
        const int kind = int(r.Kind);
        TKindStatistics& s = kinds[kind];
        s.Kind = r.Kind;
        const double value = r.Value; // as sent, x 1e6
        if (s.Count == 0 || value < s.Minimum) s.Minimum = value;
        if (s.Count == 0 || value > s.Maximum) s.Maximum = value;
        s.Average += value; // the sum until the end
        ++s.Count;
        if (!h.Key) continue;
        const auto key = std::make_tuple(kind, h.Export.Device, h.FirstRead, h.Export.Page);
        sessions[key].push_back(*h.Key);
    }
    for (auto& [key, times] : sessions)
        kinds[std::get<0>(key)].WorkingSeconds += SessionWorkingSeconds(std::move(times));
    std::vector<TKindStatistics> out;
    for (auto& [kind, s] : kinds) {
        s.Average /= s.Count;
        out.push_back(s);
    }
    return out;
}

std::vector<TMapPoint> MapPoints(const std::vector<THistoryRecord>& records) {
    std::vector<TMapPoint> points;
    for (size_t i = 0; i < records.size(); ++i) {
        const DecodedRecord& r = records[i].Export.Record;
        if (!r.HasCoordinates || !PossiblePlace(r)) continue;
        TMapPoint p;
        p.Longitude = r.Longitude;
        p.Latitude = r.Latitude;
        if (r.Kind == MeasurementKind::DoseRate) p.DoseRate = double(float(r.Value));
        p.Record = i;
        points.push_back(p);
    }
    return points;
}

TMapExtent MapExtent(const std::vector<TMapPoint>& points, int width, int height) {
    if (points.empty()) return {-1, 1, -1, 1};
    TMapExtent e{points[0].Longitude, points[0].Longitude, points[0].Latitude, points[0].Latitude};
    double latSum = 0;
    for (const TMapPoint& p : points) {
        e.LonMin = std::min(e.LonMin, p.Longitude);
        e.LonMax = std::max(e.LonMax, p.Longitude);
        e.LatMin = std::min(e.LatMin, p.Latitude);
        e.LatMax = std::max(e.LatMax, p.Latitude);
        latSum += p.Latitude;
    }
    const double pi = 3.14159265358979323846;
    // Near a pole a degree of longitude shrinks to nothing; a floor keeps the axis finite.
    const double shrink = std::max(0.01, std::cos(latSum / double(points.size()) * pi / 180));
    // Spans in degrees of latitude, the same length on the ground either way; a single place
    // gets about a hundred metres around it.
    double east = (e.LonMax - e.LonMin) * shrink, north = e.LatMax - e.LatMin;
    const double least = 0.001;
    east = std::max(east, least);
    north = std::max(north, least);
    const double w = std::max(width, 1), h = std::max(height, 1);
    // Degrees of latitude per pixel: the larger need of the two directions, with 8 % margin.
    const double scale = std::max(east / w, north / h) * 1.08;
    const double lonMid = (e.LonMin + e.LonMax) / 2, latMid = (e.LatMin + e.LatMax) / 2;
    const double halfLon = scale * w / 2 / shrink, halfLat = scale * h / 2;
    return {lonMid - halfLon, lonMid + halfLon, latMid - halfLat, latMid + halfLat};
}

QString ExportFileProposal(const QString& label, const QString& address, const QDate& from,
                           const QDate& to, const QString& suffix) {
    QString name = label.trimmed().isEmpty() ? address : label.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c == QChar(0x7F) || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // A name may not end in a dot or space on Windows; the dates follow anyway.
    return QStringLiteral("%1-%2--%3.%4")
        .arg(name, from.toString(Qt::ISODate), to.toString(Qt::ISODate), suffix);
}

std::pair<QDate, QDate> ExportDates(const THistoryPeriod& period,
                                    const std::vector<THistoryRecord>& records,
                                    const QDate& today) {
    std::optional<int64_t> first, last;
    for (const THistoryRecord& h : records)
        if (h.Key) {
            first = std::min(first.value_or(*h.Key), *h.Key);
            last = std::max(last.value_or(*h.Key), *h.Key);
        }
    // Keys are the records' own clock written as if UTC.
    const auto date = [](int64_t key) {
        return QDateTime::fromSecsSinceEpoch(key, Qt::UTC).date();
    };
    const QDate to = period.To ? *period.To : last ? date(*last) : today;
    const QDate from = period.From ? *period.From : first ? date(*first) : to;
    return {from, to};
}
