#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QVariantMap>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "alarm/AlarmEdges.h"
#include "alarm/AlarmView.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "link/Catalogue.h"
#include "tests/support/MainFormTest.h"
#include "ui/Forms.h"

namespace {

TEST(AlarmEdges, EachAlarmBeginsAndEndsOnce) {
    const uint8_t R = StatusDoseRateAlarm, D = StatusDoseAlarm, N = StatusNewMeasurement;
    struct Step {
        uint8_t status;
        std::vector<TAlarm> began, ended;
    };
    const Step steps[] = {
        {N, {}, {}},
        {N | R, {TAlarm::DoseRate}, {}},
        {N | R, {}, {}},
        {N | R | StatusMemoryFull, {}, {}},
        {N | R | D, {TAlarm::Dose}, {}},
        {N | D, {}, {TAlarm::DoseRate}},
        {N, {}, {TAlarm::Dose}},
        {N | R | D, {TAlarm::DoseRate, TAlarm::Dose}, {}},
        {0, {}, {TAlarm::DoseRate, TAlarm::Dose}},
    };
    TAlarmEdges edges;
    int i = 0;
    for (const Step& s : steps) {
        const TAlarmChange change = edges.Update(s.status);
        EXPECT_EQ(change.Began, s.began) << "step " << i;
        EXPECT_EQ(change.Ended, s.ended) << "step " << i;
        ++i;
    }
}

#ifdef HALVEX_PRIVATE_BUS
// What a desktop's notification service does, as far as the test needs: it counts.
class TNoticeService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    QStringList Summaries, Bodies, Sounds;
    int Markers = 0; // the test's own calls, counted apart

  public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int) {
        if (summary == QLatin1String("marker")) return uint(++Markers);
        Summaries << summary;
        Bodies << body;
        Sounds << hints.value(QStringLiteral("sound-name")).toString();
        return uint(Summaries.size());
    }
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

TEST_F(Alarms, OneNotificationPerExcursionAndTheTitleWhileItLasts) {
    StartService();
    DeviceSettings.DoseRateThreshold = 0.5f;
    const uint8_t R = StatusDoseRateAlarm, D = StatusDoseAlarm;
    // Three dose-rate excursions (one while the dose alarm goes on) and one dose alarm: 4.
    const uint8_t readings[] = {0, R, R, R, 0, 0, D, D | R, D | R, D, 0, R, R, 0};
    for (uint8_t status : readings) {
        Read(status, status & R ? 0.75f : 0.3f);
        EXPECT_EQ(form->windowTitle().startsWith(QStringLiteral("⚠")), status != 0);
        if (status & R) EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("МЭД")));
    }
    WaitForDelivery();
    EXPECT_EQ(
        service.Summaries,
        QStringList({QStringLiteral("⚠ Тревога по МЭД"), QStringLiteral("⚠ Тревога по ЭД"),
                     QStringLiteral("⚠ Тревога по МЭД"), QStringLiteral("⚠ Тревога по МЭД")}));
    EXPECT_EQ(service.Bodies.first(), QStringLiteral("МЭД 0.750 мкЗв/ч, порог 0.500 мкЗв/ч"));
    EXPECT_EQ(service.Sounds, QStringList(4, QStringLiteral("alarm-clock-elapsed")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Halvex"));

    // In English, and then turned off from the menu: remembered under [Halvex] only.
    QFile ini(dir.filePath(QStringLiteral("prog.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Common]\r\nLanguage=1\r\n");
    ini.close();
    LanguageIndex = 1;
    Read(D);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("⚠ Dose alarm — Halvex"));
    Read(0);
    form->AlarmNotifications1->trigger();
    EXPECT_FALSE(form->AlarmNotifications1->isChecked());
    Read(R | D);
    Read(0);
    WaitForDelivery();
    EXPECT_EQ(service.Summaries.size(), 5);
    EXPECT_EQ(service.Summaries.last(), QStringLiteral("⚠ Dose alarm"));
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
        EXPECT_EQ(form->windowTitle().startsWith(QStringLiteral("⚠")), status != 0);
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
