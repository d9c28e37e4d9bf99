#include "history/HistoryQueries.h"

#include "format/LiveFormat.h"
#include "history/HistoryMap.h"
#include "records/HistoryModel.h"
#include "views/DoseSeries.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

TStoreThread::TStoreThread(TOpenStore open, const char* name) : open_(std::move(open)) {
    thread_.reset(QThread::create([this] { Run(); }));
    thread_->setObjectName(QLatin1String(name));
    thread_->start(QThread::LowPriority);
}

TStoreThread::~TStoreThread() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_->wait();
}

void TStoreThread::Post(std::function<void()> work) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

TRecordsStore* TStoreThread::Connection(TProblem& problem) {
    if (!store_) store_ = open_(problem);
    return store_.get();
}

void TStoreThread::Run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return ending_ || !queue_.empty(); });
            if (queue_.empty()) break;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
    store_.reset();
}

static TOpenStore OpenerOf(const QString& path) {
    return [path](TProblem& problem) { return OpenStoreAt(path, problem); };
}

THistoryQueries::THistoryQueries(const QString& storePath)
    : second_(OpenerOf(storePath), "history-queries-2"),
      first_(OpenerOf(storePath), "history-queries") {}

THistoryQueries::~THistoryQueries() {
    closing_ = true;
}

void THistoryQueries::Ask(TJob job, QObject* receiver, TDone done, TStale replaced) {
    Post(std::move(job), receiver, std::move(done),
         [this, replaced = std::move(replaced)] { return closing_ || (replaced && replaced()); });
}

void THistoryQueries::Write(TWrite job, QObject* receiver, TDone done) {
    Post([job = std::move(job)](TRecordsStore* store, TProblem& problem,
                                const TStale&) { job(store, problem); },
         receiver, std::move(done), [] { return false; });
}

void THistoryQueries::Post(TJob job, QObject* receiver, TDone done, TStale stale) {
    QPointer<QObject> to(receiver);
    first_.Post([this, job = std::move(job), to, done = std::move(done), stale = std::move(stale)] {
        TProblem problem;
        if (!stale()) {
            if (TRecordsStore* store = first_.Connection(problem)) {
                problem = {}; // a store opened read-only answers all the same
                job(store, problem, stale);
            } else {
                job(nullptr, problem, stale);
            }
        }
        // Whether the receiver still lives is asked on the application's thread, where it
        // would be destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [to, done, problem] {
                if (to) done(problem);
            },
            Qt::QueuedConnection);
    });
}

static constexpr int64_t Day = 86400;

// The readings of [from, to) appended to `series`, a day at a time.
void TReadingsMark::Advance(const std::vector<TRatePoint>& rows) {
    if (rows.empty()) return;
    if (rows.back().PcTime != PcTime) {
        PcTime = rows.back().PcTime;
        AtTime = 0;
    }
    for (auto r = rows.rbegin(); r != rows.rend() && r->PcTime == PcTime; ++r)
        ++AtTime;
}

bool NewerRates(TRecordsStore& store, uint32_t address, TReadingsMark& mark, int64_t to,
                std::vector<TRatePoint>& out, TProblem& problem) {
    if (to <= mark.PcTime) {
        out.clear();
        return true;
    }
    if (!store.DoseRates(address, mark.PcTime, to, out, problem)) return false;
    // The rows of the mark's second come first (the store orders by time, then as stored), and
    // those held already are the first AtTime of them.
    size_t held = 0;
    while (held < out.size() && held < size_t(mark.AtTime) && out[held].PcTime == mark.PcTime)
        ++held;
    out.erase(out.begin(), out.begin() + std::ptrdiff_t(held));
    mark.Advance(out);
    return true;
}

void AppendRates(const std::vector<TRatePoint>& rows, TDoseSeries& series) {
    for (const TRatePoint& r : rows)
        series.Append(ChartTime(r.PcTime), float(r.DoseRate));
}

