// Stands in for the MQTT connection in a build without libmosquitto (HALVEX_WITH_MQTT off):
// every connection fails and says that this build publishes nothing.
#include "publish/MqttClient.h"

bool MqttBuilt() {
    return false;
}

struct TMqttClient::TState {};

TMqttClient::TMqttClient() : State(std::make_unique<TState>()) {}
TMqttClient::~TMqttClient() = default;

bool TMqttClient::Connect(const TMqttTarget&, const std::string&, std::string& error) {
    error = "this build of Halvex has no MQTT";
    return false;
}

bool TMqttClient::Publish(const std::string&, const std::string&, int, bool, int*) {
    return false;
}

bool TMqttClient::Loop(int) {
    return false;
}

void TMqttClient::Disconnect() {}
