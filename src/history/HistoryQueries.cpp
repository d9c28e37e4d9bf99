#include "history/HistoryQueries.h"

#include "format/LiveFormat.h"
#include "views/DoseSeries.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cmath>

THistoryQueries::THistoryQueries(QString storePath)
    : worker_(new QObject), path_(std::move(storePath)) {
    thread_.setObjectName(QStringLiteral("history-queries"));
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start(QThread::LowPriority);
}

THistoryQueries::~THistoryQueries() {
    // The connection belongs to the thread that opened it; it is closed there.
    QMetaObject::invokeMethod(
        worker_, [this] { store_.reset(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

TOpenStore THistoryQueries::Another() const {
    return [path = path_](TStoreProblem& problem) { return OpenStoreAt(path, problem); };
}

void THistoryQueries::Ask(TJob job, QObject* receiver,
                          std::function<void(const TStoreProblem&)> done) {
    QPointer<QObject> to(receiver);
    QMetaObject::invokeMethod(
        worker_,
        [this, job = std::move(job), to, done = std::move(done)] {
            TStoreProblem problem;
            if (!store_) store_ = OpenStoreAt(path_, problem);
            if (store_) {
                problem = {}; // a store opened read-only answers all the same
                job(store_.get(), problem);
            } else {
                job(nullptr, problem);
            }
            // Whether the receiver still lives is asked on the application's thread, where it
            // would be destroyed.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [to, done, problem] {
                    if (to) done(problem);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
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
                std::vector<TRatePoint>& out, TStoreProblem& problem) {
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
                     TDoseSeries& series, TStoreProblem& problem, const std::function<bool()>& stop,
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
                  TDoseSeries& series, TStoreProblem& problem, const std::function<bool()>& stop,
                  const TOpenStore& another, TReadingsMark* mark) {
    series.Clear();
    if (mark) *mark = {from, 0};
    const int64_t days = to > from ? (to - from + Day - 1) / Day : 0;
    if (!another || days < 2)
        return LoadSpan(store, address, from, to, series, problem, stop, mark);
    // SQLite's cost per row, not the disk, sets the pace of a long span: its later half is read
    // at the same time over a second connection, on a thread of its own that also closes it.
    const int64_t middle = from + days / 2 * Day;
    TDoseSeries later;
    TReadingsMark laterMark{middle, 0};
    TStoreProblem laterProblem;
    bool opened = false, laterOk = false;
    std::unique_ptr<QThread> helper(QThread::create([&] {
        TStoreProblem ignored; // without a second connection the first reads it all
        if (std::unique_ptr<TRecordsStore> second = another(ignored)) {
            opened = true;
            laterOk = LoadSpan(*second, address, middle, to, later, laterProblem, stop, &laterMark);
        }
    }));
    helper->start(QThread::LowPriority);
    const bool ok = LoadSpan(store, address, from, middle, series, problem, stop, mark);
    helper->wait();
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
