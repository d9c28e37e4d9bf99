// halvexctl as a process: usage errors, each command against the simulator on a pseudo-terminal,
// and an archive read the device breaks off.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/ctl/CtlFixture.h"

#include <csignal>

TEST(CtlUsage, MistakesExitWithTwoAndOneLineBeforeAnyPortIsTouched) {
    QTemporaryDir dir;
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"status", "--frobnicate"},
        {"--port", "0", "status"},
        {"--address", "xyz", "status"},
        {"--address", "1234567", "status"},
        {"archive", "read"},
        {"archive", "erase"},
        {"watch", "--count", "0"},
        {"settings", "set"},
        {"settings", "set", "colour=red"},
        {"settings", "set", "brightness=11"},
        {"settings", "set", "dose_rate_threshold=2e7"},
        {"settings", "set", "screens=main,clock"},
        {"settings", "set", "screens="},
        {"settings", "set", "dose_threshold=0,5", "sound=maybe"},
        {"address", "set", "module3", "123456"},
        {"address", "set", "console", "xyz"},
        {"address", "set", "module1", "1234567"},
        {"clock", "show", "extra"},
        {"--wire-log", "no/such/folder/wire.log", "status"}, // as for halvex
    };
    for (const QStringList& args : cases) {
        TCtl p(dir.path(), args);
        EXPECT_EQ(p.Finish(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.Stdout.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(p.Stderr.startsWith("halvexctl: ")) << p.Stderr.toStdString();
    }
    // No port folder was made: nothing was opened.
    EXPECT_FALSE(QFile::exists(dir.path() + "/data"));

    // A refusal says what would have been taken, and an incomplete or mistyped command what
    // was meant; all in English.
    const struct {
        QStringList args;
        const char* error;
    } told[] = {
        {{"settings", "set", "sound=maybe"}, "sound: on or off, not 'maybe'."},
        {{"settings", "set", "screens="},
         "screens: none or a comma list of main, short, search, spectrum, dose, not ''."},
        {{"settings", "set", "dose_rate_threshold=2e7"},
         "dose_rate_threshold: a number from 0 to 1e7, not '2e7'."},
        {{"archive"}, "'archive' is incomplete: archive read or archive erase."},
        {{"statsu"}, "Unknown command 'statsu'; did you mean status?"},
    };
    for (const auto& t : told) {
        TCtl p(dir.path(), t.args);
        EXPECT_EQ(p.Finish(), 2);
        EXPECT_TRUE(p.Stderr.startsWith(QStringLiteral("halvexctl: ") + t.error))
            << p.Stderr.toStdString();
    }

    TCtl help(dir.path(), {"--help"});
    EXPECT_EQ(help.Finish(), 0);
    EXPECT_TRUE(help.Stdout.startsWith("Usage: halvexctl")) << help.Stdout.toStdString();
    EXPECT_TRUE(help.Stdout.contains("archive read"));
    TCtl version(dir.path(), {"--version"});
    EXPECT_EQ(version.Finish(), 0);
    EXPECT_EQ(version.Stdout, QStringLiteral("halvexctl " HALVEX_VERSION "\n"));
}

TEST_F(CtlAgainstSim, APortWithoutDeviceIsNamedWithWhatFailed) {
    EXPECT_EQ(Run({"--port", "3", "status"}), 1);
    EXPECT_EQ(Err, QStringLiteral("halvexctl: COM3: no such device\n"));
    StartSim({"--address", "123456"});
    EXPECT_EQ(Run({"--port", "3", "status"}), 1);
    EXPECT_EQ(Err, QStringLiteral("halvexctl: COM3: measurement read: no answer from the "
                                  "console unit at address 03C8FD\n"));
}

TEST_F(CtlAgainstSim, PortsProbeAndStatus) {
    StartSim();
    ASSERT_EQ(Run({"ports"}), 0) << Err.toStdString();
    const QString link = Dir.path() + "/data/halvex/ports/COM3";
    EXPECT_TRUE(Out.contains("COM3\t" + link + " -> ")) << Out.toStdString();
    EXPECT_TRUE(Out.contains(QRegularExpression("\nCOM3\t[^\n]*\topens\n")));
    // Every other port has its reason.
    for (const QString& line : Out.split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.endsWith("\topens") || line.contains("\tdoes not open: "))
            << line.toStdString();

    // Only the ports that exist: the link, and no number of a missing device.
    ASSERT_EQ(Run({"ports", "--present"}), 0) << Err.toStdString();
    EXPECT_TRUE(Out.contains("COM3\t" + link + " -> ")) << Out.toStdString();
    for (const QString& line : Out.split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(QFileInfo::exists(line.section('\t', 1, 1).section(" -> ", 0, 0)))
            << line.toStdString();

    ASSERT_EQ(Run({"probe"}), 0) << Err.toStdString();
    EXPECT_EQ(Out, "3\n");

    ASSERT_EQ(Run({"--port", "3", "status"}), 0) << Err.toStdString();
    EXPECT_TRUE(Out.contains("dose_rate: 0.15 uSv/h\n")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("archive_records: 240\n")) << Out.toStdString();
    ASSERT_EQ(Run({"--port", "3", "status", "--json"}), 0) << Err.toStdString();
    const QJsonObject status = QJsonDocument::fromJson(Out.toUtf8()).object();
    EXPECT_EQ(status["dose_rate_usv_h"].toDouble(), 0.15) << Out.toStdString();
    EXPECT_EQ(status["archive_records"].toInt(), 240);
    EXPECT_TRUE(status["console_battery"].toObject().contains("charge_percent"));
}

TEST_F(CtlAgainstSim, SettingsAreWrittenAndReadBack) {
    StartSim();
    ASSERT_EQ(Run({"--port", "3", "settings", "get"}), 0) << Err.toStdString();
    const QString before = Out;
    ASSERT_EQ(Run({"--port", "3", "settings", "set", "dose_rate_threshold=0.7", "sound=off",
                   "record=every_minute", "screens=main,dose", "brightness=4"}),
              0)
        << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "settings", "get"}), 0);
    EXPECT_TRUE(Out.contains("dose_rate_threshold=0.7\n")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("sound=off\nrecord=every_minute\n") ||
                (Out.contains("sound=off\n") && Out.contains("record=every_minute\n")));
    EXPECT_TRUE(Out.contains("screens=main,dose\n"));
    EXPECT_TRUE(Out.contains("brightness=4\n"));
    // Keys not given kept their values.
    for (const char* key : {"dose_threshold=", "language=", "gps=", "record_on_change="}) {
        const QString line = before.mid(before.indexOf(key)).section('\n', 0, 0);
        EXPECT_TRUE(Out.contains(line + '\n')) << line.toStdString();
    }
    ASSERT_EQ(Run({"--port", "3", "settings", "get", "--json"}), 0);
    const QJsonObject json = QJsonDocument::fromJson(Out.toUtf8()).object();
    EXPECT_DOUBLE_EQ(json["dose_rate_threshold"].toDouble(), 0.7);
    EXPECT_EQ(json["screens"].toArray().size(), 2);

    EXPECT_EQ(Run({"--port", "3", "address", "set", "module1", "0A0B0C"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "address", "get"}), 0) << Err.toStdString();
    EXPECT_TRUE(Out.startsWith("console=03C8FD\nmodule1=0A0B0C\nmodule2=")) << Out.toStdString();
    // A decimal comma is as good as a point; no screen is said with "none".
    ASSERT_EQ(Run({"--port", "3", "settings", "set", "dose_threshold=0,5", "screens=none"}), 0)
        << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "settings", "get"}), 0);
    EXPECT_TRUE(Out.contains("dose_threshold=0.5\n")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("screens=none\n")) << Out.toStdString();
    // The console unit answers at its new address from then on, and only there.
    ASSERT_EQ(Run({"--port", "3", "address", "set", "console", "123456"}), 0) << Err.toStdString();
    EXPECT_EQ(Run({"--port", "3", "--address", "123456", "clock", "show"}), 0) << Err.toStdString();
    EXPECT_EQ(Run({"--port", "3", "clock", "show"}), 1);
}

