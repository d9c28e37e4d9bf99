// The department's shared store on a real PostgreSQL server the test starts itself: the schema
// there, pushes that add each row once however often and from however many PCs they come, and
// servers that are down, refuse, or belong to a newer program.
#include "history/HistoryQueries.h"
#include "store/StoreShare.h"
#include "store/StoreSql.h"
#include "tests/store/EventFilterCases.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Eventually.h"
#include "tests/support/PgServer.h"
#include "views/DoseSeries.h"

#include <QMutex>
#include <thread>

namespace {

// The one device address every PC file in these tests uses, so records pushed from different files
// meet on the server under the same device.
constexpr uint32_t A = 0x03C8FD;

// Adds a PostgreSQL server to the temporary folder that StoreFiles gives. Each test owns its own
// TPgServer member and a database named "dept". Counts is shared by the pushes within one test,
// and the count checks read it after each push.
class SharedStore : public StoreFiles {
  protected:
    void SetUp() override {
        // A failed ASSERT here ends SetUp, and gtest then skips the test body, so no test runs
        // without a server and its database.
        ASSERT_TRUE(Server.Running()) << Server.Why().toStdString();
        ASSERT_TRUE(Server.CreateDatabase(QStringLiteral("dept")));
    }
    // Rows of `table` on the server.
    long long ServerRows(const char* table) {
        // Runs the count on the "dept" database. The tests compare it with exact numbers, so every
        // table starts empty in each test.
        return Server.Number(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table),
                             QStringLiteral("dept"));
    }
    // Sums the per-table counts of rows still waiting to be pushed. Open clears Problem first. If
    // the open fails, the `&&` skips the call, the loop never runs, and the total is 0, with the
    // EXPECT reporting why.
    int64_t Unpushed(const QString& path) {
        auto store = Open(path);
        std::vector<std::pair<QString, int64_t>> rows;
        EXPECT_TRUE(store && store->Unpushed(rows, Problem)) << Problem.English.toStdString();
        int64_t total = 0;
        for (const auto& [table, count] : rows)
            total += count;
        return total;
    }
    // A PC's store holding `reads` of device A, one a minute.
    QString PcStore(const char* name, const std::vector<std::vector<int>>& reads) {
        // Every call shares one Open path, so a second call on the same name reopens the same file
        // and adds to it.
        auto store = Open(Path(name));
        EXPECT_TRUE(store) << Problem.English.toStdString();
        // Each file starts at its own hour, so two PCs never share a time. For "a.sqlite" with two
        // reads, the reads land at 1750000060 and 1750000120, and the reading and the event both
        // take 1750000120. "b.sqlite" starts at 1750003600.
        int64_t time = 1750000000 + (name[0] - 'a') * 3600;
        TArchiveReadStored stored;
        for (const std::vector<int>& numbers : reads)
            EXPECT_TRUE(store->StoreArchiveRead(ReadOf(A, time += 60, numbers), stored, Problem));
        // One reading and one clock event at the last read's time. Together with the reads and
        // records, these are the rows a push sends; the tests count them that way.
        EXPECT_TRUE(store->StoreReadings(A, {{time, 3600, 0.12, 1.5, 20, 0, 100}}, {}, Problem));
        EXPECT_TRUE(store->StoreEvent(A, {time, "clock", true, "{\"offset\":3}"}, Problem));
        return Path(name);
    }
    // A PC's store holding `count` readings of device A, one a second: a push of several
    // batches.
    void StoreManyReadings(int count) {
        // Times run one a second from 1750000000 and device time wraps at 86400. With 150000
        // readings, the push is long enough to be interrupted halfway.
        auto store = Open(Path());
        ASSERT_TRUE(store);
        std::vector<TReadingRow> readings;
        for (int i = 0; i < count; ++i)
            readings.push_back({1750000000 + i, i % 86400, 0.1, 1.0 + i, 20, 0, i});
        ASSERT_TRUE(store->StoreReadings(A, readings, {}, Problem));
    }
    TPgServer Server;
    TPushCounts Counts;
};

} // namespace

