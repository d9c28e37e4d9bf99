#include "alarm/AlarmEdges.h"

#include "link/Catalogue.h"

namespace {

constexpr TAlarm Alarms[] = {TAlarm::DoseRate, TAlarm::Dose};

uint8_t Bit(TAlarm alarm) {
    return alarm == TAlarm::DoseRate ? StatusDoseRateAlarm : StatusDoseAlarm;
}

} // namespace

TAlarmChange TAlarmEdges::Update(uint8_t status) {
    TAlarmChange change;
    for (TAlarm alarm : Alarms) {
        const bool was = active_ & Bit(alarm), is = status & Bit(alarm);
        if (is && !was) change.Began.push_back(alarm);
        if (was && !is) change.Ended.push_back(alarm);
    }
    active_ = status & (StatusDoseRateAlarm | StatusDoseAlarm);
    return change;
}

bool TAlarmEdges::Active(TAlarm alarm) const {
    return active_ & Bit(alarm);
}

std::vector<TAlarm> TAlarmEdges::ActiveAlarms() const {
    std::vector<TAlarm> out;
    for (TAlarm alarm : Alarms)
        if (Active(alarm)) out.push_back(alarm);
    return out;
}

const char* AlarmKey(TAlarm alarm) {
    return alarm == TAlarm::DoseRate ? "dose_rate" : "dose";
}
