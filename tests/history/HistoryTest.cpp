// The history window's rules on a real store file filled through the store's own writes: which
// records a period and kind select, statistics per kind across reads, the devices' battery
// condition, the map's proportions and the readings' gaps.
#include "records/HistoryModel.h"
#include "history/HistoryQueries.h"
#include "tests/history/HistoryRecords.h"
#include "tests/support/TimeZone.h"
#include "views/DoseSeries.h"

#include <cmath>

namespace {

constexpr uint32_t A = 0x03C8FD;

class History : public StoreFiles {
  protected:
    void SetUp() override {
        store = Open(Path());
        ASSERT_TRUE(store) << Problem.English.toStdString();
    }
    void Store(const TArchiveRead& read) {
        TArchiveReadStored stored;
        ASSERT_TRUE(store->StoreArchiveRead(read, stored, Problem))
            << Problem.English.toStdString();
    }
    std::vector<THistoryRecord> Records(const TRecordFilter& filter) {
        std::vector<TStoredRecord> stored;
        EXPECT_TRUE(store->Records(filter, stored, Problem));
        return HistoryRecords(stored);
    }
    TScopedTimeZone zone{"<+03>-3"};
    std::unique_ptr<TRecordsStore> store;
};

TEST_F(History, PeriodPresetsAndKindSelectTheRecords) {
    Store(ReadOfSpecs(A, 1781600000,
                      {{0, 0.1f, 13, 23, 59},
                       {0, 0.2f, 14, 0, 1},
                       {1, 5.f, 14, 12, 0},
                       {0, 0.3f, 15, 23, 59},
                       {0, 0.4f, 16, 0, 0},
                       {2, 7.f, 16, 1, 0}}));
    const QDate today(2026, 6, 15);
    struct TCase {
        TPeriodPreset Preset;
        std::optional<int> Kind;
        size_t Count;
    } cases[] = {{TPeriodPreset::Today, std::nullopt, 1},
                 {TPeriodPreset::Week, std::nullopt, 4},
                 {TPeriodPreset::Week, 0, 3},
                 {TPeriodPreset::Month, 1, 1},
                 {TPeriodPreset::All, std::nullopt, 6},
                 {TPeriodPreset::All, 3, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(Records(RecordFilterOf(A, PresetPeriod(c.Preset, today), c.Kind)).size(), c.Count)
            << int(c.Preset) << " kind " << c.Kind.value_or(-1);
    // A day is local: the record at 23:59 of the 13th is not on the 14th.
    const THistoryPeriod day14{QDate(2026, 6, 14), QDate(2026, 6, 14)};
    EXPECT_EQ(Records(RecordFilterOf(A, day14, std::nullopt)).size(), 2u);
}

TEST_F(History, StatisticsPerKindAcrossReadsNeverMixUnits) {
    // Read 1: session (page) 1 from 10:00 to 11:00, page 2 from 12:00 to 12:20, activity
    // between. Read 2 holds them all again and one record more on page 2, first seen there.
    const std::vector<TRecordSpec> first = {{0, 0.10f, 15, 10, 0},    {1, 50.f, 15, 10, 10},
                                            {0, 0.30f, 15, 10, 30},   {1, 70.f, 15, 10, 40},
                                            {0, 0.20f, 15, 11, 0},    {0, 0.50f, 15, 12, 0, 2},
                                            {0, 0.10f, 15, 12, 20, 2}};
    Store(ReadOfSpecs(A, 1781600000, first));
    std::vector<TRecordSpec> second = first;
    second.push_back({0, 0.60f, 15, 13, 0, 2});
    Store(ReadOfSpecs(A, 1781610000, second));
    const std::vector<TKindStatistics> all = KindStatistics(Records(RecordFilterOf(A, {}, {})));
    ASSERT_EQ(all.size(), 2u);
    struct TExpected {
        MeasurementKind Kind;
        int Count;
        double Min, Max, Average;
        int64_t Working;
    } expected[] = {
        // The record first seen by read 2 is a session of its own: no time between reads.
        {MeasurementKind::DoseRate, 6, 0.1, 0.6, 1.8 / 6, 3600 + 1200},
        {MeasurementKind::Activity, 2, 50, 70, 60, 1800}};
    for (size_t i = 0; i < 2; ++i) {
        const TKindStatistics& s = all[i];
        EXPECT_EQ(s.Kind, expected[i].Kind);
        EXPECT_EQ(s.Count, expected[i].Count);
        // The values as sent (single precision) times 1e6, so alike to about seven digits.
        EXPECT_NEAR(s.Minimum, expected[i].Min, expected[i].Min * 1e-6);
        EXPECT_NEAR(s.Maximum, expected[i].Max, expected[i].Max * 1e-6);
        EXPECT_NEAR(s.Average, expected[i].Average, expected[i].Average * 1e-6);
        EXPECT_EQ(s.WorkingSeconds, expected[i].Working);
    }
    EXPECT_EQ(KindStatistics(Records(RecordFilterOf(A, {}, 1))).size(), 1u);
}

TEST_F(History, DevicesCarryTheirLastBatteryCondition) {
    ASSERT_TRUE(store->StoreReadings(A, {},
                                     {{100, 1, 20, 5, 3600, 91, 80},
                                      {100, 2, 20, 5, 3600, 77, 60},
                                      {200, 1, 20, 5, 3600, 90, 79}},
                                     Problem));
    ASSERT_TRUE(store->SetLabel(A, QStringLiteral("Участок 3"), Problem));
    std::vector<TStoredDevice> devices;
    ASSERT_TRUE(store->Devices(devices, Problem));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].Label, QStringLiteral("Участок 3"));
    EXPECT_EQ(devices[0].BatteryCondition[0], 90);
    EXPECT_EQ(devices[0].BatteryCondition[1], 77);
    EXPECT_EQ(AddressOf(devices[0].Address), A);
    EXPECT_FALSE(AddressOf(QStringLiteral("#2")));
}

TEST_F(History, MapKeepsDistancesAndPlacesOnlyPossiblePlaces) {
    // At 60° a degree of longitude is half a degree of latitude on the ground.
    Store(ReadOfSpecs(A, 1781600000,
                      {{0, 0.1f, 15, 10, 0, 1, 60.f, 30.f},
                       {0, 0.2f, 15, 10, 1, 1, 61.f, 32.f},
                       {1, 9.f, 15, 10, 2, 1, 60.5f, 31.f},
                       {0, 0.3f, 15, 10, 3},
                       {0, 0.4f, 15, 10, 4, 1, 95.f, 31.f}}));
    const std::vector<THistoryRecord> records = Records(RecordFilterOf(A, {}, {}));
    const std::vector<TMapPoint> points = MapPoints(records);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FALSE(points[2].DoseRate); // activity: no dose-rate colour
    for (const auto& [w, h] : {std::pair{400, 400}, std::pair{800, 300}, std::pair{300, 800}}) {
        const TMapExtent e = MapExtent(points, w, h);
        const double shrink = std::cos(60.5 * M_PI / 180);
        // Metres per pixel the same both ways, and every point inside.
        EXPECT_NEAR((e.LonMax - e.LonMin) * shrink / w, (e.LatMax - e.LatMin) / h, 1e-9);
        EXPECT_LT(e.LonMin, 30);
        EXPECT_GT(e.LonMax, 32);
        EXPECT_LT(e.LatMin, 60);
        EXPECT_GT(e.LatMax, 61);
    }
}

// A device first seen through a batch of readings was seen from the batch's first reading: "All"
// shows every reading, the first seconds too.
TEST_F(History, AllReadsADevicesReadingsFromTheFirstOne) {
    std::vector<TReadingRow> rows;
    for (int64_t t = 1781500000; t < 1781500005; ++t)
        rows.push_back({t, 0, 0.1, 0, 0, 0, 0});
    ASSERT_TRUE(store->StoreReadings(A, rows, {{1781499999, 1, 20, 0, 0, 90, 80}}, Problem));
    std::vector<TStoredDevice> devices;
    ASSERT_TRUE(store->Devices(devices, Problem));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].FirstSeen, 1781499999);
    EXPECT_EQ(devices[0].LastSeen, 1781500004);
    const auto span = ReadingSpan(PresetPeriod(TPeriodPreset::All, QDate(2026, 6, 15)), devices[0]);
    TDoseSeries series;
    ASSERT_TRUE(LoadReadings(*store, A, span.first, span.second, series, Problem));
    EXPECT_EQ(series.Size(), rows.size());
}

