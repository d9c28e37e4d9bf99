#include "app/ProgramOptions.h"
#include "publish/MqttAddress.h"
#include "publish/PublishMessages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MqttAddress, ReadsTheFormsAndRefusesTheRestWithoutShowingAPassword) {
    struct {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* user;
        const char* prefix;
        int keepAlive;
        const char* errorHas;
    } cases[] = {
        {"mqtt://broker", true, "broker", 1883, "", "halvex", 60, ""},
        {"mqtt://ha@10.0.0.5:1884/site/lab1/", true, "10.0.0.5", 1884, "ha", "site/lab1", 60, ""},
        {"mqtt://[::1]:1883/x?keepalive=5", true, "::1", 1883, "", "x", 5, ""},
        {"mqtt://ha:s3cret@broker/x", false, "", 0, "", "", 0, "mqtt://ha:***@broker/x"},
        {"mqtt://:s3cret@broker", false, "", 0, "", "", 0, "mqtt://:***@broker"},
        {"http://broker", false, "", 0, "", "", 0, "is not an address"},
        {"mqtt://", false, "", 0, "", "", 0, "is not an address"},
        {"mqtt://broker:0", false, "", 0, "", "", 0, "port"},
        {"mqtt://broker:99999", false, "", 0, "", "", 0, "port"},
        {"mqtt://broker/a/#", false, "", 0, "", "", 0, "prefix"},
        {"mqtt://broker/a//b", false, "", 0, "", "", 0, "prefix"},
        {"mqtt://broker?keepalive=2", false, "", 0, "", "", 0, "keepalive"},
        {"mqtt://broker?qos=2", false, "", 0, "", "", 0, "keepalive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        TMqttTarget t;
        QString error;
        ASSERT_EQ(ParseMqttAddress(QString::fromUtf8(c.url), t, error), c.ok)
            << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(t.Host.toStdString(), c.host);
            EXPECT_EQ(t.Port, c.port);
            EXPECT_EQ(t.User.toStdString(), c.user);
            EXPECT_EQ(t.Prefix.toStdString(), c.prefix);
            EXPECT_EQ(t.KeepAlive, c.keepAlive);
            EXPECT_TRUE(t.Password.isEmpty());
        } else {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorHas))) << error.toStdString();
            EXPECT_FALSE(error.contains(QStringLiteral("s3cret")));
        }
    }
}

TEST(MqttAddress, PasswordIsTheFilesFirstLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pw"));
    QString password, error;
    // As editors save it, with Windows line ends and a byte-order mark or without.
    for (const QByteArray start : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(start + "pä ss\r\nsecond line\n");
        f.close();
        ASSERT_TRUE(ReadMqttPassword(path, password, error));
        EXPECT_EQ(password, QStringLiteral("pä ss"));
    }
    EXPECT_FALSE(ReadMqttPassword(dir.filePath(QStringLiteral("none")), password, error));
    EXPECT_TRUE(error.contains(QStringLiteral("none")));
}

// What Home Assistant needs of each entity: the dose rate a plain measurement (it has no device
// class for radiation), the dose growing, batteries as batteries, all with availability.
TEST(PublishMessages, DiscoveryDescribesEveryEntityWithItsDeviceAndAvailability) {
    const TTopicMessages messages = DiscoveryMessages(QStringLiteral("site"), 0x03C8FD, "Lab 1");
    ASSERT_EQ(messages.size(), 6u);
    std::map<std::string, QJsonObject> byKey;
    for (const auto& [topic, payload] : messages) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
        EXPECT_EQ(o.value("availability_topic").toString(), "site/03C8FD/availability");
        const QJsonObject device = o.value("device").toObject();
        EXPECT_EQ(device.value("name").toString(), "Lab 1");
        EXPECT_EQ(device.value("serial_number").toString(), "03C8FD");
        EXPECT_TRUE(device.value("sw_version").toString().startsWith("Halvex "));
        EXPECT_FALSE(device.value("model").toString().isEmpty());
        const std::string key = o.value("unique_id").toString().mid(14).toStdString();
        EXPECT_EQ(topic.find("homeassistant/"), 0u) << topic;
        byKey[key] = o;
    }
    EXPECT_EQ(byKey["dose_rate"].value("unit_of_measurement").toString(), QStringLiteral("µSv/h"));
    EXPECT_EQ(byKey["dose_rate"].value("state_class").toString(), "measurement");
    EXPECT_FALSE(byKey["dose_rate"].contains("device_class"));
    EXPECT_EQ(byKey["dose_rate"].value("state_topic").toString(), "site/03C8FD/state");
    EXPECT_EQ(byKey["dose"].value("state_class").toString(), "total_increasing");
    for (const char* battery : {"detection_unit_battery", "console_unit_battery"}) {
        EXPECT_EQ(byKey[battery].value("device_class").toString(), "battery");
        EXPECT_EQ(byKey[battery].value("state_topic").toString(), "site/03C8FD/batteries");
    }
    EXPECT_TRUE(byKey.count("dose_rate_alarm") && byKey.count("dose_alarm"));
    EXPECT_EQ(DiscoveryTopics(0x03C8FD).size(), messages.size());
}

TEST(PublishMessages, StateCarriesTimesValuesAndAlarms) {
    TLiveState s;
    s.PcTime = 1781517600; // 2026-06-15 10:00:00 UTC
    s.DeviceTime = 13 * 3600 + 4 * 60 + 5;
    s.DoseRate = 0.125f;
    s.Dose = std::numeric_limits<float>::quiet_NaN();
    s.DoseAlarm = true;
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(StateJson(s))).object();
    EXPECT_EQ(o.value("device_time").toString(), "13:04:05");
    EXPECT_DOUBLE_EQ(o.value("dose_rate_usv_h").toDouble(), 0.125);
    EXPECT_TRUE(o.value("dose_usv").isNull()); // no number sent, none published
    EXPECT_FALSE(o.value("dose_rate_alarm").toBool());
    EXPECT_TRUE(o.value("dose_alarm").toBool());
    EXPECT_TRUE(o.value("pc_time").toString().startsWith("2026-06-15T")) << o.value("pc_time").toString().toStdString();
}

TEST(MqttAddress, TheProgramRefusesAPasswordInItsOptionWithoutShowingIt) {
    TProgramOptions options;
    QString error;
    EXPECT_FALSE(ParseProgramOptions({"halvex", "--mqtt", "mqtt://ha:hunter2@broker"}, options,
                                     error));
    EXPECT_TRUE(error.contains("mqtt://ha:***@broker")) << error.toStdString();
    EXPECT_FALSE(error.contains("hunter2"));
    ASSERT_TRUE(ParseProgramOptions({"halvex", "--mqtt", "mqtt://ha@broker/site",
                                     "--mqtt-password-file", "/run/pw"},
                                    options, error));
    EXPECT_EQ(options.Mqtt.Url, "mqtt://ha@broker/site");
    EXPECT_EQ(options.Mqtt.PasswordFile, "/run/pw");
}
