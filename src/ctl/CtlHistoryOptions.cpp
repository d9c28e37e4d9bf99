/*
 * Turns the device, period, kind and output-file options of the history and report commands into
 * fields of TCtlOptions. On the first problem it sets error and returns false. ParseHistoryOptions
 * reads the options these commands share and packs --device into one number. It then hands report
 * to ParseReportOptions, or checks what history records and the other commands need. Value and
 * Time each read one option and accept it being absent, and Time relies on ParseTimeText to read
 * its text.
 */
#include "ctl/CtlHistoryOptions.h"

#include <QCommandLineParser>
#include <QDateTime>

#include "link/Address.h"

// Tries whole seconds first, then a bare ISO date taken as its local midnight, then an ISO date
// and time. "1700000000" returns 1700000000 unchanged, and text that none of the three accept
// returns nullopt.
std::optional<int64_t> ParseTimeText(const QString& text) {
    bool number = false;
    const qint64 seconds = text.toLongLong(&number);
    if (number) return seconds;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) return date.startOfDay().toSecsSinceEpoch();
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid()) return time.toSecsSinceEpoch();
    return std::nullopt;
}

namespace {

// When the option is given at most once, value is overwritten: an absent option leaves it empty
// and still succeeds, so callers read empty as "not given".
bool Value(const QCommandLineParser& parser, const char* name, QString& value, QString& error) {
    const QStringList values = parser.values(QString::fromLatin1(name));
    if (values.size() > 1) {
        error = QStringLiteral("--%1 is given more than once.").arg(QLatin1String(name));
        return false;
    }
    value = values.value(0);
    if (values.size() == 1 && value.isEmpty()) {
        error = QStringLiteral("--%1 needs a value.").arg(QLatin1String(name));
        return false;
    }
    return true;
}

// An absent option returns true and leaves time as it was. Text that ParseTimeText rejects sets
// the message and returns false.
bool Time(const QCommandLineParser& parser, const char* name, std::optional<int64_t>& time,
          QString& error) {
    QString text;
    if (!Value(parser, name, text, error)) return false;
    if (text.isEmpty()) return true;
    time = ParseTimeText(text);
    if (!time) error = QStringLiteral("--%1: '%2' is not a time.").arg(QLatin1String(name), text);
    return time.has_value();
}

bool ParseReportOptions(const QCommandLineParser& parser, TCtlOptions& o, QString& error) {
    QString language;
    if (!Value(parser, "pdf", o.PdfFile, error) || !Value(parser, "html", o.HtmlFile, error) ||
        !Value(parser, "remark", o.Remark, error) || !Value(parser, "language", language, error))
        return false;
    // Only "en" or "ru" changes English; without --language the field keeps the value it already
    // had.
    if (language == QLatin1String("en") || language == QLatin1String("ru"))
        o.English = language == QLatin1String("en");
    else if (!language.isEmpty()) {
        error = QStringLiteral("--language takes ru or en, not '%1'.").arg(language);
        return false;
    }
    // Device is set only by a valid --device, which ParseHistoryOptions reads before calling this.
    if (!o.Device || (o.PdfFile.isEmpty() && o.HtmlFile.isEmpty())) {
        error = QStringLiteral("report needs --device HEX and --pdf FILE or --html FILE.");
        return false;
    }
    // Equal ends are refused as well: --from 100 --to 100 fails, while --to 101 passes.
    if (o.From && o.To && *o.To <= *o.From) {
        error = QStringLiteral("report: --to must come after --from.");
        return false;
    }
    return true;
}

} // namespace

bool ParseHistoryOptions(const QCommandLineParser& parser, TCtlOptions& o, QString& error) {
    const bool records = o.Command == QLatin1String("history records");
    const bool report = o.Command == QLatin1String("report");
    QString device, kind;
    // Report defines no --csv option, so --csv is not read for it.
    if (!Value(parser, "device", device, error) || !Time(parser, "from", o.From, error) ||
        !Time(parser, "to", o.To, error) || (!report && !Value(parser, "csv", o.CsvFile, error)))
        return false;
    if (!device.isEmpty()) {
        uint8_t a[3];
        if (!ParseAddressText(device.toStdString(), a)) {
            error = QStringLiteral("--device: ") +
                    QString::fromStdString(InvalidIntegerMessage(device.toStdString()));
            return false;
        }
        // The three address bytes become one number with the first byte highest: 0x12, 0x34 and
        // 0x56 give 0x123456.
        o.Device = uint32_t(a[0]) << 16 | uint32_t(a[1]) << 8 | a[2];
    }
    if (report) return ParseReportOptions(parser, o, error);
    // Every command reaching this point other than history records needs the device, both ends of
    // the period and a CSV file.
    if (!records) {
        if (!o.Device || !o.From || !o.To || o.CsvFile.isEmpty()) {
            error = QStringLiteral("history readings needs --device HEX, --from T, --to T and "
                                   "--csv FILE.");
            return false;
        }
        return true;
    }
    if (!Value(parser, "kind", kind, error) || !Value(parser, "json", o.JsonFile, error) ||
        !Value(parser, "gpx", o.GpxFile, error) ||
        !Value(parser, "geojson", o.GeoJsonFile, error) ||
        !Value(parser, "kml", o.KmlFile, error) || !Value(parser, "n42", o.N42File, error))
        return false;
    // A fingerprint counts as an output on its own in the check below.
    o.Fingerprint = parser.isSet(QStringLiteral("fingerprint"));
    if (!kind.isEmpty()) {
        const QStringList kinds{"dose_rate", "activity", "beta_flux", "alpha_flux"};
        if (!kinds.contains(kind)) {
            error = QStringLiteral("--kind takes %1, not '%2'.").arg(kinds.join(", "), kind);
            return false;
        }
        // Kind is stored as the word's place in the list: dose_rate 0, activity 1, beta_flux 2,
        // alpha_flux 3.
        o.Kind = int(kinds.indexOf(kind));
    }
    // At least one file output or the fingerprint must be chosen.
    if (o.CsvFile.isEmpty() && o.JsonFile.isEmpty() && o.GpxFile.isEmpty() &&
        o.GeoJsonFile.isEmpty() && o.KmlFile.isEmpty() && o.N42File.isEmpty() && !o.Fingerprint) {
        error = QStringLiteral("history records needs --csv, --json, --gpx, --geojson, --kml or "
                               "--n42 FILE (- for standard output), or --fingerprint.");
        return false;
    }
    return true;
}