TEST_F(History, ReadingsLoadAcrossDaysWithTheLiveChartsGapRule) {
    const int64_t midnight = LocalTime(2026, 6, 16, 0, 0, 0);
    std::vector<TReadingRow> rows;
    for (int64_t t = midnight - 100; t < midnight + 100; ++t)
        rows.push_back({t, 0, 0.1, 0, 0, 0, 0});
    for (int64_t t = midnight + 700; t < midnight + 800; ++t) // ten minutes not polled
        rows.push_back({t, 0, 0.2, 0, 0, 0, 0});
    ASSERT_TRUE(store->StoreReadings(A, rows, {}, Problem));
    TDoseSeries series;
    ASSERT_TRUE(LoadReadings(*store, A, midnight - 86400, midnight + 86400, series, Problem));
    EXPECT_EQ(series.Size(), rows.size());
    EXPECT_EQ(series.Breaks(), std::vector<size_t>{200});
    // Read in two halves at once (the later from midnight, over a second connection), the same
    // points with no break at the seam; without a second connection the first reads it all.
    TStoreThread second([this](TProblem& p) { return OpenSqliteStore(Path(), p); }, "second");
    TStoreThread none([](TProblem&) { return std::unique_ptr<TRecordsStore>(); }, "none");
    for (TStoreThread* another : {&second, &none}) {
        TDoseSeries halves;
        ASSERT_TRUE(LoadReadings(*store, A, midnight - 86400, midnight + 86400, halves, Problem,
                                 {}, another));
        ASSERT_EQ(halves.Size(), series.Size());
        for (size_t i = 0; i < series.Size(); ++i) {
            EXPECT_EQ(halves.X(i), series.X(i)) << i;
            EXPECT_EQ(halves.Y(i), series.Y(i)) << i;
        }
        EXPECT_EQ(halves.Breaks(), series.Breaks());
    }
    // Asked to stop, it stops with what it had.
    ASSERT_TRUE(LoadReadings(*store, A, midnight - 86400, midnight + 86400, series, Problem,
                             [] { return true; }));
    EXPECT_TRUE(series.Empty());
}

