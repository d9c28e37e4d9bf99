#pragma once
// What the history window shows, made from the records store's rows: the period asked for, the
// records decoded, statistics per kind, the points of the map and the service events. No widgets;
// halvexctl's history export goes through the same conversion.
#include "archive/ArchiveExport.h"
#include "store/Store.h"

#include <QDate>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Whole local days; an end without a date is open.
struct THistoryPeriod {
    std::optional<QDate> From, To;
};
enum class TPeriodPreset { Today, Week, Month, All };
// Today; the last 7 or 30 days, today included; all time.
THistoryPeriod PresetPeriod(TPeriodPreset preset, const QDate& today);
// UTC seconds of local midnight at the start of `from` and after `to` (the last day included).
std::optional<int64_t> PeriodStart(const THistoryPeriod& period);
std::optional<int64_t> PeriodEnd(const THistoryPeriod& period);
// The device's records of the period, of one kind or (none) every kind.
TRecordFilter RecordFilterOf(uint32_t address, const THistoryPeriod& period,
                             std::optional<int> kind);
// The PC-time span [from, to) of the device's readings in the period; an open end takes the
// device's first or last sighting, which every reading of it lies within.
std::pair<int64_t, int64_t> ReadingSpan(const THistoryPeriod& period, const TStoredDevice& device);
// The number the store knows a device by ("03C8FD"; none for "#7", a unit whose address was
// taken).
std::optional<uint32_t> AddressOf(const QString& name);

// The stored records as the export writers take them, the device first in every line.
std::vector<TExportRecord> ExportRecordsOf(const std::vector<TStoredRecord>& stored);
std::string ExportStoredRecords(TExportFormat format, const std::vector<TStoredRecord>& stored,
                                int& skipped);

struct THistoryRecord {
    TExportRecord Export;
    int64_t FirstRead = 0; // PC time of the read that first held it
    // The record's own date and time written as if UTC, as the charts' keys count; no value
    // for an impossible date.
    std::optional<int64_t> Key;
};
std::vector<THistoryRecord> HistoryRecords(const std::vector<TStoredRecord>& stored);

struct TKindStatistics {
    MeasurementKind Kind = MeasurementKind::DoseRate;
    int Count = 0;
    double Minimum = 0, Maximum = 0, Average = 0;
    // Over the device's sessions (an archive page of the read that first held it), the time
    // from the first to the last record of the kind, less the pauses (SessionWorkingSeconds);
    // records with an impossible date add none.
    int64_t WorkingSeconds = 0;
};
// A session's working time from its record times (any order): first to last, except where two
// records lie further apart than ten times the session's median spacing and at least
// SessionBreakSeconds, where the session ended and a new one began.
inline constexpr int64_t SessionBreakSeconds = 600;
int64_t SessionWorkingSeconds(std::vector<int64_t> times);
// One row per kind that has records, in the order of the kinds: values of different units are
// never put together.
std::vector<TKindStatistics> KindStatistics(const std::vector<THistoryRecord>& records);

// A record with a possible place, on the map.
struct TMapPoint {
    double Longitude = 0, Latitude = 0;
    std::optional<double> DoseRate; // uSv/h, for dose-rate records
    size_t Record = 0;              // index into the records it came from
};
std::vector<TMapPoint> MapPoints(const std::vector<THistoryRecord>& records);
struct TMapExtent {
    double LonMin = 0, LonMax = 0, LatMin = 0, LatMax = 0;
};
// The axis ranges that show every point on a plot of `width` x `height` pixels with a degree of
// longitude drawn cos(mean latitude) times as long as a degree of latitude, so that distances
// look right in any direction; centred, with a margin.
TMapExtent MapExtent(const std::vector<TMapPoint>& points, int width, int height);

// The name an export of a device's records is offered under, "<label or address>-<from>--<to>.
// <suffix>" with ISO dates ("Shelf 3-2026-06-01--2026-06-30.csv"); what a file name cannot hold
// on either system (/ \ : * ? " < > | and control characters) becomes "_".
QString ExportFileProposal(const QString& label, const QString& address, const QDate& from,
                           const QDate& to, const QString& suffix);
// The dates an export of `records` in `period` covers: an open end takes the first or last
// record's own date (today without one at the end, the start's date without one at the start).
std::pair<QDate, QDate> ExportDates(const THistoryPeriod& period,
                                    const std::vector<THistoryRecord>& records, const QDate& today);