TEST_F(SharedStore, PushingTwiceAddsNothingAndTheServerReadsBackTheSame) {
    // The second read holds record 1 twice. It adds a second copy of 1 and record 4, so the file
    // holds 3 + 2 = 5 records.
    const QString pc = PcStore("a.sqlite", {{1, 2, 3}, {1, 1, 2, 3, 4}});
    ASSERT_TRUE(PushToShare(pc, Server.Url("dept"), Counts, Problem))
        << Problem.English.toStdString();
    // Two reads, five records (1 twice), one reading, one event; the device is no pushed row.
    EXPECT_EQ(Counts.Sent, 2 + 5 + 1 + 1);
    EXPECT_EQ(Counts.Already, 0);
    EXPECT_EQ(Unpushed(pc), 0);
    // Nothing is left unpushed, and the test expects Sent to read 0 after this push.
    ASSERT_TRUE(PushToShare(pc, Server.Url("dept"), Counts, Problem));
    EXPECT_EQ(Counts.Sent, 0);

    auto local = Open(pc);
    auto shared = OpenPostgresStore(Server.Url("dept"), Problem);
    ASSERT_TRUE(shared) << Problem.English.toStdString();
    std::vector<TStoredRecord> mine, theirs;
    // Both lists are compared index by index, so the file and the server must return records in
    // the same order. FirstRead must carry the PC's read time over to the server.
    ASSERT_TRUE(local->Records({}, mine, Problem));
    ASSERT_TRUE(shared->Records({}, theirs, Problem)) << Problem.English.toStdString();
    ASSERT_EQ(mine.size(), theirs.size());
    for (size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i].Bytes, theirs[i].Bytes);
        EXPECT_EQ(mine[i].Device, theirs[i].Device);
        EXPECT_EQ(mine[i].FirstRead, theirs[i].FirstRead);
    }
    std::vector<TStoredEvent> events;
    ASSERT_TRUE(shared->Events(events, Problem));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Event.Details, "{\"offset\":3}");

    // Stored on the server directly: the same archive read twice within one second, a reading
    // and an event it holds already.
    TArchiveReadStored stored;
    // Both calls use the same pc time. The first adds record 9 and the second finds all three
    // held; stored keeps the second call's result, hence New is 0.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(shared->StoreArchiveRead(ReadOf(A, 1760000000, {1, 2, 9}), stored, Problem))
            << Problem.English.toStdString();
    EXPECT_EQ(stored.New, 0);
    // Same values and time as the reading PcStore wrote for "a.sqlite" (1750000120), so the
    // reading table stays at one row.
    EXPECT_TRUE(shared->StoreReadings(A, {{1750000120, 3600, 0.12, 1.5, 20, 0, 100}}, {}, Problem))
        << Problem.English.toStdString();
    EXPECT_TRUE(shared->StoreEvent(A, events[0].Event, Problem)) << Problem.English.toStdString();
    // The five pushed records plus record 9.
    EXPECT_EQ(ServerRows("archive_record"), 6);
    EXPECT_EQ(ServerRows("reading"), 1);
    EXPECT_EQ(ServerRows("service_event"), 1);
}

// Runs the same filter cases the SQLite test runs, against the PostgreSQL store.
TEST_F(SharedStore, EventsAreSelectedByDeviceAndTimeOnTheServerToo) {
    auto shared = OpenPostgresStore(Server.Url("dept"), Problem);
    ASSERT_TRUE(shared) << Problem.English.toStdString();
    ExpectEventsFilteredByDeviceAndTime(*shared);
}

TEST_F(SharedStore, TwoPcsWithOverlappingReadsLeaveOneCopyOfEachRecord) {
    // Local files: a holds 1, 2, 3, 3. b holds 2, 3, 3, 3, 4 and then, from its second read, 5.
    const QString first = PcStore("a.sqlite", {{1, 2, 3, 3}});
    const QString second = PcStore("b.sqlite", {{2, 3, 3, 3, 4}, {2, 3, 3, 3, 4, 5}});
    ASSERT_TRUE(PushToShare(first, Server.Url("dept"), Counts, Problem))
        << Problem.English.toStdString();
    ASSERT_TRUE(PushToShare(second, Server.Url("dept"), Counts, Problem))
        << Problem.English.toStdString();
    // The second PC held 2, 3 (three times), 4, 5: of those the server had 2 and 3 twice.
    EXPECT_EQ(Counts.Already, 3);
    // One device row, because both files name the same address.
    EXPECT_EQ(ServerRows("device"), 1);
    EXPECT_EQ(ServerRows("archive_record"), 7); // 1, 2, 3 three times, 4, 5
    EXPECT_EQ(ServerRows("archive_read"), 3);   // every read of both PCs listed
    // Two readings, because each file's reading is at its own hour.
    EXPECT_EQ(ServerRows("reading"), 2);
}

