#pragma once
// The history window's questions to the records store, answered on a thread of their own over a
// connection of their own to the run's store file: a month of readings read back must not hold
// up the main window, whose polling goes on meanwhile. SQLite's write-ahead log lets this reader
// and the run's writer work side by side.
#include "store/Store.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

class TDoseSeries;

using TOpenStore = std::function<std::unique_ptr<TRecordsStore>(TStoreProblem& problem)>;

class THistoryQueries {
  public:
    explicit THistoryQueries(QString storePath);
    // Waits for the question being answered, then closes the connection.
    ~THistoryQueries();
    THistoryQueries(const THistoryQueries&) = delete;
    THistoryQueries& operator=(const THistoryQueries&) = delete;

    // Runs `job` on the store's thread (the store is null, with the problem, when the file could
    // not be opened), then `done` on the application's thread, unless `receiver` (an object of
    // that thread) is gone by then.
    using TJob = std::function<void(TRecordsStore* store, TStoreProblem& problem)>;
    void Ask(TJob job, QObject* receiver, std::function<void(const TStoreProblem&)> done);
    // Opens one more connection to the same store, for a job that reads on two threads.
    TOpenStore Another() const;

  private:
    QThread thread_;
    QObject* worker_;
    QString path_;
    std::unique_ptr<TRecordsStore> store_; // touched on thread_ only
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
// when `stop` says so. With `another`, a span of two days or more is read in two halves at
// once, the later over the second connection it opens (on a thread of its own, which may call
// `stop` too).
bool LoadReadings(TRecordsStore& store, uint32_t address, int64_t from, int64_t to,
                  TDoseSeries& series, TStoreProblem& problem,
                  const std::function<bool()>& stop = {}, const TOpenStore& another = {},
                  TReadingsMark* mark = nullptr);
// The readings after `mark` and before `to`, as the store gives them; `mark` moves past them.
bool NewerRates(TRecordsStore& store, uint32_t address, TReadingsMark& mark, int64_t to,
                std::vector<TRatePoint>& out, TStoreProblem& problem);
// Appends rows to `series` at their chart times.
void AppendRates(const std::vector<TRatePoint>& rows, TDoseSeries& series);
