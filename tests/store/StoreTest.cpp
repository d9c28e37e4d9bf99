// The records store against real SQLite files: the de-duplication rule as a table, a device's
// identity across an address change, and files the store must not use or must not change.
#include "link/Address.h"
#include "store/StoreRecorder.h"
#include "store/StoreRun.h"
#include "store/StoreSql.h"
#include "tests/store/EventFilterCases.h"
#include "tests/store/StoreFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

// Two device addresses. The de-duplication table keeps records apart by device.
constexpr uint32_t A = 0x03C8FD, B = 0x123456;

// One archive read in a case. Held is expected to be the size of Numbers minus New.
struct TRead {
    uint32_t Address;
    std::vector<int> Numbers;
    int New; // records the store must add
};

// Total is the number of records the file must hold after all of the case's reads.
struct TDedupCase {
    const char* Name;
    std::vector<TRead> Reads;
    int64_t Total;
};

// An empty array comes back when the file cannot be opened.
QByteArray FileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Writes the version straight into the file, past the store. The inner block drops the
// QSqlDatabase before removeDatabase, as Qt requires.
void SetSchemaVersion(const QString& path, int version) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(version)));
    }
    QSqlDatabase::removeDatabase("raw");
}

} // namespace

TEST_F(StoreFiles, EachIdentityKeepsTheMostCopiesAnySingleReadHeld) {
    // Take "equal records in one read": reads {1,1,2}, {1,2} and {1,1,1,2} keep three copies of 1
    // and one of 2, 4 in all. In "wrapped", 5 and 6 are the only new records. In "same bytes, two
    // devices", B's copies count apart from A's, and order within a read does not matter.
    const TDedupCase cases[] = {
        {"same archive three times", {{A, {1, 2, 3}, 3}, {A, {1, 2, 3}, 0}, {A, {1, 2, 3}, 0}}, 3},
        {"k new records", {{A, {1, 2, 3}, 3}, {A, {1, 2, 3, 4, 5}, 2}}, 5},
        {"erase, then k new", {{A, {1, 2, 3}, 3}, {A, {4, 5}, 2}, {A, {4, 5}, 0}}, 5},
        {"equal records in one read", {{A, {1, 1, 2}, 3}, {A, {1, 2}, 0}, {A, {1, 1, 1, 2}, 1}}, 4},
        {"wrapped, partly overwritten", {{A, {1, 2, 3, 4}, 4}, {A, {3, 4, 5, 6}, 2}}, 6},
        {"same bytes, two devices", {{A, {1, 2}, 2}, {B, {1, 2}, 2}, {B, {2, 1}, 0}}, 4},
        {"an empty read", {{A, {}, 0}, {A, {7}, 1}}, 1},
    };
    // Each case on each path gets its own file: the folder plus "/1", "/2" and so on.
    int file = 0;
    // SQLite's direct path and the portable one that other databases take.
    for (bool direct : {true, false})
        for (const TDedupCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (direct ? "" : ", portable path"));
            // A process-wide switch, set back to the direct path at the end so later tests use it.
            TSqlStore::UseSqliteDirect(direct);
            const QString path = Path("") + QString::number(++file);
            auto store = Open(path);
            ASSERT_TRUE(store) << Problem.English.toStdString();
            // Each read is 60 seconds after the one before it.
            int64_t pcTime = 1781500000;
            for (const TRead& r : c.Reads) {
                TArchiveReadStored stored;
                ASSERT_TRUE(store->StoreArchiveRead(ReadOf(r.Address, pcTime += 60, r.Numbers),
                                                    stored, Problem))
                    << Problem.English.toStdString();
                EXPECT_EQ(stored.New, r.New);
                EXPECT_EQ(stored.Held, int(r.Numbers.size()) - r.New);
            }
            std::vector<TStoredRecord> records;
            ASSERT_TRUE(store->Records({}, records, Problem));
            EXPECT_EQ(int64_t(records.size()), c.Total);
            // Stored again from the file: nothing is only in memory.
            store.reset();
            store = Open(path);
            ASSERT_TRUE(store->Records({}, records, Problem));
            EXPECT_EQ(int64_t(records.size()), c.Total);
        }
    TSqlStore::UseSqliteDirect(true);
}

