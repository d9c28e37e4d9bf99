// halvexctl with the records store against halvex-sim: reads kept once, the history commands,
// the erase guard, an address change, and store files it cannot use.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <limits>

#include <sys/mount.h>
#include <unistd.h>

#include "store/Store.h"
#include "tests/ctl/CtlFixture.h"

namespace {

class CtlStore : public CtlAgainstSim {
  protected:
    // The simulator records nothing new while the test runs, so counts stay put.
    void StartQuietSim(const QStringList& extra = {}) {
        StartSim(extra);
        ASSERT_EQ(Run({"--port", "3", "--no-store", "settings", "set", "record=off"}), 0)
            << Err.toStdString();
    }
    QJsonDocument Json(const QStringList& arguments) {
        EXPECT_EQ(Run(arguments), 0) << Err.toStdString();
        return QJsonDocument::fromJson(Out.toUtf8());
    }
};

} // namespace

TEST_F(CtlStore, ThreeReadsKeepTheArchiveOnceAndTheHistoryGivesItBack) {
    StartQuietSim();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Run({"--port", "3", "archive", "read", "--txt"}), 0) << Err.toStdString();
    const QJsonArray devices = Json({"history", "devices", "--json"}).array();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0]["address"].toString(), "03C8FD");
    EXPECT_EQ(devices[0]["records"].toInt(), 240);
    EXPECT_FALSE(devices[0]["last_complete_read"].toString().isEmpty());

    ASSERT_EQ(Run({"history", "records", "--csv", "-"}), 0) << Err.toStdString();
    EXPECT_EQ(Out.count("\r\n"), 241);
    EXPECT_TRUE(Out.startsWith("device,slot,page,time,kind,value,unit,latitude,longitude\r\n"));
    EXPECT_TRUE(Out.contains(
        QRegularExpression(R"(\r\n03C8FD,\d+,\d+,\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d,)")))
        << Out.left(300).toStdString();

    // GeoJSON by the RFC's structure: a FeatureCollection of Point features, [lon, lat].
    const QJsonObject geo = Json({"history", "records", "--geojson", "-"}).object();
    EXPECT_EQ(geo["type"].toString(), "FeatureCollection");
    const QJsonArray features = geo["features"].toArray();
    ASSERT_FALSE(features.isEmpty());
    for (const QJsonValue& f : features) {
        EXPECT_EQ(f["type"].toString(), "Feature");
        EXPECT_EQ(f["geometry"]["type"].toString(), "Point");
        const QJsonArray at = f["geometry"]["coordinates"].toArray();
        ASSERT_EQ(at.size(), 2);
        EXPECT_NEAR(at[0].toDouble(), f["properties"]["longitude"].toDouble(), 1e-4);
        EXPECT_NEAR(at[1].toDouble(), f["properties"]["latitude"].toDouble(), 1e-4);
        EXPECT_EQ(f["properties"]["device"].toString(), "03C8FD");
        EXPECT_EQ(f["properties"]["unit"].toString().isEmpty(), false);
        EXPECT_TRUE(
            f["properties"]["time"].toString().contains(QRegularExpression("[+-]\\d\\d:\\d\\d$")));
    }

    ASSERT_EQ(Run({"history", "records", "--kml", "r.kml", "--device", "03C8FD"}), 0)
        << Err.toStdString();
    QProcess xmllint;
    xmllint.start("xmllint", {"--noout", Dir.path() + "/r.kml"});
    ASSERT_TRUE(xmllint.waitForStarted()) << "xmllint is missing: install libxml2-utils";
    ASSERT_TRUE(xmllint.waitForFinished(60000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(Dir.path() + "/r.kml").count("<Placemark>"), features.size());
    EXPECT_TRUE(ReadFile(Dir.path() + "/r.kml").contains("<Data name=\"device\"><value>03C8FD"));

    ASSERT_EQ(Run({"store", "check"}), 0) << Err.toStdString();
    EXPECT_TRUE(Out.startsWith("integrity ok\n"));
    EXPECT_TRUE(Out.contains("\narchive_record\t240\n")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("\narchive_read\t3\n")) << Out.toStdString();
}

