#include "alarm/AlarmEpisodes.h"

#include "base/Clock.h"
#include "link/Catalogue.h"

namespace {

constexpr TAlarm Alarms[] = {TAlarm::DoseRate, TAlarm::Dose};

uint8_t Bit(TAlarm alarm) {
    return alarm == TAlarm::DoseRate ? StatusDoseRateAlarm : StatusDoseAlarm;
}

} // namespace

TEpisodeChange TAlarmEpisodes::Update(const TAlarmReading& reading) {
    TEpisodeChange change;
    const int64_t now = NowSeconds();
    for (TAlarm alarm : Alarms) {
        const int i = Index(alarm);
        TAlarmEpisode& e = episodes_[i];
        const bool dose = alarm == TAlarm::Dose;
        const double value = dose ? reading.Dose : reading.DoseRate;
        const double threshold = dose ? reading.DoseThreshold : reading.DoseRateThreshold;
        if (reading.Status & Bit(alarm)) {
            if (!open_[i]) {
                open_[i] = true;
                e = TAlarmEpisode{alarm, now, now, 0, value, threshold, false};
                change.Began.push_back(alarm);
            } else if (value > e.Highest) {
                e.Highest = value;
                change.Rose.push_back(alarm);
            }
            e.LastReported = now;
            e.Cleared = 0;
            if (threshold > 0) e.Threshold = threshold;
            continue;
        }
        if (!open_[i]) continue;
        // A PC clock set back while clear starts the wait again rather than never ending it.
        if (e.Cleared == 0 || now < e.Cleared) e.Cleared = now;
        if (now - e.Cleared >= clearSeconds_) {
            open_[i] = false;
            change.Ended.push_back(e);
        }
    }
    return change;
}

std::vector<TAlarmEpisode> TAlarmEpisodes::EndAll() {
    std::vector<TAlarmEpisode> ended;
    for (TAlarm alarm : Alarms) {
        const int i = Index(alarm);
        if (!open_[i]) continue;
        open_[i] = false;
        episodes_[i].Unfinished = episodes_[i].Cleared == 0;
        ended.push_back(episodes_[i]);
    }
    return ended;
}

std::vector<TAlarm> TAlarmEpisodes::ActiveAlarms() const {
    std::vector<TAlarm> out;
    for (TAlarm alarm : Alarms)
        if (Active(alarm)) out.push_back(alarm);
    return out;
}

std::vector<TAlarm> ReportedAlarms(uint8_t status) {
    std::vector<TAlarm> out;
    for (TAlarm alarm : Alarms)
        if (status & Bit(alarm)) out.push_back(alarm);
    return out;
}

const char* AlarmKey(TAlarm alarm) {
    return alarm == TAlarm::DoseRate ? "dose_rate" : "dose";
}
