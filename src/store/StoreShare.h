#pragma once
// The run's pushes to the department's shared store (--share URL, HALVEX_SHARE): a thread of its
// own with its own connections, so that neither the window nor polling ever waits for the
// server. A push that fails leaves the rows unpushed and is tried again later, each time a
// little later (up to ShareRetryMaxMs); the outage is told once, and its end once.
#include "store/Store.h"

#include <functional>
#include <memory>

class TSharePusher {
  public:
    // `tell` runs on the pusher's thread: a problem when pushing starts failing, an empty one
    // when it works again.
    TSharePusher(QString local, QString server, std::function<void(const TProblem&)> tell,
                 int64_t retryFirstMs = RetryFirstMs);
    ~TSharePusher(); // Stop(false)
    // Ends the thread. With `lastPush` a push still wanted is made first, unless the last one
    // failed; a long push under way ends after its batch either way.
    void Stop(bool lastPush);
    TSharePusher(const TSharePusher&) = delete;
    TSharePusher& operator=(const TSharePusher&) = delete;

    // Asks for a push soon; never waits.
    void Push();
    // Pushes done (successful or not), for tests to wait on.
    int Attempts() const;

    // The wait before the first try again after a failure; it doubles with every failure that
    // follows, up to RetryMaxMs.
    static constexpr int64_t RetryFirstMs = 15000;
    static constexpr int64_t RetryMaxMs = 600000;

  private:
    struct TState;
    std::unique_ptr<TState> State;
};
