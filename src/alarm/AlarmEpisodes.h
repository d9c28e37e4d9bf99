#pragma once
// Alarm episodes: an alarm is one episode from the first reading that reports it until the
// readings have stayed clear of it for a while (AlarmClearSeconds in prog.ini, 60 s by default).
// A dose rate that sits at the device's threshold flips the alarm bit reading after reading;
// that flapping is all one episode. Pure logic on the PC clock of base/Clock.h.
#include <cstdint>
#include <vector>

enum class TAlarm { DoseRate, Dose };

// One reading as the episodes need it: its status bits, values and the device's thresholds.
struct TAlarmReading {
    uint8_t Status = 0;
    double DoseRate = 0;          // uSv/h
    double Dose = 0;              // uSv
    double DoseRateThreshold = 0; // uSv/h, 0 while the settings were not read
    double DoseThreshold = 0;     // uSv
};

struct TAlarmEpisode {
    TAlarm Alarm = TAlarm::DoseRate;
    int64_t Start = 0;        // PC time of the first reading that reported it
    int64_t LastReported = 0; // of the last one that did
    int64_t Cleared = 0;      // of the first clear reading after that; 0 while it is reported
    double Highest = 0;       // the highest value a reporting reading had
    double Threshold = 0;     // the device's, as last known during the episode; 0 unknown
    bool Unfinished = false;  // ended by the program closing, not by staying clear
    // When the alarm went away for the last time (the last report for an unfinished one).
    int64_t End() const { return Cleared ? Cleared : LastReported; }
    int64_t Seconds() const { return End() > Start ? End() - Start : 0; }
};

struct TEpisodeChange {
    std::vector<TAlarm> Began; // a new episode: the operator is alerted
    std::vector<TAlarm> Rose;  // an open episode's highest value went up
    std::vector<TAlarmEpisode> Ended;
};

class TAlarmEpisodes {
  public:
    explicit TAlarmEpisodes(int clearSeconds = 60) : clearSeconds_(clearSeconds) {}
    // One new reading, at NowSeconds().
    TEpisodeChange Update(const TAlarmReading& reading);
    // Ends every open episode as unfinished (the program closes): what they were.
    std::vector<TAlarmEpisode> EndAll();
    // Open episodes, the window title's "⚠" included, dose rate first.
    bool Active(TAlarm alarm) const { return open_[Index(alarm)]; }
    bool Any() const { return open_[0] || open_[1]; }
    std::vector<TAlarm> ActiveAlarms() const;
    // The open episode of `alarm` (meaningful while Active).
    const TAlarmEpisode& Episode(TAlarm alarm) const { return episodes_[Index(alarm)]; }

  private:
    static int Index(TAlarm alarm) { return alarm == TAlarm::DoseRate ? 0 : 1; }
    int clearSeconds_;
    bool open_[2] = {false, false};
    TAlarmEpisode episodes_[2];
};

// The alarms one reading's status reports, dose rate first.
std::vector<TAlarm> ReportedAlarms(uint8_t status);
// "dose_rate" or "dose": the name scripts and the store use.
const char* AlarmKey(TAlarm alarm);
