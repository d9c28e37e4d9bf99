#pragma once
// The store's service events as an operator reads them: one sentence each, in either language
// ("Settings written: dose-rate threshold 0.300 → 0.500 µSv/h; sound on → off"). The history
// window's Events page and halvexctl history events say the same sentences.
#include "store/Store.h"

#include <QJsonObject>
#include <QStringList>

// The kinds an event can be, in the order the filter lists them: alarm, settings, address,
// clock, dose_reset, erase.
const QStringList& EventKinds();
// "Alarm", "Settings" ... for one event; `plural` gives the filter's "Alarms", "Addresses" ...
QString EventKindText(const QString& kind, bool english, bool plural = false);
QString EventSentence(const TServiceEvent& event, bool english);
// How it went: ok or failed for a command sent to the device; for an alarm episode over when it
// stayed clear, unfinished when the program closed during it (raised and cleared for the events
// of older programs, one at each edge).
QString EventResult(const TServiceEvent& event);
QString EventResultText(const TServiceEvent& event, bool english);

struct TSettingChange {
    QString Key, Old, New;
};
// The settings a settings event changed (or, for a failed write, was asked to), in their order.
std::vector<TSettingChange> SettingChanges(const QJsonObject& details);
