#pragma once
// One connection to a broker, used from one thread only (the library's own threads are not used:
// the Windows build of it has none). MqttClient.cpp holds libmosquitto; MqttOff.cpp stands in for
// a build without it (HALVEX_WITH_MQTT off).
#include "publish/MqttAddress.h"

#include <functional>
#include <memory>
#include <string>

// False in a build without MQTT.
bool MqttBuilt();

class TMqttClient {
  public:
    TMqttClient();
    ~TMqttClient(); // a connection still open ends without its will
    TMqttClient(const TMqttClient&) = delete;
    TMqttClient& operator=(const TMqttClient&) = delete;

    // Called from Loop: the broker's answer to the connection (0 accepted, else refused, with
    // the reason), the end of the connection, a QoS 1 message the broker has taken.
    std::function<void(int code, const std::string& reason)> Connected;
    std::function<void()> Disconnected;
    std::function<void(int id)> Published;

    // Starts connecting without waiting for the broker, `willTopic` getting a retained "offline"
    // if the connection ends without a goodbye. False with the reason when it could not start.
    bool Connect(const TMqttTarget& target, const std::string& willTopic, std::string& error);
    // `id` gets the message's number for Published; false when it could not be queued.
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain,
                 int* id = nullptr);
    // Moves the connection on, waiting at most timeoutMs for the network; false once it is gone.
    bool Loop(int timeoutMs);
    // A goodbye: the broker does not tell the will.
    void Disconnect();

  private:
    struct TState;
    std::unique_ptr<TState> State;
};