static bool LoadSpan(TRecordsStore& store, uint32_t address, int64_t from, int64_t to,
                     TDoseSeries& series, TProblem& problem, const std::function<bool()>& stop,
                     TReadingsMark* mark) {
    std::vector<TRatePoint> rows;
    for (int64_t start = from; start < to; start += Day) {
        if (stop && stop()) return true;
        if (!store.DoseRates(address, start, std::min(to, start + Day), rows, problem))
            return false;
        if (mark) mark->Advance(rows);
        if (rows.empty()) continue;
        // A chart time costs a time-zone lookup, more than all else a reading costs here. Within
        // one day whose first and last readings have the same offset from UTC the offset does
        // not change (summer time changes are months apart), so the rest follow by adding.
        const int64_t t0 = rows.front().PcTime;
        const double base = ChartTime(t0);
        const bool sameOffset = std::abs((ChartTime(rows.back().PcTime) - base) * 86400 -
                                         double(rows.back().PcTime - t0)) < 0.5;
        for (const TRatePoint& r : rows)
            series.Append(sameOffset ? base + double(r.PcTime - t0) / 86400 : ChartTime(r.PcTime),
                          float(r.DoseRate));
    }
    return true;
}

bool LoadReadings(TRecordsStore& store, uint32_t address, int64_t from, int64_t to,
                  TDoseSeries& series, TProblem& problem, const std::function<bool()>& stop,
                  TStoreThread* another, TReadingsMark* mark) {
    series.Clear();
    if (mark) *mark = {from, 0};
    const int64_t days = to > from ? (to - from + Day - 1) / Day : 0;
    if (!another || days < 2)
        return LoadSpan(store, address, from, to, series, problem, stop, mark);
    // SQLite's cost per row, not the disk, sets the pace of a long span: its later half is read
    // at the same time over the second connection, on its own thread.
    const int64_t middle = from + days / 2 * Day;
    TDoseSeries later;
    TReadingsMark laterMark{middle, 0};
    TProblem laterProblem;
    bool opened = false, laterOk = false;
    std::promise<void> laterDone;
    another->Post([&] {
        TProblem ignored; // without a second connection the first reads it all
        if (TRecordsStore* second = another->Connection(ignored)) {
            opened = true;
            laterOk = LoadSpan(*second, address, middle, to, later, laterProblem, stop, &laterMark);
        }
        laterDone.set_value();
    });
    const bool ok = LoadSpan(store, address, from, middle, series, problem, stop, mark);
    laterDone.get_future().wait();
    if (!ok) return false;
    if (!opened) return LoadSpan(store, address, middle, to, series, problem, stop, mark);
    if (!laterOk) {
        problem = laterProblem;
        return false;
    }
    if (mark && laterMark.AtTime > 0) *mark = laterMark;
    // Appended again rather than joined, so that the gap rule sees the seam as any other pair.
    for (size_t i = 0; i < later.Size(); ++i)
        series.Append(later.X(i), later.Y(i));
    return true;
}

bool DeviceEvents(TRecordsStore& store, uint32_t address, const THistoryPeriod& period,
                  TDeviceEvents& out, TProblem& problem, const std::function<bool()>& stop) {
    out = {};
    // Those from the period's start on: the table's, and the threshold's unless none of them
    // tells it; then it is the last told before.
    const std::optional<int64_t> from = PeriodStart(period);
    std::vector<TStoredEvent> events;
    if (!store.Events(events, problem, {address, from, std::nullopt})) return false;
    const QString device = AddressHex(address);
    const int64_t to = PeriodEnd(period).value_or(std::numeric_limits<int64_t>::max());
    for (const TStoredEvent& e : events)
        if (e.Event.PcTime < to) out.Shown.push_back(e);
    if (!events.empty()) out.Newest = events.back().Event.PcTime;
    out.RateThreshold = RateThresholdOf(events, device);
    if (out.RateThreshold || !from || (stop && stop())) return true;
    if (!store.Events(events, problem, {address, std::nullopt, from})) return false;
    out.RateThreshold = RateThresholdOf(events, device);
    return true;
}
