/*
 * Writes the map exports (GeoJSON and KML) and picks a writer from a file name's suffix. Both map
 * writers walk the records in order. Each uses OnTheMap to leave out records without coordinates
 * and to count those with impossible ones in `skipped`. They take their field text from the
 * writers shared with the other formats. ExportFile resets `skipped`, then dispatches to the
 * writer for the format.
 */
#include "archive/ArchiveExport.h"

#include "archive/N42Document.h"
#include "format/Numbers.h"

#include <cstring>

namespace {

// A record without coordinates is simply not a place; one whose coordinates are impossible is
// counted as skipped, so the caller can say so.
bool OnTheMap(const DecodedRecord& r, int& skipped) {
    // A missing position is not counted as skipped; only impossible coordinates are.
    if (!r.HasCoordinates) return false;
    if (PossiblePlace(r)) return true;
    ++skipped;
    return false;
}

} // namespace

std::string ArchiveGeoJson(const std::vector<TExportRecord>& records, bool withDevice,
                           int& skipped) {
    skipped = 0;
    // Nothing is written for a record off the map. An empty collection comes out as {"type":
    // "FeatureCollection", "features": []} on one line.
    std::string out = "{\"type\": \"FeatureCollection\", \"features\": [";
    const char* separator = "\n";
    for (const TExportRecord& e : records) {
        const DecodedRecord& r = e.Record;
        if (!OnTheMap(r, skipped)) continue;
        out += separator;
        separator = ",\n";
        // Longitude first, as the format has it.
        out += "  {\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [" +
               ShortestFloatText(r.Longitude, true) + ", " + ShortestFloatText(r.Latitude, true) +
               "]}, \"properties\": {" + JsonMembers(e, withDevice) + "}}";
    }
    // The separator is still "\n" only when no feature was written, so the closing bracket stays
    // on the same line; otherwise the bracket goes on a line of its own.
    out += std::strcmp(separator, "\n") == 0 ? "]}\n" : "\n]}\n";
    return out;
}

namespace {

// The value goes into the XML as it is, with no escaping.
void Data(std::string& out, const char* name, const std::string& value) {
    out += std::string("        <Data name=\"") + name + "\"><value>" + value + "</value></Data>\n";
}

} // namespace

std::string ArchiveKml(const std::vector<TExportRecord>& records, bool withDevice, int& skipped) {
    skipped = 0;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n  <Document>\n"
                      "    <name>Halvex</name>\n";
    for (const TExportRecord& e : records) {
        const DecodedRecord& r = e.Record;
        if (!OnTheMap(r, skipped)) continue;
        const std::string value = RecordValueText(r);
        // The schema's order inside a Placemark: name, description, TimeStamp, ExtendedData,
        // then the geometry. No field holds a character that XML would need escaped.
        out += "    <Placemark>\n      <name>" + (withDevice ? e.Device + ' ' : std::string()) +
               "slot " + std::to_string(r.Slot) + "</name>\n      <description>" + value + ' ' +
               UnitName(r.Kind) + ' ' + KindName(r.Kind) + "</description>\n";
        std::string utc;
        // A record whose date is impossible, or that ExportUtc cannot place, keeps its Placemark
        // but has no TimeStamp; its time field below is written all the same.
        if (PossibleDate(r) && ExportUtc(e, utc))
            out += "      <TimeStamp><when>" + utc + "</when></TimeStamp>\n";
        out += "      <ExtendedData>\n";
        if (withDevice) Data(out, "device", e.Device);
        Data(out, "slot", std::to_string(r.Slot));
        Data(out, "page", std::to_string(e.Page));
        Data(out, "time", ExportTime(e));
        Data(out, "kind", KindName(r.Kind));
        Data(out, "value", value);
        Data(out, "unit", UnitName(r.Kind));
        // KML writes longitude,latitude with no space between them.
        out += "      </ExtendedData>\n      <Point><coordinates>" +
               ShortestFloatText(r.Longitude, true) + ',' + ShortestFloatText(r.Latitude, true) +
               "</coordinates></Point>\n    </Placemark>\n";
    }
    out += "  </Document>\n</kml>\n";
    return out;
}

TExportFormat ExportFormatOfName(const std::string& fileName) {
    // A dot before the last slash belongs to a directory, so "out.d/data" has no suffix and gives
    // CSV.
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return TExportFormat::Csv;
    std::string suffix = fileName.substr(dot + 1);
    // Only ASCII capitals are lowered, so "Trip.KML" gives Kml.
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (suffix == "json") return TExportFormat::Json;
    if (suffix == "gpx") return TExportFormat::Gpx;
    if (suffix == "geojson") return TExportFormat::GeoJson;
    if (suffix == "kml") return TExportFormat::Kml;
    if (suffix == N42Suffix) return TExportFormat::N42;
    return TExportFormat::Csv;
}

std::string ExportFile(TExportFormat format, const std::vector<TExportRecord>& records,
                       bool withDevice, int& skipped) {
    // JSON, N42 and CSV do not set `skipped`, so it is zeroed here for every format.
    skipped = 0;
    switch (format) {
    case TExportFormat::Json:
        return ArchiveJson(records, withDevice);
    case TExportFormat::Gpx:
        return ArchiveGpx(records, skipped);
    case TExportFormat::GeoJson:
        return ArchiveGeoJson(records, withDevice, skipped);
    case TExportFormat::Kml:
        return ArchiveKml(records, withDevice, skipped);
    case TExportFormat::N42:
        return N42Records(records, {});
    case TExportFormat::Csv:
        break;
    }
    return ArchiveCsv(records, withDevice);
}
