#include "publish/MqttClient.h"

#include <mosquitto.h>

namespace {

// The library keeps process-wide state; made once, never torn down while a client may live.
void InitLibrary() {
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    (void)done;
}

} // namespace

bool MqttBuilt() {
    return true;
}

struct TMqttClient::TState {
    mosquitto* Handle = nullptr;
    bool Open = false; // connecting or connected
};

TMqttClient::TMqttClient() : State(std::make_unique<TState>()) {
    InitLibrary();
}

TMqttClient::~TMqttClient() {
    if (State->Handle) mosquitto_destroy(State->Handle);
}

bool TMqttClient::Connect(const TMqttTarget& target, const std::string& willTopic,
                          std::string& error) {
    if (State->Handle) mosquitto_destroy(State->Handle);
    State->Open = false;
    State->Handle = mosquitto_new(nullptr, true, this);
    if (!State->Handle) {
        error = "out of memory";
        return false;
    }
    mosquitto* m = State->Handle;
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m, [](mosquitto*, void* self, int rc) {
        auto* c = static_cast<TMqttClient*>(self);
        if (c->Connected) c->Connected(rc, rc == 0 ? std::string() : mosquitto_connack_string(rc));
    });
    mosquitto_disconnect_callback_set(m, [](mosquitto*, void* self, int) {
        auto* c = static_cast<TMqttClient*>(self);
        c->State->Open = false;
        if (c->Disconnected) c->Disconnected();
    });
    mosquitto_publish_callback_set(m, [](mosquitto*, void* self, int id) {
        auto* c = static_cast<TMqttClient*>(self);
        if (c->Published) c->Published(id);
    });
    int rc = MOSQ_ERR_SUCCESS;
    if (!target.User.isEmpty() || !target.Password.isEmpty())
        rc = mosquitto_username_pw_set(
            m, target.User.toUtf8().constData(),
            target.Password.isEmpty() ? nullptr : target.Password.toUtf8().constData());
    static const char offline[] = "offline";
    if (rc == MOSQ_ERR_SUCCESS && !willTopic.empty())
        rc = mosquitto_will_set(m, willTopic.c_str(), int(sizeof offline - 1), offline, 1, true);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_connect_async(m, target.Host.toUtf8().constData(), target.Port,
                                     target.KeepAlive);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = mosquitto_strerror(rc);
        return false;
    }
    State->Open = true;
    return true;
}

bool TMqttClient::Publish(const std::string& topic, const std::string& payload, int qos,
                          bool retain, int* id) {
    if (!State->Handle) return false;
    return mosquitto_publish(State->Handle, id, topic.c_str(), int(payload.size()),
                             payload.data(), qos, retain) == MOSQ_ERR_SUCCESS;
}

bool TMqttClient::Loop(int timeoutMs) {
    if (!State->Handle || !State->Open) return false;
    const int rc = mosquitto_loop(State->Handle, timeoutMs, 1);
    if (rc != MOSQ_ERR_SUCCESS) State->Open = false;
    return State->Open;
}

void TMqttClient::Disconnect() {
    if (!State->Handle || !State->Open) return;
    mosquitto_disconnect(State->Handle);
    // The DISCONNECT packet leaves with the next turn of the loop.
    for (int i = 0; i < 10 && State->Open; ++i)
        if (mosquitto_loop(State->Handle, 10, 1) != MOSQ_ERR_SUCCESS) break;
    State->Open = false;
}
