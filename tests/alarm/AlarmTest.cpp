#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QVariantMap>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>

#include "alarm/AlarmEpisodes.h"
#include "alarm/AlarmView.h"
#include "base/Clock.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "link/Catalogue.h"
#include "store/StoreRun.h"
#include "tests/support/MainFormTest.h"
#include "ui/Forms.h"

namespace {

int64_t Now = 0;
int64_t TestNow() {
    return Now;
}

// The PC clock of the test's own, from a whole second on.
class OnTestClock {
  public:
    OnTestClock() {
        Now = 1781600000;
        SetNowFunction(TestNow);
    }
    ~OnTestClock() { SetNowFunction(nullptr); }
};

TEST(AlarmEpisodes, FlappingIsOneEpisodeThatEndsAfterStayingClear) {
    const OnTestClock clock;
    const uint8_t R = StatusDoseRateAlarm, D = StatusDoseAlarm;
    struct Step {
        int after; // seconds since the step before
        uint8_t status;
        double rate;
        std::vector<TAlarm> began, rose, ended;
    };
    using A = TAlarm;
    const Step steps[] = {
        {0, 0, 0.2, {}, {}, {}},
        {1, R, 0.31, {A::DoseRate}, {}, {}},
        {1, 0, 0.29, {}, {}, {}},
        {1, R, 0.35, {}, {A::DoseRate}, {}},
        {1, R, 0.33, {}, {}, {}},
        {59, 0, 0.2, {}, {}, {}},            // clear from here
        {59, 0, 0.2, {}, {}, {}},            // 59 s clear: still the episode
        {1, R | D, 0.32, {A::Dose}, {}, {}}, // reported again: the wait starts over
        {1, D, 0.2, {}, {}, {}},
        {60, D, 0.2, {}, {}, {A::DoseRate}}, // 60 s clear: over, the dose alarm goes on
        {1, R, 0.4, {A::DoseRate}, {}, {}},  // a new episode
    };
    TAlarmEpisodes episodes;
    std::vector<TAlarmEpisode> ended;
    int i = 0;
    for (const Step& s : steps) {
        Now += s.after;
        const TEpisodeChange change = episodes.Update({s.status, s.rate, 5, 0.3, 10});
        EXPECT_EQ(change.Began, s.began) << "step " << i;
        EXPECT_EQ(change.Rose, s.rose) << "step " << i;
        std::vector<TAlarm> over;
        for (const TAlarmEpisode& e : change.Ended) {
            over.push_back(e.Alarm);
            ended.push_back(e);
        }
        EXPECT_EQ(over, s.ended) << "step " << i;
        ++i;
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].Start, 1781600001);
    EXPECT_EQ(ended[0].End(), 1781600124); // the first clear reading after the last report
    EXPECT_EQ(ended[0].Seconds(), 123);
    EXPECT_DOUBLE_EQ(ended[0].Highest, 0.35);
    EXPECT_DOUBLE_EQ(ended[0].Threshold, 0.3);
    EXPECT_FALSE(ended[0].Unfinished);
    EXPECT_TRUE(episodes.Active(TAlarm::DoseRate));

    // The program closes: what is open goes as it stands.
    Now += 5;
    const std::vector<TAlarmEpisode> closing = episodes.EndAll();
    ASSERT_EQ(closing.size(), 2u);
    EXPECT_TRUE(closing[0].Unfinished);
    EXPECT_EQ(closing[0].Seconds(), 0); // reported once, five seconds ago
    EXPECT_FALSE(episodes.Any());
}

