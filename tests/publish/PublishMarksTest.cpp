// The store's publish marks, on a SQLite file and on a PostgreSQL server alike: which records a
// broker and prefix have had, kept apart per target and per device.
#include "store/Store.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/PgServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<int64_t> Ids(TRecordsStore& store, const QString& target, uint32_t address) {
    std::vector<std::pair<int64_t, TStoredRecord>> records;
    TProblem problem;
    EXPECT_TRUE(store.Unpublished(target, address, records, problem))
        << problem.English.toStdString();
    std::vector<int64_t> ids;
    for (const auto& r : records)
        ids.push_back(r.first);
    return ids;
}

void CheckMarks(TRecordsStore& store) {
    TProblem problem;
    TArchiveReadStored stored;
    ASSERT_TRUE(store.StoreArchiveRead(ReadOf(0x03C8FD, 1781500000, {1, 2, 3}), stored, problem));
    ASSERT_TRUE(store.StoreArchiveRead(ReadOf(0x0A0B0C, 1781500001, {7}), stored, problem));
    const QString a = QStringLiteral("broker:1883/halvex"), b = QStringLiteral("other:1883/x");
    std::vector<int64_t> all = Ids(store, a, 0x03C8FD);
    ASSERT_EQ(all.size(), 3u);
    // Marked twice (a confirmation that came again after a reconnection): one mark.
    ASSERT_TRUE(store.MarkPublished(a, {all[0], all[1]}, problem));
    ASSERT_TRUE(store.MarkPublished(a, {all[1]}, problem)) << problem.English.toStdString();
    EXPECT_EQ(Ids(store, a, 0x03C8FD), std::vector<int64_t>{all[2]});
    EXPECT_EQ(Ids(store, b, 0x03C8FD), all);
    EXPECT_EQ(Ids(store, a, 0x0A0B0C).size(), 1u);
    // A read of the same records again adds nothing to publish; a new record does.
    ASSERT_TRUE(store.StoreArchiveRead(ReadOf(0x03C8FD, 1781500100, {1, 2, 3, 4}), stored, problem));
    EXPECT_EQ(Ids(store, a, 0x03C8FD).size(), 2u);
}

TEST(PublishMarks, OnASqliteFile) {
    QTemporaryDir dir;
    TProblem problem;
    auto store = OpenSqliteStore(dir.filePath(QStringLiteral("records.sqlite")), problem);
    ASSERT_TRUE(store) << problem.English.toStdString();
    CheckMarks(*store);
}

TEST(PublishMarks, OnAServer) {
    TPgServer server;
    ASSERT_TRUE(server.Running()) << server.Why().toStdString();
    ASSERT_TRUE(server.CreateDatabase(QStringLiteral("dept")));
    TProblem problem;
    auto store = OpenPostgresStore(server.Url(QStringLiteral("dept")), problem);
    ASSERT_TRUE(store) << problem.English.toStdString();
    CheckMarks(*store);
}

} // namespace
