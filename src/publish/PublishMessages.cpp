/*
 * Builds the topics and compact JSON payloads sent to the broker: live state, battery modules, one
 * archive record, and the Home Assistant discovery configuration. One entity table drives both the
 * discovery messages and the list of discovery topics, so adding a row adds both a config message
 * and a topic that ForgetDevice can take back. Numbers in payloads are passed through
 * ShortestFloatText, non-finite values become JSON null, and times carry their UTC offset.
 */
#include "publish/PublishMessages.h"

#include "archive/ArchiveExport.h"
#include "format/Numbers.h"
#include "records/HistoryModel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// The float is written as its ShortestFloatText text and parsed back as a double, so the JSON
// number is whatever that text reads as rather than the float widened to double. NaN and
// infinities become null because JSON has no number for them.
QJsonValue Number(float x) {
    return std::isfinite(x) ? QJsonValue(QString::fromStdString(ShortestFloatText(x)).toDouble())
                            : QJsonValue();
}

std::string Compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// pcTime is seconds since the epoch, taken in local time. Converting it to a fixed offset makes
// the ISO text end with that offset (for example +03:00) instead of carrying no zone at all.
QString OffsetTime(int64_t pcTime) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(pcTime);
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

// One Home Assistant entity. A null Unit, StateClass or DeviceClass leaves that key out of the
// entity's config.
struct TEntity {
    const char* Component; // sensor, binary_sensor
    const char* Key;
    const char* Name;
    const char* Leaf; // the topic its value comes from
    const char* Template;
    const char* Unit;
    const char* StateClass;
    const char* DeviceClass;
};

// Home Assistant has no device class for radiation, and "irradiance" refuses uSv/h: the dose
// rate and dose are plain measurements with their units.
const TEntity Entities[] = {
    {"sensor", "dose_rate", "Dose rate", "state", "{{ value_json.dose_rate_usv_h }}", "µSv/h",
     "measurement", nullptr},
    {"sensor", "dose", "Dose", "state", "{{ value_json.dose_usv }}", "µSv", "total_increasing",
     nullptr},
    {"sensor", "detection_unit_battery", "Detection unit battery", "batteries",
     "{{ value_json.detection_unit.charge_percent }}", "%", "measurement", "battery"},
    {"sensor", "console_unit_battery", "Console unit battery", "batteries",
     "{{ value_json.console_unit.charge_percent }}", "%", "measurement", "battery"},
    {"binary_sensor", "dose_rate_alarm", "Dose rate alarm", "state",
     "{{ 'ON' if value_json.dose_rate_alarm else 'OFF' }}", nullptr, nullptr, "safety"},
    {"binary_sensor", "dose_alarm", "Dose alarm", "state",
     "{{ 'ON' if value_json.dose_alarm else 'OFF' }}", nullptr, nullptr, "safety"},
};

// For example homeassistant/sensor/halvex_<AddressHex>/dose_rate/config. The prefix is not used,
// so these topics are the same whatever the broker prefix is.
std::string DiscoveryTopic(const TEntity& e, uint32_t address) {
    return std::string("homeassistant/") + e.Component + "/halvex_" +
           AddressHex(address).toStdString() + "/" + e.Key + "/config";
}

} // namespace

// Uses the same AddressHex text as the discovery names, so every entity's state_topic matches the
// topic its value is published on.
std::string DeviceTopic(const QString& prefix, uint32_t address, const char* leaf) {
    return (prefix + QLatin1Char('/') + AddressHex(address) + QLatin1Char('/') +
            QLatin1String(leaf))
        .toStdString();
}

