#pragma once
// What the program did to a device, announced to whoever keeps a record of it (the records
// store, wired in store/StoreWiring.cpp): a service command sent (settings, an address, the
// clock, a dose reset, an erase) or an alarm episode. Those who announce know nothing of the
// listener; without one an announcement goes nowhere.
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct TServiceNote {
    QString Kind;                  // settings, address, clock, dose_reset, erase, alarm
    bool Ok = false;               // the device acknowledged
    QJsonObject Details;           // what the event's record holds besides
    std::optional<int64_t> PcTime; // when it happened, if not now (an alarm: as of its start)
    // The console address written (24 bits): the device it was sent to, and, when it took the
    // change, where it answers from now on. Other notes concern the device the link talks to.
    std::optional<uint32_t> From, To;
};

void SetServiceListener(std::function<void(const TServiceNote&)> listener);
void AnnounceService(const TServiceNote& note);

// The notes whose details take more than a line to put together.
// `offset`: how far (device minus PC, seconds) the clock was off, when it was read first.
TServiceNote ClockNote(bool ok, std::optional<int64_t> offset);
// Every setting before and after (as SettingValues gives them).
TServiceNote SettingsNote(const std::vector<std::pair<QString, QString>>& before,
                          const std::vector<std::pair<QString, QString>>& after, bool ok);
