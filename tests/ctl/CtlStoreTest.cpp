// halvexctl with the records store against halvex-sim: reads kept once, the history commands,
// the erase guard, an address change, and store files it cannot use.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// Rows of a CSV text as a reader that follows RFC 4180 sees them.
std::vector<QStringList> CsvRows(const QString& text) {
    std::vector<QStringList> rows(1);
    QString field;
    bool quoted = false, fieldStarted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = fieldStarted = true;
        } else if (c == ',') {
            rows.back() << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back() << field;
            field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !rows.back().isEmpty()) rows.back() << field;
    if (rows.back().isEmpty()) rows.pop_back();
    return rows;
}

} // namespace

// A command that reads the store makes none; what names a device or a command wrongly is told.
TEST_F(CtlStore, CommandsReadOnlyWhatExistsAndSayWhatTheyTake) {
    ASSERT_TRUE(Dir.isValid());
    const QString path = Dir.path() + "/data/halvex/records.sqlite";
    const QStringList reads[] = {
        {"history", "devices"},
        {"history", "records", "--csv", "-"},
        {"history", "readings", "--device", "1", "--from", "0", "--to", "1", "--csv", "-"},
        {"history", "events"},
        {"store", "check"},
        {"store", "status"},
        {"device", "label", "123456", "x"}};
    for (const QStringList& args : reads) {
        EXPECT_EQ(Run(args), 1) << args.join(' ').toStdString();
        EXPECT_EQ(Err, "halvexctl: no store at " + path + "\n") << Err.toStdString();
        EXPECT_EQ(Run(QStringList{"--store", "missing/none.sqlite"} + args), 1);
        EXPECT_EQ(Err, "halvexctl: no store at missing/none.sqlite\n") << Err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Dir.path() + "/data"));
    EXPECT_FALSE(QFile::exists(Dir.path() + "/missing"));

    {
        TProblem problem;
        auto store = OpenSqliteStore(path, problem);
        ASSERT_TRUE(store) << problem.English.toStdString();
        ASSERT_TRUE(store->StoreReadings(0x123456, {{1000, 10, 0.1, 2.5, 7, 0, 60}}, {}, problem));
        for (const int64_t t : {1500, 5000})
            ASSERT_TRUE(store->StoreEvent(0x123456, {t, "dose_reset", true, "{}"}, problem));
    }
    const struct {
        QStringList Args;
        int Status;
        const char* Error;
    } refusals[] = {
        {{"device", "label", "654321", "ghost"},
         1,
         "the store holds no device at console address 654321"},
        {{"history", "records", "--device", "654321", "--csv", "-"},
         1,
         "--device 654321: the store holds no device at this address"},
        {{"history", "events", "--device", "654321"}, 1, "--device 654321"},
        {{"history", "readings", "--device", "654321", "--from", "0", "--to", "1", "--csv", "-"},
         1,
         "--device 654321"},
        {{"history", "records", "--device", "XYZ", "--csv", "-"},
         2,
         "--device: 'XYZ' is not a console address: it takes one to six hexadecimal digits"},
        {{"device", "label", "03C8FDX", "a"}, 2, "device label: '03C8FDX' is not a console"},
        {{"history", "events", "--from", "yesterday"},
         2,
         "--from: 'yesterday' is not a time; it takes a date (2026-12-12: the whole day, local "
         "time), a date and time (2026-12-12T15:00"},
        {{"history", "records", "--to", "2026-12-12T15", "--csv", "-"}, 2, "--to: '2026-12-12T15'"},
        {{"history", "events", "--from", "2000", "--to", "1000"}, 2, "--to is not after --from"},
        {{"history", "recrods"},
         2,
         "Unknown command 'history recrods'; did you mean history records?"},
        {{"histroy", "events"},
         2,
         "Unknown command 'histroy events'; did you mean history events?"},
        {{"stor", "check"}, 2, "Unknown command 'stor check'; did you mean store check?"},
        {{"device", "lable", "1", "a"}, 2, "Unknown command 'device lable'; did you mean device label?"},
        {{"store", "frobnicate"},
         2,
         "Unknown command 'store frobnicate'; store takes store check, store push, store status "
         "or store init."},
        {{"history"}, 2, "'history' is incomplete: history devices, history records"},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(Run(r.Args), r.Status) << r.Args.join(' ').toStdString();
        EXPECT_TRUE(Err.startsWith(QStringLiteral("halvexctl: ") + r.Error)) << Err.toStdString();
    }

    // A label neither makes a device nor moves "last seen"; CSV carries any text in it.
    const QString label = "shelf\t3\nleft, \"top\"";
    ASSERT_EQ(Run({"device", "label", "123456", label}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"history", "devices"}), 0) << Err.toStdString();
    const std::vector<QStringList> rows = CsvRows(Out);
    ASSERT_EQ(rows.size(), 2u) << Out.toStdString();
    EXPECT_EQ(rows[0], (QStringList{"address", "label", "addresses", "first_seen", "last_seen",
                                    "records", "last_complete_read", "last_clock_offset_s"}));
    ASSERT_EQ(rows[1].size(), 8);
    EXPECT_EQ(rows[1][0], "123456");
    EXPECT_EQ(rows[1][1], label);
    const QJsonArray devices = Json({"history", "devices", "--json"}).array();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(
        QDateTime::fromString(devices[0]["last_seen"].toString(), Qt::ISODate).toSecsSinceEpoch(),
        5000);

    // Events by device and period.
    EXPECT_EQ(Json({"history", "events", "--device", "123456", "--from", "2000", "--json"})
                  .array()
                  .size(),
              1);
    EXPECT_EQ(Json({"history", "events", "--to", "2000", "--json"}).array().size(), 1);
}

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
        TProblem problem;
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
        TProblem problem;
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
    EXPECT_EQ(
        json[0]["changes"].toArray(),
        (QJsonArray{
            QJsonObject{{"key", "dose_rate_threshold"}, {"old", "3.00E-01"}, {"new", "5.00E-01"}},
            QJsonObject{{"key", "sound"}, {"old", "on"}, {"new", "off"}}}));
    EXPECT_EQ(json[0]["details"]["before"]["gps"].toString(), "off");
    const QJsonObject alarm =
        Json({"history", "events", "--kind", "alarm", "--json"}).array()[0].toObject();
    EXPECT_EQ(alarm["details"]["highest"].toDouble(), 0.314);
    EXPECT_EQ(alarm["details"]["start"].toString(), alarm["time"].toString());
}

