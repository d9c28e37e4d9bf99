#pragma once
// The history window's questions to the records store, answered on a thread of their own over a
// connection of their own to the run's store file: a month of readings read back must not hold
// up the main window, whose polling goes on meanwhile. SQLite's write-ahead log lets this reader
// and the run's writer work side by side.
#include "store/Store.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class TDoseSeries;
struct THistoryPeriod;

using TOpenStore = std::function<std::unique_ptr<TRecordsStore>(TProblem& problem)>;

// A connection to the store on a thread of its own, opened at its first use and closed on the
// same thread when the object goes (a Qt SQL connection serves only the thread that opened it).
class TStoreThread {
  public:
    TStoreThread(TOpenStore open, const char* name);
    // Runs what is queued, then closes the connection.
    ~TStoreThread();
    TStoreThread(const TStoreThread&) = delete;
    TStoreThread& operator=(const TStoreThread&) = delete;

    // Runs `work` on the thread, after the work posted before it.
    void Post(std::function<void()> work);
    // The connection, opened now when it is not yet (null, with the problem, when it cannot
    // be); on the thread only.
    TRecordsStore* Connection(TProblem& problem);

  private:
    void Run();
    TOpenStore open_;
    std::unique_ptr<TRecordsStore> store_; // touched on the thread only
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool ending_ = false;
    std::unique_ptr<QThread> thread_;
};

class THistoryQueries {
  public:
    explicit THistoryQueries(const QString& storePath);
    // Marks every job not yet answered stale (what is queued is skipped, the job under way stops
    // at its next row batch; writes still run), then closes both connections.
    ~THistoryQueries();
    THistoryQueries(const THistoryQueries&) = delete;
    THistoryQueries& operator=(const THistoryQueries&) = delete;

    // True once the job's answer is wanted no more.
    using TStale = std::function<bool()>;
    using TJob =
        std::function<void(TRecordsStore* store, TProblem& problem, const TStale& stale)>;
    using TDone = std::function<void(const TProblem&)>;
    // Runs `job` on the store's thread (the store is null, with the problem, when the file could
    // not be opened), then `done` on the application's thread, unless `receiver` (an object of
    // that thread) is gone by then. The job is stale once `replaced` says a newer question took
    // its place, or the window closes: a stale job is not run (`done` still comes, with no
    // problem), and one under way asks `stale` between its row batches.
    void Ask(TJob job, QObject* receiver, TDone done, TStale replaced = {});
    // A change the operator made: never stale, so that a closing window still stores it.
    using TWrite = std::function<void(TRecordsStore* store, TProblem& problem)>;
    void Write(TWrite job, QObject* receiver, TDone done);
    // The second connection, kept for the window's life, for a job that reads on two threads.
    TStoreThread& Second() { return second_; }

  private:
    void Post(TJob job, QObject* receiver, TDone done, TStale stale);
    std::atomic<bool> closing_{false};
    TStoreThread second_; // closed after the first, whose job may be using it
    TStoreThread first_;
};

// Where the readings held end: the PC time of the last one and how many rows the store gave for
// that second, so that a later question asks only for what came after them.
struct TReadingsMark {
    int64_t PcTime = 0;
    int AtTime = 0;
    void Advance(const std::vector<TRatePoint>& rows);
};

// The device's dose-rate readings of [from, to) into `series` (chart times, the live chart's
// gap rule), read a day at a time so that no month of rows is held at once. Stops early, true,
// when `stop` says so. With `another` (a thread other than the caller's), a span of two days or
// more is read in two halves at once, the later over its connection (it calls `stop` too).
bool LoadReadings(TRecordsStore& store, uint32_t address, int64_t from, int64_t to,
                  TDoseSeries& series, TProblem& problem,
                  const std::function<bool()>& stop = {}, TStoreThread* another = nullptr,
                  TReadingsMark* mark = nullptr);
// The readings after `mark` and before `to`, as the store gives them; `mark` moves past them.
bool NewerRates(TRecordsStore& store, uint32_t address, TReadingsMark& mark, int64_t to,
                std::vector<TRatePoint>& out, TProblem& problem);
// Appends rows to `series` at their chart times.
void AppendRates(const std::vector<TRatePoint>& rows, TDoseSeries& series);

// The device's events of the period for the window's table, with what its events of any time
// last told of its dose-rate threshold and the time of its newest event at or after the period's
// start. Stops early, true, when `stop` says so.
struct TDeviceEvents {
    std::vector<TStoredEvent> Shown;
    std::optional<double> RateThreshold;
    std::optional<int64_t> Newest;
};
bool DeviceEvents(TRecordsStore& store, uint32_t address, const THistoryPeriod& period,
                  TDeviceEvents& out, TProblem& problem,
                  const std::function<bool()>& stop = {});