TEST(AlarmEpisodes, TheClearTimeIsASettingAndAClockSetBackDoesNotHoldAnEpisodeOpen) {
    const OnTestClock clock;
    TAlarmEpisodes episodes(10);
    episodes.Update({StatusDoseRateAlarm, 0.5, 0, 0.3, 0});
    Now += 1;
    episodes.Update({0, 0.1, 0, 0.3, 0});
    Now -= 3600; // the PC's clock set back an hour while clear
    EXPECT_TRUE(episodes.Update({0, 0.1, 0, 0.3, 0}).Ended.empty());
    Now += 10;
    const TEpisodeChange change = episodes.Update({0, 0.1, 0, 0.3, 0});
    ASSERT_EQ(change.Ended.size(), 1u);
    EXPECT_EQ(change.Ended[0].Seconds(), 0); // ends before it began: no negative duration
}

#ifdef HALVEX_PRIVATE_BUS
// What a desktop's notification service does, as far as the test needs: it keeps every call.
class TNoticeService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct TCall {
        uint Replaces, Id;
        QString Summary, Body, Sound, Entry;
        int Urgency;
    };
    std::vector<TCall> Calls;
    QList<uint> Closed;
    int Markers = 0; // the test's own calls, counted apart
    // New notifications: those that replaced none.
    std::vector<TCall> Shown() const {
        std::vector<TCall> out;
        for (const TCall& c : Calls)
            if (c.Replaces == 0) out.push_back(c);
        return out;
    }

  public slots:
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        if (summary == QLatin1String("marker")) return uint(++Markers);
        const uint id = replaces ? replaces : uint(100 + Calls.size());
        Calls.push_back({replaces, id, summary, body,
                         hints.value(QStringLiteral("sound-name")).toString(),
                         hints.value(QStringLiteral("desktop-entry")).toString(),
                         hints.value(QStringLiteral("urgency")).toInt()});
        return id;
    }
    void CloseNotification(uint id) { Closed << id; }
};