TEST_F(StoreFiles, BothPathsWriteAndReadTheSameRows) {
    std::vector<TReadingRow> readings;
    // Device time is -1 for every third reading, counting from the first.
    for (int i = 0; i < 700; ++i) // more than one statement's worth on the portable path
        readings.push_back({1000 + i, i % 3 ? i : -1, 0.1 * i, 1.5 + i, 5, 0x20, i});
    std::vector<std::vector<TReadingRow>> back;
    for (bool direct : {true, false}) {
        TSqlStore::UseSqliteDirect(direct);
        auto store = Open(Path(direct ? "direct" : "portable"));
        ASSERT_TRUE(store) << Problem.English.toStdString();
        TArchiveReadStored stored;
        // The second read adds record 4 and a third copy of 1.
        ASSERT_TRUE(store->StoreArchiveRead(ReadOf(A, 1000, {1, 1, 2, 3}), stored, Problem));
        ASSERT_TRUE(store->StoreArchiveRead(ReadOf(A, 2000, {3, 4, 1, 1, 1}), stored, Problem));
        ASSERT_TRUE(
            store->StoreReadings(A, readings, {{1000, 1, 21.5, -3, 3600, 90, 80}}, Problem));
        ASSERT_TRUE(store->Readings(A, 1100, 1600, back.emplace_back(), Problem));
    }
    TSqlStore::UseSqliteDirect(true);
    // Rows are compared in key order, so ids must also match between the two files.
    for (const char* table : {"archive_read", "archive_record", "reading", "battery_reading"}) {
        SCOPED_TRACE(table);
        const QStringList direct = TableRows(Path("direct"), table);
        EXPECT_FALSE(direct.isEmpty());
        EXPECT_EQ(direct, TableRows(Path("portable"), table));
    }
    // The range is half-open: times 1100 up to 1599, which is 500 readings.
    ASSERT_EQ(back[0].size(), 500u);
    ASSERT_EQ(back[1].size(), 500u);
    for (size_t i = 0; i < back[0].size(); ++i) {
        const TReadingRow &d = back[0][i], &p = back[1][i];
        EXPECT_EQ(std::tie(d.PcTime, d.DeviceTime, d.DoseRate, d.Dose, d.Status, d.Accumulation),
                  std::tie(p.PcTime, p.DeviceTime, p.DoseRate, p.Dose, p.Status, p.Accumulation));
    }
}

TEST_F(StoreFiles, RecordsKnowTheReadsThatFirstAndLastSawThem) {
    auto store = Open(Path());
    ASSERT_TRUE(store);
    TArchiveReadStored stored;
    // Read 1000 holds two copies of 1. Read 1500 sees one of them again and adds 3. Read 2000 sees
    // the same again, moving their last read to 2000.
    ASSERT_TRUE(store->StoreArchiveRead(ReadOf(A, 1000, {1, 1, 2}), stored, Problem));
    ASSERT_TRUE(store->StoreArchiveRead(ReadOf(A, 1500, {1, 3}), stored, Problem));
    // The same archive again: seen again by the last read, nothing new.
    ASSERT_TRUE(store->StoreArchiveRead(ReadOf(A, 2000, {1, 3}), stored, Problem));
    EXPECT_EQ(stored.New, 0);
    std::vector<TStoredRecord> records;
    ASSERT_TRUE(store->Records({}, records, Problem));
    ASSERT_EQ(records.size(), 4u);
    std::map<int, std::vector<std::pair<int64_t, int64_t>>> seen; // record number -> reads
    for (const TStoredRecord& r : records)
        for (int n : {1, 2, 3})
            if (r.Bytes == RecordNumber(n)) seen[n].push_back({r.FirstRead, r.LastRead});
    // The second read held one copy of record 1: only that copy was seen again.
    std::sort(seen[1].begin(), seen[1].end());
    EXPECT_EQ(seen[1], (std::vector<std::pair<int64_t, int64_t>>{{1000, 1000}, {1000, 2000}}));
    EXPECT_EQ(seen[2], (std::vector<std::pair<int64_t, int64_t>>{{1000, 1000}}));
    EXPECT_EQ(seen[3], (std::vector<std::pair<int64_t, int64_t>>{{1500, 2000}}));
    // Time order and the filter by device and time.
    TRecordFilter filter;
    // No device was ever stored under B, so the filter leaves nothing.
    filter.Address = B;
    ASSERT_TRUE(store->Records(filter, records, Problem));
    EXPECT_TRUE(records.empty());
}