// Each record of an archive CSV (`first` its time's column) by its time, kind, value and place.
static QSet<QString> RecordKeys(const QString& csv, int first) {
    QSet<QString> keys;
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        QStringList f = lines[i].split(QLatin1Char(','));
        if (f.size() <= first) continue;
        f = f.mid(first);
        f[0] = f[0].left(19); // the store's time carries its offset
        keys.insert(f.join(QLatin1Char(',')));
    }
    return keys;
}

TEST_F(CtlStore, AnEraseGoesThroughOnlyOnceTheStoreHoldsEveryRecordTheDeviceHolds) {
    ASSERT_TRUE(Dir.isValid());
    QDir(Dir.path()).mkpath("folder");
    QFile junk(Dir.path() + "/junk.sqlite");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    enum TSpoil { None, Damage, Newer };
    struct TCase {
        const char* Name;
        QStringList Before; // the simulated unit whose read was stored
        QStringList Now;    // the unit at the erase (empty: the same, not restarted)
        QStringList Store;  // the erase's store options (empty: the read's store)
        TSpoil Spoil;
        bool Force;
        int Status;
    };
    const QStringList fewer{"--archive-records", "100", "--dose-rate", "0.3"};
    const std::vector<TCase> cases{
        {"the stored records", {}, {}, {}, None, false, 0},
        {"fewer, other records", {}, fewer, {}, None, false, 0},
        {"more records", {"--archive-records", "100"}, {"--archive-records", "300"}, {}, None,
         false, 0},
        {"as many, other records", {}, {"--dose-rate", "0.3"}, {}, None, false, 0},
        {"empty and unusable slots", {"--archive-gaps"}, {}, {}, None, false, 0},
        {"a folder for a store", {}, {}, {"--store", "folder"}, None, false, 1},
        {"no database", {}, {}, {"--store", "junk.sqlite"}, None, false, 1},
        {"a damaged store", {}, {}, {}, Damage, false, 1},
        {"a newer program's store", {}, {}, {}, Newer, false, 1},
        {"--no-store", {}, {}, {"--no-store"}, None, false, 1},
        {"--no-store --force", {}, {}, {"--no-store"}, None, true, 0},
        {"--force, a fresh store", {}, fewer, {"--store", "fresh.sqlite"}, None, true, 0},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString store = Dir.path() + QStringLiteral("/store%1.sqlite").arg(++n);
        Sim.Stop();
        StartQuietSim(c.Before);
        ASSERT_EQ(Run({"--port", "3", "--store", store, "archive", "read", "--csv", "read.csv"}), 0)
            << Err.toStdString();
        if (!c.Now.isEmpty()) {
            Sim.Stop();
            StartQuietSim(c.Now);
        }
        if (c.Spoil == Damage) {
            // Every page but the first, where SQLite finds its tables.
            QFile f(store);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            f.seek(4096);
            f.write(QByteArray(int(size - 4096), '\x5a'));
        } else if (c.Spoil == Newer) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
            db.setDatabaseName(store);
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(QSqlQuery(db).exec("UPDATE schema_version SET version = 99"));
            db.close();
            db = {};
            QSqlDatabase::removeDatabase("newer");
        }
        ASSERT_EQ(Run({"--port", "3", "--no-store", "archive", "read", "--csv", "-"}), 0);
        const QSet<QString> device = RecordKeys(Out, 2);
        const int deviceRecords = int(Out.count("\r\n")) - 1;
        ASSERT_FALSE(device.isEmpty());

        QStringList erase{"--port", "3"};
        erase << (c.Store.isEmpty() ? QStringList{"--store", store} : c.Store)
              << QStringList{"archive", "erase", "--yes"};
        if (c.Force) erase << "--force";
        EXPECT_EQ(Run(erase), c.Status) << Err.toStdString();
        if (c.Status != 0) {
            EXPECT_TRUE(Err.contains("--force erases all the same")) << Err.toStdString();
        }
        if (c.Force) {
            EXPECT_TRUE(Err.contains("--force: erasing without")) << Err.toStdString();
        }
        ASSERT_EQ(Run({"--port", "3", "--no-store", "status"}), 0);
        EXPECT_EQ(Out.contains("archive_records: 0\n"), c.Status == 0) << Out.toStdString();
        if (c.Status != 0 || c.Force) continue;
        // Erased: every record the unit held is in the store, and the event says so.
        ASSERT_EQ(Run({"--store", store, "history", "records", "--csv", "-"}), 0)
            << Err.toStdString();
        const QSet<QString> kept = RecordKeys(Out, 3);
        for (const QString& record : device)
            EXPECT_TRUE(kept.contains(record)) << record.toStdString();
        const QJsonArray events = Json({"--store", store, "history", "events", "--json"}).array();
        ASSERT_EQ(events.size(), 1);
        EXPECT_TRUE(events[0]["details"]["store_held_all"].toBool());
        EXPECT_EQ(events[0]["details"]["records_kept"].toInt(), deviceRecords);
    }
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
        ASSERT_EQ(Run({"--store", disk + "/ro.sqlite", "store", "init"}), 0) << Err.toStdString();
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
        // Read back as it is.
        EXPECT_EQ(Run({"--store", disk + "/ro.sqlite", "store", "check"}), 0) << Err.toStdString();
        EXPECT_TRUE(Out.startsWith("integrity ok\n")) << Out.toStdString();
        EXPECT_EQ(Run({"--store", disk + "/ro.sqlite", "history", "records", "--csv", "-"}), 0)
            << Err.toStdString();
        EXPECT_TRUE(Err.contains("opened read-only")) << Err.toStdString();
        ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }
}

