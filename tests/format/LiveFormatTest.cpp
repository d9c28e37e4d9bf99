/*
 * Pins down how live readings become text and chart positions. It covers dose values scaled into
 * micro, milli or whole units with fewer decimals as they grow, the archive memory's fill, unit
 * names, accumulated and remaining time in both languages, axis maxima and the local time charts
 * use. The value and memory cases run once per locale through LocaleTest, which sets QLocale's
 * default before each case and restores C after, so both decimal separators are tested. The chart
 * test sets the zone with TScopedTimeZone, first to Berlin's rules and then to UTC.
 */
#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

#include "base/Clock.h"
#include "format/LiveFormat.h"
#include "tests/support/TimeZone.h"

namespace {

// Runs each test under both decimal separators: the texts are written with '.', and ',' is
// expected under the Russian locale.
class LocaleTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    QString Local(const char* text) const {
        QString s = QString::fromUtf8(text);
        // Every '.' becomes ',' where the locale's decimal point is a comma; the expected texts
        // hold no other dots.
        if (QLocale().decimalPoint() == QStringLiteral(",")) s.replace('.', ',');
        return s;
    }
};

TEST_P(LocaleTest, DoseValueUnitAndDecimals) {
    struct Case {
        float x;
        const char* value;
        TDoseUnit unit;
    };
    // Values are in micro units: at 1000 the unit becomes milli, and at 1000000 whole. Decimals
    // drop with size (three below 10, two for 15.5, one for 123.5), chosen before rounding, so
    // 9.9996 shows 10.000 and 999.97 stays micro as 1000.0. The signed -12.5 is below 10 and keeps
    // three.
    const Case cases[] = {
        {1.23e-7f * 1000000, "0.123", TDoseUnit::Micro},
        {9.9996f, "10.000", TDoseUnit::Micro}, // below 10 before rounding: three decimals
        {15.5f, "15.50", TDoseUnit::Micro},
        {999.97f, "1000.0", TDoseUnit::Micro},
        {1000.0f, "1.000", TDoseUnit::Milli},
        {123456.0f, "123.5", TDoseUnit::Milli},
        {999999.0f, "1000.0", TDoseUnit::Milli},
        {1000000.0f, "1.000", TDoseUnit::Whole}, // skips the milli step
        {2.5e9f, "2500.0", TDoseUnit::Whole},
        {-12.5f, "-12.500", TDoseUnit::Micro},
        {0.0f, "0.000", TDoseUnit::Micro},
    };
    for (const Case& c : cases) {
        TDoseText text;
        ASSERT_TRUE(FormatDoseValue(c.x, text)) << c.x;
        EXPECT_EQ(text.Value, Local(c.value)) << c.x;
        EXPECT_EQ(text.Unit, c.unit) << c.x;
    }
    TDoseText untouched{QStringLiteral("old"), TDoseUnit::Milli};
    // NaN gives false and leaves the text as it was.
    EXPECT_FALSE(FormatDoseValue(std::nanf(""), untouched));
    EXPECT_EQ(untouched.Value, QStringLiteral("old"));
}

TEST_P(LocaleTest, MemoryFillPercentBarAndColour) {
    struct Case {
        uint32_t records;
        bool full;
        const char* text;
        int position;
        TFillColour colour;
    };
    // A count of 902 is 100%. 721 rounds to 80% but stays green, 722 passes 80% and turns yellow,
    // and 857 passes 95% and turns red. The bar position is the count capped at 902, and the full
    // flag forces 100% and a full bar whatever the count.
    const Case cases[] = {
        {0, false, "0%", 0, TFillColour::Green},
        {721, false, "80%", 721, TFillColour::Green},
        {722, false, "80%", 722, TFillColour::Yellow},
        {856, false, "95%", 856, TFillColour::Yellow},
        {857, false, "95%", 857, TFillColour::Red},
        {902, false, "100%", 902, TFillColour::Red},
        {5000, false, "554%", 902, TFillColour::Red}, // the bar cannot run past full
        {17, true, "100%", 902, TFillColour::Red},
    };
    for (const Case& c : cases) {
        const TMemoryFill fill = MemoryFill(c.records, c.full);
        EXPECT_EQ(fill.Text, QString::fromLatin1(c.text)) << c.records;
        EXPECT_EQ(fill.Position, c.position) << c.records;
        EXPECT_EQ(fill.Colour, c.colour) << c.records;
    }
}

INSTANTIATE_TEST_SUITE_P(DecimalSeparators, LocaleTest, ::testing::Values("ru_RU", "en_US"));