// Dose rate and dose go through Number, so a non-finite reading is sent as null. The alarm flags
// are JSON booleans, which the binary_sensor templates test directly.
std::string StateJson(const TLiveState& s) {
    QJsonObject o{{QStringLiteral("pc_time"), OffsetTime(s.PcTime)},
                  {QStringLiteral("dose_rate_usv_h"), Number(s.DoseRate)},
                  {QStringLiteral("dose_usv"), Number(s.Dose)},
                  {QStringLiteral("dose_rate_alarm"), s.DoseRateAlarm},
                  {QStringLiteral("dose_alarm"), s.DoseAlarm}};
    // A negative DeviceTime (the default is -1) means the device clock is unknown, and the key is
    // left out. For example, 45296 s gives 45296/3600 = 12, 45296/60 % 60 = 34 and 45296 % 60 =
    // 56, so the text is 12:34:56.
    if (s.DeviceTime >= 0)
        o.insert(QStringLiteral("device_time"),
                 QStringLiteral("%1:%2:%3")
                     .arg(s.DeviceTime / 3600, 2, 10, QLatin1Char('0'))
                     .arg(s.DeviceTime / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(s.DeviceTime % 60, 2, 10, QLatin1Char('0')));
    return Compact(o);
}

std::string BatteriesJson(int64_t pcTime, const TBatteryState modules[2]) {
    QJsonObject o{{QStringLiteral("pc_time"), OffsetTime(pcTime)}};
    const char* names[2] = {"detection_unit", "console_unit"};
    for (int i = 0; i < 2; ++i) {
        const TBatteryState& b = modules[i];
        // A module that was never read is left out, so a payload can hold only pc_time. In that
        // case the matching battery template finds no charge_percent.
        if (!b.Known) continue;
        o.insert(QLatin1String(names[i]),
                 QJsonObject{{QStringLiteral("charge_percent"), b.Charge},
                             {QStringLiteral("condition_percent"), b.Condition},
                             {QStringLiteral("temperature_c"), Number(b.Temperature)},
                             {QStringLiteral("current_ma"), Number(b.Current)},
                             {QStringLiteral("remaining_s"), qint64(b.Remaining)}});
    }
    return Compact(o);
}

std::string ArchiveRecordJson(const TStoredRecord& record) {
    // The record goes through the same export as archive files and is wrapped in braces. The
    // result is one JSON object per record.
    return "{" + JsonMembers(ExportRecordsOf({record}).front(), true) + "}";
}

TTopicMessages DiscoveryMessages(const QString& prefix, uint32_t address, const QString& label) {
    const QString hex = AddressHex(address);
    // This one device object is shared by every entity, so Home Assistant groups them all under
    // the same identifier. An empty label falls back to "Dosimeter " followed by the address.
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{QStringLiteral("halvex_") + hex}},
        {QStringLiteral("name"), label.isEmpty() ? QStringLiteral("Dosimeter ") + hex : label},
        {QStringLiteral("serial_number"), hex},
        {QStringLiteral("model"), QStringLiteral("РВН-3 (ВОЛН-2)")},
        {QStringLiteral("sw_version"), QStringLiteral("Halvex " HALVEX_VERSION)}};
    TTopicMessages out;
    for (const TEntity& e : Entities) {
        // Every entity points at the same availability leaf, so they all become unavailable
        // together when the device goes offline.
        QJsonObject o{
            {QStringLiteral("name"), QLatin1String(e.Name)},
            {QStringLiteral("unique_id"),
             QStringLiteral("halvex_%1_%2").arg(hex, QLatin1String(e.Key))},
            {QStringLiteral("state_topic"), QString::fromStdString(DeviceTopic(prefix, address, e.Leaf))},
            {QStringLiteral("value_template"), QString::fromUtf8(e.Template)},
            {QStringLiteral("availability_topic"),
             QString::fromStdString(DeviceTopic(prefix, address, "availability"))},
            {QStringLiteral("device"), device}};
        if (e.Unit) o.insert(QStringLiteral("unit_of_measurement"), QString::fromUtf8(e.Unit));
        if (e.StateClass) o.insert(QStringLiteral("state_class"), QLatin1String(e.StateClass));
        if (e.DeviceClass) o.insert(QStringLiteral("device_class"), QLatin1String(e.DeviceClass));
        // Produces one pair of topic and retained payload per row of Entities, in table order.
        out.emplace_back(DiscoveryTopic(e, address), Compact(o));
    }
    return out;
}

// Matches DiscoveryMessages row for row and needs no prefix or label, because DiscoveryTopic uses
// neither.
std::vector<std::string> DiscoveryTopics(uint32_t address) {
    std::vector<std::string> topics;
    for (const TEntity& e : Entities)
        topics.push_back(DiscoveryTopic(e, address));
    return topics;
}
