#pragma once
// A mosquitto broker of the test's own on 127.0.0.1, on a free port and with a configuration file
// in a temporary folder (no persistence: a restart forgets retained messages), stopped by its
// process id. And a subscriber of the test's own that keeps every message it sees, reconnecting
// by itself when the broker comes back.
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TMqttBroker {
  public:
    TMqttBroker();
    ~TMqttBroker();
    TMqttBroker(const TMqttBroker&) = delete;
    TMqttBroker& operator=(const TMqttBroker&) = delete;

    // Starts it (again on the same port); false with the reason in Why().
    bool Start();
    void Stop();
    bool Running() const { return Pid > 0; }
    const QString& Why() const { return Reason; }
    int Port = 0;
    QString Url(const QString& tail = QString()) const;

  private:
    QTemporaryDir Dir;
    QString Reason;
    pid_t Pid = -1;
};

struct TMqttSeen {
    std::string Topic, Payload;
    bool Retained = false;
};

class TMqttSubscriber {
  public:
    // Subscribes to every topic (QoS 1) at each connection.
    explicit TMqttSubscriber(int port);
    ~TMqttSubscriber();
    std::vector<TMqttSeen> Seen() const;
    // Messages on `topic` so far.
    std::vector<TMqttSeen> On(const std::string& topic) const;
    // Subscriptions the broker confirmed (one per connection).
    int Subscribed() const;

  private:
    struct TState;
    std::unique_ptr<TState> State;
};
