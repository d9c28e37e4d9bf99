#pragma once
// The archive as export files (CSV, JSON, GPX, GeoJSON, KML) for the windows and for halvexctl;
// they are written with WriteFileWhole (base/WholeFile.h). The same writers serve the records
// store's history, whose records carry their device and the UTC offset of their time.
#include "archive/ArchiveRecords.h"

#include <optional>
#include <string>
#include <vector>

struct TExportRecord {
    DecodedRecord Record;
    int Page = 1;
    std::string Device;           // six hex digits; empty for the device's own archive copy
    std::optional<int> UtcOffset; // seconds; when known, every time carries it
};
// The usable records of the archive copy in ArchiveBuffer, slot order, with their pages.
std::vector<TExportRecord> ArchiveExportRecords();
// With `withDevice`, a device column (CSV) or field (JSON) comes first.
std::string ArchiveCsv(const std::vector<TExportRecord>& records, bool withDevice = false);
std::string ArchiveJson(const std::vector<TExportRecord>& records, bool withDevice = false);
// `skipped` gets the count of records with coordinates left out (impossible date,
// coordinates not finite or out of range).
std::string ArchiveGpx(const std::vector<TExportRecord>& records, int& skipped);
// A FeatureCollection of Points, one per record with possible coordinates, its properties the
// JSON fields; `skipped` as for GPX but a record with an impossible date stays in.
std::string ArchiveGeoJson(const std::vector<TExportRecord>& records, bool withDevice,
                           int& skipped);
// One Placemark per such record, its fields as ExtendedData and, when its date is possible, a
// TimeStamp in UTC.
std::string ArchiveKml(const std::vector<TExportRecord>& records, bool withDevice, int& skipped);

// The export format a file name asks for, by its suffix (CSV for any other). N42 describes one
// unit: its dose-rate records, the rest counted in its remark (archive/N42Document.h).
enum class TExportFormat { Csv, Json, Gpx, GeoJson, Kml, N42 };
TExportFormat ExportFormatOfName(const std::string& fileName);
// The file for `format`; `skipped` as the writers give it.
std::string ExportFile(TExportFormat format, const std::vector<TExportRecord>& records,
                       bool withDevice, int& skipped);

// Shared by the writers.
const char* KindName(MeasurementKind kind);
const char* UnitName(MeasurementKind kind);
// The record's value in its unit as the device sent it (field 3 moved six places; see
// SentNumberText), "." as the decimal point.
std::string RecordValueText(const DecodedRecord& r, bool noExponent = false);
bool PossibleDate(const DecodedRecord& r);
bool PossiblePlace(const DecodedRecord& r);
// The record's fields as written, "2026-06-15T10:00:00", with "+03:00" when the offset is known.
std::string ExportTime(const TExportRecord& e);
// The record's time in UTC ("...Z"): by its offset when known, else by the PC's time-zone rules
// for that date; false when it cannot be placed.
bool ExportUtc(const TExportRecord& e, std::string& text);
// "slot": 1, "page": 1, ... without braces: a JSON line's members, and GeoJSON's properties.
std::string JsonMembers(const TExportRecord& e, bool withDevice);