TEST(LiveFormat, UnitTexts) {
    // The second flag picks dose instead of rate, without the per hour; the third picks English,
    // with an ASCII u for micro.
    EXPECT_EQ(DoseUnitText(TDoseUnit::Micro, false, false), QStringLiteral("мкЗв/ч"));
    EXPECT_EQ(DoseUnitText(TDoseUnit::Milli, true, false), QStringLiteral("мЗв"));
    EXPECT_EQ(DoseUnitText(TDoseUnit::Whole, false, true), QStringLiteral("Sv/h"));
    EXPECT_EQ(DoseUnitText(TDoseUnit::Micro, true, true), QStringLiteral("uSv"));
}

TEST(LiveFormat, AccumulationTime) {
    struct Case {
        uint32_t seconds;
        bool english;
        const char* text;
    };
    // Russian takes день for 1 day, дня for 2 and 3, and дней from 4, 21 included. Leading zero
    // parts are dropped and seconds never shown, so 4294967295 s, which is 49710 days 6 h 28 min
    // 15 s, loses its 15 s.
    const Case cases[] = {
        {0, false, " 0 мин"},
        {59, false, " 0 мин"},
        {60, false, " 1 мин"},
        {3600, false, " 1 ч 0 мин"},
        {3600 + 59 * 60 + 59, false, " 1 ч 59 мин"},
        {86400, false, " 1 день 0 ч 0 мин"},
        {2 * 86400 + 3 * 3600 + 4 * 60, false, " 2 дня 3 ч 4 мин"},
        {3 * 86400, false, " 3 дня 0 ч 0 мин"},
        {4 * 86400, false, " 4 дней 0 ч 0 мин"},
        {21 * 86400 + 60, false, " 21 дней 0 ч 1 мин"},
        {86400, true, " 1 day 0 h 0 min"},
        {2 * 86400 + 3661, true, " 2 days 1 h 1 min"},
        {3661, true, " 1 h 1 min"},
        {59, true, " 0 min"},
        {4294967295u, true, " 49710 days 6 h 28 min"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAccumulationTime(c.seconds, c.english), QString::fromUtf8(c.text))
            << c.seconds;
}

TEST(LiveFormat, RemainingTime) {
    struct Case {
        uint32_t seconds;
        bool english;
        const char* text;
    };
    // Unlike the accumulation time there is no leading space, and Russian hours are always час.
    const Case cases[] = {
        {0, false, "0 мин"},          {3599, false, "59 мин"},     {3600, false, "1 час 0 мин"},
        {7260, false, "2 час 1 мин"}, {5400, true, "1 hr 30 min"}, {59, true, "0 min"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRemainingTime(c.seconds, c.english), QString::fromUtf8(c.text))
            << c.seconds;
}

TEST(LiveFormat, AxisMaxima) {
    // 0.35f is not exactly 0.35, hence the tolerance.
    EXPECT_NEAR(DoseAxisMax(0.35f), 0.4, 1e-7);
    EXPECT_NEAR(DoseAxisMax(7.0f), 8.0, 1e-9);
    // The spectrum axis adds a seventh of the maximum in integer division: 100 + 14, 150 + 21, 6 +
    // 0. The INT32_MAX case checks that the sum is taken in 64 bits.
    EXPECT_EQ(SpectrumAxisMax(100), 114);
    EXPECT_EQ(SpectrumAxisMax(6), 6);
    EXPECT_EQ(SpectrumAxisMax(150), 171);
    EXPECT_EQ(SpectrumAxisMax(INT32_MAX), int64_t(INT32_MAX) + INT32_MAX / 7);
}

// Charts place a moment at the local time the table and the clock show: each moment's own date
// decides summer time.
TEST(LiveFormat, ChartTimeIsTheLocalTimeOfTheMoment) {
    TScopedTimeZone berlin; // Europe/Berlin's rule
    const struct {
        int month, day, h;
    } cases[] = {{7, 1, 12}, {1, 15, 12}, {3, 29, 1}, {3, 29, 3}, {10, 25, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "-" + std::to_string(c.day) + " " +
                     std::to_string(c.h));
        std::tm wall{};
        wall.tm_year = 2026 - 1900;
        wall.tm_mon = c.month - 1;
        wall.tm_mday = c.day;
        wall.tm_hour = c.h;
        // The expected key is the wall-clock fields read as UTC, so a chart shows each moment at
        // its local hour whatever offset its date had. In March, hours 1 and 3 of the 29th lie on
        // either side of the 2026 spring switch, and 25 October at 3 lies just after the autumn
        // one.
        const int64_t key = UtcFieldsTime(wall);
        EXPECT_DOUBLE_EQ(ChartKey(ChartTime(LocalTime(2026, c.month, c.day, c.h, 0, 0))), key);
    }
    TScopedTimeZone utc("UTC0");
    // Under UTC no offset applies, so moment 0 gives the chart time of the epoch itself.
    EXPECT_DOUBLE_EQ(ChartTime(0), 25569.0);
}

} // namespace