TEST_F(SharedStore, AServerThatIsDownOrRefusesLeavesEveryRowUnpushed) {
    // Waiting here is five rows: one read, two records, one reading and one event.
    const QString pc = PcStore("a.sqlite", {{1, 2}});
    const int64_t waiting = Unpushed(pc);
    ASSERT_GT(waiting, 0);
    // The schema made by its owner; then the README's two roles: one that pushes, one that
    // reads for the reports.
    ASSERT_TRUE(OpenPostgresStore(Server.Url("dept"), Problem)) << Problem.English.toStdString();
    // GRANT ON ALL TABLES covers only tables that already exist, which is why the schema is made
    // before the roles get their rights.
    for (const char* sql : {"CREATE ROLE pusher LOGIN PASSWORD 'halvex-test-secret'",
                            "CREATE ROLE reader LOGIN PASSWORD 'halvex-test-secret'",
                            "GRANT SELECT, INSERT, UPDATE ON ALL TABLES IN SCHEMA public TO "
                            "pusher",
                            "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader"})
        ASSERT_TRUE(Server.Sql(sql, "dept")) << sql;
    // Four refusals: a socket folder that does not exist, a role that may only read, a role never
    // created, and a URL holding a password. Each must fail with its own English text and a
    // non-empty Russian one, and leave every row waiting.
    const struct {
        QString Url;
        const char* Says;
    } cases[] = {
        {QStringLiteral("postgresql://halvex@/dept?host=%1/none").arg(Server.SocketDir()),
         "the server cannot be reached"},
        {Server.Url("dept", "reader"), "no right to do this on the server"},
        {Server.Url("dept", "nobody"), "the server refused the login"},
        {Server.Url("dept").replace("halvex@", "halvex:secret@"), "holds a password"},
    };
    for (const auto& c : cases) {
        // Cleared so that the contains check sees only this case's message.
        Problem = {};
        EXPECT_FALSE(PushToShare(pc, c.Url, Counts, Problem)) << c.Says;
        EXPECT_TRUE(Problem.English.contains(c.Says)) << Problem.English.toStdString();
        EXPECT_FALSE(Problem.Russian.isEmpty());
        EXPECT_EQ(Unpushed(pc), waiting) << c.Says;
    }
    // No refused push left even the device row behind, not even the read-only role, which could
    // log in.
    EXPECT_EQ(ServerRows("device"), 0);
    // SELECT, INSERT and UPDATE are enough for a whole push. After it, the server holds records 1
    // and 2.
    ASSERT_TRUE(PushToShare(pc, Server.Url("dept", "pusher"), Counts, Problem))
        << Problem.English.toStdString();
    EXPECT_EQ(ServerRows("archive_record"), 2);

    const QString later = PcStore("b.sqlite", {{9}});
    // A higher schema_version makes the server look like one made by a newer program. The push is
    // refused, and b's four rows (read, record 9, reading, event) stay waiting.
    ASSERT_TRUE(Server.Sql("UPDATE schema_version SET version = version + 1", "dept"));
    EXPECT_FALSE(PushToShare(later, Server.Url("dept"), Counts, Problem));
    EXPECT_TRUE(Problem.English.contains("newer Halvex")) << Problem.English.toStdString();
    EXPECT_EQ(Unpushed(later), 4);
    EXPECT_EQ(ServerRows("archive_record"), 2);
}