class Alarms : public TMainFormTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(qEnvironmentVariableIsSet("HALVEX_PRIVATE_BUS") &&
                    qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            << "needs the private session bus that main() starts";
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        TMainFormTest::SetUp();
        QLocale::setDefault(QLocale::c());
        ForgetAlarms(*form);
        LanguageIndex = 0;
        MeasurementData = TMeasurementData{};
        DeviceSettings = TDeviceSettings{};
    }
    void TearDown() override {
        SetAlarmNoteSink(nullptr);
        TMainFormTest::TearDown();
        QDir::setCurrent(previous);
    }
    // A service of the test's own, on a connection other than the program's.
    void StartService() {
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("service")));
        ASSERT_TRUE(serviceBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                               &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void StopService() {
        serviceBus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        serviceBus->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        serviceBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
    void Read(uint8_t status, float uSvPerHour = 0.3f) {
        MeasurementData.Status = status | StatusNewMeasurement;
        MeasurementData.DoseRate = uSvPerHour * 1e-6f;
        MeasurementData.Dose = 12e-6f;
        NoteAlarms(*form);
    }
    // Every call the program made has arrived once a marker sent after them on the program's
    // own connection has: the bus keeps one sender's messages in order.
    void WaitForDelivery() {
        QDBusMessage marker = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        marker << QString() << uint(0) << QString() << QStringLiteral("marker") << QString()
               << QStringList() << QVariantMap() << int(0);
        const int before = service.Markers;
        QDBusConnection::sessionBus().asyncCall(marker);
        const QDeadlineTimer deadline(30000);
        while (service.Markers == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_GT(service.Markers, before);
    }

    QTemporaryDir dir;
    QString previous;
    TNoticeService service;
    std::unique_ptr<QDBusConnection> serviceBus;
};

TEST_F(Alarms, AFlappingAlarmIsOneEpisodeOneNotificationAndOneEvent) {
    StartService();
    const OnTestClock clock;
    // A build without a store (no Qt SQL) checks the notifications alone.
    const bool store = StoreBuilt();
    if (store) {
        ASSERT_TRUE(OpenRunStore({false, dir.filePath(QStringLiteral("records.sqlite"))}));
    }
    DeviceSettings.DoseRateThreshold = 0.3f;
    const uint8_t R = StatusDoseRateAlarm;
    // A reading a second: a minute flapping at the threshold, two minutes clear, a minute
    // flapping again, higher, then clear.
    auto flap = [&](float peak) {
        for (int i = 0; i < 60; ++i) {
            ++Now;
            const bool on = i % 2 == 0;
            Read(on ? R : 0, on ? (i == 30 ? peak : 0.301f + 0.0001f * float(i)) : 0.29f);
            EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("⚠ Тревога по МЭД")));
            QCoreApplication::processEvents();
        }
    };
    auto clear = [&] {
        for (int i = 0; i < 120; ++i) {
            ++Now;
            Read(0, 0.2f);
            // Clear since the flapping minute's last reading: over 60 s after it.
            EXPECT_EQ(form->windowTitle() == QStringLiteral("Halvex"), i >= 59) << i;
            QCoreApplication::processEvents();
        }
    };
    flap(0.314f);
    clear();
    flap(0.5f);
    clear();
    // An episode's updates wait for the desktop's answer to its start: until both ends came.
    auto ends = [this] {
        return std::count_if(service.Calls.begin(), service.Calls.end(), [](const auto& c) {
            return c.Summary.endsWith(QStringLiteral("окончена"));
        });
    };
    const QDeadlineTimer deadline(30000);
    while (ends() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    WaitForDelivery();

    const auto shown = service.Shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& c : shown) {
        EXPECT_EQ(c.Summary, QStringLiteral("⚠ Тревога по МЭД"));
        EXPECT_EQ(c.Sound, QStringLiteral("alarm-clock-elapsed"));
        EXPECT_EQ(c.Urgency, 2);
        EXPECT_EQ(c.Entry, QStringLiteral(HALVEX_APP_ID));
    }
    EXPECT_EQ(shown[0].Body, QStringLiteral("МЭД 0.301 мкЗв/ч, порог 0.300 мкЗв/ч"));
    // Every update replaces its episode's notification, quietly; the last says it is over. (An
    // episode's updates wait for the desktop's id, so they may come after the next one began.)
    std::map<uint, QString> lastOfEach{{shown[0].Id, QString()}, {shown[1].Id, QString()}};
    for (const auto& c : service.Calls) {
        if (c.Replaces == 0) continue;
        ASSERT_TRUE(lastOfEach.count(c.Replaces)) << c.Replaces;
        EXPECT_TRUE(c.Sound.isEmpty());
        EXPECT_EQ(c.Urgency, 1);
        lastOfEach[c.Replaces] = c.Summary + QStringLiteral(": ") + c.Body;
    }
    EXPECT_EQ(lastOfEach[shown[0].Id],
              QStringLiteral("Тревога по МЭД окончена: Максимум 0.314 мкЗв/ч, 59 с"));
    EXPECT_EQ(lastOfEach[shown[1].Id],
              QStringLiteral("Тревога по МЭД окончена: Максимум 0.500 мкЗв/ч, 59 с"));

    if (!store) return StopService();
    // One event per episode, kept as of its start, with its highest value and the threshold.
    std::vector<TStoredEvent> events;
    TProblem problem;
    ASSERT_TRUE(RecordsStore->Events(events, problem));
    ASSERT_EQ(events.size(), 2u);
    const double highest[] = {0.314, 0.5};
    for (size_t i = 0; i < 2; ++i) {
        const QJsonObject d = QJsonDocument::fromJson(events[i].Event.Details.toUtf8()).object();
        EXPECT_EQ(events[i].Event.Kind, QStringLiteral("alarm"));
        EXPECT_EQ(d[QStringLiteral("highest")].toDouble(), highest[i]);
        EXPECT_EQ(d[QStringLiteral("threshold")].toDouble(), 0.3);
        EXPECT_EQ(d[QStringLiteral("start")].toInteger(), events[i].Event.PcTime);
        EXPECT_EQ(d[QStringLiteral("seconds")].toInteger(), 59);
    }
    EXPECT_EQ(events[1].Event.PcTime - events[0].Event.PcTime, 180);
    CloseRunStore();
    StopService();
}