TEST_F(StoreFiles, ADeviceKeepsItsIdentityAcrossAnAddressChange) {
    auto store = Open(Path());
    ASSERT_TRUE(store);
    TArchiveReadStored stored;
    ASSERT_TRUE(store->StoreArchiveRead(ReadOf(A, 1000, {1, 2}), stored, Problem));
    ASSERT_TRUE(store->SetLabel(A, QStringLiteral("unit 7"), Problem));
    ASSERT_TRUE(store->MoveDevice(A, B, 1500, Problem));
    // The same unit under B: 1 and 2 are already held, so only 3 is new.
    ASSERT_TRUE(store->StoreArchiveRead(ReadOf(B, 2000, {1, 2, 3}), stored, Problem));
    EXPECT_EQ(stored.New, 1);
    // Another unit now answering at the old address is another device.
    ASSERT_TRUE(store->StoreArchiveRead(ReadOf(A, 3000, {1}), stored, Problem));
    EXPECT_EQ(stored.New, 1);

    std::vector<TStoredDevice> devices;
    ASSERT_TRUE(store->Devices(devices, Problem));
    ASSERT_EQ(devices.size(), 2u);
    // The moved unit is listed first. It lists both of its addresses and holds three records.
    EXPECT_EQ(devices[0].Address, QStringLiteral("123456"));
    EXPECT_EQ(devices[0].Label, QStringLiteral("unit 7"));
    EXPECT_EQ(devices[0].Addresses, (QStringList{"03C8FD", "123456"}));
    EXPECT_EQ(devices[0].Records, 3);
    EXPECT_EQ(devices[1].Address, QStringLiteral("03C8FD"));
    EXPECT_EQ(devices[1].Records, 1);
    std::optional<int64_t> held;
    // Every read here comes from ReadOf, which marks it complete. The last complete read of B held
    // three records.
    ASSERT_TRUE(store->LastCompleteReadRecords(B, held, Problem));
    EXPECT_EQ(held, 3);
}

// Whether a file may be written is asked under its whole name: letters of several scripts, which
// no single Windows code page holds, must not make a writable store read-only.
TEST_F(StoreFiles, AFileNamedInAnyScriptIsOpenedForWriting) {
    const QString path = Dir.path() + QStringLiteral("/Записи-記録-Ωμέγα.sqlite");
    // The first pass makes the file and the second finds it; both must be writable.
    for (const char* when : {"made", "found"}) {
        SCOPED_TRACE(when);
        auto store = Open(path);
        ASSERT_TRUE(store) << Problem.English.toStdString();
        EXPECT_FALSE(store->ReadOnly()) << Problem.English.toStdString();
        TArchiveReadStored stored;
        EXPECT_TRUE(store->StoreArchiveRead(ReadOf(A, 1000, {1, 2}), stored, Problem))
            << Problem.English.toStdString();
    }
}

// What the erase guard says after this run's reads: a read that proved nothing is named and
// another read asked for; a whole, trusted read lets the erase through; the port's loss forgets.
TEST_F(StoreFiles, TheEraseGuardNamesWhatTheLastReadOfThisRunLacked) {
    ASSERT_TRUE(OpenRunStore({false, Path()}));
    // The keeper of the store that OpenRunStore opened. Each case keeps a newer read, and
    // CheckErase judges the latest.
    TArchiveKeeper& keeper = StoreKeeper();
    struct TCase {
        const char* Name;
        bool Complete, Trusted;
        TEraseCheck::TVerdict Verdict;
        const char* Why;
    };
    const std::vector<TCase> cases{
        {"cut short", false, false, TEraseCheck::ReadFirst,
         "archive did not complete. Read the archive again"},
        {"with failed exchanges", true, false, TEraseCheck::ReadFirst,
         "met failed exchanges: records may stand under other numbers. Read the archive again"},
        {"whole and trusted", true, true, TEraseCheck::Clear, ""},
    };
    int64_t pcTime = 1000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Stored under the link's address, with its pc time moving on 100 each case.
        TArchiveRead read = ReadOf(LinkAddress(), pcTime += 100, {1, 2, 3});
        read.Complete = c.Complete;
        read.Trusted = c.Trusted;
        read.DeviceRecords = 3;
        ASSERT_TRUE(keeper.Keep(read));
        const TEraseCheck check = keeper.CheckErase(3);
        EXPECT_EQ(check.Verdict, c.Verdict);
        EXPECT_TRUE(check.Why.English.contains(c.Why)) << check.Why.English.toStdString();
    }
    // After the loss, even the whole, trusted read kept just before no longer clears an erase.
    ForgetEraseClearance(); // the port was lost
    const TEraseCheck check = keeper.CheckErase(3);
    EXPECT_TRUE(check.Why.English.startsWith("No complete, trusted read"))
        << check.Why.English.toStdString();
    CloseRunStore();
}

TEST_F(StoreFiles, AFileOfANewerProgramIsOpenedReadOnlyAndNeverChanged) {
    {
        auto store = Open(Path());
        ASSERT_TRUE(store);
        TArchiveReadStored stored;
        ASSERT_TRUE(store->StoreArchiveRead(ReadOf(A, 1000, {1, 2}), stored, Problem));
    }
    // The hash is taken after this change, so equality at the end proves that opening, reading and
    // the refused store changed no byte.
    SetSchemaVersion(Path(), 99);
    const QByteArray before = FileHash(Path());
    {
        auto store = Open(Path());
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->ReadOnly());
        EXPECT_TRUE(Problem.English.contains("newer Halvex (schema 99)"))
            << Problem.English.toStdString();
        EXPECT_TRUE(Problem.Russian.contains("только для чтения"));
        std::vector<TStoredRecord> records;
        ASSERT_TRUE(store->Records({}, records, Problem));
        EXPECT_EQ(records.size(), 2u);
        TArchiveReadStored stored;
        EXPECT_FALSE(store->StoreArchiveRead(ReadOf(A, 2000, {3}), stored, Problem));
    }
    EXPECT_EQ(FileHash(Path()), before);
}