TEST_F(SharedStore, AServerKilledInTheMiddleOfAPushLosesAndDoublesNothing) {
    // Enough readings that a push is still sending when the poll below first sees some committed.
    constexpr int Count = 150000;
    ASSERT_NO_FATAL_FAILURE(StoreManyReadings(Count));

    // Starts true so that EXPECT_FALSE proves the thread stored the push's own result.
    bool pushed = true;
    std::thread push([&] {
        TProblem problem;
        TPushCounts counts;
        pushed = PushToShare(Path(), Server.Url("dept"), counts, problem);
    });
    // Killed once the server committed a part of the readings.
    const bool started = Eventually([&] { return ServerRows("reading") > 0; }, 5, 120000);
    Server.Kill();
    // The push thread must return on its own once the server is gone; join waits for that.
    push.join();
    ASSERT_TRUE(started);
    EXPECT_FALSE(pushed);
    ASSERT_TRUE(Server.Start()) << Server.Why().toStdString();
    // Only what was committed before the kill survived, which is fewer than Count.
    EXPECT_LT(ServerRows("reading"), Count);
    ASSERT_TRUE(PushToShare(Path(), Server.Url("dept"), Counts, Problem))
        << Problem.English.toStdString();
    // The second push brings the count to exactly Count, so rows already committed were neither
    // lost nor sent twice.
    EXPECT_EQ(ServerRows("reading"), Count);
    EXPECT_EQ(Unpushed(Path()), 0);

    // The history window reads them back from the server in two halves over two connections.
    const QString url = Server.Url("dept");
    auto shared = OpenPostgresStore(url, Problem);
    ASSERT_TRUE(shared) << Problem.English.toStdString();
    TDoseSeries series;
    // A second store thread with its own connection, through which LoadReadings reads the other
    // half.
    TStoreThread second([&url](TProblem& p) { return OpenPostgresStore(url, p); }, "second");
    ASSERT_TRUE(
        LoadReadings(*shared, A, 1750000000, 1750000000 + Count, series, Problem, {}, &second))
        << Problem.English.toStdString();
    EXPECT_EQ(series.Size(), size_t(Count));
    // Breaks must be empty for this unbroken one-a-second series.
    EXPECT_TRUE(series.Breaks().empty());
}

TEST_F(SharedStore, ThePusherRetriesUntilTheServerIsBackAndTellsBothOnce) {
    const QString pc = PcStore("a.sqlite", {{1, 2, 3}});
    Server.Kill();
    QMutex lock;
    QStringList told;
    {
        // The callback may run on the pusher's own thread, so told is guarded by lock. An empty
        // problem is recorded as "works".
        TSharePusher pusher(
            pc, Server.Url("dept"),
            [&](const TProblem& p) {
                QMutexLocker l(&lock);
                told << (p.Empty() ? QStringLiteral("works") : p.English);
            },
            20);
        pusher.Push();
        // At least three failed attempts pass before the restart. The test still expects exactly
        // one failure message, so repeats of the same failure are not told again.
        ASSERT_TRUE(Eventually([&] { return pusher.Attempts() >= 3; }));
        ASSERT_TRUE(Server.Start()) << Server.Why().toStdString();
        ASSERT_TRUE(Eventually([&] {
            QMutexLocker l(&lock);
            return told.size() == 2;
        }));
    }
    // Checked after the block has ended the pusher's life, so the size and the server rows are
    // read with no pusher left.
    ASSERT_EQ(told.size(), 2) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].contains("the server cannot be reached")) << told[0].toStdString();
    EXPECT_EQ(told[1], "works");
    EXPECT_EQ(Unpushed(pc), 0);
    EXPECT_EQ(ServerRows("archive_record"), 3);
}

TEST_F(SharedStore, HalvexctlReadsTheServerAsTheFileAndPushesOnlyWhenItCan) {
    const QString pc = PcStore("a.sqlite", {{1, 2, 3}, {2, 3, 4}});
    // Runs the control program in the temporary folder and returns its exit status. stdout and
    // stderr are joined into out.
    auto run = [&](const QStringList& arguments, QString& out) {
        TChildProgram ctl(QStringLiteral(HALVEXCTL_PATH), Dir.path(), arguments, false);
        const int status = ctl.Finish(60000);
        out = ctl.Stdout + ctl.Stderr;
        return status;
    };
    QString out, local, shared;
    // Points at a socket folder that does not exist under the temporary folder, so the push cannot
    // connect.
    const QString down = QStringLiteral("postgresql://halvex@/dept?host=%1/none").arg(Dir.path());
    // Status 1 and the rows kept: status still lists four records waiting. Those are 1, 2 and 3,
    // then 4 from the second read.
    EXPECT_EQ(run({"--store", pc, "store", "push", "--share", down}, out), 1);
    EXPECT_TRUE(out.contains("the server cannot be reached")) << out.toStdString();
    EXPECT_EQ(run({"--store", pc, "store", "status"}, out), 0);
    EXPECT_TRUE(out.contains("archive_record\t4\n")) << out.toStdString();
    // --share is accepted before the command as well as after it. The eight rows are two reads,
    // four records, one reading and one event.
    EXPECT_EQ(run({"--store", pc, "--share", Server.Url("dept"), "store", "push"}, out), 0);
    EXPECT_TRUE(out.contains("8 rows sent, 0 already there")) << out.toStdString();
    EXPECT_EQ(run({"--store", pc, "store", "status"}, out), 0);
    EXPECT_TRUE(out.contains("total\t0\n")) << out.toStdString();

    EXPECT_EQ(run({"--store", pc, "history", "records", "--csv", "-"}, local), 0);
    // A server URL given as --store is read like a file. The CSV must match the local one exactly.
    EXPECT_EQ(run({"--store", Server.Url("dept"), "history", "records", "--csv", "-"}, shared), 0);
    EXPECT_EQ(local.count('\n'), 5) << local.toStdString(); // the header and four records
    EXPECT_EQ(shared, local);
}