TEST_F(CtlStore, ReadingsEventsLabelsAndAnAddressChangeKeepTheDevice) {
    StartQuietSim({"--clock-offset", "-3000"});
    ASSERT_EQ(Run({"--port", "3", "clock", "sync"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "watch", "--count", "3"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "settings", "set", "sound=off"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"device", "label", "03C8FD", "bench unit"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "address", "set", "console", "123456"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "--address", "123456", "archive", "read", "--txt"}), 0)
        << Err.toStdString();

    const QJsonArray devices = Json({"history", "devices", "--json"}).array();
    ASSERT_EQ(devices.size(), 1) << Out.toStdString();
    EXPECT_EQ(devices[0]["address"].toString(), "123456");
    EXPECT_EQ(devices[0]["label"].toString(), "bench unit");
    EXPECT_EQ(devices[0]["addresses"].toArray(), (QJsonArray{"03C8FD", "123456"}));
    EXPECT_NEAR(devices[0]["last_clock_offset_s"].toInt(), -3000, 5);

    ASSERT_EQ(Run({"history", "readings", "--device", "123456", "--from", "0", "--to", "4102444800",
                   "--csv", "-"}),
              0)
        << Err.toStdString();
    EXPECT_EQ(Out.count("\r\n"), 4) << Out.toStdString();
    EXPECT_TRUE(Out.startsWith("pc_time,device_time,dose_rate_uSv_h,dose_uSv,"));

    const QJsonArray events = Json({"history", "events", "--json"}).array();
    QStringList kinds;
    for (const QJsonValue& e : events)
        kinds << e["kind"].toString();
    EXPECT_EQ(kinds, (QStringList{"clock", "settings", "address"}));
    EXPECT_EQ(events[1]["details"]["before"]["sound"].toString(), "on");
    EXPECT_EQ(events[1]["details"]["after"]["sound"].toString(), "off");
    EXPECT_EQ(events[2]["details"]["new"].toString(), "123456");
}

TEST_F(CtlStore, AReadingValueTheDeviceSentAsNoNumberIsAnEmptyCell) {
    ASSERT_TRUE(Dir.isValid());
    {
        TStoreProblem problem;
        auto store = OpenSqliteStore(Dir.path() + "/data/halvex/records.sqlite", problem);
        ASSERT_TRUE(store) << problem.English.toStdString();
        ASSERT_TRUE(store->StoreReadings(
            0x123456, {{1000, 10, std::numeric_limits<double>::quiet_NaN(), 2.5, 7, 0x20, 60}}, {},
            problem));
    }
    ASSERT_EQ(Run({"history", "readings", "--device", "123456", "--from", "0", "--to", "2000",
                   "--csv", "-"}),
              0)
        << Err.toStdString();
    EXPECT_TRUE(Out.contains(",00:00:10,,2.5,7,32,60\r\n")) << Out.toStdString();
}

TEST_F(CtlStore, EventsReadAsSentencesFilterByKindAndKeepTheMachinesFieldsInJson) {
    ASSERT_TRUE(Dir.isValid());
    {
        TStoreProblem problem;
        auto store = OpenSqliteStore(Dir.path() + "/data/halvex/records.sqlite", problem);
        ASSERT_TRUE(store) << problem.English.toStdString();
        const TServiceEvent events[] = {
            {1000, "alarm", true,
             R"({"alarm":"dose_rate","start":1000,"end":1138,"seconds":138,"highest":0.314,)"
             R"("threshold":0.3,"unit":"uSv/h"})"},
            {2000, "settings", true,
             R"({"before":{"dose_rate_threshold":"3.00E-01","sound":"on","gps":"off"},)"
             R"("after":{"dose_rate_threshold":"5.00E-01","sound":"off","gps":"off"}})"},
            {3000, "clock", true, R"({"offset":-252})"}};
        for (const TServiceEvent& e : events)
            ASSERT_TRUE(store->StoreEvent(0x03C8FD, e, problem)) << problem.English.toStdString();
    }
    ASSERT_EQ(Run({"history", "events"}), 0) << Err.toStdString();
    const QStringList lines = Out.split("\r\n");
    ASSERT_EQ(lines.size(), 5) << Out.toStdString();
    EXPECT_EQ(lines[0], "time,device,kind,result,details");
    EXPECT_TRUE(lines[1].endsWith(",03C8FD,alarm,over,\"Dose-rate alarm: highest 0.314 µSv/h, "
                                  "threshold 0.300 µSv/h, 2 min 18 s\""))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(",settings,ok,Settings written: dose-rate threshold 0.300 → "
                                  "0.500 µSv/h; sound on → off"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",clock,ok,Clock set: device was 4 min 12 s behind"));

    ASSERT_EQ(Run({"history", "events", "--kind", "clock"}), 0) << Err.toStdString();
    EXPECT_EQ(Out.count("\r\n"), 2);
    EXPECT_EQ(Run({"history", "events", "--kind", "alarms"}), 2);
    EXPECT_TRUE(Err.contains("--kind takes alarm, settings, address, clock, dose_reset, erase, "
                             "not 'alarms'"))
        << Err.toStdString();

    const QJsonArray json = Json({"history", "events", "--kind", "settings", "--json"}).array();
    ASSERT_EQ(json.size(), 1);
    EXPECT_EQ(json[0]["changes"].toArray(),
              (QJsonArray{QJsonObject{{"key", "dose_rate_threshold"}, {"old", "3.00E-01"},
                                      {"new", "5.00E-01"}},
                          QJsonObject{{"key", "sound"}, {"old", "on"}, {"new", "off"}}}));
    EXPECT_EQ(json[0]["details"]["before"]["gps"].toString(), "off");
    const QJsonObject alarm = Json({"history", "events", "--kind", "alarm", "--json"}).array()[0].toObject();
    EXPECT_EQ(alarm["details"]["highest"].toDouble(), 0.314);
    EXPECT_EQ(alarm["details"]["start"].toString(), alarm["time"].toString());
}

