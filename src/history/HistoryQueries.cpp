#include "history/HistoryQueries.h"

#include "views/DoseSeries.h"
#include "views/LiveFormat.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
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

bool LoadReadings(TRecordsStore& store, uint32_t address, int64_t from, int64_t to,
                  TDoseSeries& series, TStoreProblem& problem, const std::function<bool()>& stop) {
    series.Clear();
    std::vector<TReadingRow> rows;
    const int64_t day = 86400;
    for (int64_t start = from; start < to; start += day) {
        if (stop && stop()) return true;
        if (!store.Readings(address, start, std::min(to, start + day), rows, problem)) return false;
        if (rows.empty()) continue;
        // A chart time costs a time-zone lookup, more than all else a reading costs here. Within
        // one day whose first and last readings have the same offset from UTC the offset does
        // not change (summer time changes are months apart), so the rest follow by adding.
        const int64_t t0 = rows.front().PcTime;
        const double base = ChartTime(t0);
        const bool sameOffset = std::abs((ChartTime(rows.back().PcTime) - base) * 86400 -
                                         double(rows.back().PcTime - t0)) < 0.5;
        for (const TReadingRow& r : rows)
            series.Append(sameOffset ? base + double(r.PcTime - t0) / 86400 : ChartTime(r.PcTime),
                          float(r.DoseRate));
    }
    return true;
}
