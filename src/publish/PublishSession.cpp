/*
 * Connects polling, archive reads and port loss to a single run-wide publisher kept in file
 * statics. OpenRunPublisher resolves the choice, parses the address and password, resets the
 * per-run state, subscribes, and then creates the publisher. CloseRunPublisher unsubscribes before
 * stopping it. Each Publish call returns at once when there is no publisher. Otherwise it first
 * marks the device online, then converts the polled values into the publisher's message types.
 */
#include "publish/PublishSession.h"

#include "archive/ArchiveKeep.h"
#include "base/Clock.h"
#include "base/IniFile.h"
#include "connection/PollStep.h"
#include "connection/PortKeeper.h"
#include "link/Address.h"
#include "link/Catalogue.h"
#include "link/Link.h"
#include "publish/MqttClient.h"
#include "publish/MqttPublisher.h"
#include "store/StoreRun.h"

#include <memory>

namespace {

constexpr int64_t BatteryEverySeconds = 60;

// Kept apart from the publisher so it can be set before or after one opens. The lambda given to
// the publisher reads it on every problem, and does nothing while it is empty.
std::function<void(const TProblem&)> Sink;
std::unique_ptr<TMqttPublisher> Publisher;

// Last starts at INT64_MIN/2 so that the first now - Last cannot overflow and is far above 60,
// which lets the first pair go out at once.
struct TBatteries {
    TBatteryState Modules[2];
    bool Fresh[2] = {false, false};
    int64_t Last = INT64_MIN / 2;
} Batteries;

// The availability last published, and for which address. Repeated calls with the same value send
// nothing, while a new LinkAddress publishes again.
uint32_t OnlineAddress = 0;
bool Online = false;

void SayOnline(bool online) {
    const uint32_t address = LinkAddress();
    if (Online == online && OnlineAddress == address) return;
    Online = online;
    OnlineAddress = address;
    Publisher->Availability(address, online);
}

// Publishing follows what the store follows: polling, archive reads and the port's loss. Set
// with the publisher, removed with it.
void Subscribe(bool on) {
    // When turned off, an empty step and empty functions are registered under the same "publish"
    // name.
    TPollStep polling;
    if (on) {
        polling.NewMeasurement = PublishMeasurement;
        polling.BatteryRead = PublishBattery;
    }
    ListenToPolling("publish", std::move(polling));
    ListenToArchiveReads("publish", on ? [](const TArchiveRead& read) {
        // Only a complete and trusted read leads to archive publishing.
        if (read.Complete && read.Trusted) PublishArchive();
    } : std::function<void(const TArchiveRead&)>());
    ListenForPortLoss("publish", on ? [] {
        if (Publisher) SayOnline(false);
    } : std::function<void()>());
}

} // namespace

TMqttChoice ChosenMqtt(const TMqttChoice& choice) {
    TMqttChoice c = choice;
    // Each field falls back to its environment variable only when it is empty.
    if (c.Url.isEmpty()) c.Url = qEnvironmentVariable("HALVEX_MQTT");
    if (c.PasswordFile.isEmpty()) c.PasswordFile = qEnvironmentVariable("HALVEX_MQTT_PASSWORD_FILE");
    return c;
}

TMqttChoice WithIniMqtt(TMqttChoice choice, const QString& iniPath) {
    // When the command line or the environment already names a broker, the ini is not read. A
    // missing ini key gives an empty URL.
    if (!ChosenMqtt(choice).Url.isEmpty()) return choice;
    choice.Url = IniReadString(iniPath, QStringLiteral("Halvex"), QStringLiteral("Mqtt"))
                     .value_or(QString())
                     .trimmed();
    return choice;
}

const char* MqttOptionHelp() {
    return MqttBuilt() ? "Publish live values and archive records to the MQTT broker at URL "
                         "(mqtt://[user@]host[:port][/prefix], with Home Assistant discovery; "
                         "default: HALVEX_MQTT)."
                       : "Ignored: this build has no MQTT.";
}

const char* MqttPasswordOptionHelp() {
    return "The broker's password is the first line of FILE (default: "
           "HALVEX_MQTT_PASSWORD_FILE).";
}

