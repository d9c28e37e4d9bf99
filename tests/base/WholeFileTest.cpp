#include <gtest/gtest.h>

#include "base/IniFile.h"
#include "base/WholeFile.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
} // namespace

TEST(WriteFileWhole, WritesReplacesAndFailsWithoutLeavingAnything) {
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("a.csv")).toStdString();
    std::string error = "stale";
    ASSERT_TRUE(WriteFileWhole(path, "first,longer\r\n", error)) << error;
    EXPECT_TRUE(error.empty());
    ASSERT_TRUE(WriteFileWhole(path, "x\r\n", error)) << error;
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("x\r\n"));
    f.close();

    const std::string missing =
        QDir(dir.path()).filePath(QStringLiteral("no/such/b.csv")).toStdString();
    EXPECT_FALSE(WriteFileWhole(missing, "x", error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    // A folder in place of the file: refused, the folder and the rest untouched.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d")));
    const std::string folder = QDir(dir.path()).filePath(QStringLiteral("d")).toStdString();
    EXPECT_FALSE(WriteFileWhole(folder, "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("a.csv"), QStringLiteral("d")}));
}

// On a full disk nothing is written and nothing that was there is lost: an export file, and
// prog.ini, which holds the operator's language.
TEST(WriteFileWhole, FullDiskKeepsTheOldFileAndSaysWhy) {
    TSmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    const QString csv = disk.File(QStringLiteral("a.csv"));
    const QString ini = disk.File(QStringLiteral("prog.ini"));
    std::string error;
    ASSERT_TRUE(WriteFileWhole(csv.toStdString(), "old\r\n", error)) << error;
    ASSERT_TRUE(IniWriteString(ini, QStringLiteral("Common"), QStringLiteral("Language"),
                               QStringLiteral("1")));
    const QByteArray iniBefore = ReadAll(ini);
    ASSERT_TRUE(disk.Fill());

    EXPECT_FALSE(WriteFileWhole(csv.toStdString(), "slot,page\r\n1,1\r\n", error));
    EXPECT_NE(error.find("a.csv"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(csv), QByteArray("old\r\n"));
    const std::string fresh = disk.File(QStringLiteral("b.json")).toStdString();
    EXPECT_FALSE(WriteFileWhole(fresh, "[]\n", error));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fresh)));

    EXPECT_FALSE(IniWriteString(ini, QStringLiteral("Common"), QStringLiteral("Language"),
                                QStringLiteral("0")));
    EXPECT_EQ(ReadAll(ini), iniBefore);
    // No temporary file left behind.
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files),
              QStringList(
                  {QStringLiteral("a.csv"), QStringLiteral("filler"), QStringLiteral("prog.ini")}));

    disk.Empty();
    EXPECT_TRUE(WriteFileWhole(fresh, "[]\n", error)) << error;
    EXPECT_TRUE(IniWriteString(ini, QStringLiteral("Common"), QStringLiteral("Language"),
                               QStringLiteral("0")));
    EXPECT_EQ(IniReadInteger(ini, QStringLiteral("Common"), QStringLiteral("Language"), 1), 0);
}
