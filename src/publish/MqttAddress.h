#pragma once
// Where the run publishes: mqtt://[user@]host[:port][/prefix][?keepalive=SECONDS]. The password
// is never part of the address: it comes from a file of the operator's and stays in memory.
#include <QString>

struct TMqttTarget {
    QString Host;
    int Port = 1883;
    QString User;
    QString Prefix = QStringLiteral("halvex"); // topics are Prefix/<address>/...
    int KeepAlive = 60;                        // seconds; the broker tells the will after 1.5 of them
    QString Password;                          // from --mqtt-password-file, never from the address
    // "host:port/prefix": what the store's publish marks are kept under.
    QString Name() const;
};

// False with a one-line reason; an address holding a password is refused and shown with "***"
// in its place.
bool ParseMqttAddress(const QString& url, TMqttTarget& target, QString& error);
// The first line of `path` (without its line end) as the password.
bool ReadMqttPassword(const QString& path, QString& password, QString& error);