// The window's events: the device's of the period, and the dose-rate threshold its events told
// last, whenever that was (after the period's end too, before its start when none in it told).
TEST_F(History, DeviceEventsOfThePeriodAndTheThresholdToldLast) {
    const int64_t t14 = LocalTime(2026, 6, 14, 10, 0, 0), t15 = t14 + 86400, t16 = t15 + 86400;
    const std::pair<uint32_t, TServiceEvent> stored[] = {
        {A, {t14, "settings", true, R"({"after":{"dose_rate_threshold":"4,00E-01"}})"}},
        {A, {t15, "clock", true, R"({"offset":3})"}},
        {A, {t16, "alarm", true, R"({"alarm":"dose_rate","threshold":0.5})"}},
        {0x111111, {t16 + 3600, "settings", true, R"({"after":{"dose_rate_threshold":"2"}})"}},
    };
    for (const auto& [address, event] : stored)
        ASSERT_TRUE(store->StoreEvent(address, event, Problem));
    const struct {
        THistoryPeriod Period;
        std::vector<int64_t> Shown;
        std::optional<int64_t> Newest;
    } cases[] = {
        {{QDate(2026, 6, 15), QDate(2026, 6, 15)}, {t15}, t16},
        {{QDate(2026, 6, 17), std::nullopt}, {}, std::nullopt},
        {{}, {t14, t15, t16}, t16},
    };
    for (const auto& c : cases) {
        TDeviceEvents events;
        ASSERT_TRUE(DeviceEvents(*store, A, c.Period, events, Problem));
        std::vector<int64_t> shown;
        for (const TStoredEvent& e : events.Shown)
            shown.push_back(e.Event.PcTime);
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(events.RateThreshold, 0.5);
        EXPECT_EQ(events.Newest, c.Newest);
    }
}

} // namespace
