#include "archive/ArchiveExport.h"

#include "base/Clock.h"
#include "format/Numbers.h"

#include <QString>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <utility>

namespace {

std::string JsonNumber(float x) {
    return std::isfinite(x) ? ShortestFloatText(x) : "null";
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::string OffsetText(int offset) {
    char buf[16];
    const int a = offset < 0 ? -offset : offset;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset < 0 ? '-' : '+', a / 3600, a % 3600 / 60);
    return buf;
}

} // namespace

const char* KindName(MeasurementKind kind) {
    switch (kind) {
    case MeasurementKind::DoseRate:
        return "dose_rate";
    case MeasurementKind::Activity:
        return "activity";
    case MeasurementKind::BetaFlux:
        return "beta_flux";
    case MeasurementKind::AlphaFlux:
        return "alpha_flux";
    }
    return "";
}

const char* UnitName(MeasurementKind kind) {
    switch (kind) {
    case MeasurementKind::DoseRate:
        return "uSv/h";
    case MeasurementKind::Activity:
        return "Bq/g";
    case MeasurementKind::BetaFlux:
    case MeasurementKind::AlphaFlux:
        return "1/(min*cm2)";
    }
    return "";
}

std::string RecordValueText(const DecodedRecord& r, bool noExponent) {
    return SentNumberText(r.Value, 6, noExponent);
}

bool PossibleDate(const DecodedRecord& r) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (r.Month < 1 || r.Month > 12) return false;
    const int inMonth = days[r.Month - 1] + (r.Month == 2 && LeapYear(r.Year) ? 1 : 0);
    return r.Day >= 1 && r.Day <= inMonth && r.Hours < 24 && r.Minutes < 60 && r.Seconds < 60;
}

bool PossiblePlace(const DecodedRecord& r) {
    return std::isfinite(r.Latitude) && std::isfinite(r.Longitude) &&
           std::fabs(r.Latitude) <= 90.0f && std::fabs(r.Longitude) <= 180.0f;
}

// The record's own fields, unconverted and unchecked: a damaged field stays visible as it came.
std::string ExportTime(const TExportRecord& e) {
    const DecodedRecord& r = e.Record;
    // Written digit by digit as "%04d-%02d-%02dT%02d:%02d:%02d" would: the records store writes
    // this for every record of a read, where formatting cost more than the rest of the record.
    std::string text;
    text.reserve(32);
    const std::pair<int, int> fields[] = {{r.Year, 4},  {r.Month, 2},   {r.Day, 2},
                                          {r.Hours, 2}, {r.Minutes, 2}, {r.Seconds, 2}};
    for (size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0) text += "--T::"[i - 1];
        auto [value, width] = fields[i];
        if (value < 0) {
            text += '-';
            value = -value;
            --width;
        }
        char digits[12];
        int n = 0;
        do
            digits[n++] = char('0' + value % 10);
        while ((value /= 10) > 0);
        for (; width > n; --width)
            text += '0';
        while (n > 0)
            text += digits[--n];
    }
    return e.UtcOffset ? text + OffsetText(*e.UtcOffset) : text;
}

bool ExportUtc(const TExportRecord& e, std::string& text) {
    const DecodedRecord& r = e.Record;
    std::time_t t;
    if (e.UtcOffset) {
        std::tm fields = RecordFields(r);
        t = UtcFieldsTime(fields) - *e.UtcOffset;
    } else {
        t = RecordLocalTime(r);
    }
    std::tm utc{};
    if (t == std::time_t(-1) || !gmtime_r(&t, &utc)) return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    text = buf;
    return true;
}

std::vector<TExportRecord> ArchiveExportRecords() {
    std::vector<TExportRecord> records;
    ScanArchive(1,
                [&records](const DecodedRecord& r) {
                    if (r.Usable) records.push_back({r, r.Page, {}, {}});
                },
                {});
    return records;
}

std::string ArchiveCsv(const std::vector<TExportRecord>& records, bool withDevice) {
    std::string out = withDevice ? "device," : "";
    out += "slot,page,time,kind,value,unit,latitude,longitude\r\n";
    for (const TExportRecord& e : records) {
        const DecodedRecord& r = e.Record;
        if (withDevice) out += e.Device + ',';
        out += std::to_string(r.Slot) + ',' + std::to_string(e.Page) + ',' + ExportTime(e) + ',' +
               KindName(r.Kind) + ',' + RecordValueText(r) + ',' + UnitName(r.Kind) + ',';
        // No field holds a comma, quote or line break, so none needs quoting.
        if (r.HasCoordinates)
            out += ShortestFloatText(r.Latitude) + ',' + ShortestFloatText(r.Longitude);
        else
            out += ',';
        out += "\r\n";
    }
    return out;
}

std::string JsonMembers(const TExportRecord& e, bool withDevice) {
    const DecodedRecord& r = e.Record;
    return (withDevice ? "\"device\": \"" + e.Device + "\", " : std::string()) +
           "\"slot\": " + std::to_string(r.Slot) + ", \"page\": " + std::to_string(e.Page) +
           ", \"time\": \"" + ExportTime(e) + "\", \"kind\": \"" + KindName(r.Kind) +
           "\", \"value\": " + (std::isfinite(r.Value) ? RecordValueText(r) : "null") +
           ", \"unit\": \"" + UnitName(r.Kind) +
           "\", \"latitude\": " + (r.HasCoordinates ? JsonNumber(r.Latitude) : "null") +
           ", \"longitude\": " + (r.HasCoordinates ? JsonNumber(r.Longitude) : "null");
}

std::string ArchiveJson(const std::vector<TExportRecord>& records, bool withDevice) {
    std::string out = "[";
    const char* separator = "\n";
    for (const TExportRecord& e : records) {
        out += separator;
        separator = ",\n";
        out += "  {" + JsonMembers(e, withDevice) + "}";
    }
    out += records.empty() ? "]\n" : "\n]\n";
    return out;
}

std::string ArchiveGpx(const std::vector<TExportRecord>& records, int& skipped) {
    skipped = 0;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"Halvex\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (const TExportRecord& e : records) {
        const DecodedRecord& r = e.Record;
        if (!r.HasCoordinates) continue;
        std::string utc;
        if (!PossibleDate(r) || !PossiblePlace(r) || !ExportUtc(e, utc)) {
            ++skipped;
            continue;
        }
        // The schema fixes the order of a waypoint's elements: time, then name, then desc.
        out += "  <wpt lat=\"" + ShortestFloatText(r.Latitude, true) + "\" lon=\"" +
               ShortestFloatText(r.Longitude, true) + "\">\n    <time>" + utc +
               "</time>\n    <name>" + (e.Device.empty() ? "" : e.Device + ' ') + "slot " +
               std::to_string(r.Slot) + "</name>\n    <desc>" + RecordValueText(r) + ' ' +
               UnitName(r.Kind) + ' ' + KindName(r.Kind) + "</desc>\n  </wpt>\n";
    }
    out += "</gpx>\n";
    return out;
}