TEST_F(CtlStore, APasswordInAnAddressIsRefusedAndNeverShown) {
    ASSERT_TRUE(Dir.isValid());
    struct TCase {
        QStringList Arguments;
        const char* Shown;
    };
    const QString user = "postgresql://halvex:Zq9pw@localhost/dept";
    const QString parameter = "postgresql://halvex@localhost/dept?password=Zq9pw&sslmode=disable";
    const QString keywords = "host=localhost password='Zq9 pw' dbname=dept";
    const std::vector<TCase> cases{
        {{"--store", user, "history", "devices"}, "postgresql://halvex:***@localhost/dept"},
        {{"--store", parameter, "store", "check"},
         "postgresql://halvex@localhost/dept?password=***&sslmode=disable"},
        {{"--store", keywords, "store", "status"}, "host=localhost password=*** dbname=dept"},
        {{"--store", "local.sqlite", "--share", user, "store", "push"},
         "postgresql://halvex:***@localhost/dept"},
        {{"--store", "local.sqlite", "--share", parameter, "store", "status"},
         "postgresql://halvex@localhost/dept?password=***&sslmode=disable"},
        {{"--share", keywords, "store", "push"}, "password=***"},
    };
    // store status reads only a store that is there.
    ASSERT_EQ(Run({"--store", "local.sqlite", "store", "init"}), 0) << Err.toStdString();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const int status = Run(c.Arguments);
        EXPECT_FALSE((Out + Err).contains("Zq9")) << (Out + Err).toStdString();
        if (c.Arguments.contains("status") && c.Arguments.contains("--share")) {
            // Nothing pushed, nothing refused: the address only named, masked.
            EXPECT_EQ(status, 0) << Err.toStdString();
            EXPECT_TRUE(Out.contains(c.Shown)) << Out.toStdString();
            continue;
        }
        EXPECT_NE(status, 0);
        EXPECT_TRUE(Err.contains(c.Shown)) << Err.toStdString();
    }
    // Nothing of it in a file of ours either.
    QDirIterator files(Dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("Zq9")) << f.fileName().toStdString();
    }
}

TEST_F(CtlStore, StoreCheckSaysWhatIsDamaged) {
    StartQuietSim();
    const QString store = Dir.path() + "/damaged.sqlite";
    ASSERT_EQ(Run({"--port", "3", "--store", store, "archive", "read", "--csv", "read.csv"}), 0)
        << Err.toStdString();
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    ASSERT_GT(size, 4 * 4096);
    // The pages after the first two: the tables' contents, not the list of them.
    f.seek(2 * 4096);
    f.write(QByteArray(int(size - 2 * 4096), '\x5a'));
    f.close();
    EXPECT_EQ(Run({"--store", store, "store", "check"}), 1);
    EXPECT_TRUE(Out.startsWith("damaged:\n") && Out.count('\n') >= 2) << Out.toStdString();
}