TEST_F(CtlAgainstSim, ClockWatchAndArchive) {
    StartSim({"--clock-offset", "-3000"});
    ASSERT_EQ(Run({"--port", "3", "clock", "show"}), 0) << Err.toStdString();
    EXPECT_NEAR(Out.trimmed().toInt(), -3000, 5) << Out.toStdString();
    ASSERT_EQ(Run({"--port", "3", "clock", "sync"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "clock", "show"}), 0);
    EXPECT_NEAR(Out.trimmed().toInt(), 0, 5) << Out.toStdString();

    ASSERT_EQ(Run({"--port", "3", "--wire-log", "wire.log", "watch", "--count", "2", "--header"}),
              0)
        << Err.toStdString();
    const QStringList lines = Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << Out.toStdString();
    EXPECT_EQ(lines[0], "pc_time,device_time,dose_rate_uSv_h,dose_uSv,alarm");
    // The PC's time in ISO 8601 with its offset from UTC.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d),)"
                                   R"(\d\d:\d\d:\d\d,0\.15,[0-9.e+-]+,none$)")
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_FALSE(ReadFile(Dir.path() + "/wire.log").isEmpty());

    // An output that cannot be written is refused before the port is even opened.
    for (const char* path : {"missing/a.csv", "."}) {
        EXPECT_EQ(Run({"--port", "200", "archive", "read", "--csv", path}), 1) << path;
        EXPECT_TRUE(Err.startsWith(QStringLiteral("halvexctl: %1 cannot be written: ").arg(path)))
            << Err.toStdString();
    }
    // "-" is standard output.
    ASSERT_EQ(Run({"--port", "3", "archive", "read", "--json", "-"}), 0) << Err.toStdString();
    EXPECT_GE(Out.count(QLatin1Char(0x0a)), 240) << Out.left(300).toStdString();

    ASSERT_EQ(Run({"--port", "3", "archive", "read", "--csv", "a.csv", "--txt"}), 0)
        << Err.toStdString();
    EXPECT_EQ(Err, QString()); // no progress line: standard error is no terminal
    const QString csv = ReadFile(Dir.path() + "/a.csv");
    EXPECT_EQ(csv.count("\r\n"), 241); // the header and the simulator's 240 records
    EXPECT_TRUE(csv.contains(QRegularExpression(
        R"(\r\n1,1,\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d,dose_rate,[0-9.]+,uSv/h,[0-9.]+,[0-9.]+\r\n)")))
        << csv.left(300).toStdString();
    // archive.txt as the tab writes it: the records and the empty slot that ends the archive.
    EXPECT_EQ(ReadFile(Dir.path() + "/archive.txt").count("\r\n"), 241);

    // Without a records store nothing shows the records are kept: only --force erases (the
    // store's guard is tested with the store).
    EXPECT_EQ(Run({"--port", "3", "--no-store", "archive", "erase", "--yes"}), 1);
    EXPECT_TRUE(Err.contains("(--no-store)")) << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "--no-store", "archive", "erase", "--yes", "--force"}), 0)
        << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "status"}), 0);
    EXPECT_TRUE(Out.contains("archive_records: 0\n")) << Out.toStdString();
}

