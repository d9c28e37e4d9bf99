// The store when the process dies in the middle of a read, and on a full or read-only disk (a
// small tmpfs, mounted when the test runs as root).
#include "tests/store/StoreFixture.h"
#include "tests/support/ChildProgram.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Every read in the file came with all of its records, and the file is sound.
void ExpectWholeReads(const QString& path, int& reads) {
    TStoreProblem problem;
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

// A tmpfs of `kib` KiB at `dir`, unmounted at the end.
class TSmallDisk {
  public:
    TSmallDisk(const QString& dir, int kib) : Dir(dir) {
        QDir().mkpath(dir);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        Mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0,
                          options.constData()) == 0;
    }
    ~TSmallDisk() {
        if (Mounted) ::umount2(QFile::encodeName(Dir).constData(), MNT_DETACH);
    }
    bool ReadOnly() {
        return ::mount(nullptr, QFile::encodeName(Dir).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }
    QString Dir;
    bool Mounted = false;
};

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
    TSmallDisk disk(Path("disk"), 512);
    ASSERT_TRUE(disk.Mounted) << "mount: " << std::strerror(errno);
    const QString path = disk.Dir + "/records.sqlite";
    auto store = Open(path);
    ASSERT_TRUE(store) << Problem.English.toStdString();
    TArchiveReadStored stored;
    ASSERT_TRUE(store->StoreArchiveRead(ReadOf(0x03C8FD, 1000, {1, 2}), stored, Problem));
    {
        QFile filler(disk.Dir + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    TArchiveRead big = ReadOf(0x03C8FD, 2000, {});
    for (int slot = 1; slot <= 902; ++slot)
        big.Records.push_back({slot, 1, RecordNumber(100 + slot)});
    SealRead(big);
    EXPECT_FALSE(store->StoreArchiveRead(big, stored, Problem));
    EXPECT_TRUE(Problem.English.contains("the disk is full")) << Problem.English.toStdString();
    EXPECT_TRUE(Problem.Russian.contains("диск заполнен"));
    store.reset();
    QFile::remove(disk.Dir + "/filler");
    int reads = 0;
    ExpectWholeReads(path, reads);
    EXPECT_EQ(reads, 1);
}

TEST_F(StoreFiles, AReadOnlyDiskIsToldAtOpen) {
    NEED_ROOT();
    TSmallDisk disk(Path("disk"), 512);
    ASSERT_TRUE(disk.Mounted) << "mount: " << std::strerror(errno);
    const QString path = disk.Dir + "/records.sqlite";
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
    EXPECT_FALSE(Open(disk.Dir + "/other.sqlite"));
    EXPECT_FALSE(Problem.Empty());
}