void SetPublishSink(std::function<void(const TProblem&)> sink) {
    Sink = std::move(sink);
}

bool OpenRunPublisher(const TMqttChoice& choice, QString& error) {
    // Any earlier publisher is closed without draining first, so opening again replaces it.
    CloseRunPublisher(0);
    const TMqttChoice c = ChosenMqtt(choice);
    // No URL means publishing is off, which is not an error.
    if (c.Url.isEmpty()) return true;
    if (!MqttBuilt()) {
        error = QStringLiteral("this build of Halvex has no MQTT; nothing is published");
        return false;
    }
    TMqttTarget target;
    if (!ParseMqttAddress(c.Url, target, error)) return false;
    if (!c.PasswordFile.isEmpty() && !ReadMqttPassword(c.PasswordFile, target.Password, error))
        return false;
    // The state is reset before subscribing, so a new publisher starts with no half-read battery
    // pair and sends availability again. Callbacks that arrive before Publisher is set find it
    // null and return.
    Batteries = {};
    Online = false;
    Subscribe(true);
    Publisher = std::make_unique<TMqttPublisher>(target, RunStorePath(), LinkAddress(),
                                                 [](const TProblem& p) {
                                                     if (Sink) Sink(p);
                                                 });
    return true;
}

void CloseRunPublisher(int drainMs) {
    if (!Publisher) return;
    // Unsubscribing comes first, so no polling or port-loss callback reaches a publisher that is
    // stopping.
    Subscribe(false);
    Publisher->Stop(drainMs);
    Publisher.reset();
}

bool Publishing() {
    return Publisher != nullptr;
}

void PublishMeasurement() {
    if (!Publisher) return;
    SayOnline(true);
    const TMeasurementData& m = MeasurementData;
    TLiveState s;
    s.PcTime = NowSeconds();
    // Seconds of the device's day. For example, 1:02:03 gives 3723.
    s.DeviceTime = m.ClockHours * 3600 + m.ClockMinutes * 60 + m.ClockSeconds;
    // Both values are scaled by a million into the µSv/h and µSv that the payload keys name.
    s.DoseRate = m.DoseRate * 1e6f;
    s.Dose = m.Dose * 1e6f;
    s.DoseRateAlarm = (m.Status & StatusDoseRateAlarm) != 0;
    s.DoseAlarm = (m.Status & StatusDoseAlarm) != 0;
    Publisher->State(LinkAddress(), s);
}

void PublishBattery(uint8_t index) {
    if (!Publisher) return;
    SayOnline(true);
    // Any index other than DetectorBattery is treated as the console unit's module.
    const int i = index == Obj::DetectorBattery ? 0 : 1;
    const TBattery& b = i == 0 ? DetectorBattery : ConsoleBattery;
    Batteries.Modules[i] = {true, b.Charge, b.Condition, b.Temperature, b.Current, b.RemainingTime};
    Batteries.Fresh[i] = true;
    const int64_t now = NowSeconds();
    // The polling step reads the detection unit's module first: its pair follows at once.
    const bool pair = Batteries.Fresh[0] && Batteries.Fresh[1];
    // The limit is 60 s. With Last = 1000, a read at 1030 is stored but not sent. If the clock
    // went back (now < Last), the limit is ignored.
    if (now - Batteries.Last < BatteryEverySeconds && now >= Batteries.Last) return;
    // A detection module read alone waits for the console read that follows it. A console read is
    // sent even when its detection pair is missing.
    if (!pair && i == 0) return;
    Batteries.Last = now;
    Batteries.Fresh[0] = Batteries.Fresh[1] = false;
    Publisher->Batteries(LinkAddress(), now, Batteries.Modules);
}

void PublishArchive() {
    // Archive records are read from the records store, so without one nothing is asked for.
    if (Publisher && RecordsStore) Publisher->Archive(LinkAddress());
}

int64_t PublishedArchiveRecords() {
    return Publisher ? Publisher->ArchivePublished() : 0;
}

bool PublisherConnected() {
    return Publisher && Publisher->IsConnected();
}
