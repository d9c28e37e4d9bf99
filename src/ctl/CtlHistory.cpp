// The records store's commands: what it holds per device, records across reads, readings,
// service events; a device's label; the integrity check.
#include "ctl/CtlSession.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

#include "base/IniFile.h"
#include "archive/N42Document.h"
#include "documents/RecordsFingerprint.h"
#include "documents/ServiceReport.h"
#include "format/Numbers.h"
#include "records/EventText.h"
#include "records/HistoryModel.h"
#include "store/StoreRun.h"

namespace {

// Local time with its offset from UTC.
QString TimeText(int64_t t) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(t);
    // Converting to its own offset makes the ISO text carry that offset: t = 0 on a PC at UTC+2
    // gives "1970-01-01T02:00:00+02:00".
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString OptionalTime(const std::optional<int64_t>& t) {
    // An absent time becomes an empty string, so its CSV cell is empty.
    return t ? TimeText(*t) : QString();
}

int StoreFailed(const TProblem& problem) {
    // Always ExitDeviceFailed, so a failed store call can be returned directly.
    PrintError(problem.English);
    return ExitDeviceFailed;
}

// The store of this run; without one, says why (unless opening it said so already).
bool HaveStore(const TCtlOptions& options) {
    if (RecordsStore) return true;
    // With --no-store the option is the reason; otherwise the build is blamed only when neither
    // --store nor HALVEX_STORE asked for a store.
    if (options.NoStore)
        PrintError(QStringLiteral("no records store in a run with --no-store"));
    else if (!StoreBuilt() && options.StoreFile.isEmpty() &&
             qEnvironmentVariable("HALVEX_STORE").isEmpty()) // else said when it was asked for
        PrintError(QStringLiteral("this build of Halvex keeps no records store"));
    return false;
}

// For a command that only reads the store (or labels a device it holds): a file that is not
// there is said and left unmade, rather than made empty.
bool StoreThere(const TCtlOptions& options) {
    // Only a path that should be a local file but is not is refused here, such as a mistyped
    // --store; this runs before OpenStore, so no empty file is made.
    const QString path = ChosenStorePath({options.NoStore, options.StoreFile, {}});
    if (path.isEmpty() || !StoreBuilt() || IsPostgresAddress(path) || AddressHasPassword(path) ||
        QFileInfo(path).isFile())
        return true; // opening says what is wrong with these
    PrintError(QStringLiteral("no store at %1").arg(path));
    return false;
}

// A field of a CSV line, quoted when it holds what a CSV reader would split on.
QString CsvField(const QString& text) {
    // Quotes a field holding a double quote, comma, CR, LF or tab, or beginning or ending with
    // whitespace, and doubles its quotes: x,y becomes "x,y", and he said "hi" becomes "he said
    // ""hi""".
    static const QRegularExpression special(QStringLiteral("[\",\r\n\t]|^\\s|\\s$"));
    if (!text.contains(special)) return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The same before the store is opened (store push opens its own connections).
bool HaveStoreChoice(const QString& path) {
    // An empty chosen path is taken to mean --no-store.
    if (!path.isEmpty() && StoreBuilt()) return true;
    PrintError(path.isEmpty() ? QStringLiteral("no records store in a run with --no-store")
                              : QStringLiteral("this build of Halvex keeps no records store"));
    return false;
}

// A value the device sent as no number is an empty cell, never a zero; the others as it sent
// them, moved `places` (6: Sv to uSv).
QString MeasuredText(double value, int places = 0) {
    // NaN or infinity gives an empty cell; places defaults to 0, for values printed as sent.
    return std::isfinite(value) ? QString::fromStdString(SentNumberText(value, places)) : QString();
}

QString DeviceTimeText(int seconds) {
    // A negative count gives an empty cell; 3725 gives "01:02:05". Hours are not wrapped at 24.
    if (seconds < 0) return QString();
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// An event's time in the offset from UTC that the PC had then.
QString EventTimeText(int64_t t, int offset) {
    // The event's stored offset is used rather than the PC's offset today, so a time written in
    // summer keeps its summer offset.
    return QDateTime::fromSecsSinceEpoch(t, Qt::OffsetFromUTC, offset).toString(Qt::ISODate);
}

// The machine's fields of an event: its details as stored, an alarm's start and end as times,
// and what a settings write changed, old and new.
QJsonObject EventJson(const TStoredEvent& e, const QString& time) {
    // Details that do not parse as a JSON object give an empty object, and the other fields are
    // still written.
    QJsonObject details = QJsonDocument::fromJson(e.Event.Details.toUtf8()).object();
    QJsonObject o{{"time", time},
                  {"device", e.Device},
                  {"kind", e.Event.Kind},
                  {"ok", e.Event.Ok},
                  {"result", EventResult(e.Event)},
                  {"text", EventSentence(e.Event, true)}};
    // An alarm's start and end numbers are replaced by times in the event's offset; a key that is
    // absent stays absent.
    if (e.Event.Kind == QLatin1String("alarm"))
        for (const char* key : {"start", "end"})
            if (details.contains(QLatin1String(key)))
                details.insert(
                    QLatin1String(key),
                    EventTimeText(details.value(QLatin1String(key)).toInteger(), e.Offset));
    if (e.Event.Kind == QLatin1String("settings")) {
        QJsonArray changes;
        // Each change becomes an object with key, old and new.
        for (const TSettingChange& c : SettingChanges(details))
            changes.append(QJsonObject{{"key", c.Key}, {"old", c.Old}, {"new", c.New}});
        o.insert(QStringLiteral("changes"), changes);
    }
    // Inserted last, so the details carry any times put in above.
    o.insert(QStringLiteral("details"), details);
    return o;
}

} // namespace

// With no --device every run passes. Otherwise the address must be a device's current one; if it
// is only among a device's earlier addresses, the error names where that device is now.
bool TCtl::KnownDevice() {
    if (!Options.Device) return true;
    std::vector<TStoredDevice> devices;
    TProblem problem;
    // The comma operator prints the store's problem and then returns false.
    if (!RecordsStore->Devices(devices, problem)) return StoreFailed(problem), false;
    const QString hex = AddressHex(*Options.Device);
    QString movedTo;
    for (const TStoredDevice& d : devices) {
        if (d.Address == hex) return true;
        if (d.Addresses.contains(hex)) movedTo = d.Address;
    }
    PrintError(
        movedTo.isEmpty()
            ? QStringLiteral("--device %1: the store holds no device at this address").arg(hex)
            : QStringLiteral("--device %1: the device once there is at %2 now").arg(hex, movedTo));
    return false;
}

int TCtl::HistoryDevices() {
    // StoreThere runs before OpenStore so that a missing file is not created, and HaveStore after
    // it, since opening is what makes RecordsStore.
    if (!StoreThere(Options)) return ExitDeviceFailed;
    OpenStore();
    if (!HaveStore(Options)) return ExitDeviceFailed;
    std::vector<TStoredDevice> devices;
    TProblem problem;
    if (!RecordsStore->Devices(devices, problem)) return StoreFailed(problem);
    // Absent times and offsets become JSON null rather than empty strings.
    if (Options.Json) {
        QJsonArray list;
        for (const TStoredDevice& d : devices)
            list.append(QJsonObject{
                {"address", d.Address},
                {"label", d.Label},
                {"addresses", QJsonArray::fromStringList(d.Addresses)},
                {"first_seen", TimeText(d.FirstSeen)},
                {"last_seen", TimeText(d.LastSeen)},
                {"records", qint64(d.Records)},
                {"last_complete_read",
                 d.LastCompleteRead ? QJsonValue(TimeText(*d.LastCompleteRead)) : QJsonValue()},
                {"last_clock_offset_s",
                 d.LastClockOffset ? QJsonValue(qint64(*d.LastClockOffset)) : QJsonValue()}});
        Print(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
        return ExitOk;
    }
    // Rows end in CR LF; a device's earlier addresses share one field, quoted by CsvField because
    // they are joined with commas.
    Print(QStringLiteral("address,label,addresses,first_seen,last_seen,records,"
                         "last_complete_read,last_clock_offset_s\r\n"));
    for (const TStoredDevice& d : devices)
        Print(QStringList{CsvField(d.Address), CsvField(d.Label),
                          CsvField(d.Addresses.join(QLatin1Char(','))), TimeText(d.FirstSeen),
                          TimeText(d.LastSeen), QString::number(d.Records),
                          OptionalTime(d.LastCompleteRead),
                          d.LastClockOffset ? QString::number(*d.LastClockOffset) : QString()}
                  .join(QLatin1Char(',')) +
              QStringLiteral("\r\n"));
    return ExitOk;
}

int TCtl::HistoryRecords() {
    if (!StoreThere(Options)) return ExitDeviceFailed;
    OpenStore();
    if (!HaveStore(Options)) return ExitDeviceFailed;
    if (!KnownDevice()) return ExitDeviceFailed;
    TRecordFilter filter;
    filter.Address = Options.Device;
    filter.From = Options.From;
    filter.To = Options.To;
    filter.Kind = Options.Kind;
    std::vector<TStoredRecord> stored;
    TProblem problem;
    if (!RecordsStore->Records(filter, stored, problem)) return StoreFailed(problem);
    int status = ExitOk;
    const std::pair<const QString*, TExportFormat> outputs[] = {
        {&Options.CsvFile, TExportFormat::Csv},
        {&Options.JsonFile, TExportFormat::Json},
        {&Options.GpxFile, TExportFormat::Gpx},
        {&Options.GeoJsonFile, TExportFormat::GeoJson},
        {&Options.KmlFile, TExportFormat::Kml}};
    // Each requested format is written independently; a failed write sets the status but the rest
    // are still written.
    for (const auto& [path, format] : outputs) {
        if (path->isEmpty()) continue;
        int skipped = 0;
        const std::string content = ExportStoredRecords(format, stored, skipped);
        if (skipped > 0)
            PrintError(QStringLiteral("%1 records with coordinates left out of %2: impossible "
                                      "date or coordinates")
                           .arg(skipped)
                           .arg(*path));
        if (!WriteOutput(*path, content)) status = ExitDeviceFailed;
    }
    if (!Options.N42File.isEmpty()) {
        // A document describes one instrument.
        for (const TStoredRecord& r : stored)
            if (r.Device != stored.front().Device) {
                PrintError(QStringLiteral("--n42 describes one unit: the records are of %1 and "
                                          "%2; give --device")
                               .arg(stored.front().Device, r.Device));
                return ExitUsage;
            }
        TN42Written written;
        // The address is passed only with --device; otherwise an empty string.
        const std::string content = N42Records(
            ExportRecordsOf(stored),
            Options.Device ? AddressHex(*Options.Device).toStdString() : std::string(), &written);
        // Records with no element and records with an impossible date or value are both counted as
        // left out: 3 of 10 with 1 bad date means two had no element.
        if (written.NoElement + written.NoDate > 0)
            PrintError(QStringLiteral("%1 of %2 records left out of %3 (activity and flux have no "
                                      "element there; %4 with an impossible date or value)")
                           .arg(written.NoElement + written.NoDate)
                           .arg(stored.size())
                           .arg(Options.N42File)
                           .arg(written.NoDate));
        if (!WriteOutput(Options.N42File, content)) status = ExitDeviceFailed;
    }
    // Printed to standard output after the files are written.
    if (Options.Fingerprint) Print(RecordsFingerprint(stored) + QLatin1Char('\n'));
    return status;
}

int TCtl::HistoryReadings() {
    if (!StoreThere(Options)) return ExitDeviceFailed;
    OpenStore();
    if (!HaveStore(Options)) return ExitDeviceFailed;
    if (!KnownDevice()) return ExitDeviceFailed;
    std::vector<TReadingRow> rows;
    TProblem problem;
    // Needs --device, --from and --to all set, since the three optionals are dereferenced here.
    if (!RecordsStore->Readings(*Options.Device, *Options.From, *Options.To, rows, problem))
        return StoreFailed(problem);
    std::string csv = "pc_time,device_time,dose_rate_uSv_h,dose_uSv,uncertainty_percent,status,"
                      "accumulation_s\r\n";
    // The first arg call takes five strings together; status and accumulation are numbers and go
    // in by their own calls.
    for (const TReadingRow& r : rows)
        csv +=
            QStringLiteral("%1,%2,%3,%4,%5,%6,%7\r\n")
                .arg(TimeText(r.PcTime), DeviceTimeText(r.DeviceTime), MeasuredText(r.DoseRate, 6),
                     MeasuredText(r.Dose, 6), MeasuredText(r.Uncertainty))
                .arg(r.Status)
                .arg(r.Accumulation)
                .toStdString();
    return WriteOutput(Options.CsvFile, csv) ? ExitOk : ExitDeviceFailed;
}

int TCtl::HistoryEvents() {
    if (!StoreThere(Options)) return ExitDeviceFailed;
    OpenStore();
    if (!HaveStore(Options)) return ExitDeviceFailed;
    if (!KnownDevice()) return ExitDeviceFailed;
    std::vector<TStoredEvent> events;
    TProblem problem;
    if (!RecordsStore->Events(events, problem, {Options.Device, Options.From, Options.To}))
        return StoreFailed(problem);
    QJsonArray list;
    std::string csv = "time,device,kind,result,details\r\n";
    for (const TStoredEvent& e : events) {
        // The kind filter is applied here, after the store has filtered by device and time.
        if (!Options.EventKind.isEmpty() && e.Event.Kind != Options.EventKind) continue;
        const QString time = EventTimeText(e.Event.PcTime, e.Offset);
        if (!Options.Json) {
            csv += QStringList{time, e.Device, e.Event.Kind, EventResult(e.Event),
                               CsvField(EventSentence(e.Event, true))}
                       .join(QLatin1Char(','))
                       .toStdString() +
                   "\r\n";
            continue;
        }
        list.append(EventJson(e, time));
    }
    if (Options.Json) Print(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
    // JSON was printed above; the CSV goes to standard output through WriteOutput, as raw bytes
    // that keep its CR LF.
    return Options.Json || WriteOutput(QStringLiteral("-"), csv) ? ExitOk : ExitDeviceFailed;
}

int TCtl::DeviceLabel() {
    if (!StoreThere(Options)) return ExitDeviceFailed;
    OpenStore();
    if (!HaveStore(Options)) return ExitDeviceFailed;
    TProblem problem;
    // Needs --device set and a label in the second operand.
    return RecordsStore->SetLabel(*Options.Device, Options.Operands[1], problem)
               ? ExitOk
               : StoreFailed(problem);
}

int TCtl::StoreCheck() {
    if (!StoreThere(Options)) return ExitDeviceFailed;
    OpenStore();
    const QString path = ChosenStorePath({Options.NoStore, Options.StoreFile, {}});
    // A file the store could not open: what SQLite's own check finds in it.
    if (!RecordsStore && StoreBuilt() && !path.isEmpty() && !IsPostgresAddress(path) &&
        QFileInfo(path).isFile()) {
        QStringList damage;
        SqliteIntegrity(path, damage);
        if (!damage.isEmpty())
            Print(QStringLiteral("damaged:\n") + damage.join(QLatin1Char('\n')) +
                  QLatin1Char('\n'));
        return ExitDeviceFailed;
    }
    if (!HaveStore(Options)) return ExitDeviceFailed;
    QStringList damage;
    std::vector<std::pair<QString, int64_t>> counts;
    TProblem problem;
    // Prints the verdict, then one tab-separated count per table; any damage makes the status a
    // failure.
    if (!RecordsStore->Check(damage, counts, problem)) return StoreFailed(problem);
    Print(damage.isEmpty()
              ? QStringLiteral("integrity ok\n")
              : QStringLiteral("damaged:\n") + damage.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    for (const auto& [table, count] : counts)
        Print(QStringLiteral("%1\t%2\n").arg(table).arg(count));
    return damage.isEmpty() ? ExitOk : ExitDeviceFailed;
}

int TCtl::StorePush() {
    // Works on the chosen paths alone and opens no store of this run; PushToShare makes its own
    // connections.
    const TStoreChoice choice{Options.NoStore, Options.StoreFile, Options.ShareUrl};
    const QString local = ChosenStorePath(choice), server = ChosenShare(choice);
    if (!HaveStoreChoice(local)) return ExitDeviceFailed;
    if (server.isEmpty()) {
        PrintError(QStringLiteral("store push needs --share URL or HALVEX_SHARE"));
        return ExitDeviceFailed;
    }
    TPushCounts counts;
    TProblem problem;
    const bool ok = PushToShare(local, server, counts, problem);
    // The counts are printed even when the push failed, showing how far it got.
    Print(QStringLiteral("%1 rows sent, %2 already there\n").arg(counts.Sent).arg(counts.Already));
    return ok ? ExitOk : StoreFailed(problem);
}

int TCtl::StoreStatus() {
    if (!StoreThere(Options)) return ExitDeviceFailed;
    OpenStore();
    if (!HaveStore(Options)) return ExitDeviceFailed;
    std::vector<std::pair<QString, int64_t>> rows;
    TProblem problem;
    if (!RecordsStore->Unpushed(rows, problem)) return StoreFailed(problem);
    const QString server = ChosenShare({Options.NoStore, Options.StoreFile, Options.ShareUrl});
    Print(QStringLiteral("not yet pushed%1:\n")
              .arg(server.isEmpty() ? QString() : QStringLiteral(" to ") + MaskedAddress(server)));
    // The total line sums the counts of every table listed.
    int64_t total = 0;
    for (const auto& [table, count] : rows) {
        Print(QStringLiteral("%1\t%2\n").arg(table).arg(count));
        total += count;
    }
    Print(QStringLiteral("total\t%1\n").arg(total));
    return ExitOk;
}

int TCtl::StoreInit() {
    // No StoreThere check: opening is what creates the store and its schema.
    OpenStore();
    if (!HaveStore(Options)) return ExitDeviceFailed;
    // Opening made the schema; a store of a newer program was told and is left as it is.
    if (RecordsStore->ReadOnly()) return ExitDeviceFailed;
    Print(QStringLiteral("records store ready: %1\n")
              .arg(ChosenStorePath({Options.NoStore, Options.StoreFile, {}})));
    return ExitOk;
}

int TCtl::Report() {
    OpenStore();
    if (!HaveStore(Options)) return ExitDeviceFailed;
    TReportData data;
    TProblem problem;
    // Needs --device set; From and To are passed as optionals.
    if (!GatherReport(*RecordsStore, *Options.Device, Options.From, Options.To, data, problem))
        return StoreFailed(problem);
    data.Remark = Options.Remark;
    // The program's language, as prog.ini keeps it, unless the command line names one.
    const int32_t language = IniReadInteger(QStringLiteral("prog.ini"), QStringLiteral("Common"),
                                            QStringLiteral("Language"), 1);
    // Only the low byte decides: 1 means English, while 0 and 0x100 mean not; a language named on
    // the command line overrides the file.
    data.English = Options.English.value_or((language & 0xFF) != 0);
    // Made once and shared by the PDF and the HTML report.
    const TReportPictures pictures = ReportPictures(data);
    int status = ExitOk;
    // Each report is written independently; a failed write sets the status but the other is still
    // attempted.
    if (!Options.PdfFile.isEmpty() &&
        !WriteOutput(Options.PdfFile, ReportPdfFile(data, pictures).toStdString()))
        status = ExitDeviceFailed;
    if (!Options.HtmlFile.isEmpty() &&
        !WriteOutput(Options.HtmlFile, ReportHtmlFile(data, pictures).toStdString()))
        status = ExitDeviceFailed;
    return status;
}