TEST_F(SharedStore, AUnitStaysOneUnitOnTheServerAndWhatChangesOnThePcFollows) {
    constexpr uint32_t B = 0x0A0B0C;
    constexpr int64_t T = 1750000000;
    const QString dept = Server.Url("dept");
    auto pc = Open(Path("a.sqlite"));
    ASSERT_TRUE(pc) << Problem.English.toStdString();
    TArchiveReadStored stored;
    ASSERT_TRUE(pc->StoreArchiveRead(ReadOf(A, T, {1, 2, 3}), stored, Problem));
    ASSERT_TRUE(PushToShare(Path("a.sqlite"), dept, Counts, Problem))
        << Problem.English.toStdString();

    // Labelled, given another address, read again (records 2 and 3 seen again), erased.
    const QString label = QString(LabelMaxLength, QChar(0x416)); // Cyrillic, 400 bytes in UTF-8
    EXPECT_FALSE(pc->SetLabel(A, label + "x", Problem));
    EXPECT_TRUE(Problem.English.contains("at most 200 characters")) << Problem.English.toStdString();
    Problem = {};
    ASSERT_TRUE(pc->SetLabel(A, label, Problem)) << Problem.English.toStdString();
    // The move takes effect at T + 600, between the first read at T and the read under B at T +
    // 700. That later read adds record 4.
    ASSERT_TRUE(pc->MoveDevice(A, B, T + 600, Problem));
    ASSERT_TRUE(pc->StoreArchiveRead(ReadOf(B, T + 700, {2, 3, 4}), stored, Problem));
    ASSERT_TRUE(pc->StoreEvent(B, {T + 800, "erase", true, "{}"}, Problem));
    ASSERT_TRUE(pc->StoreReadings(B, {{T + 900, 3600, 0.12, 1.5, 20, 0, 100}}, {}, Problem));
    pc.reset();
    ASSERT_TRUE(PushToShare(Path("a.sqlite"), dept, Counts, Problem))
        << Problem.English.toStdString();
    const QString one = QStringLiteral("dept");
    EXPECT_EQ(ServerRows("device"), 1);
    // The label is put into the SQL text as it stands; it holds only Cyrillic letters. The check
    // proves the full label and the new address reached the server's one device.
    EXPECT_EQ(Server.Number("SELECT COUNT(*) FROM device WHERE address = '0A0B0C' AND last_seen >= " +
                                QString::number(T + 900) + " AND label = '" + label + "'",
                            one),
              1);
    EXPECT_EQ(Server.Number("SELECT COUNT(*) FROM device_address", one), 2);
    // Every record on the one device; 2 and 3 last read by the second read, which was erased.
    EXPECT_EQ(Server.Number("SELECT COUNT(DISTINCT device_id) FROM archive_record", one), 1);
    // Records 2, 3 and 4 all have the T + 700 read as their last read.
    EXPECT_EQ(Server.Number("SELECT COUNT(*) FROM archive_record a JOIN archive_read r ON r.id = "
                            "a.last_read WHERE r.pc_time = " + QString::number(T + 700),
                            one),
              3);
    EXPECT_EQ(Server.Number("SELECT COUNT(*) FROM archive_read WHERE erased_after = 0", one), 0);

    // A second PC that saw the unit under its old address before the change and never labelled
    // it: one unit, the address not listed twice, the label kept.
    auto other = Open(Path("b.sqlite"));
    // T + 300 is before the move at T + 600, so this file's read of A belongs to the same unit.
    ASSERT_TRUE(other->StoreArchiveRead(ReadOf(A, T + 300, {1, 2}), stored, Problem));
    other.reset();
    ASSERT_TRUE(PushToShare(Path("b.sqlite"), dept, Counts, Problem))
        << Problem.English.toStdString();
    EXPECT_EQ(ServerRows("device"), 1);
    // The old address is already listed, so the server does not add it again.
    EXPECT_EQ(Server.Number("SELECT COUNT(*) - COUNT(DISTINCT address) FROM device_address", one),
              0);
    EXPECT_EQ(Server.Number("SELECT COUNT(*) FROM device WHERE label = '" + label + "'", one), 1);

    // A new unit that takes the old address later is a unit of its own.
    auto third = Open(Path("c.sqlite"));
    // T + 5000 is after the move, so A now names a different unit. It gets its own device row,
    // which holds only record 7.
    ASSERT_TRUE(third->StoreArchiveRead(ReadOf(A, T + 5000, {7}), stored, Problem));
    third.reset();
    ASSERT_TRUE(PushToShare(Path("c.sqlite"), dept, Counts, Problem))
        << Problem.English.toStdString();
    EXPECT_EQ(ServerRows("device"), 2);
    EXPECT_EQ(Server.Number("SELECT COUNT(*) FROM device WHERE address = '03C8FD'", one), 1);
    EXPECT_EQ(Server.Number("SELECT COUNT(*) FROM archive_record r JOIN device d ON d.id = "
                            "r.device_id WHERE d.address = '03C8FD'",
                            one),
              1);
}

