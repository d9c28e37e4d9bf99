#pragma once
// Real SQLite files in a temporary folder, and archive reads made of numbered records.
#include "store/Store.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// 18 bytes unique to `n` that decode as a usable dose-rate record with a possible date.
inline TRecordBytes RecordNumber(int n) {
    TRecordBytes b{};
    const float value = 0.1e-6f * float(n);
    std::memcpy(b.data() + 8, &value, 4);
    b[12] = uint8_t(n % 60);
    b[13] = uint8_t(n / 60 % 60);
    b[14] = uint8_t(n / 3600 % 24);
    b[15] = 15; // day, dose rate
    b[16] = 6;
    b[17] = 26;
    return b;
}

// The read's hash over its records, as a read of the device's buffer would have one.
inline void SealRead(TArchiveRead& read) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const TReadRecord& r : read.Records)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(r.Bytes.data()), 18));
    read.Sha256 = QString::fromLatin1(hash.result().toHex());
}

inline TArchiveRead ReadOf(uint32_t address, int64_t pcTime, const std::vector<int>& numbers) {
    TArchiveRead read;
    read.Address = address;
    read.PcTime = pcTime;
    read.SlotsRead = 902;
    read.Complete = true;
    int slot = 0;
    for (int n : numbers)
        read.Records.push_back({++slot, 1, RecordNumber(n)});
    SealRead(read);
    return read;
}

// Readable failures of the comparisons below.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The rows `sql` gives on the file at `path`, one text per row ("NULL" for a null value).
inline QStringList QueryRows(const QString& path, const QString& sql) {
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "dump");
        db.setDatabaseName(path);
        if (!db.open()) return {"cannot open"};
        QSqlQuery q(sql, db);
        while (q.next()) {
            QString row;
            for (int i = 0; i < q.record().count(); ++i)
                row += (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString()) + '|';
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase("dump");
    return rows;
}

// Every table's rows, in key order.
inline QStringList TableRows(const QString& path, const char* table) {
    return QueryRows(path, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
}

class StoreFiles : public ::testing::Test {
  protected:
    QString Path(const char* name = "records.sqlite") const {
        return Dir.path() + QLatin1Char('/') + QLatin1String(name);
    }
    std::unique_ptr<TRecordsStore> Open(const QString& path) {
        Problem = {};
        return OpenSqliteStore(path, Problem);
    }
    QTemporaryDir Dir;
    TProblem Problem;
};
