#pragma once
// The map's rules: dose-rate colours on a fixed scale of the device's dose-rate threshold, the
// sessions its points came from, the records that have no place, and the distance scale bar.
#include "records/HistoryModel.h"

#include <cstdint>

// Where a dose rate stands against the device's threshold T: below T/2, from T/2 up to T, from
// T up to 10 T, 10 T and more. The "far above" step is ten times the threshold: a level an
// operator must not walk into, while an excursion just over the threshold stays apart from it.
enum class TRateBand { BelowHalf, BelowThreshold, Above, FarAbove };
inline constexpr int RateBandCount = 4;
inline constexpr double FarAboveFactor = 10;
TRateBand RateBand(double microSvPerHour, double threshold);
// Green, yellow, orange, red, as 0xRRGGBB.
uint32_t RateBandRgb(TRateBand band);
// The band's range in the legend: "< 0.150 µSv/h: below half the threshold" ...
QString RateBandText(TRateBand band, double threshold, bool english);
// The threshold assumed when the store knows none for the device: the simulated and new units'
// setting.
inline constexpr double AssumedRateThreshold = 0.3;
// The device's dose-rate threshold as its events last told it (a settings write, an alarm
// episode); none when they never did.
std::optional<double> RateThresholdOf(const std::vector<TStoredEvent>& events,
                                      const QString& device);

// A session: the records one read first held on one archive page.
struct TMapSession {
    int64_t FirstRead = 0;
    int Page = 1;
    std::optional<int64_t> From, To; // record times, written as if UTC (THistoryRecord::Key)
    int Points = 0;                  // records with a place
};
struct TMapSessions {
    std::vector<TMapSession> List; // by read, then page
    std::vector<int> Of;           // per map point, its session's index in List
};
TMapSessions MapSessions(const std::vector<THistoryRecord>& records,
                         const std::vector<TMapPoint>& points);
// "Session 2: 15.06.2026 10:00–10:40, 120 records"
QString SessionText(const TMapSession& session, int index, bool english);
// Records without a possible place: the map cannot show them, the operator is told how many.
int RecordsWithoutPlace(const std::vector<THistoryRecord>& records);

// The distance scale bar: a round length (1, 2 or 5 times a power of ten metres) no longer than
// `maxPixels` at `metresPerPixel`, with its length in pixels and its text ("200 m", "2 km").
struct TScaleBar {
    double Metres = 0, Pixels = 0;
    QString Text;
};
TScaleBar MapScaleBar(double metresPerPixel, double maxPixels, bool english);
// Metres on the ground per degree of latitude (a sphere of the Earth's mean radius).
inline constexpr double MetresPerDegree = 111194.9;
