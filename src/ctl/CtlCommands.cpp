/*
 * Holds the tool's output helpers, device connection and most of its commands, which Run picks by
 * the command string. Each command returns an exit status: ExitOk, ExitUsage for arguments that
 * cannot be used, ExitDeviceFailed for the rest. Connect opens the given port or scans for one and
 * then calls OpenStore, which opens the records store, and the MQTT publisher for the commands
 * that publish, once per run. RequestFailed turns the link's state after a failed request into a
 * message, and RunCtlCommand runs one command, then closes the publisher and the store and clears
 * every sink and the wire tap.
 */
#include "ctl/CtlCommands.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

#include "base/Clock.h"
#include "base/ServiceEvents.h"
#include "connection/ClockSync.h"
#include "connection/PollStep.h"
#include "connection/PortScan.h"
#include "ctl/CtlSession.h"
#include "link/Address.h"
#include "link/Catalogue.h"
#include "link/Frame.h"
#include "link/ObjectTable.h"
#include "link/SerialLink.h"
#include "publish/PublishSession.h"
#include "settings/AddressChange.h"
#include "settings/SettingsValues.h"
#include "store/StoreRun.h"

// Flushed after each text so that standard output and the error messages on stderr appear in the
// order they were printed.
void Print(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Standard output is flushed before the bytes, so text printed earlier is written in its own mode,
// and again after them, before the mode goes back.
void PrintBytes(const std::string& bytes) {
    std::fflush(stdout);
#ifdef Q_OS_WIN
    // The C library's text mode would write a CSV's CR LF as CR CR LF.
    const int mode = _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
#ifdef Q_OS_WIN
    // Restores the earlier mode so later Print calls write text as before.
    _setmode(_fileno(stdout), mode);
#endif
}

// Every error line starts with the tool's name and ends with a newline, so callers pass the bare
// message.
void PrintError(const QString& text) {
    std::fputs(("halvexctl: " + text + '\n').toUtf8().constData(), stderr);
}

QString PortName(uint8_t n) {
    return QStringLiteral("COM%1").arg(n);
}

namespace {

// The tool speaks English.
QString OpenProblemOrNoDevice() {
    // An empty LastOpenProblem is reported as the port being absent.
    return LastOpenProblem.Empty() ? QStringLiteral("no such device")
                                   : QString::fromStdString(LastOpenProblem.English);
}

} // namespace

// The port name is put in front once a port is set, as in "COM3: settings read: …"; the return is
// always ExitDeviceFailed, so callers can return it directly.
int TCtl::Fail(const QString& what) {
    PrintError(Port ? PortName(Port) + QStringLiteral(": ") + what : what);
    return ExitDeviceFailed;
}

// The first cause that holds is reported, in this order: no open port, a line that hung up, an
// answer that arrived but was not delivered, and otherwise silence at the device address.
int TCtl::RequestFailed(const QString& what) {
    if (!Link.PortHandle) return Fail(what + QStringLiteral(": the port is not open"));
    if (Link.PortHandle->HungUp())
        return Fail(what + QStringLiteral(": the line is gone (cable pulled or port ended)"));
    if (Link.LastReplyOutcome == TReplyOutcome::AnsweredNotDelivered)
        return Fail(what + QStringLiteral(": the console unit's answer arrived damaged or "
                                          "was refused"));
    return Fail(what + QStringLiteral(": no answer from the console unit at address ") +
                QString::fromStdString(FormatAddressText(Link.DeviceAddress)));
}

bool TCtl::Connect() {
    // A given port only has to open; nothing is asked of the device here, which is why Probe asks
    // it afterwards.
    if (Options.Port) {
        Port = Options.Port;
        if (OpenPort(Port)) {
            OpenStore();
            return true;
        }
        // The reason is printed here; the caller only returns ExitDeviceFailed, without a second
        // message.
        Fail(OpenProblemOrNoDevice());
        return false;
    }
    TOpenProblems problems;
    uint8_t found = 0;
    // The store is opened only once a port answered, so a run that finds no device never opens it.
    if (ScanPorts(found, problems) == TScanOutcome::Found) {
        Port = found;
        OpenStore();
        return true;
    }
    // LastScannedPort is the highest port tried, so the message reads "… on COM1..COM8" when eight
    // ports were tried.
    QString text = QStringLiteral("no console unit answered at address %1 on COM1..COM%2")
                       .arg(QString::fromStdString(FormatAddressText(Link.DeviceAddress)))
                       .arg(LastScannedPort);
    // Open problems come one per line; they are joined with "; " so the whole error stays on one
    // line.
    if (!problems.Text().isEmpty())
        text += QStringLiteral("; ports that did not open: ") +
                problems.Text().replace(QLatin1Char('\n'), QStringLiteral("; "));
    Fail(text);
    return false;
}

// Prints one tab-separated line per listed port: name, device path with any link target and
// description, and whether it opens. With --present, ports whose device file does not exist are
// skipped. ClosePort runs whether the open worked or not, so each port is left closed before the
// next.
int TCtl::Ports() {
    for (const uint8_t n : ListedPorts()) {
        const QString device = QString::fromStdString(PortDeviceName(n));
        if (Options.Present && !QFileInfo::exists(device)) continue;
        QString where = device;
        const QFileInfo info(device);
        if (info.isSymLink()) where += QStringLiteral(" -> ") + info.symLinkTarget();
        const QString description = QString::fromStdString(PortDescription(n));
        if (!description.isEmpty()) where += QStringLiteral(" (%1)").arg(description);
        QString state = QStringLiteral("opens");
        if (!OpenPort(n)) state = QStringLiteral("does not open: ") + OpenProblemOrNoDevice();
        ClosePort();
        Print(QStringLiteral("%1\t%2\t%3\n").arg(PortName(n), where, state));
    }
    return ExitOk;
}

int TCtl::Probe() {
    if (!Connect()) return ExitDeviceFailed;
    // A port found by the search has answered already; a port given has not.
    if (Options.Port && !ProbePort()) return RequestFailed(QStringLiteral("settings read"));
    // Prints the port number alone, "3" rather than "COM3".
    Print(QStringLiteral("%1\n").arg(Port));
    return ExitOk;
}

// Prints key=value lines, or with --json one object in which screens becomes an array ("none"
// gives [], "1,3" gives ["1","3"]), every key ending in threshold and brightness become numbers,
// and the rest stay strings.
int TCtl::SettingsGet() {
    if (!Connect()) return ExitDeviceFailed;
    if (!Read(Obj::DeviceSettings)) return RequestFailed(QStringLiteral("settings read"));
    const TSettingValues values = SettingValues(ControlsOfSettings(DeviceSettings));
    if (!Options.Json) {
        for (const auto& [key, value] : values)
            Print(key + QLatin1Char('=') + value + QLatin1Char('\n'));
        return ExitOk;
    }
    QJsonObject o;
    for (const auto& [key, value] : values) {
        if (key == QLatin1String("screens"))
            o.insert(key, QJsonArray::fromStringList(value == QLatin1String("none")
                                                         ? QStringList()
                                                         : value.split(QLatin1Char(','))));
        else if (key.endsWith(QLatin1String("threshold")) || key == QLatin1String("brightness"))
            o.insert(key, value.toDouble());
        else
            o.insert(key, value);
    }
    Print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    return ExitOk;
}

// Checks in two passes: every pair is first applied to scratch controls, so a bad key or value
// exits with ExitUsage before the port is opened; then the pairs are applied to controls built
// from the settings just read.
int TCtl::SettingsSet() {
    // Every pair is checked before the device is asked anything.
    std::vector<std::pair<QString, QString>> pairs;
    TSettingsControls check;
    for (const QString& operand : Options.Operands) {
        const int eq = operand.indexOf(QLatin1Char('='));
        QString error;
        // eq <= 0 catches both a missing '=' (-1) and an empty key ("=5" gives 0). The split is at
        // the first '=', so "a=b=c" gives key "a" and value "b=c".
        if (eq <= 0)
            error = QStringLiteral("'%1' is not KEY=VALUE.").arg(operand);
        else if (ApplySettingValue(operand.left(eq), operand.mid(eq + 1), check, error))
            pairs.emplace_back(operand.left(eq), operand.mid(eq + 1));
        if (!error.isEmpty()) {
            PrintError(error);
            return ExitUsage;
        }
    }
    if (!Connect()) return ExitDeviceFailed;
    if (!Read(Obj::DeviceSettings)) return RequestFailed(QStringLiteral("settings read"));
    // Keys not given keep the values just read.
    TSettingsControls controls = ControlsOfSettings(DeviceSettings);
    const TSettingValues before = SettingValues(controls);
    for (const auto& [key, value] : pairs) {
        QString error;
        // These pairs already passed on the scratch controls, so the error is not looked at here.
        ApplySettingValue(key, value, controls, error);
    }
    // The combined values may still be refused once they meet what the device holds; that is a
    // usage error, and nothing is written.
    if (auto refusal = ComposeSettingsWrite(controls, DeviceSettings)) {
        PrintError(*refusal);
        return ExitUsage;
    }
    // Taken before the write, so the read-back is compared with what was asked for.
    const TSettingValues wanted = ExpectedSettingValues(controls, DeviceSettings);
    // A service note is announced even for a failed write, with false where the write was not
    // acknowledged and true where it was.
    if (WriteObject(Obj::DeviceSettingsWrite) != 1) {
        AnnounceService(SettingsNote(before, wanted, false));
        return RequestFailed(QStringLiteral("settings write"));
    }
    if (!Read(Obj::DeviceSettings)) {
        AnnounceService(SettingsNote(before, wanted, true));
        return RequestFailed(QStringLiteral("settings read after the write"));
    }
    const TSettingValues after = SettingValues(ControlsOfSettings(DeviceSettings));
    AnnounceService(SettingsNote(before, after, true));
    // Any key whose read-back value differs from the one asked for is named, as in "did not take
    // brightness, screens".
    const QStringList differing = DifferingSettings(wanted, after);
    if (!differing.isEmpty())
        return Fail(QStringLiteral("the console unit did not take %1")
                        .arg(differing.join(QStringLiteral(", "))));
    return ExitOk;
}

int TCtl::AddressGet() {
    if (!Connect()) return ExitDeviceFailed;
    if (!Read(Obj::DeviceSettings)) return RequestFailed(QStringLiteral("settings read"));
    // Printed in this order as name=address lines, each address through FormatAddressText.
    const std::pair<const char*, const uint8_t*> addresses[] = {
        {"console", DeviceSettings.ConsoleAddress},
        {"module1", DeviceSettings.Module1Address},
        {"module2", DeviceSettings.Module2Address}};
    for (const auto& [name, address] : addresses)
        Print(QStringLiteral("%1=%2\n").arg(QLatin1String(name),
                                            QString::fromStdString(FormatAddressText(address))));
    return ExitOk;
}

int TCtl::AddressSet() {
    // Assumes the options hold at least two operands: the target name and the new address.
    const QString target = Options.Operands[0], text = Options.Operands[1];
    uint8_t next[3];
    // The address is parsed and the target checked before Connect, so either mistake exits with
    // ExitUsage without opening the port.
    if (!ParseAddressText(text.toStdString(), next)) {
        PrintError(QString::fromStdString(InvalidIntegerMessage(text.toStdString())));
        return ExitUsage;
    }
    uint8_t object = 0;
    uint8_t* variable = nullptr;
    if (target == QLatin1String("module1")) {
        object = Obj::Module1Address;
        variable = DeviceSettings.Module1Address;
    } else if (target == QLatin1String("module2")) {
        object = Obj::Module2Address;
        variable = DeviceSettings.Module2Address;
    } else if (target != QLatin1String("console")) {
        PrintError(
            QStringLiteral("address set takes module1, module2 or console, not '%1'.").arg(target));
        return ExitUsage;
    }
    if (!Connect()) return ExitDeviceFailed;
    // A null variable means the console: ChangeConsoleAddress works on Link.DeviceAddress, and
    // TakenUnanswered counts as success, with a warning.
    if (!variable) {
        const TAddressChange change = ChangeConsoleAddress(Link.DeviceAddress, next);
        if (change == TAddressChange::NotTaken)
            return RequestFailed(QStringLiteral("console address write"));
        if (change == TAddressChange::TakenUnanswered)
            PrintError(PortName(Port) +
                       QStringLiteral(": the acknowledgement of the console address write was "
                                      "lost, but the console unit answers at %1: the change took "
                                      "effect")
                           .arg(QString::fromStdString(FormatAddressText(next))));
        return ExitOk;
    }
    // Only a result of 1 counts as written; anything else goes through RequestFailed.
    return ChangeModuleAddress(object, variable, next) == 1
               ? ExitOk
               : RequestFailed(target + QStringLiteral(" address write"));
}

int TCtl::ClockSync() {
    if (!Connect()) return ExitDeviceFailed;
    // The records store keeps how far the clock was off: one reading of it first.
    std::optional<int64_t> offset;
    // The offset is read only when a store is open and the read works; otherwise it stays empty,
    // and the clock is written either way.
    if (RecordsStore && Read(Obj::MeasurementData)) {
        const TMeasurementData& m = MeasurementData;
        offset = DeviceClockOffset(NowSeconds(), m.ClockHours, m.ClockMinutes, m.ClockSeconds);
    }
    const bool ok = WriteDeviceClock() == 1;
    // The note is announced for a failed write too, before the status is chosen.
    AnnounceService(ClockNote(ok, offset));
    return ok ? ExitOk : RequestFailed(QStringLiteral("clock write"));
}

int TCtl::ClockShow() {
    if (!Connect()) return ExitDeviceFailed;
    if (!Read(Obj::MeasurementData)) return RequestFailed(QStringLiteral("measurement read"));
    const TMeasurementData& m = MeasurementData;
    const int64_t now = NowSeconds();
    // The device's clock time placed on the PC's date, minus the PC's time, is folded before
    // printing.
    Print(QStringLiteral("%1\n").arg(FoldedClockDifference(
        DeviceTimeOnPcDate(now, m.ClockHours, m.ClockMinutes, m.ClockSeconds) - now)));
    return ExitOk;
}

int TCtl::Run() {
    // Done before any command, so every request built by the command uses the sizes and the
    // address given.
    ComputeEncodedSizes(ObjectTable, ObjectCount);
    std::copy(Options.Address, Options.Address + 3, Link.DeviceAddress);
    if (!Options.WireLog.isEmpty()) {
        std::string error;
        // A log that cannot be opened is a mistake on the command line, as for halvex.
        if (!WireLog.Open(Options.WireLog.toStdString(), error)) {
            PrintError(QStringLiteral("--wire-log: ") + QString::fromStdString(error));
            return ExitUsage;
        }
        // The tap sends every wire event to the log until RunCtlCommand clears it.
        SetWireTap(
            [this](TWireEvent e, const uint8_t* d, int n) { WireLog.Record(e, d, n, true); });
    }
    const QString& c = Options.Command;
    if (c == QLatin1String("ports")) return Ports();
    if (c == QLatin1String("probe")) return Probe();
    if (c == QLatin1String("status")) return Status();
    if (c == QLatin1String("watch")) return Watch();
    if (c == QLatin1String("archive read")) return ArchiveRead();
    if (c == QLatin1String("archive erase")) return ArchiveErase();
    if (c == QLatin1String("settings get")) return SettingsGet();
    if (c == QLatin1String("address get")) return AddressGet();
    if (c == QLatin1String("settings set")) return SettingsSet();
    if (c == QLatin1String("address set")) return AddressSet();
    if (c == QLatin1String("clock sync")) return ClockSync();
    if (c == QLatin1String("history devices")) return HistoryDevices();
    if (c == QLatin1String("history records")) return HistoryRecords();
    if (c == QLatin1String("history readings")) return HistoryReadings();
    if (c == QLatin1String("history events")) return HistoryEvents();
    if (c == QLatin1String("device label")) return DeviceLabel();
    if (c == QLatin1String("store check")) return StoreCheck();
    if (c == QLatin1String("store push")) return StorePush();
    if (c == QLatin1String("store status")) return StoreStatus();
    if (c == QLatin1String("store init")) return StoreInit();
    if (c == QLatin1String("spectrum")) return Spectrum();
    if (c == QLatin1String("report")) return Report();
    if (c == QLatin1String("mqtt forget")) return MqttForget();
    // A command string matched by none of the names above runs ClockShow.
    return ClockShow();
}

void TCtl::OpenStore() {
    // Only the commands that change the device, read its archive or watch it store anything;
    // the store's own commands need it. Opened once the command's arguments were found good.
    static const char* const storing[] = {"watch",        "archive read", "archive erase",
                                          "settings set", "address set",  "clock sync"};
    const QString& c = Options.Command;
    bool opens = c.startsWith(QLatin1String("history ")) || c == QLatin1String("device label") ||
                 c == QLatin1String("store check") || c == QLatin1String("store status") ||
                 c == QLatin1String("store init") || c == QLatin1String("report");
    for (const char* name : storing)
        opens = opens || c == QLatin1String(name);
    // Callable more than once: Connect calls it, and so do the store commands that never connect;
    // the StoreOpened flag makes later calls return at once.
    if (!opens || StoreOpened) return;
    StoreOpened = true;
    // The sinks are set before OpenRunStore, so problems met while opening are printed too.
    SetStoreProblemSink([](const TProblem& p) { PrintError(p.English); });
    // Pushing runs on its own thread; the tool tells when it fails and when it works again.
    SetShareSink([](const TProblem& p) {
        PrintError(p.Empty() ? QStringLiteral("pushing to the shared server works again")
                             : p.English);
    });
    OpenRunStore({Options.NoStore, Options.StoreFile, Options.ShareUrl});
    // Only watch and archive read publish; a publisher that fails to open is reported and the
    // command carries on without it.
    if (c == QLatin1String("watch") || c == QLatin1String("archive read")) {
        SetPublishSink([](const TProblem& p) {
            PrintError(p.Empty() ? QStringLiteral("publishing to MQTT works again") : p.English);
        });
        QString error;
        if (!OpenRunPublisher({Options.MqttUrl, Options.MqttPasswordFile}, error))
            PrintError(QStringLiteral("MQTT: ") + error);
    }
}

int RunCtlCommand(const TCtlOptions& options) {
    TCtl ctl(options);
    // Cleanup below runs whatever status Run returned.
    const int status = ctl.Run();
    // Archive records the broker has not taken by then wait in the store for the next run.
    CloseRunPublisher(5000);
    // The wire tap holds ctl's this pointer; it is cleared here, while ctl still exists.
    SetPublishSink({});
    CloseRunStore();
    SetStoreProblemSink({});
    SetShareSink({});
    SetWireTap({});
    return status;
}
