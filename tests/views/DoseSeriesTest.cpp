#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "format/LiveFormat.h"
#include "tests/support/TimeZone.h"
#include "views/DoseSeries.h"

namespace {

// A value pattern with peaks in odd places, so a bucket that misses a point shows.
float Value(size_t i) {
    return float((i * 7919) % 1000) / 10.0f - 20.0f;
}

TEST(DoseSeries, RunningMeanRangeAndClear) {
    TDoseSeries s;
    s.Append(10.0, 1.0f);
    s.Append(11.0, 4.0f);
    s.Append(12.0, -2.0f);
    s.Append(13.0, std::nanf("")); // not stored
    s.Append(14.0, INFINITY);      // not stored
    EXPECT_EQ(s.Size(), 3u);
    EXPECT_DOUBLE_EQ(s.Mean(), 1.0);
    EXPECT_DOUBLE_EQ(s.MinX(), 10.0);
    EXPECT_DOUBLE_EQ(s.MaxX(), 12.0);
    EXPECT_FLOAT_EQ(s.MaxY(), 4.0f);
    EXPECT_FLOAT_EQ(s.MinY(), -2.0f);
    EXPECT_TRUE(s.Ordered());
    s.Append(9.0, 0.0f); // the PC clock set back
    EXPECT_FALSE(s.Ordered());
    EXPECT_DOUBLE_EQ(s.MinX(), 9.0);

    s.Clear();
    EXPECT_TRUE(s.Empty());
    EXPECT_DOUBLE_EQ(s.Mean(), 0.0);
    EXPECT_TRUE(s.Ordered());
    s.Append(20.0, 3.0f);
    EXPECT_DOUBLE_EQ(s.Mean(), 3.0);
    EXPECT_FLOAT_EQ(s.MaxY(), 3.0f);
}

// The envelope's pairs split the series into consecutive groups of similar length, each holding
// exactly the minimum and maximum of its points, whether read from the points while the series
// is short or from the stored levels when it is long.
TEST(DoseSeries, EnvelopeGroupsCoverEveryPointWithItsExtremes) {
    struct Case {
        size_t points;
        int columns;
    };
    const Case cases[] = {{10, 5}, {11, 5}, {700, 100}, {1601, 100}, {5000, 100}, {100003, 700}};
    for (const Case& c : cases) {
        TDoseSeries s;
        for (size_t i = 0; i < c.points; ++i)
            s.Append(1000.0 + double(i), Value(i));
        std::vector<TDosePoint> out;
        s.Envelope(c.columns, out);
        if (c.points <= 2 * size_t(c.columns)) {
            ASSERT_EQ(out.size(), c.points);
            for (size_t i = 0; i < c.points; ++i)
                EXPECT_FLOAT_EQ(float(out[i].Y), Value(i));
            continue;
        }
        ASSERT_EQ(out.size(), 2 * size_t(c.columns)) << c.points;
        ASSERT_DOUBLE_EQ(out[0].X, 1000.0);
        for (size_t g = 0; g < size_t(c.columns); ++g) {
            const size_t first = size_t(out[2 * g].X - 1000.0);
            const size_t end =
                g + 1 < size_t(c.columns) ? size_t(out[2 * g + 2].X - 1000.0) : c.points;
            ASSERT_LT(first, end) << c.points << " group " << g;
            EXPECT_LE(end - first, 4 * c.points / size_t(c.columns)) << c.points << " group " << g;
            float lo = Value(first), hi = Value(first);
            for (size_t i = first; i < end; ++i) {
                lo = std::min(lo, Value(i));
                hi = std::max(hi, Value(i));
            }
            EXPECT_FLOAT_EQ(float(out[2 * g].Y), lo) << c.points << " group " << g;
            EXPECT_FLOAT_EQ(float(out[2 * g + 1].Y), hi) << c.points << " group " << g;
        }
    }
}

TEST(DoseSeries, AWeekOfPointsStaysSmall) {
    TDoseSeries s;
    const size_t week = 604800;
    for (size_t i = 0; i < week; ++i)
        s.Append(45000.0 + double(i) / 86400, Value(i));
    EXPECT_LT(double(s.MemoryBytes()) / double(week), 48.0);
    std::vector<TDosePoint> out;
    s.Envelope(700, out);
    EXPECT_LE(out.size(), 1400u);
}

// Where the line breaks: a point later than three times the interval between the two before it
// starts a new run; the envelope puts one NaN point half way across each gap, also between the
// strokes of a long series.
TEST(DoseSeries, GapsBreakTheLine) {
    struct Case {
        const char* what;
        std::vector<double> seconds;
        std::vector<size_t> breaks;
    };
    const Case cases[] = {
        {"steady", {0, 1, 2, 3, 4}, {}},
        {"exactly three intervals", {0, 1, 2, 5, 6}, {}},
        {"just over three", {0, 1, 2, 5.5, 6.5}, {3}},
        {"tab away, then steady again", {0, 1, 2, 60, 61, 62}, {3}},
        {"slower polling is no gap", {0, 2, 4, 10, 16, 22}, {}},
        {"two gaps", {0, 1, 10, 11, 12, 100}, {2, 5}},
        {"first two points set no rule", {0, 100, 101}, {}},
        {"same time twice keeps the last interval", {0, 1, 1, 2, 10}, {4}},
    };
    for (const Case& c : cases) {
        TDoseSeries s;
        for (double t : c.seconds)
            s.Append(45000 + t / 86400, 1.0f);
        EXPECT_EQ(s.Breaks(), c.breaks) << c.what;
        std::vector<TDosePoint> out;
        s.Envelope(100, out);
        std::vector<size_t> nanAt;
        for (size_t i = 0; i < out.size(); ++i)
            if (std::isnan(out[i].Y)) nanAt.push_back(i - nanAt.size());
        EXPECT_EQ(nanAt, c.breaks) << c.what; // each break stands just before its point
        EXPECT_EQ(out.size(), c.seconds.size() + c.breaks.size()) << c.what;
    }

    // A day of points with an hour missing: the envelope's strokes part once, across the hour,
    // also when only the zoomed part around it is asked for.
    TDoseSeries day;
    for (int i = 0; i < 86400; ++i)
        if (i < 40000 || i >= 43600) day.Append(45000 + i / 86400.0, Value(size_t(i)));
    ASSERT_EQ(day.Breaks(), std::vector<size_t>{40000});
    std::vector<TDosePoint> out;
    for (auto range : {std::pair<size_t, size_t>{0, day.Size()}, {39000, 41000}}) {
        day.Envelope(300, range.first, range.second, out);
        const auto gap = std::find_if(out.begin(), out.end(),
                                      [](const TDosePoint& p) { return std::isnan(p.Y); });
        ASSERT_NE(gap, out.end());
        EXPECT_EQ(std::count_if(out.begin(), out.end(),
                                [](const TDosePoint& p) { return std::isnan(p.Y); }),
                  1);
        EXPECT_LT((gap - 1)->X, 45000 + 40000 / 86400.0);
        EXPECT_GE((gap + 1)->X, 45000 + 39999 / 86400.0);
        EXPECT_GT((gap + 1)->X, gap->X);
    }
}

} // namespace