TEST_F(CtlAgainstSim, WatchHoldsThePortAndEndsCleanlyWhenInterrupted) {
    StartSim();
    TCtl p(Dir.path(), {"--port", "3", "watch"});
    ASSERT_TRUE(p.WaitForLines(1)) << p.Stderr.toStdString();
    // Meanwhile the port is another program's, and says so.
    const QString inUse = QStringLiteral("in use by another program (pid %1)").arg(p.Pid);
    ASSERT_EQ(Run({"ports"}), 0);
    EXPECT_TRUE(Out.contains(QRegularExpression("\nCOM3\t[^\n]*\tdoes not open: [^\n]*" +
                                                QRegularExpression::escape(inUse))))
        << Out.toStdString();
    EXPECT_EQ(Run({"--port", "3", "status"}), 1);
    EXPECT_TRUE(Err.startsWith("halvexctl: COM3: ") && Err.contains(inUse)) << Err.toStdString();
    ::kill(p.Pid, SIGINT);
    EXPECT_EQ(p.Finish(), 0);
    EXPECT_TRUE(p.Stdout.endsWith('\n'));
    EXPECT_EQ(p.Stderr, QString());
}

TEST_F(CtlAgainstSim, WatchGoesOnAfterTheLineIsLostAndBack) {
    StartSim();
    TCtl p(Dir.path(), {"--port", "3", "watch"});
    ASSERT_TRUE(p.WaitForLines(1)) << p.Stderr.toStdString();
    Sim.Stop();
    ASSERT_TRUE(p.WaitForError("COM3: the line is gone")) << p.Stderr.toStdString();
    StartSim();
    ASSERT_TRUE(p.WaitForError("COM3: the line is back")) << p.Stderr.toStdString();
    const int before = p.Stdout.count('\n');
    ASSERT_TRUE(p.WaitForLines(before + 1)) << p.Stderr.toStdString();
    ::kill(p.Pid, SIGINT);
    EXPECT_EQ(p.Finish(), 0);
}

