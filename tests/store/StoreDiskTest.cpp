// The store when the process dies in the middle of a read, and on a full or read-only disk (a
// small tmpfs, mounted when the test runs as root).
#include "base/Clock.h"
#include "base/ServiceEvents.h"
#include "store/StoreRecorder.h"
#include "store/StoreRun.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>
#include <unistd.h>

namespace {

// Every read in the file came with all of its records, and the file is sound.
void ExpectWholeReads(const QString& path, int& reads) {
    TProblem problem;
    auto store = OpenSqliteStore(path, problem);
    ASSERT_TRUE(store) << problem.English.toStdString();
    QStringList damage;
    std::vector<std::pair<QString, int64_t>> counts;
    ASSERT_TRUE(store->Check(damage, counts, problem));
    EXPECT_TRUE(damage.isEmpty()) << damage.join('\n').toStdString();
    store.reset();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT r.id, r.records_new, (SELECT COUNT(*) FROM archive_record a "
                           "WHERE a.first_read = r.id) FROM archive_read r"));
        reads = 0;
        while (q.next()) {
            ++reads;
            EXPECT_EQ(q.value(1).toInt(), q.value(2).toInt()) << "read " << q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase("check");
}

#define NEED_ROOT()                                                                                \
    if (geteuid() != 0)                                                                            \
    GTEST_SKIP() << "mounting a small tmpfs needs root; run the suite as root to cover a full "    \
                    "and a read-only disk"

} // namespace

TEST_F(StoreFiles, AProcessKilledWhileStoringLeavesWholeReadsOnly) {
    TChildProgram writer(QStringLiteral(STORE_WRITER_PATH), Dir.path(), {Path()}, false);
    ASSERT_TRUE(writer.WaitForLines(3, 60000)) << writer.Stderr.toStdString();
    ::kill(writer.Pid, SIGKILL);
    writer.Finish();
    int reads = 0;
    ExpectWholeReads(Path(), reads);
    EXPECT_GE(reads, 3);
}

TEST_F(StoreFiles, AFullDiskIsToldAndTheStoreStaysSound) {
    NEED_ROOT();
    TSmallDisk disk(512);
    ASSERT_TRUE(disk.Mounted()) << disk.Why().toStdString();
    const QString path = disk.File("records.sqlite");
    auto store = Open(path);
    ASSERT_TRUE(store) << Problem.English.toStdString();
    TArchiveReadStored stored;
    ASSERT_TRUE(store->StoreArchiveRead(ReadOf(0x03C8FD, 1000, {1, 2}), stored, Problem));
    ASSERT_TRUE(disk.Fill());
    TArchiveRead big = ReadOf(0x03C8FD, 2000, {});
    for (int slot = 1; slot <= 902; ++slot)
        big.Records.push_back({slot, 1, RecordNumber(100 + slot)});
    SealRead(big);
    EXPECT_FALSE(store->StoreArchiveRead(big, stored, Problem));
    EXPECT_TRUE(Problem.English.contains("the disk is full")) << Problem.English.toStdString();
    EXPECT_TRUE(Problem.Russian.contains("диск заполнен"));
    store.reset();
    disk.Empty();
    int reads = 0;
    ExpectWholeReads(path, reads);
    EXPECT_EQ(reads, 1);
}

// Readings waiting in memory are written before an address change's event; when that finds the
// disk full the store is given up, and the event must not be written into a store that is gone.
TEST_F(StoreFiles, ReadingsThatFindTheDiskFullBeforeAnEventGiveTheStoreUpAndNothingElse) {
    NEED_ROOT();
    TSmallDisk disk(512);
    ASSERT_TRUE(disk.Mounted()) << disk.Why().toStdString();
    SetSteadyFunction([] { return int64_t(0); }); // no batch of readings falls due by itself
    TProblem told;
    SetStoreProblemSink([&told](const TProblem& p) { told = p; });
    ASSERT_TRUE(OpenRunStore({false, disk.File("records.sqlite")}));
    ASSERT_TRUE(disk.Fill());
    for (int i = 0; i < 20000; ++i)
        RecordMeasurement();
    ASSERT_TRUE(RecordsStore);
    AnnounceService({QStringLiteral("address"), true, {}, {}, 0x03C8FD, 0x03C8FE});
    EXPECT_FALSE(RecordsStore);
    EXPECT_TRUE(told.English.contains("the disk is full")) << told.English.toStdString();
    CloseRunStore();
    SetStoreProblemSink({});
    SetSteadyFunction(nullptr);
}

TEST_F(StoreFiles, AReadOnlyDiskIsToldAtOpen) {
    NEED_ROOT();
    TSmallDisk disk(512);
    ASSERT_TRUE(disk.Mounted()) << disk.Why().toStdString();
    const QString path = disk.File("records.sqlite");
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(disk.ReadOnly()) << std::strerror(errno);
    // Read as it is: nothing new goes in, and the operator is told.
    auto store = Open(path);
    ASSERT_TRUE(store) << Problem.English.toStdString();
    EXPECT_TRUE(store->ReadOnly());
    EXPECT_TRUE(Problem.English.contains("opened read-only")) << Problem.English.toStdString();
    std::vector<TStoredDevice> devices;
    EXPECT_TRUE(store->Devices(devices, Problem)) << Problem.English.toStdString();
    store.reset();
    EXPECT_FALSE(Open(disk.File("other.sqlite")));
    EXPECT_FALSE(Problem.Empty());
}
