// The rules without a store: the times halvexctl takes for a period, a session's working time
// with its pauses, and the name an export is offered under.
#include "history/HistoryTimes.h"
#include "records/HistoryModel.h"
#include "tests/support/TimeZone.h"

#include <gtest/gtest.h>

namespace {

// Every form, as the period's start and as its end, in a zone with summer time.
TEST(HistoryTimes, EveryFormOfATimeForEitherEnd) {
    const TScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const int64_t midnight = LocalTime(2026, 12, 12, 0, 0, 0);
    const int64_t day = 86400;
    const struct {
        const char* Text;
        std::optional<int64_t> From, To;
    } cases[] = {
        {"2026-12-12", midnight, midnight + day}, // a date is its whole day
        {"2026-12-12T15:00", midnight + 15 * 3600, midnight + 15 * 3600},
        {"2026-12-12 15:00:30", midnight + 15 * 3600 + 30, midnight + 15 * 3600 + 30},
        {"2026-12-12T15:00Z", 1797087600, 1797087600},
        {"2026-12-12T15:00:00+03:00", 1797076800, 1797076800},
        {"2026-12-12T15:00-0130", 1797093000, 1797093000},
        {"2026-12-12T15:00+03", 1797076800, 1797076800},
        {"1797087600", 1797087600, 1797087600},
        {"0", 0, 0},
        // Summer time: the day of the change has 23 hours, and its skipped hour is no time.
        {"2026-03-29", LocalTime(2026, 3, 29, 0, 0, 0), LocalTime(2026, 3, 30, 0, 0, 0)},
        {"2026-03-29T02:30", std::nullopt, std::nullopt},
        {"2026-06-15T12:00", LocalTime(2026, 6, 15, 12, 0, 0), LocalTime(2026, 6, 15, 12, 0, 0)},
        // Refused.
        {"", std::nullopt, std::nullopt},
        {"yesterday", std::nullopt, std::nullopt},
        {"2026-02-30", std::nullopt, std::nullopt},
        {"2026-12-12T25:00", std::nullopt, std::nullopt},
        {"2026-12-12T15", std::nullopt, std::nullopt},
        {"12.12.2026", std::nullopt, std::nullopt},
        {"2026-12-12T15:00+15:00", std::nullopt, std::nullopt},
        {"1.5e9", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTimeText(QString::fromLatin1(c.Text), TPeriodEnd::From), c.From) << c.Text;
        EXPECT_EQ(ParseTimeText(QString::fromLatin1(c.Text), TPeriodEnd::To), c.To) << c.Text;
    }
    EXPECT_EQ(LocalTime(2026, 3, 30, 0, 0, 0) - LocalTime(2026, 3, 29, 0, 0, 0), 23 * 3600);
}

// A session ends where two records lie further apart than ten times its median spacing and at
// least ten minutes; the time from first to last record otherwise.
TEST(HistoryTimes, SessionWorkingTimeLeavesOutThePauses) {
    const int64_t week = 7 * 86400;
    const struct {
        std::vector<int64_t> Times;
        int64_t Working;
    } cases[] = {
        {{}, 0},
        {{100}, 0},
        {{0, 60, 120, 180}, 180},
        // Four hours a minute apart, then a week later two hours more: the week is a pause.
        {[&] {
             std::vector<int64_t> t;
             for (int64_t m = 0; m <= 240; ++m)
                 t.push_back(m * 60);
             for (int64_t m = 0; m <= 120; ++m)
                 t.push_back(week + m * 60);
             return t;
         }(),
         6 * 3600},
        // Far beyond ten times the spacing, but under ten minutes: still working.
        {{0, 10, 20, 30, 530}, 530},
        // Ten minutes exactly and more than ten spacings: a pause.
        {{0, 10, 20, 30, 630, 640}, 40},
        // An hourly session: two hours apart is no pause (under ten times an hour).
        {{0, 3600, 7200, 14400}, 14400},
        // Out of order, as a store may give them.
        {{180, 0, 120, 60}, 180},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionWorkingSeconds(c.Times), c.Working) << c.Times.size();
}

TEST(HistoryTimes, AnExportIsOfferedUnderTheDeviceAndPeriod) {
    const QDate from(2026, 6, 1), to(2026, 6, 30);
    EXPECT_EQ(ExportFileProposal("", "03C8FD", from, to, "csv"),
              "03C8FD-2026-06-01--2026-06-30.csv");
    EXPECT_EQ(ExportFileProposal(" Shelf 3 ", "03C8FD", from, to, "csv"),
              "Shelf 3-2026-06-01--2026-06-30.csv");
    EXPECT_EQ(ExportFileProposal("a/b\\c:d*e?\"f<g>h|i\tj", "03C8FD", from, from, "kml"),
              "a_b_c_d_e__f_g_h_i_j-2026-06-01--2026-06-01.kml");
    // Open ends take the records' own dates, or today at the end when there are none.
    std::vector<THistoryRecord> records(2);
    records[0].Key = QDateTime(QDate(2026, 5, 3), QTime(23, 0), Qt::UTC).toSecsSinceEpoch();
    records[1].Key = QDateTime(QDate(2026, 6, 7), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
    const QDate today(2026, 6, 15);
    EXPECT_EQ(ExportDates({}, records, today),
              std::make_pair(QDate(2026, 5, 3), QDate(2026, 6, 7)));
    EXPECT_EQ(ExportDates({from, std::nullopt}, {}, today), std::make_pair(from, today));
    EXPECT_EQ(ExportDates({from, to}, records, today), std::make_pair(from, to));
}

} // namespace
