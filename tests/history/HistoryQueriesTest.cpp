// The history window's store thread: a job whose answer nobody wants any more is not run, the job
// under way when the window closes stops at its next day of readings, and a change the operator
// made is stored all the same.
#include "history/HistoryQueries.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TestApplication.h"
#include "views/DoseSeries.h"

#include <QApplication>
#include <atomic>
#include <future>
#include <thread>

namespace {

constexpr uint32_t A = 0x03C8FD;

class HistoryQueries : public StoreFiles {
  protected:
    void SetUp() override { TestApplication(); }
    // Runs the application's events until `count` answers came.
    void WaitForAnswers(size_t count) {
        while (answered.size() < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    THistoryQueries::TDone Answer(const char* name) {
        return [this, name](const TProblem&) { answered.push_back(name); };
    }
    QObject receiver;
    std::vector<std::string> answered;
};

TEST_F(HistoryQueries, AJobANewerQuestionReplacedIsNotRunAndItsAnswerStillComes) {
    THistoryQueries queries(Path());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> question{1};
    std::vector<std::string> ran; // on the store's thread, read after every answer came
    queries.Ask(
        [&ran, released](TRecordsStore*, TProblem&, const THistoryQueries::TStale&) {
            released.wait();
            ran.push_back("busy");
        },
        &receiver, Answer("busy"));
    for (const int asked : {1, 2})
        queries.Ask(
            [&ran, asked](TRecordsStore* store, TProblem&, const THistoryQueries::TStale&) {
                if (store) ran.push_back("question " + std::to_string(asked));
            },
            &receiver, Answer(asked == 1 ? "question 1" : "question 2"),
            [&question, asked] { return question != asked; });
    question = 2; // while both wait behind the busy one
    release.set_value();
    WaitForAnswers(3);
    EXPECT_EQ(ran, (std::vector<std::string>{"busy", "question 2"}));
    EXPECT_EQ(answered, (std::vector<std::string>{"busy", "question 1", "question 2"}));
}

TEST_F(HistoryQueries, ClosingStopsTheReadingsUnderWaySkipsWhatWaitsAndKeepsALabel) {
    const int64_t day = 1781481600; // three days of readings, ten a day
    {
        auto store = Open(Path());
        ASSERT_TRUE(store);
        std::vector<TReadingRow> rows;
        for (int64_t t = day; t < day + 3 * 86400; t += 8640)
            rows.push_back({t, 0, 0.1, 0, 0, 0, 0});
        ASSERT_TRUE(store->StoreReadings(A, rows, {}, Problem));
    }
    TDoseSeries series;
    bool queuedRan = false;
    std::promise<void> underWay;
    {
        THistoryQueries queries(Path());
        queries.Ask(
            [&](TRecordsStore* store, TProblem& problem,
                const THistoryQueries::TStale& stale) {
                int batches = 0;
                LoadReadings(*store, A, day, day + 3 * 86400, series, problem, [&] {
                    // After the first day, the window closes.
                    if (++batches == 2) {
                        underWay.set_value();
                        while (!stale())
                            std::this_thread::yield();
                    }
                    return stale();
                });
            },
            &receiver, Answer("readings"));
        queries.Ask([&](TRecordsStore*, TProblem&,
                        const THistoryQueries::TStale&) { queuedRan = true; },
                    &receiver, Answer("queued"));
        queries.Write(
            [](TRecordsStore* store, TProblem& problem) {
                store->SetLabel(A, QStringLiteral("shelf 3"), problem);
            },
            &receiver, Answer("label"));
        underWay.get_future().wait();
    }
    EXPECT_EQ(series.Size(), 10u);
    EXPECT_FALSE(queuedRan);
    auto store = Open(Path());
    std::vector<TStoredDevice> devices;
    ASSERT_TRUE(store && store->Devices(devices, Problem));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].Label, QStringLiteral("shelf 3"));
}

} // namespace
