#include "store/StoreShare.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>

struct TSharePusher::TState {
    QString Local, Server;
    std::function<void(const TProblem&)> Tell;
    mutable QMutex Lock;
    QWaitCondition Wake;
    bool Wanted = false, Stopping = false, Failing = false;
    int Attempts = 0;
    std::atomic<bool> Cancel{false}; // a push under way stops after its batch
    int64_t RetryFirst = 0;
    int64_t RetryMs = 0; // the wait before the next try after a failure; 0 while pushes work
    std::unique_ptr<QThread> Thread;

    void Run() {
        QMutexLocker lock(&Lock);
        for (;;) {
            while (!Wanted && !Stopping)
                Wake.wait(&Lock);
            // After a failure the next try waits; a stop does not wait for it.
            const QDeadlineTimer retry(RetryMs);
            while (RetryMs > 0 && !Stopping && !retry.hasExpired())
                Wake.wait(&Lock, retry);
            if (Stopping && (!Wanted || Failing)) return;
            Wanted = false;
            lock.unlock();
            TPushCounts counts;
            TProblem problem;
            const bool ok = PushToShare(Local, Server, counts, problem, &Cancel);
            lock.relock();
            ++Attempts;
            if (ok) {
                RetryMs = 0;
                if (Failing && Tell) Tell({});
                Failing = false;
                continue;
            }
            Wanted = true;
            RetryMs = RetryMs == 0 ? RetryFirst : std::min(RetryMs * 2, RetryMaxMs);
            if (!Failing && Tell) Tell(problem);
            Failing = true;
            if (Stopping) return;
        }
    }
};

TSharePusher::TSharePusher(QString local, QString server,
                           std::function<void(const TProblem&)> tell, int64_t retryFirstMs)
    : State(std::make_unique<TState>()) {
    State->RetryFirst = retryFirstMs;
    State->Local = std::move(local);
    State->Server = std::move(server);
    State->Tell = std::move(tell);
    State->Thread.reset(QThread::create([state = State.get()] { state->Run(); }));
    State->Thread->start();
}

TSharePusher::~TSharePusher() {
    Stop(false);
}

void TSharePusher::Stop(bool lastPush) {
    if (!State->Thread) return;
    {
        QMutexLocker lock(&State->Lock);
        State->Stopping = true;
        if (!lastPush) State->Wanted = false;
        // A push of many rows (the first one of a PC's months of readings) would hold the end
        // of the run: what it committed stays, the rest waits for the next run.
        State->Cancel = true;
        State->Wake.wakeAll();
    }
    State->Thread->wait();
    State->Thread.reset();
}

void TSharePusher::Push() {
    QMutexLocker lock(&State->Lock);
    State->Wanted = true;
    State->Wake.wakeAll();
}

int TSharePusher::Attempts() const {
    QMutexLocker lock(&State->Lock);
    return State->Attempts;
}
