/*
 * Parses halvexctl's command line into TCtlOptions and builds its help and version text.
 * ParseCtlOptions parses twice. The first pass uses only the global options, to catch help and
 * version and to find the command's words in the Commands table. The second pass adds that
 * command's own options, so any option foreign to the command fails the parse. It then checks
 * operand counts and the global values, and reads each command's options, handing the history and
 * report ones to ParseHistoryOptions. A misspelt command gets a message from CommandSuggestion,
 * which compares spellings with EditDistance.
 */
#include "ctl/CtlOptions.h"

#include <QCommandLineParser>
#include <algorithm>
#include <vector>

#include "app/ProgramOptions.h"
#include "ctl/CtlHistoryOptions.h"
#include "records/EventText.h"
#include "link/Address.h"
#include "publish/MqttAddress.h"
#include "publish/PublishSession.h"
#include "store/StoreRun.h"

namespace {

// Without a value name the option is a flag; with one, Qt expects a value after it.
QCommandLineOption Option(const char* name, const char* help, const char* value = nullptr) {
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                              value ? QString::fromLatin1(value) : QString());
}

// Both passes of ParseCtlOptions and the help text call this, so the global options are accepted
// alongside any command.
void DefineGlobalOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and exit.")));
    parser.addOption(Option("port",
                            "Use COMN (1..255); without it the ports are searched as the "
                            "program does at start-up.",
                            "N"));
    parser.addOption(
        Option("address", "Link address of the console unit (default 03C8FD).", "HEX"));
    parser.addOption(Option("wire-log",
                            "Append every exchange with the console unit to FILE: time, "
                            "direction and the bytes in hex.",
                            "FILE"));
    parser.addOption(Option("store", StoreOptionHelp(), "FILE"));
    parser.addOption(Option("share", ShareOptionHelp(), "URL"));
    parser.addOption(Option("no-store", "Keep no records of this run in the records store."));
    parser.addOption(Option("mqtt", MqttOptionHelp(), "URL"));
    parser.addOption(Option("mqtt-password-file", MqttPasswordOptionHelp(), "FILE"));
}

// A command's name is one or two words. MinOperands and MaxOperands bound how many arguments may
// follow those words, and ParseCtlOptions checks them.
struct TCommand {
    const char* Name;
    int MinOperands, MaxOperands;
};

// No name's words begin another name's words, so the leading words of a command line match at most
// one entry. CommandSuggestion lists near names in this table's order.
const TCommand Commands[] = {
    {"ports", 0, 0},           {"probe", 0, 0},           {"status", 0, 0},
    {"watch", 0, 0},           {"archive read", 0, 0},    {"archive erase", 0, 0},
    {"settings get", 0, 0},    {"settings set", 1, 99},   {"address get", 0, 0},
    {"address set", 2, 2},     {"clock sync", 0, 0},      {"clock show", 0, 0},
    {"history devices", 0, 0}, {"history records", 0, 0}, {"history readings", 0, 0},
    {"history events", 0, 0},  {"device label", 2, 2},    {"store check", 0, 0},
    {"store push", 0, 0},      {"store status", 0, 0},    {"store init", 0, 0},
    {"spectrum", 0, 0},        {"report", 0, 0},
    {"mqtt forget", 1, 1},
};

