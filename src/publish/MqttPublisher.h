#pragma once
// The run's publishing to an MQTT broker on a thread of its own, so that polling never waits for
// the network. Live values wait in a bounded queue (the oldest dropped when the broker is away
// long); archive records are never dropped: they stay unpublished in the records store, which
// the thread reads on a connection of its own, and are marked there once the broker has them.
// A broker that cannot be reached is tried again after RetryFirstMs, then twice as long each
// time up to RetryMaxMs; the outage is told once, and its end once.
#include "publish/MqttAddress.h"
#include "publish/PublishMessages.h"
#include "store/Store.h"

#include <functional>
#include <memory>

class TMqttPublisher {
  public:
    // `store` is where the run's records store is (empty: none, no archive is published);
    // `willAddress` the device named in the last will until another one is published. `tell`
    // runs on the publisher's thread.
    TMqttPublisher(TMqttTarget target, QString store, uint32_t willAddress,
                   std::function<void(const TProblem&)> tell);
    ~TMqttPublisher(); // Stop(0)
    TMqttPublisher(const TMqttPublisher&) = delete;
    TMqttPublisher& operator=(const TMqttPublisher&) = delete;

    // Never wait for the broker.
    void State(uint32_t address, const TLiveState& state);
    void Batteries(uint32_t address, int64_t pcTime, const TBatteryState modules[2]);
    // The device answers (online) or its port is lost (offline).
    void Availability(uint32_t address, bool online);
    // Publishes the device's archive records that the store holds and the broker does not.
    void Archive(uint32_t address);

    // Says offline for every device, waits at most drainMs for archive records under way (and
    // those asked for) to reach the broker, then leaves it with a goodbye.
    void Stop(int drainMs);

    // Live values dropped because the queue was full; archive records the broker took, counted
    // since the start (for tests and benchmarks).
    int64_t Dropped() const;
    int64_t ArchivePublished() const;
    bool IsConnected() const;

    static constexpr int QueueLimit = 500;
    static constexpr int64_t RetryFirstMs = 1000;
    static constexpr int64_t RetryMaxMs = 60000;

  private:
    struct TShared;
    std::unique_ptr<TShared> Shared;
};

// Takes the device's Home Assistant entities back: an empty retained message on each of its
// discovery topics, and on its availability. Waits for the broker (at most timeoutMs); false
// with the reason when it could not be done.
bool ForgetDevice(const TMqttTarget& target, uint32_t address, int timeoutMs, QString& error);
