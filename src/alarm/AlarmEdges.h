#pragma once
// Which alarms a reading's status reports, and which of them began or ended with it.
#include <cstdint>
#include <vector>

enum class TAlarm { DoseRate, Dose };

struct TAlarmChange {
    std::vector<TAlarm> Began;
    std::vector<TAlarm> Ended;
};

// Follows the alarm bits of consecutive readings: an alarm begins with the first reading that
// reports it after one that did not, and ends with the first that no longer does.
class TAlarmEdges {
  public:
    TAlarmChange Update(uint8_t status);
    bool Active(TAlarm alarm) const;
    bool Any() const { return active_ != 0; }
    // The alarms active now, dose rate first.
    std::vector<TAlarm> ActiveAlarms() const;

  private:
    uint8_t active_ = 0; // the alarm bits of the last reading
};

// "dose_rate" or "dose": the name scripts and the store use.
const char* AlarmKey(TAlarm alarm);