namespace {

TEST(DoseSeriesCsv, EveryPointAsTheChartShowsItWithTheOffset) {
    struct Case {
        const char* zone;
        int64_t now;
        const char* csv;
    };
    // The time as the chart shows it, with the offset in force then: summer time has its own.
    const Case cases[] = {
        {"MSK-3", 1700000000,
         "time,dose_rate,unit\r\n2023-11-15T01:13:20+03:00,0.15,uSv/h\r\n"
         "2023-11-15T01:13:21+03:00,12.8203125,uSv/h\r\n"},
        {"EST5EDT,M3.2.0,M11.1.0", 1720000000,
         "time,dose_rate,unit\r\n2024-07-03T05:46:40-04:00,0.15,uSv/h\r\n"
         "2024-07-03T05:46:41-04:00,12.8203125,uSv/h\r\n"},
        // The last second of winter time and the first of summer time, 01:59:59 and 03:00:00.
        {"EST5EDT,M3.2.0,M11.1.0", 1710053999,
         "time,dose_rate,unit\r\n2024-03-10T01:59:59-05:00,0.15,uSv/h\r\n"
         "2024-03-10T03:00:00-04:00,12.8203125,uSv/h\r\n"},
        {"IST-5:30", 0,
         "time,dose_rate,unit\r\n1970-01-01T05:30:00+05:30,0.15,uSv/h\r\n"
         "1970-01-01T05:30:01+05:30,12.8203125,uSv/h\r\n"},
    };
    for (const Case& c : cases) {
        TScopedTimeZone zone(c.zone);
        TDoseSeries series;
        series.Append(ChartTime(c.now), 0.15f);
        series.Append(ChartTime(c.now + 1), 12.8203125f); // nine digits to read back
        EXPECT_EQ(DoseSeriesCsv(series), c.csv) << c.zone;
    }
    EXPECT_EQ(DoseSeriesCsv(TDoseSeries()), "time,dose_rate,unit\r\n");
}

// When summer time ends the clock shows 01:00-02:00 twice; the points of the first pass keep the
// summer offset, those of the second the winter one, as the order they were taken in tells.
TEST(DoseSeriesCsv, TheRepeatedAutumnHourKeepsEachPointsOwnOffset) {
    TScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    const int64_t firstPass = 1730611800; // 2024-11-03 05:30 UTC, 01:30 summer time
    TDoseSeries series;
    for (int64_t t : {firstPass, firstPass + 2400, firstPass + 7200})
        series.Append(ChartTime(t), 0.5f);
    EXPECT_EQ(DoseSeriesCsv(series), "time,dose_rate,unit\r\n"
                                     "2024-11-03T01:30:00-04:00,0.5,uSv/h\r\n"
                                     "2024-11-03T01:10:00-05:00,0.5,uSv/h\r\n"
                                     "2024-11-03T02:30:00-05:00,0.5,uSv/h\r\n");
}

} // namespace