TEST_F(CtlAgainstSim, AnArchiveReadTheDeviceBreaksOffWritesNothing) {
    // The line hangs up part way through the archive.
    StartSim({"--fault", "hang-up=0.004", "--seed", "3"});
    QFile old(Dir.path() + "/a.json");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier file");
    old.close();
    EXPECT_EQ(Run({"--port", "3", "archive", "read", "--json", "a.json", "--txt"}), 1);
    EXPECT_TRUE(Err.startsWith("halvexctl: COM3: archive read stopped after "))
        << Err.toStdString();
    EXPECT_EQ(Err.count('\n'), 1);
    EXPECT_EQ(ReadFile(Dir.path() + "/a.json"), "earlier file");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"a.json"});
}

TEST_F(CtlAgainstSim, AnArchiveReadThatCannotBeTrustedWritesNoFileUnlessAccepted) {
    // One reply in a hundred is lost after the device has answered: no read from the start goes
    // without a failure, and the kept one may stand shifted.
    StartSim({"--fault", "cut=0.01,0", "--seed", "5"});
    EXPECT_EQ(Run({"--port", "3", "archive", "read", "--csv", "a.csv", "--txt"}), 1);
    EXPECT_TRUE(Err.startsWith("halvexctl: COM3: Archive read with errors: none of 3 reads went "
                               "without a link failure. From record "))
        << Err.toStdString();
    EXPECT_TRUE(Err.contains("halvexctl: no CSV, JSON or GPX written from a read that cannot be "
                             "trusted (--accept-errors writes them anyway)\n"))
        << Err.toStdString();
    EXPECT_FALSE(QFile::exists(Dir.path() + "/a.csv"));
    EXPECT_GT(ReadFile(Dir.path() + "/archive.txt").count("\r\n"), 0) << "archive.txt as the tab";

    EXPECT_EQ(Run({"--port", "3", "archive", "read", "--csv", "a.csv", "--accept-errors"}), 0)
        << Err.toStdString();
    EXPECT_TRUE(Err.startsWith("halvexctl: COM3: Archive read with errors: ")) << Err.toStdString();
    EXPECT_TRUE(ReadFile(Dir.path() + "/a.csv").startsWith("slot,page,time,"));
}
