// halvexctl publishing to a mosquitto broker of the test's own, watched by a subscriber of the
// test's own: discovery, state, availability through a SIGKILL and a broker restart, and archive
// records exactly once across reads and restarts.
#include "tests/ctl/CtlFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/MqttBroker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <map>

namespace {

const std::string Prefix = "halvex/03C8FD/";

class PublishAgainstBroker : public CtlAgainstSim {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Broker.Start()) << Broker.Why().toStdString();
        StartSim();
        Subscriber = std::make_unique<TMqttSubscriber>(Broker.Port);
        ASSERT_TRUE(Eventually([&] { return Subscriber->Subscribed() >= 1; }));
    }
    QStringList Mqtt(const QString& tail = QString()) {
        return {"--port", "3", "--store", Dir.filePath("records.sqlite"), "--mqtt",
                Broker.Url(tail)};
    }
    // The broker stopped and started again, the subscriber back on it.
    void RestartBroker() {
        const int subscribed = Subscriber->Subscribed();
        Broker.Stop();
        ASSERT_TRUE(Broker.Start()) << Broker.Why().toStdString();
        ASSERT_TRUE(Eventually([&] { return Subscriber->Subscribed() > subscribed; }));
    }
    static QJsonObject Json(const std::string& payload) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
    }

    TMqttBroker Broker;
    std::unique_ptr<TMqttSubscriber> Subscriber;
};

TEST_F(PublishAgainstBroker, WatchPublishesStatePerReadDiscoveryRetainedAndForgetTakesItBack) {
    ASSERT_EQ(Run(Mqtt() + QStringList{"watch", "--count", "3"}), 0) << Err.toStdString();
    // The broker has everything sent before the run ended.
    const QStringList lines = Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    ASSERT_TRUE(Eventually([&] { return Subscriber->On(Prefix + "state").size() >= 3; }));
    const auto states = Subscriber->On(Prefix + "state");
    ASSERT_EQ(states.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = Json(states[size_t(i)].Payload);
        EXPECT_FALSE(states[size_t(i)].Retained);
        EXPECT_EQ(o.value("device_time").toString(), lines[i].section(',', 1, 1));
        EXPECT_EQ(o.value("dose_rate_usv_h").toDouble(), lines[i].section(',', 2, 2).toDouble());
        EXPECT_TRUE(o.value("pc_time").toString().startsWith(lines[i].section(',', 0, 0).left(10)));
    }
    ASSERT_TRUE(Eventually([&] { return !Subscriber->On(Prefix + "batteries").empty(); }));
    EXPECT_TRUE(Json(Subscriber->On(Prefix + "batteries")[0].Payload).contains("console_unit"));
    // A clean stop says offline.
    ASSERT_TRUE(Eventually([&] {
        const auto a = Subscriber->On(Prefix + "availability");
        return !a.empty() && a.back().Payload == "offline";
    }));

    // A subscriber that comes later gets the discovery and the availability as kept.
    TMqttSubscriber late(Broker.Port);
    // Kept ones come marked retained; the forgetting ones arrive live, as any message to a
    // subscriber already there.
    auto configs = [&](bool empty) {
        int n = 0;
        for (const TMqttSeen& m : late.Seen())
            if (m.Topic.rfind("homeassistant/", 0) == 0 && m.Payload.empty() == empty &&
                (m.Retained || empty))
                ++n;
        return n;
    };
    ASSERT_TRUE(Eventually([&] { return configs(false) == 6; }));
    const auto availability = late.On(Prefix + "availability");
    ASSERT_EQ(availability.size(), 1u);
    EXPECT_TRUE(availability[0].Retained);

    ASSERT_EQ(Run({"--mqtt", Broker.Url(), "mqtt", "forget", "03C8FD"}), 0) << Err.toStdString();
    ASSERT_TRUE(Eventually([&] { return configs(true) == 6; }));
    TMqttSubscriber after(Broker.Port);
    ASSERT_TRUE(Eventually([&] { return after.Subscribed() >= 1; }));
    // Retained messages come before the subscription's answer, so none means none kept.
    for (const TMqttSeen& m : after.Seen())
        EXPECT_NE(m.Topic.rfind("homeassistant/", 0), 0u) << m.Topic;
}