TEST_F(CtlStore, AnEraseWithRecordsTheStoreLacksIsRefusedUnlessForced) {
    StartQuietSim();
    EXPECT_EQ(Run({"--port", "3", "archive", "erase", "--yes"}), 1);
    EXPECT_TRUE(Err.contains("The device holds 240 records that are not in the records store. "
                             "Read the archive first."))
        << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "--no-store", "status"}), 0);
    EXPECT_TRUE(Out.contains("archive_records: 240\n"));

    ASSERT_EQ(Run({"--port", "3", "archive", "read", "--txt"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "archive", "erase", "--yes"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "--no-store", "status"}), 0);
    EXPECT_TRUE(Out.contains("archive_records: 0\n"));
    const QJsonArray events = Json({"history", "events", "--json"}).array();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0]["details"]["device_records"].toInt(), 240);
    EXPECT_TRUE(events[0]["details"]["store_held_all"].toBool());

    // A fresh store lacks what a new archive holds; --force erases all the same.
    Sim.Stop();
    StartQuietSim({"--archive-records", "5"});
    ASSERT_EQ(
        Run({"--port", "3", "--store", "other.sqlite", "archive", "erase", "--yes", "--force"}), 0)
        << Err.toStdString();
    EXPECT_EQ(Run({"--no-store", "history", "devices"}), 1);
}

TEST_F(CtlStore, AStoreItCannotUseIsToldAndArchiveTxtLosesNothing) {
    StartQuietSim();
    QFile junk(Dir.path() + "/junk.sqlite");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    struct TCase {
        const char* Name;
        QString Store;
        const char* Message;
    };
    std::vector<TCase> cases{{"not a database", "junk.sqlite", "the file is not a database"}};
    // A small tmpfs for a full and a read-only disk needs root.
    const QString disk = Dir.path() + "/disk";
    QDir().mkpath(disk);
    const bool mounted = geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(disk).constData(),
                                                   "tmpfs", 0, "size=256k") == 0;
    if (mounted) {
        ASSERT_EQ(Run({"--store", disk + "/ro.sqlite", "store", "check"}), 0) << Err.toStdString();
        QFile filler(disk + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
        }
        cases.push_back({"full disk", disk + "/full.sqlite", "Records store"});
    } else {
        std::printf(
            "[   NOTE   ] not root: the full and read-only disk cases need a tmpfs mount\n");
    }
    int lines = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Run({"--port", "3", "--store", c.Store, "archive", "read", "--txt"}), 0);
        EXPECT_TRUE(Err.startsWith("halvexctl: Records store ") && Err.contains(c.Message))
            << Err.toStdString();
        lines += 241;
        EXPECT_EQ(ReadFile(Dir.path() + "/archive.txt").count("\r\n"), lines);
    }
    if (mounted) {
        QFile::remove(disk + "/filler");
        ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr,
                          MS_REMOUNT | MS_RDONLY, nullptr),
                  0);
        EXPECT_EQ(Run({"--port", "3", "--store", disk + "/ro.sqlite", "archive", "read", "--txt"}),
                  0);
        EXPECT_TRUE(Err.contains("read-only")) << Err.toStdString();
        EXPECT_EQ(ReadFile(Dir.path() + "/archive.txt").count("\r\n"), lines + 241);
        ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }
}