// The options of one command, besides the global ones.
void DefineCommandOptions(const QString& command, QCommandLineParser& parser) {
    // status, settings get, history devices and history events print JSON on --json; history
    // events also gets the kind and period filters.
    if (command == QLatin1String("status") || command == QLatin1String("settings get") ||
        command == QLatin1String("history devices") || command == QLatin1String("history events")) {
        parser.addOption(Option("json", "Machine-readable output."));
        if (command == QLatin1String("history events")) {
            parser.addOption(
                Option("kind", "alarm, settings, address, clock, dose_reset or erase.", "K"));
            DefinePeriodOptions(parser);
        }
    } else if (command == QLatin1String("history records") ||
               command == QLatin1String("history readings")) {
        // records and readings share the period and --csv; only records gets the other formats,
        // --kind and --fingerprint.
        DefinePeriodOptions(parser);
        parser.addOption(Option("csv", "Write CSV to FILE (- for standard output).", "FILE"));
        if (command == QLatin1String("history records")) {
            parser.addOption(Option("kind", "dose_rate, activity, beta_flux or alpha_flux.", "K"));
            parser.addOption(Option("json", "Write JSON to FILE.", "FILE"));
            parser.addOption(Option("gpx", "Write GPX to FILE.", "FILE"));
            parser.addOption(Option("geojson", "Write GeoJSON to FILE.", "FILE"));
            parser.addOption(Option("kml", "Write KML to FILE.", "FILE"));
            parser.addOption(Option("n42",
                                    "Write the dose-rate records of one unit as N42 XML "
                                    "to FILE.",
                                    "FILE"));
            parser.addOption(Option("fingerprint", "Print the SHA-256 of the records in the "
                                                   "order of the device's reads."));
        }
    } else if (command == QLatin1String("watch")) {
        parser.addOption(Option("count", "Stop after N lines.", "N"));
        parser.addOption(Option("header", "Begin with a CSV header row."));
    } else if (command == QLatin1String("spectrum")) {
        parser.addOption(Option("n42", "Write the spectrum as N42 XML to FILE.", "FILE"));
        parser.addOption(Option("count", "Sum the spectrum over N readings (default 1).", "N"));
    } else if (command == QLatin1String("report")) {
        DefinePeriodOptions(parser);
        parser.addOption(Option("pdf", "Write the report as PDF to FILE.", "FILE"));
        parser.addOption(Option("html", "Write the report as HTML to FILE.", "FILE"));
        parser.addOption(Option("remark", "The operator's remark printed in the report.", "TEXT"));
        parser.addOption(Option("language",
                                "ru or en (default: the program's language in "
                                "prog.ini, else en).",
                                "L"));
    } else if (command == QLatin1String("ports"))
        parser.addOption(Option("present", "Only the ports whose device exists."));
    else if (command == QLatin1String("archive read")) {
        parser.addOption(Option("csv", "Write the archive as CSV to FILE.", "FILE"));
        parser.addOption(Option("json", "Write the archive as JSON to FILE.", "FILE"));
        parser.addOption(
            Option("gpx", "Write the records with coordinates as GPX to FILE.", "FILE"));
        parser.addOption(Option("txt", "Append the records to archive.txt."));
        parser.addOption(
            Option("accept-errors", "Write the files also after a read that cannot be trusted."));
    } else if (command == QLatin1String("archive erase")) {
        parser.addOption(Option("yes", "Really erase."));
        parser.addOption(Option("force", "Erase even records the records store does not hold."));
    }
}

// The value of an option given once; a repeated one is a mistake worth saying.
bool SingleValue(const QCommandLineParser& parser, const char* name, QString& value,
                 QString& error) {
    const QStringList values = parser.values(QString::fromLatin1(name));
    // An absent option leaves value as the caller set it, so defaults survive.
    if (values.isEmpty()) return true;
    if (values.size() > 1) {
        error = QStringLiteral("--%1 is given more than once.").arg(QLatin1String(name));
        return false;
    }
    value = values.first();
    // An empty value such as --port= is refused.
    if (value.isEmpty()) {
        error = QStringLiteral("--%1 needs a value.").arg(QLatin1String(name));
        return false;
    }
    return true;
}