TEST_F(StoreFiles, AFileThatIsNoDatabaseIsToldAndLeftAlone) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' cannot pass as an SQLite file.
    f.write(QByteArray(8192, 'x'));
    f.close();
    const QByteArray before = FileHash(Path());
    EXPECT_FALSE(Open(Path()));
    EXPECT_TRUE(Problem.English.contains("not a database")) << Problem.English.toStdString();
    EXPECT_TRUE(Problem.Russian.contains("не является базой данных"));
    EXPECT_EQ(FileHash(Path()), before);
}

TEST_F(StoreFiles, ReadingsAndEventsComeBackByDeviceAndTime) {
    auto store = Open(Path());
    ASSERT_TRUE(store);
    std::vector<TReadingRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({1000 + i, i, 0.1 * i, 1.0 + i, 5, 0x20, i});
    ASSERT_TRUE(store->StoreReadings(A, rows, {{1000, 1, 21.5, -3, 3600, 90, 80}}, Problem));
    ASSERT_TRUE(store->StoreEvent(A, {1005, "clock", true, R"({"offset": -400})"}, Problem));
    std::vector<TReadingRow> got;
    // Half-open range: 1003, 1004 and 1005. got[2] is the reading with i = 5, so its Dose is 1 +
    // 5.
    ASSERT_TRUE(store->Readings(A, 1003, 1006, got, Problem));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].PcTime, 1003);
    EXPECT_DOUBLE_EQ(got[2].Dose, 6.0);
    std::vector<TStoredDevice> devices;
    ASSERT_TRUE(store->Devices(devices, Problem));
    ASSERT_EQ(devices.size(), 1u);
    // Taken from the clock event's offset in its details.
    EXPECT_EQ(devices[0].LastClockOffset, -400);
    std::vector<TStoredEvent> events;
    ASSERT_TRUE(store->Events(events, Problem));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Device, QStringLiteral("03C8FD"));
    QStringList damage;
    std::vector<std::pair<QString, int64_t>> counts;
    ASSERT_TRUE(store->Check(damage, counts, Problem));
    EXPECT_TRUE(damage.isEmpty());
}

TEST_F(StoreFiles, EventsAreSelectedByDeviceAndTime) {
    auto store = Open(Path());
    ASSERT_TRUE(store);
    ExpectEventsFilteredByDeviceAndTime(*store);
}

namespace {

// The department's server named once in prog.ini serves the window only when neither --share nor
// HALVEX_SHARE names one; what is not a server address there is told and not used.
TEST(StoreChoice, TheServerInProgIniServesOnlyWhenNoneIsNamedOtherwise) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("prog.ini"));
    const auto write = [&](const char* share) {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Lines end in CR LF, as the prog.ini files in the test's text have them.
        file.write(QByteArray("[Common]\r\nLanguage=1\r\n[Halvex]\r\nShare=") + share + "\r\n");
    };
    const QString server = QStringLiteral("postgresql://halvex@/records?host=/run/pg");
    write("postgresql://halvex@/records?host=/run/pg");
    // Unset, so a value from the environment that runs the tests cannot decide the first case.
    qunsetenv("HALVEX_SHARE");
    const struct {
        TStoreChoice choice;
        const char* env;
        QString expected;
    } cases[] = {
        {{}, nullptr, server},
        {{false, {}, QStringLiteral("postgresql://other/db")},
         nullptr,
         QStringLiteral("postgresql://other/db")},
        {{}, "postgresql://env/db", QStringLiteral("postgresql://env/db")},
        {{true}, nullptr, QString()},
    };
    for (const auto& c : cases) {
        if (c.env) qputenv("HALVEX_SHARE", c.env);
        QString note;
        EXPECT_EQ(ChosenShare(WithIniShare(c.choice, ini, note)), c.expected);
        EXPECT_TRUE(note.isEmpty());
        qunsetenv("HALVEX_SHARE");
    }
    // A file path is not a server address: nothing is chosen, and the note quotes the line.
    write("/srv/records.sqlite");
    QString note;
    EXPECT_TRUE(ChosenShare(WithIniShare({}, ini, note)).isEmpty());
    EXPECT_TRUE(note.contains(QStringLiteral("Share=/srv/records.sqlite"))) << note.toStdString();
}

} // namespace
