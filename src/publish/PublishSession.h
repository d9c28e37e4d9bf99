#pragma once
// The run's publishing to MQTT (--mqtt URL, HALVEX_MQTT, [Halvex] Mqtt= in prog.ini for the
// window) and the calls by which polling and the archive read hand it what they did. Nothing
// here waits for the broker: the publisher has a thread of its own (MqttPublisher).
#include "store/Store.h"

#include <QString>
#include <cstdint>
#include <functional>

struct TMqttChoice {
    QString Url;          // --mqtt URL
    QString PasswordFile; // --mqtt-password-file FILE
};

// --mqtt, else HALVEX_MQTT (and the same for the password file).
TMqttChoice ChosenMqtt(const TMqttChoice& choice);
// The window's choice, given the broker an administrator may name in prog.ini ([Halvex]
// Mqtt=URL); the command line and the environment win over it.
TMqttChoice WithIniMqtt(TMqttChoice choice, const QString& iniPath);
const char* MqttOptionHelp();
const char* MqttPasswordOptionHelp();

// Told on the publisher's thread: a problem when publishing starts failing, an empty one once
// it works again.
void SetPublishSink(std::function<void(const TProblem&)> sink);
// Starts publishing as chosen (nothing without an address). False with the reason when the
// address or the password file cannot be used; the run then publishes nothing.
bool OpenRunPublisher(const TMqttChoice& choice, QString& error);
// Says offline for every device and ends; archive records under way get at most drainMs.
void CloseRunPublisher(int drainMs);
bool Publishing();

// A delivered measurement with the new-measurement bit; a delivered battery object (published
// at most once a minute); after a complete, trusted archive read that the store kept.
void PublishMeasurement();
void PublishBattery(uint8_t index);
void PublishArchive();
// Archive records the broker took in this run, and whether it is connected (benchmarks).
int64_t PublishedArchiveRecords();
bool PublisherConnected();