// Letters to change, add or drop to turn one word into the other.
int EditDistance(const QString& a, const QString& b) {
    // Keeps a single row of the usual table, where row[j] is the distance from the first i letters
    // of a to the first j of b. The starting row 0..|b| is the cost of adding each letter.
    std::vector<int> row(size_t(b.size()) + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        // diagonal holds the previous row's value at j-1, the base cost for keeping or changing
        // the current letter.
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            // The smallest of dropping a letter, adding one, or changing one. "recrods" against
            // "records" comes to 2, because each of the two swapped letters counts as a change.
            row[size_t(j)] = std::min(
                {above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

// "a, b or c".
QString OneOf(const QStringList& list) {
    // An empty list gives an empty string and one entry comes back as it is; three entries give
    // "a, b or c".
    if (list.size() < 2) return list.value(0);
    return list.mid(0, list.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           list.last();
}

// The message for words that name no command: the nearest commands by spelling ("history
// recrods" -> "history records"); a group's first word alone, or followed by a word near none of
// its commands, gets the group's commands ("archive" -> "archive read or archive erase").
QString CommandSuggestion(const QStringList& words) {
    // Only the first two words are quoted, since no command name has more.
    const QString given = words.mid(0, 2).join(QLatin1Char(' '));
    QStringList begun, near;
    for (const TCommand& c : Commands) {
        const QString name = QString::fromLatin1(c.Name);
        // begun collects the commands of the group named by the first word, e.g. archive read and
        // archive erase for "archive".
        if (name.startsWith(words[0] + QLatin1Char(' '))) begun << name;
    }
    int best = 3; // further than two letters off is no suggestion
    for (const TCommand& c : Commands) {
        const QString name = QString::fromLatin1(c.Name);
        const QStringList parts = name.split(QLatin1Char(' '));
        // A group's first word spelt right: only its own commands are near.
        if (!begun.isEmpty() && !begun.contains(name)) continue;
        // The given words are cut to as many as the command name has, so "stauts x" is compared as
        // "stauts" against "status", which is 2 away.
        const int d = EditDistance(words.mid(0, parts.size()).join(QLatin1Char(' ')), name);
        // Ties keep every command at that distance, in table order.
        if (d < best) {
            best = d;
            near = QStringList{name};
        } else if (d == best) {
            near << name;
        }
    }
    // A group's first word given alone is never treated as a misspelling; it falls through to the
    // "incomplete" message.
    if (!near.isEmpty() && (begun.isEmpty() || words.size() > 1))
        return QStringLiteral("Unknown command '%1'; did you mean %2?").arg(given, OneOf(near));
    if (begun.isEmpty()) return QStringLiteral("Unknown command '%1'.").arg(given);
    // "archive foo" gives "Unknown command 'archive foo'; archive takes archive read or archive
    // erase.", and "archive" alone gives "'archive' is incomplete: archive read or archive
    // erase.".
    return words.size() > 1 ? QStringLiteral("Unknown command '%1'; %2 takes %3.")
                                  .arg(given, words[0], OneOf(begun))
                            : QStringLiteral("'%1' is incomplete: %2.").arg(given, OneOf(begun));
}

} // namespace

bool ParseCtlOptions(const QStringList& arguments, TCtlOptions& options, QString& error) {
    // First pass: the global options and the command's words; whatever follows the first word
    // belongs to the command, whose options are only known once it is.
    QCommandLineParser first;
    DefineGlobalOptions(first);
    // After the first positional argument every argument is taken as positional, so options that
    // only the command defines do not fail this pass.
    first.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!first.parse(arguments)) {
        error = first.errorText();
        return false;
    }
    TCtlOptions o;
    o.Help = first.isSet(QStringLiteral("help"));
    o.Version = first.isSet(QStringLiteral("version"));
    // Help and version need no command, so they return before any other check.
    if (o.Help || o.Version) {
        options = o;
        return true;
    }
    QStringList words;
    // Options after the command come back here as positional text; dropping those that begin with
    // '-' leaves the words. Only the leading words are matched against names, so an option value
    // left among them does not matter.
    for (const QString& a : first.positionalArguments())
        if (!a.startsWith(QLatin1Char('-'))) words << a;
    if (words.isEmpty()) {
        error = QStringLiteral("No command given.");
        return false;
    }
    const TCommand* command = nullptr;
    for (const TCommand& c : Commands) {
        const QStringList name = QString::fromLatin1(c.Name).split(QLatin1Char(' '));
        // Compares as many leading words as the name has: "history records out" matches "history
        // records".
        if (words.mid(0, name.size()) == name) command = &c;
    }
    if (!command) {
        // The suggestion message takes the place of a parse error.
        error = CommandSuggestion(words);
        return false;
    }
    o.Command = QString::fromLatin1(command->Name);

    QCommandLineParser second;
    // The second parser reads all the arguments again with the command's options known, in Qt's
    // default mode, where options may stand anywhere.
    DefineGlobalOptions(second);
    DefineCommandOptions(o.Command, second);
    if (!second.parse(arguments)) {
        error = second.errorText();
        return false;
    }
    // Operands are what follows the command's words: "address set module1 0A0B0C" skips two words
    // and leaves module1 and 0A0B0C.
    o.Operands = second.positionalArguments().mid(o.Command.count(QLatin1Char(' ')) + 1);
    if (o.Operands.size() < command->MinOperands || o.Operands.size() > command->MaxOperands) {
        // With too many operands the message names the last one: "probe x" gives "Unexpected
        // argument 'x'.".
        error = o.Operands.size() < command->MinOperands
                    ? QStringLiteral("'%1' needs more operands.").arg(o.Command)
                    : QStringLiteral("Unexpected argument '%1'.").arg(o.Operands.last());
        return false;
    }

    QString port, address, count;
    if (!SingleValue(second, "port", port, error) ||
        !SingleValue(second, "address", address, error) ||
        !SingleValue(second, "wire-log", o.WireLog, error))
        return false;
    // The port is checked only when given; ParsePortOption fills o.Port.
    if (!port.isEmpty() && !ParsePortOption(port, o.Port, error)) return false;
    if (!SingleValue(second, "store", o.StoreFile, error) ||
        !SingleValue(second, "share", o.ShareUrl, error))
        return false;
    if (!SingleValue(second, "mqtt", o.MqttUrl, error) ||
        !SingleValue(second, "mqtt-password-file", o.MqttPasswordFile, error))
        return false;
    TMqttTarget target;
    // The broker address is parsed here only to refuse a bad --mqtt early; target is not kept.
    if (!o.MqttUrl.isEmpty() && !ParseMqttAddress(o.MqttUrl, target, error)) {
        error = QStringLiteral("--mqtt: ") + error;
        return false;
    }
    o.NoStore = second.isSet(QStringLiteral("no-store"));
    // --no-store cannot be combined with naming a store or a shared server.
    if (o.NoStore && (!o.StoreFile.isEmpty() || !o.ShareUrl.isEmpty())) {
        error = QStringLiteral("--store and --share exclude --no-store.");
        return false;
    }
    // The message shows the address as MaskedAddress renders it, not as it was typed.
    if (!o.ShareUrl.isEmpty() && !IsPostgresAddress(o.ShareUrl)) {
        error = QStringLiteral("--share takes a postgresql:// address, not '%1'.")
                    .arg(MaskedAddress(o.ShareUrl));
        return false;
    }
    // ParseAddressText writes straight into o.Address; an absent --address leaves the field as it
    // was.
    if (!address.isEmpty() && !ParseAddressText(address.toStdString(), o.Address)) {
        error = QStringLiteral("--address: ") +
                QString::fromStdString(InvalidIntegerMessage(address.toStdString())) +
                QLatin1Char('.');
        return false;
    }
    // --present is defined only for ports, so it is read only there.
    o.Present = o.Command == QLatin1String("ports") && second.isSet(QStringLiteral("present"));
    if (o.Command == QLatin1String("watch")) {
        o.Header = second.isSet(QStringLiteral("header"));
        if (!SingleValue(second, "count", count, error)) return false;
        // Without --count, Count keeps its default, and watch's loop stops on a count only when
        // Count is not 0.
        if (!count.isEmpty()) {
            bool ok = false;
            o.Count = count.toInt(&ok);
            // toInt fails on text that is not a number and on overflow; zero and negative numbers
            // such as "0" or "-3" are refused too.
            if (!ok || o.Count < 1) {
                error = QStringLiteral("--count: '%1' is not a number of lines.").arg(count);
                return false;
            }
        }
    } else if (o.Command == QLatin1String("archive read")) {
        if (!SingleValue(second, "csv", o.CsvFile, error) ||
            !SingleValue(second, "json", o.JsonFile, error) ||
            !SingleValue(second, "gpx", o.GpxFile, error))
            return false;
        o.Txt = second.isSet(QStringLiteral("txt"));
        o.AcceptErrors = second.isSet(QStringLiteral("accept-errors"));
        // archive read must write somewhere: at least one file or --txt.
        if (o.CsvFile.isEmpty() && o.JsonFile.isEmpty() && o.GpxFile.isEmpty() && !o.Txt) {
            error = QStringLiteral("archive read needs --csv FILE, --json FILE, --gpx FILE or "
                                   "--txt.");
            return false;
        }
    } else if (o.Command == QLatin1String("spectrum")) {
        if (!SingleValue(second, "n42", o.N42File, error) ||
            !SingleValue(second, "count", count, error))
            return false;
        // spectrum takes a single reading unless --count asks for more.
        o.Count = 1;
        if (!count.isEmpty()) {
            bool ok = false;
            o.Count = count.toInt(&ok);
            if (!ok || o.Count < 1) {
                error = QStringLiteral("--count: '%1' is not a number of readings.").arg(count);
                return false;
            }
        }
        if (o.N42File.isEmpty()) {
            error = QStringLiteral("spectrum needs --n42 FILE (- for standard output).");
            return false;
        }
    } else if (o.Command == QLatin1String("archive erase")) {
        o.Yes = second.isSet(QStringLiteral("yes"));
        o.Force = second.isSet(QStringLiteral("force"));
        // Without --yes the erase is refused, whatever --force says.
        if (!o.Yes) {
            error = QStringLiteral("archive erase needs --yes: the records cannot be recovered.");
            return false;
        }
    } else if (o.Command == QLatin1String("history records") ||
               o.Command == QLatin1String("history readings") ||
               o.Command == QLatin1String("report") ||
               o.Command == QLatin1String("history events")) {
        // ParseHistoryOptions reads the device, period and outputs for all four commands; history
        // events then adds its own --kind, checked against EventKinds.
        if (!ParseHistoryOptions(second, o, error)) return false;
        if (o.Command == QLatin1String("history events")) {
            if (!SingleValue(second, "kind", o.EventKind, error)) return false;
            if (!o.EventKind.isEmpty() && !EventKinds().contains(o.EventKind)) {
                error = QStringLiteral("--kind takes %1, not '%2'.")
                            .arg(EventKinds().join(QStringLiteral(", ")), o.EventKind);
                return false;
            }
        }
    } else if (o.Command == QLatin1String("status") || o.Command == QLatin1String("settings get") ||
               o.Command.startsWith(QLatin1String("history "))) {
        // Commands handled above never reach here, so this sets Json only for status, settings get
        // and history devices.
        o.Json = second.isSet(QStringLiteral("json"));
    } else if (o.Command == QLatin1String("device label") ||
               o.Command == QLatin1String("mqtt forget")) {
        uint32_t device = 0;
        // Both commands need at least one operand, so Operands[0] exists; ParseDeviceText parses
        // it and names the command in its message.
        if (!ParseDeviceText(o.Operands[0], o.Command, device, error))
            return false;
        o.Device = device;
    }
    // options is written only on success, so a failure leaves the caller's value as it was.
    options = o;
    return true;
}

// Qt's option list goes under a fixed usage line, followed by the commands, the time forms, the
// exit codes and then PortNamingHelp.
QString CtlUsage() {
    QCommandLineParser parser;
    DefineGlobalOptions(parser);
    parser.setApplicationDescription(
        QStringLiteral("Service tool for the console unit of the dosimeter system, without "
                       "windows."));
    // The parser's usage line names the program by the path it was started with.
    QString text = parser.helpText();
    // Keeps Qt's text from its first line break on, dropping only Qt's own usage line.
    text = QStringLiteral("Usage: halvexctl [options] COMMAND [arguments]") +
           text.mid(text.indexOf(QLatin1Char('\n')));
    text += QStringLiteral(
        "\nCommands:\n"
        "  ports [--present]          every port number, its device and whether it opens\n"
        "  probe                      find the console unit and print its port number\n"
        "  status [--json]            one reading: dose rate, dose, alarms, batteries ...\n"
        "  watch [--count N] [--header] CSV lines: PC time, device time, uSv/h, uSv\n"
        "                             (with --mqtt also published, as are archive read's)\n"
        "  archive read (--csv FILE | --json FILE | --gpx FILE | --txt) [--accept-errors]\n"
        "  archive erase --yes [--force]\n"
        "  settings get [--json]\n"
        "  settings set KEY=VALUE ... keys: dose_rate_threshold, dose_threshold,\n"
        "                             language (ru|en), sound, gps, auto_brightness (on|off),\n"
        "                             brightness (0-10), record (off|every_measurement|\n"
        "                             every_minute|every_hour), record_on_change (on|off),\n"
        "                             screens (comma list of main,short,search,spectrum,dose)\n"
        "  address get                the console unit's and both modules' addresses\n"
        "  address set module1|module2|console HEX\n"
        "  clock sync                 write the PC's time into the device clock\n"
        "  clock show                 device time of day minus the PC's, in seconds\n"
        "  history devices [--json]   every device in the records store\n"
        "  history records [--device HEX] [--from T] [--to T] [--kind K]\n"
        "                  (--csv F | --json F | --gpx F | --geojson F | --kml F |\n"
        "                   --n42 F) [--fingerprint]\n"
        "  history readings --device HEX --from T --to T --csv F\n"
        "  history events [--device HEX] [--from T] [--to T] [--kind K] [--json]\n"
        "                             alarms, settings, addresses, clock, dose resets,\n"
        "                             erases: CSV with a sentence each, or JSON\n"
        "  spectrum --n42 F [--count N]  the gamma spectrum, once or summed over N readings\n"
        "  report --device HEX [--from T] [--to T] (--pdf F | --html F) [--remark TEXT]\n"
        "                             the service report of one unit over a period\n"
        "  device label HEX TEXT      name the device at a console address\n"
        "  store check                integrity check and row counts of the records store\n"
        "  store push [--share URL]   send the shared server what it lacks of the store\n"
        "  store status               rows of the store not yet pushed to a shared server\n"
        "  store init --store URL     make the schema on a PostgreSQL server\n"
        "  mqtt forget HEX            take the device's Home Assistant entities back (--mqtt)\n"
        "\nTimes (T): 2026-12-12 (the whole day, local time), 2026-12-12T15:00[:30] (local),\n"
        "2026-12-12T15:00Z or 2026-12-12T15:00+03:00, or seconds since 1970.\n"
        "\nExit status: 0 success, 1 the device, the port, the store or the shared server "
        "failed, 2 usage error.\n");
    return text + PortNamingHelp();
}

QString CtlVersionText() {
    // QStringLiteral needs HALVEX_VERSION to expand to a string literal.
    return QStringLiteral("halvexctl %1\n").arg(QStringLiteral(HALVEX_VERSION));
}
