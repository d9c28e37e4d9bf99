#include "history/HistoryQueries.h"

#include "views/DoseSeries.h"
#include "views/LiveFormat.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>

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
            if (!store_) store_ = OpenSqliteStore(path_, problem);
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
        for (const TReadingRow& r : rows)
            series.Append(ChartTime(r.PcTime), float(r.DoseRate));
    }
    return true;
}