// Both PCs push their first rows to an empty server at the same time. Each must succeed.
TEST_F(SharedStore, TwoFirstPushesToAnEmptyServerAtOnceBothGoThrough) {
    const QString first = PcStore("a.sqlite", {{1, 2}});
    const QString second = PcStore("b.sqlite", {{2, 3}});
    bool ok[2] = {false, false};
    TProblem problems[2];
    {
        std::thread a([&] {
            TPushCounts counts;
            ok[0] = PushToShare(first, Server.Url("dept"), counts, problems[0]);
        });
        TPushCounts counts;
        ok[1] = PushToShare(second, Server.Url("dept"), counts, problems[1]);
        a.join();
    }
    EXPECT_TRUE(ok[0]) << problems[0].English.toStdString();
    EXPECT_TRUE(ok[1]) << problems[1].English.toStdString();
    EXPECT_EQ(ServerRows("device"), 1);
    // The server holds records 1, 2 and 3. Record 2, held once by each PC, is stored once.
    EXPECT_EQ(ServerRows("archive_record"), 3);
}

TEST_F(SharedStore, APushToAServerThatStopsAnsweringEndsAndKeepsItsRows) {
    constexpr int Count = 150000;
    ASSERT_NO_FATAL_FAILURE(StoreManyReadings(Count));
    SetShareStepSeconds(5);
    bool pushed = true;
    TProblem problem;
    std::thread push([&] {
        TPushCounts counts;
        pushed = PushToShare(Path(), Server.Url("dept"), counts, problem);
    });
    const bool started = Eventually([&] { return ServerRows("reading") > 0; }, 5, 120000);
    // Paused rather than killed: the connection stays open but gets no answer. The join returns
    // only because the push gives up.
    Server.Pause(true);
    push.join();
    Server.Pause(false);
    ASSERT_TRUE(started);
    EXPECT_FALSE(pushed);
    EXPECT_TRUE(problem.English.contains("the server cannot be reached") &&
                problem.English.contains("go to"))
        << problem.English.toStdString();
    // The rest goes on the next push; on a busy machine a batch may outlast the short limit.
    bool again = false;
    // Up to five tries, since a batch on a busy machine may outlast the short limit.
    for (int i = 0; i < 5 && !again; ++i)
        again = PushToShare(Path(), Server.Url("dept"), Counts, Problem);
    SetShareStepSeconds(50);
    ASSERT_TRUE(again) << Problem.English.toStdString();
    EXPECT_EQ(ServerRows("reading"), Count);
    EXPECT_EQ(Unpushed(Path()), 0);
}