TEST_F(Alarms, AnEpisodeStillOnWhenTheProgramClosesIsKeptAsItStands) {
    if (!StoreBuilt()) GTEST_SKIP() << "a build without the records store";
    const OnTestClock clock;
    ASSERT_TRUE(OpenRunStore({false, dir.filePath(QStringLiteral("records.sqlite"))}));
    Read(StatusDoseRateAlarm, 0.4f);
    Now += 30;
    Read(StatusDoseRateAlarm, 0.6f);
    EndAlarms(*form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Halvex"));
    std::vector<TStoredEvent> events;
    TProblem problem;
    ASSERT_TRUE(RecordsStore->Events(events, problem));
    ASSERT_EQ(events.size(), 1u);
    const QJsonObject d = QJsonDocument::fromJson(events[0].Event.Details.toUtf8()).object();
    EXPECT_TRUE(d[QStringLiteral("unfinished")].toBool());
    EXPECT_EQ(d[QStringLiteral("highest")].toDouble(), 0.6);
    EXPECT_EQ(d[QStringLiteral("seconds")].toInteger(), 30);
    CloseRunStore();
}

TEST_F(Alarms, TurnedOffFromTheMenuTheNotificationGoesAndNoneFollows) {
    StartService();
    const OnTestClock clock;
    QFile ini(dir.filePath(QStringLiteral("prog.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Common]\r\nLanguage=1\r\n");
    ini.close();
    LanguageIndex = 1;
    DeviceSettings.DoseThreshold = 10.f;
    Read(StatusDoseAlarm);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("⚠ Dose alarm — Halvex"));
    WaitForDelivery();
    ASSERT_EQ(service.Calls.size(), 1u);
    EXPECT_EQ(service.Calls[0].Body, QString::fromUtf8("Dose 12.00 µSv, threshold 10.00 µSv"));
    form->AlarmNotifications1->trigger();
    EXPECT_FALSE(form->AlarmNotifications1->isChecked());
    Now += 61;
    Read(0);
    Read(StatusDoseRateAlarm | StatusDoseAlarm);
    const QDeadlineTimer deadline(30000);
    while (service.Closed.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    WaitForDelivery();
    EXPECT_EQ(service.Calls.size(), 1u);
    EXPECT_EQ(service.Closed, QList<uint>{service.Calls[0].Id});
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(),
              QByteArray("[Common]\r\nLanguage=1\r\n[Halvex]\r\nAlarmNotifications=0\r\n"));
    ini.close();
    StopService();

    // A new window reads the choice back.
    auto second = QuietMainWindow();
    EXPECT_FALSE(second->AlarmNotifications1->isChecked());
}

TEST_F(Alarms, WithoutAServiceOnlyTheTitleAndOneLine) {
    EXPECT_TRUE(form->AlarmNotifications1->isChecked()); // no prog.ini: on
    QStringList lines;
    SetAlarmNoteSink([&lines](const QString& line) { lines << line; });
    for (uint8_t status :
         {StatusDoseRateAlarm, uint8_t(0), StatusDoseAlarm, uint8_t(0), StatusDoseRateAlarm}) {
        Read(status);
        // Clear for less than a minute: the episodes go on.
        EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("⚠")));
    }
    const QDeadlineTimer deadline(30000);
    while (lines.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Every failed call has come back once the service is known to be absent.
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));
    QCoreApplication::processEvents();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("alarm notification not shown: ")));
}
#endif

} // namespace

#include "AlarmTest.moc"

int main(int argc, char** argv) {
#ifdef HALVEX_PRIVATE_BUS
    // Never the desktop's own bus: the test's service would meet the real one.
    if (!qEnvironmentVariableIsSet("HALVEX_PRIVATE_BUS")) {
        qputenv("HALVEX_PRIVATE_BUS", "1");
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr,
                     "alarm_test: cannot start dbus-run-session (Debian package dbus): %s\n",
                     std::strerror(errno));
        return 1;
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
