#pragma once
// What goes to the broker, as topics and payloads: a device's state, batteries and archive
// records, its availability, and the Home Assistant discovery that describes it.
#include "store/Store.h"

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TLiveState {
    int64_t PcTime = 0;
    int DeviceTime = -1;  // seconds of the device's day
    float DoseRate = 0;   // uSv/h
    float Dose = 0;       // uSv
    bool DoseRateAlarm = false, DoseAlarm = false;
};

struct TBatteryState {
    bool Known = false;
    int Charge = 0, Condition = 0;
    float Temperature = 0, Current = 0;
    int64_t Remaining = 0;
};

using TTopicMessages = std::vector<std::pair<std::string, std::string>>;

// prefix/ADDRESS/leaf
std::string DeviceTopic(const QString& prefix, uint32_t address, const char* leaf);
std::string StateJson(const TLiveState& s);
// [0] the detection unit's module, [1] the console unit's; a module not read is left out.
std::string BatteriesJson(int64_t pcTime, const TBatteryState modules[2]);
std::string ArchiveRecordJson(const TStoredRecord& record);
// The retained configuration of every entity of the device under homeassistant/.
TTopicMessages DiscoveryMessages(const QString& prefix, uint32_t address, const QString& label);
// The same topics, for taking them back.
std::vector<std::string> DiscoveryTopics(uint32_t address);