TEST_F(PublishAgainstBroker, AvailabilityFollowsThePortTheBrokerAndTheProcess) {
    constexpr int keepAlive = 5;
    TCtl watch(Dir.path(), Mqtt(QStringLiteral("?keepalive=%1").arg(keepAlive)) +
                               QStringList{"watch"});
    auto stateCount = [&] { return Subscriber->On(Prefix + "state").size(); };
    auto availability = [&] {
        const auto a = Subscriber->On(Prefix + "availability");
        return a.empty() ? std::string() : a.back().Payload;
    };
    ASSERT_TRUE(Eventually([&] { return stateCount() >= 1; })) << watch.Stderr.toStdString();

    // The line gone (the simulator ended): offline until the device answers again.
    Sim.Stop();
    ASSERT_TRUE(Eventually([&] { return availability() == "offline"; }));
    StartSim();
    ASSERT_TRUE(Eventually([&] { return availability() == "online"; }))
        << watch.Stderr.toStdString();

    RestartBroker();
    // Publishing resumes, and the discovery the restarted broker forgot is there again.
    const size_t before = stateCount();
    ASSERT_TRUE(Eventually([&] { return stateCount() > before; })) << watch.Stderr.toStdString();
    TMqttSubscriber late(Broker.Port);
    ASSERT_TRUE(Eventually([&] { return !late.On("homeassistant/sensor/halvex_03C8FD/dose_rate/config").empty(); }));
    ASSERT_TRUE(Eventually([&] {
        const auto a = Subscriber->On(Prefix + "availability");
        return !a.empty() && a.back().Payload == "online";
    }));

    // A publisher that stops answering (its network gone) is offline once the broker has heard
    // nothing for 1.5 keep-alive periods (the broker's own clock; bench-like timing is not
    // asserted here, only that the will comes).
    const auto stopped = std::chrono::steady_clock::now();
    ::kill(watch.Pid, SIGSTOP);
    ASSERT_TRUE(Eventually([&] { return availability() == "offline"; }, 20, 60000));
    RecordProperty("offline_after_stop_ms",
                   int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - stopped)
                           .count()));
    ::kill(watch.Pid, SIGCONT);
    ASSERT_TRUE(Eventually([&] {
        const auto a = Subscriber->On(Prefix + "availability");
        return !a.empty() && a.back().Payload == "online";
    })) << watch.Stderr.toStdString();

    const auto killed = std::chrono::steady_clock::now();
    ::kill(watch.Pid, SIGKILL);
    // The broker tells the will after 1.5 keep-alive periods of silence; a little more for a
    // busy machine to deliver it.
    ASSERT_TRUE(Eventually(
        [&] {
            const auto a = Subscriber->On(Prefix + "availability");
            return !a.empty() && a.back().Payload == "offline";
        },
        20, keepAlive * 1500 + 3000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - killed);
    RecordProperty("offline_after_ms", int(took.count()));
}

TEST_F(PublishAgainstBroker, ArchiveRecordsArePublishedOnceAcrossReadsAndBrokerRestarts) {
    // The first read meets no broker: its records wait in the store for the next read.
    const int subscribed = Subscriber->Subscribed();
    Broker.Stop();
    ASSERT_EQ(Run(Mqtt() + QStringList{"archive", "read", "--txt"}), 0) << Err.toStdString();
    EXPECT_TRUE(Err.contains("cannot be reached")) << Err.toStdString();
    ASSERT_TRUE(Broker.Start()) << Broker.Why().toStdString();
    ASSERT_TRUE(Eventually([&] { return Subscriber->Subscribed() > subscribed; }));
    EXPECT_TRUE(Subscriber->On(Prefix + "archive").empty());
    for (int read = 0; read < 2; ++read) {
        if (read > 0) RestartBroker();
        ASSERT_EQ(Run(Mqtt() + QStringList{"archive", "read", "--txt"}), 0) << Err.toStdString();
    }
    ASSERT_EQ(Run({"--store", Dir.filePath("records.sqlite"), "history", "records", "--csv", "-"}),
              0);
    const int stored = int(Out.split('\n', Qt::SkipEmptyParts).size()) - 1;
    ASSERT_GT(stored, 0);
    ASSERT_TRUE(Eventually([&] { return int(Subscriber->On(Prefix + "archive").size()) >= stored; }));
    std::map<std::string, int> times;
    for (const TMqttSeen& m : Subscriber->On(Prefix + "archive")) {
        const QJsonObject o = Json(m.Payload);
        EXPECT_TRUE(o.contains("time") && o.contains("kind") && o.contains("unit"));
        ++times[m.Payload];
    }
    EXPECT_EQ(int(times.size()), stored);
    for (const auto& [payload, n] : times)
        EXPECT_EQ(n, 1) << payload;
}

} // namespace
