// The rules behind the Events page and the map: each kind of event as a sentence in both
// languages, the dose-rate bands against a threshold, the threshold the events tell, sessions,
// records without a place and the scale bar.
#include <QJsonDocument>
#include <QLocale>
#include <gtest/gtest.h>

#include "alarm/AlarmText.h"
#include "records/EventText.h"
#include "history/HistoryMap.h"
#include "tests/history/HistoryRecords.h"

namespace {

// All events share one moment; details are read as UTF-8 JSON text.
TServiceEvent Event(const char* kind, bool ok, const char* details) {
    return {1781600000, QString::fromLatin1(kind), ok, QString::fromUtf8(details)};
}

class Rules : public ::testing::Test {
  protected:
    // The C locale keeps '.' as the decimal point in every expected sentence.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(Rules, EachEventReadsAsASentenceWithOnlyWhatChanged) {
    struct Case {
        TServiceEvent event;
        const char *english, *russian, *result;
    };
    // 138 s shows as 2 min 18 s and 4000 s as 1 h 6 min, with the seconds dropped past an hour,
    // and a dose highest of 1500 shows in mSv. Settings sentences name only the keys whose value
    // changed, so gps is left out. In the erase sentence, records_kept replaces device_records
    // when present, 900 against 902. A negative clock offset means the device was behind, and 3600
    // shows as 1 h with no minutes.
    const Case cases[] = {
        {Event("alarm", true,
               R"({"alarm":"dose_rate","start":1,"end":139,"seconds":138,"highest":0.314,)"
               R"("threshold":0.3,"unit":"uSv/h"})"),
         "Dose-rate alarm: highest 0.314 µSv/h, threshold 0.300 µSv/h, 2 min 18 s",
         "Тревога по МЭД: максимум 0.314 мкЗв/ч, порог 0.300 мкЗв/ч, 2 мин 18 с", "over"},
        {Event("alarm", true,
               R"({"alarm":"dose","seconds":4000,"highest":1500,"unfinished":true})"),
         "Dose alarm: highest 1.500 mSv, 1 h 6 min, still on when the program closed",
         "Тревога по ЭД: максимум 1.500 мЗв, 1 ч 6 мин, ещё шла при закрытии программы",
         "unfinished"},
        // An older program's event at each edge.
        {Event("alarm", true, R"({"alarm":"dose_rate","state":"raised"})"),
         "Dose-rate alarm raised", "Тревога по МЭД: началась", "raised"},
        {Event("settings", true,
               R"({"before":{"dose_rate_threshold":"3.00E-01","sound":"on","gps":"on"},)"
               R"("after":{"dose_rate_threshold":"5.00E-01","sound":"off","gps":"on"}})"),
         "Settings written: dose-rate threshold 0.300 → 0.500 µSv/h; sound on → off",
         "Настройки записаны: порог МЭД 0.300 → 0.500 мкЗв/ч; звук вкл → выкл", "ok"},
        {Event("settings", false,
               R"({"before":{"record":"off","screens":"main,dose"},)"
               R"("after":{"record":"every_minute","screens":"main"}})"),
         "Settings not written: recording off → every minute; screens main, dose → main",
         "Настройки не записаны: запись в архив выкл → раз в минуту; экраны основной, доза → "
         "основной",
         "failed"},
        {Event("settings", true, R"({"before":{"sound":"on"},"after":{"sound":"on"}})"),
         "Settings written: nothing changed", "Настройки записаны: без изменений", "ok"},
        {Event("address", true, R"({"target":"console","old":"03C8FD","new":"03C900"})"),
         "Console address 03C8FD → 03C900", "Адрес пульта 03C8FD → 03C900", "ok"},
        {Event("address", false, R"({"target":"module2","old":"000001","new":"000002"})"),
         "Battery module 2 address 000001 → 000002 (not written)",
         "Адрес модуля АКБ 2 000001 → 000002 (не записан)", "failed"},
        {Event("erase", true, R"({"device_records":902,"store_held_all":true,"records_kept":900})"),
         "Archive erased after a complete read (900 records kept)",
         "Архив стёрт после полного чтения (сохранено записей: 900)", "ok"},
        {Event("erase", true, R"({"device_records":40,"store_held_all":false,"forced":true})"),
         "Archive erased by force with records missing from the store (40 on the device)",
         "Архив стёрт принудительно, не все записи были в хранилище (записей в приборе: 40)", "ok"},
        {Event("erase", true, R"({"device_records":902,"store_held_all":true})"),
         "Archive erased after a complete read (902 records kept)",
         "Архив стёрт после полного чтения (сохранено записей: 902)", "ok"},
        {Event("clock", true, R"({"offset":-252})"), "Clock set: device was 4 min 12 s behind",
         "Часы установлены: прибор отставал на 4 мин 12 с", "ok"},
        {Event("clock", true, R"({"offset":3600})"), "Clock set: device was 1 h ahead",
         "Часы установлены: прибор спешил на 1 ч", "ok"},
        {Event("clock", false, "{}"), "Clock not set", "Часы не установлены", "failed"},
        {Event("dose_reset", true, R"({"dose_usv":12.5})"), "Dose reset (was 12.50 µSv)",
         "Доза сброшена (было 12.50 мкЗв)", "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EventSentence(c.event, true), QString::fromUtf8(c.english)) << c.english;
        EXPECT_EQ(EventSentence(c.event, false), QString::fromUtf8(c.russian)) << c.english;
        // The result is over for a finished episode and unfinished for a cut-off one, raised for
        // an old raise event, and otherwise ok or failed from the event's ok flag.
        EXPECT_EQ(EventResult(c.event), QLatin1String(c.result)) << c.english;
    }
}

TEST_F(Rules, AnEpisodeKeptIsReadBackAsTheNoticeSaidIt) {
    // After the alarm come the start 1000, a third value 1130 that the details never carry, the
    // end 1138, then the highest and the threshold as floats widened to double.
    TAlarmEpisode e{TAlarm::DoseRate, 1000, 1130, 1138, 0.31400001049041748, 0.30000001192092896};
    const QJsonObject details = AlarmEventDetails(e);
    // QJsonObject orders keys alphabetically; seconds is end minus start, 138, and the widened
    // floats come back as 0.314 and 0.3.
    EXPECT_EQ(QJsonDocument(details).toJson(QJsonDocument::Compact),
              QByteArray(R"({"alarm":"dose_rate","end":1138,"highest":0.314,"seconds":138,)"
                         R"("start":1000,"threshold":0.3,"unit":"uSv/h"})"));
    EXPECT_EQ(AlarmEventSentence(details, true),
              QString::fromUtf8(
                  "Dose-rate alarm: highest 0.314 µSv/h, threshold 0.300 µSv/h, 2 min 18 s"));
    const TAlarmNoticeText over = AlarmOverText(e, true);
    // The notice reads the same episode with a capitalised Highest and no threshold.
    EXPECT_EQ(over.Summary + QStringLiteral(": ") + over.Body,
              QString::fromUtf8("Dose-rate alarm over: Highest 0.314 µSv/h, 2 min 18 s"));
    EXPECT_EQ(AlarmOverText(e, false).Summary, QStringLiteral("Тревога по МЭД окончена"));
}

TEST_F(Rules, DoseRateColoursStandOnTheThresholdNotOnTheData) {
    struct Case {
        double value, threshold;
        TRateBand band;
    };
    // Against 0.3: below 0.15 is below half, from 0.15 below threshold, from 0.3 above, and from
    // 3.0, ten times it, far above. The same 0.22 falls into three different bands against 0.1,
    // 0.3 and 1.0.
    const Case cases[] = {
        {0.07, 0.3, TRateBand::BelowHalf},      {0.149, 0.3, TRateBand::BelowHalf},
        {0.15, 0.3, TRateBand::BelowThreshold}, {0.22, 0.3, TRateBand::BelowThreshold},
        {0.3, 0.3, TRateBand::Above},           {2.99, 0.3, TRateBand::Above},
        {3.0, 0.3, TRateBand::FarAbove},        {250, 0.3, TRateBand::FarAbove},
        {0.22, 0.1, TRateBand::Above},          {0.22, 1.0, TRateBand::BelowHalf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RateBand(c.value, c.threshold), c.band) << c.value << " against " << c.threshold;
    EXPECT_EQ(RateBandText(TRateBand::BelowHalf, 0.3, true),
              QString::fromUtf8("< 0.150 µSv/h: below half the threshold"));
    EXPECT_EQ(RateBandText(TRateBand::FarAbove, 0.3, true),
              QString::fromUtf8("≥ 3.000: 10× the threshold and more"));
}

TEST_F(Rules, TheThresholdIsTheOneTheDevicesEventsToldLast) {
    auto at = [](const char* device, int64_t t, TServiceEvent e) {
        e.PcTime = t;
        return TStoredEvent{QString::fromLatin1(device), t, 0, e};
    };
    // Trace for 03C8FD: the setting at 10 gives 0.3, read though written with a comma, and the
    // dose_rate alarm at 20 tells 0.4. The dose alarm at 30 and the other device at 40 are
    // ignored. The refused write at 50 leaves its before value, 0.5.
    const std::vector<TStoredEvent> events = {
        at("03C8FD", 10,
           Event("settings", true, R"({"after":{"dose_rate_threshold":"3,00E-01"}})")),
        at("03C8FD", 20, Event("alarm", true, R"({"alarm":"dose_rate","threshold":0.4})")),
        at("03C8FD", 30, Event("alarm", true, R"({"alarm":"dose","threshold":9})")),
        at("111111", 40, Event("settings", true, R"({"after":{"dose_rate_threshold":"2"}})")),
        // A write the device refused leaves the value before it.
        at("03C8FD", 50,
           Event(
               "settings", false,
               R"({"before":{"dose_rate_threshold":"5.00E-01"},"after":{"dose_rate_threshold":"1"}})")),
    };
    EXPECT_EQ(RateThresholdOf(events, QStringLiteral("03C8FD")), 0.5);
    // With only the first two events, the alarm's 0.4 is later than the setting's 0.3.
    EXPECT_EQ(RateThresholdOf({events.begin(), events.begin() + 2}, QStringLiteral("03C8FD")), 0.4);
    // A device that no event names has no threshold.
    EXPECT_EQ(RateThresholdOf(events, QStringLiteral("222222")), std::nullopt);
}

TEST_F(Rules, SessionsAreTheReadsPagesAndUnplacedRecordsAreCounted) {
    // The first three records carry valid places; the fourth has none and the fifth's latitude 91
    // is out of range, so there are 3 map points and 2 records without a place.
    const std::vector<TRecordSpec> specs = {{0, 0.1f, 15, 10, 0, 1, 55.75f, 37.61f},
                                            {0, 0.2f, 15, 10, 40, 1, 55.76f, 37.62f},
                                            {0, 0.2f, 15, 11, 0, 2, 55.75f, 37.61f},
                                            {1, 40.f, 15, 11, 5, 2},
                                            {0, 0.2f, 16, 9, 0, 2, 91.f, 37.61f}};
    std::vector<TStoredRecord> stored;
    for (size_t i = 0; i < specs.size(); ++i)
        stored.push_back({QStringLiteral("03C8FD"), RecordOf(specs[i]), int(i) + 1, specs[i].Page,
                          std::nullopt, 1781600000, 1781600000});
    stored.back().FirstRead = stored.back().LastRead = 1781700000; // a later read's
    const std::vector<THistoryRecord> records = HistoryRecords(stored);
    const std::vector<TMapPoint> points = MapPoints(records);
    ASSERT_EQ(points.size(), 3u);
    const TMapSessions sessions = MapSessions(records, points);
    // Points 0 and 1 lie on page 1 and form session 0; point 2 lies on page 2 and forms session 1.
    ASSERT_EQ(sessions.List.size(), 2u);
    EXPECT_EQ(sessions.Of, (std::vector<int>{0, 0, 1}));
    // The session text gives the session's number from 1, its day, its first and last times and
    // its record count.
    EXPECT_EQ(SessionText(sessions.List[0], 0, true),
              QStringLiteral("Session 1: 15.06.2026 10:00–10:40, 2 records"));
    // The record without coordinates and the one at latitude 91.
    EXPECT_EQ(RecordsWithoutPlace(records), 2);
}

TEST_F(Rules, TheScaleBarIsARoundLengthThatFits) {
    struct Case {
        double metresPerPixel, maxPixels;
        const char* text;
        double pixels;
    };
    // The bar takes the largest 1, 2 or 5 times a power of ten that fits in maxPixels ×
    // metresPerPixel. For example, 40 × 240 = 9600 m allows 5 km, drawn at 5000 / 40 = 125 pixels,
    // and 3 × 180 = 540 m allows 500 m at 500 / 3 pixels.
    const Case cases[] = {
        {1, 250, "200 m", 200},       {1, 100, "100 m", 100}, {0.5, 250, "100 m", 200},
        {10, 250, "2 km", 200},       {40, 240, "5 km", 125}, {0.01, 250, "2 m", 200},
        {3, 180, "500 m", 500.0 / 3},
    };
    for (const Case& c : cases) {
        const TScaleBar bar = MapScaleBar(c.metresPerPixel, c.maxPixels, true);
        EXPECT_EQ(bar.Text, QLatin1String(c.text)) << c.metresPerPixel;
        EXPECT_DOUBLE_EQ(bar.Pixels, c.pixels) << c.metresPerPixel;
        EXPECT_LE(bar.Pixels, c.maxPixels);
    }
    EXPECT_EQ(MapScaleBar(10, 250, false).Text, QStringLiteral("2 км"));
    // Zero metres per pixel gives a bar of no length.
    EXPECT_EQ(MapScaleBar(0, 250, true).Pixels, 0);
}

} // namespace
