#include "store/StoreDirect.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <limits>

namespace {

TRecordBytes BytesOfHex(const QString& hex) {
    TRecordBytes bytes{};
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    std::copy_n(raw.constData(), std::min<size_t>(bytes.size(), size_t(raw.size())), bytes.begin());
    return bytes;
}

double Measured(const QVariant& v) {
    return v.isNull() ? NotMeasured : v.toDouble();
}

QString DeviceName(const QVariant& address, int64_t id) {
    // A unit whose address another unit took is named by its store number.
    return address.isNull() ? QStringLiteral("#%1").arg(id) : address.toString();
}

// A stored record's columns, read back by RecordOfRow.
#define RECORD_COLUMNS                                                                             \
    "SELECT d.id, d.address, a.bytes, a.slot, a.page, a.utc_offset, fr.pc_time, lr.pc_time"
#define RECORD_TABLES                                                                              \
    " FROM archive_record a JOIN device d ON d.id = a.device_id JOIN archive_read fr ON fr.id = "  \
    "a.first_read JOIN archive_read lr ON lr.id = a.last_read"

TStoredRecord RecordOfRow(const QSqlQuery& row) {
    TStoredRecord r;
    r.Device = DeviceName(row.value(1), row.value(0).toLongLong());
    r.Bytes = BytesOfHex(row.value(2).toString());
    r.Slot = row.value(3).toInt();
    r.Page = row.value(4).toInt();
    if (!row.value(5).isNull()) r.UtcOffset = row.value(5).toInt();
    r.FirstRead = row.value(6).toLongLong();
    r.LastRead = row.value(7).toLongLong();
    return r;
}

} // namespace

bool TSqlStore::LastCompleteReadRecords(uint32_t address, std::optional<int64_t>& records,
                                        TStoreProblem& problem) {
    records.reset();
    TSqlRun q(Db(), problem);
    if (!q.Exec(QStringLiteral("SELECT r.records_new + r.records_held FROM archive_read r JOIN "
                               "device d ON d.id = r.device_id WHERE d.address = ? AND "
                               "r.complete = 1 AND r.trusted = 1 AND r.erased_after = 0 ORDER BY "
                               "r.pc_time DESC, r.id DESC LIMIT 1"),
                {AddressHex(address)}))
        return false;
    if (q.Query.next()) records = q.Query.value(0).toLongLong();
    return true;
}

bool TSqlStore::ReadRecordsHeld(int64_t readId, int64_t& records, TStoreProblem& problem) {
    records = 0;
    TSqlRun q(Db(), problem);
    if (!q.Exec(QStringLiteral("SELECT COUNT(*) FROM archive_record a JOIN archive_read r ON "
                               "r.id = a.last_read WHERE a.last_read = ? AND r.erased_after = 0"),
                {QVariant::fromValue(readId)}))
        return false;
    records = q.Value(0).toLongLong();
    return true;
}

bool TSqlStore::Devices(std::vector<TStoredDevice>& out, TStoreProblem& problem) {
    out.clear();
    TSqlRun q(Db(), problem);
    if (!q.Exec(QStringLiteral(
            "SELECT d.id, d.address, d.label, d.first_seen, d.last_seen, "
            "(SELECT COUNT(*) FROM archive_record a WHERE a.device_id = d.id), "
            "(SELECT MAX(r.pc_time) FROM archive_read r WHERE r.device_id = d.id AND "
            "r.complete = 1), "
            "(SELECT e.details FROM service_event e WHERE e.device_id = d.id AND e.kind = 'clock' "
            "ORDER BY e.pc_time DESC, e.id DESC LIMIT 1), "
            "(SELECT b.condition_pct FROM battery_reading b WHERE b.device_id = d.id AND "
            "b.module = 1 ORDER BY b.pc_time DESC, b.id DESC LIMIT 1), "
            "(SELECT b.condition_pct FROM battery_reading b WHERE b.device_id = d.id AND "
            "b.module = 2 ORDER BY b.pc_time DESC, b.id DESC LIMIT 1) FROM device d ORDER BY d.id")))
        return false;
    while (q.Query.next()) {
        TStoredDevice d;
        d.Id = q.Query.value(0).toLongLong();
        d.Address = DeviceName(q.Query.value(1), d.Id);
        d.Label = q.Query.value(2).toString();
        d.FirstSeen = q.Query.value(3).toLongLong();
        d.LastSeen = q.Query.value(4).toLongLong();
        d.Records = q.Query.value(5).toLongLong();
        if (!q.Query.value(6).isNull()) d.LastCompleteRead = q.Query.value(6).toLongLong();
        const QJsonObject clock =
            QJsonDocument::fromJson(q.Query.value(7).toString().toUtf8()).object();
        if (clock.contains(QLatin1String("offset")))
            d.LastClockOffset = clock.value(QLatin1String("offset")).toInteger();
        for (int m = 0; m < 2; ++m)
            if (!q.Query.value(8 + m).isNull()) d.BatteryCondition[m] = q.Query.value(8 + m).toInt();
        out.push_back(d);
    }
    if (!q.Exec(QStringLiteral("SELECT device_id, address FROM device_address ORDER BY since, id")))
        return false;
    while (q.Query.next())
        for (TStoredDevice& d : out)
            if (d.Id == q.Query.value(0).toLongLong()) d.Addresses << q.Query.value(1).toString();
    return true;
}

bool TSqlStore::Records(const TRecordFilter& filter, std::vector<TStoredRecord>& out,
                        TStoreProblem& problem) {
    out.clear();
    QString sql = QStringLiteral(RECORD_COLUMNS RECORD_TABLES " WHERE 1 = 1");
    QVariantList values;
    if (filter.Address) {
        sql += QStringLiteral(" AND d.address = ?");
        values << AddressHex(*filter.Address);
    }
    if (filter.From) {
        sql += QStringLiteral(" AND a.record_utc >= ?");
        values << QVariant::fromValue(*filter.From);
    }
    if (filter.To) {
        sql += QStringLiteral(" AND a.record_utc < ?");
        values << QVariant::fromValue(*filter.To);
    }
    if (filter.Kind) {
        sql += QStringLiteral(" AND a.kind = ?");
        values << *filter.Kind;
    }
    if (filter.FirstReadFrom) {
        sql += QStringLiteral(" AND fr.pc_time >= ?");
        values << QVariant::fromValue(*filter.FirstReadFrom);
    }
    // Records without a possible date last, in both SQLite's and a server's ordering of NULL.
    sql += QStringLiteral(" ORDER BY CASE WHEN a.record_utc IS NULL THEN 1 ELSE 0 END, "
                          "a.record_utc, a.device_id, a.id");
    TSqlRun q(Db(), problem);
    if (!q.Exec(sql, values)) return false;
    while (q.Query.next())
        out.push_back(RecordOfRow(q.Query));
    return true;
}

bool TSqlStore::Unpublished(const QString& target, uint32_t address,
                            std::vector<std::pair<int64_t, TStoredRecord>>& out,
                            TStoreProblem& problem) {
    out.clear();
    TSqlRun q(Db(), problem);
    if (!q.Exec(QStringLiteral(RECORD_COLUMNS ", a.id" RECORD_TABLES
                               " WHERE d.address = ? AND NOT EXISTS (SELECT 1 FROM "
                               "archive_published p WHERE p.target = ? AND p.record_id = a.id) "
                               "ORDER BY a.id"),
                {AddressHex(address), target}))
        return false;
    while (q.Query.next())
        out.emplace_back(q.Query.value(8).toLongLong(), RecordOfRow(q.Query));
    return true;
}

bool TSqlStore::MarkPublished(const QString& target, const std::vector<int64_t>& ids,
                              TStoreProblem& problem) {
    if (ids.empty()) return true;
    return InTransaction(problem, [&](TStoreProblem& p) {
        TSqlRun q(Db(), p);
        // A mark made twice (acknowledged again after a reconnection) is one mark.
        auto rows = LiteralRows(q, "archive_published", "target, record_id",
                                QStringLiteral(" ON CONFLICT DO NOTHING"));
        for (int64_t id : ids) {
            rows->Text(target);
            rows->Int(id);
            if (!rows->EndRow()) return false;
        }
        return rows->Finish();
    });
}

// The device's readings in [from, to), oldest first; two within one second in the order stored.
#define READINGS_OF_DEVICE                                                                         \
    " FROM reading r JOIN device d ON d.id = r.device_id WHERE d.address = ? AND r.pc_time >= ? " \
    "AND r.pc_time < ? ORDER BY r.pc_time, r.id"
const char* const ReadingsSql = "SELECT r.pc_time, r.device_time, r.dose_rate, r.dose, "
                                "r.uncertainty, r.status, r.accumulation" READINGS_OF_DEVICE;
const char* const DoseRatesSql = "SELECT r.pc_time, r.dose_rate" READINGS_OF_DEVICE;
#undef READINGS_OF_DEVICE

bool TSqlStore::Readings(uint32_t address, int64_t from, int64_t to, std::vector<TReadingRow>& out,
                         TStoreProblem& problem) {
    out.clear();
    if (TSqliteDirect* direct = Direct())
        return direct->Readings(AddressHex(address), from, to, out, problem);
    TSqlRun q(Db(), problem);
    if (!q.Exec(QString::fromLatin1(ReadingsSql),
                {AddressHex(address), QVariant::fromValue(from), QVariant::fromValue(to)}))
        return false;
    while (q.Query.next()) {
        TReadingRow r;
        r.PcTime = q.Query.value(0).toLongLong();
        r.DeviceTime = q.Query.value(1).isNull() ? -1 : q.Query.value(1).toInt();
        r.DoseRate = Measured(q.Query.value(2));
        r.Dose = Measured(q.Query.value(3));
        r.Uncertainty = Measured(q.Query.value(4));
        r.Status = q.Query.value(5).toInt();
        r.Accumulation = q.Query.value(6).toLongLong();
        out.push_back(r);
    }
    return true;
}

bool TSqlStore::DoseRates(uint32_t address, int64_t from, int64_t to, std::vector<TRatePoint>& out,
                          TStoreProblem& problem) {
    out.clear();
    if (TSqliteDirect* direct = Direct())
        return direct->DoseRates(AddressHex(address), from, to, out, problem);
    TSqlRun q(Db(), problem);
    if (!q.Exec(QString::fromLatin1(DoseRatesSql),
                {AddressHex(address), QVariant::fromValue(from), QVariant::fromValue(to)}))
        return false;
    while (q.Query.next())
        out.push_back({q.Query.value(0).toLongLong(), Measured(q.Query.value(1))});
    return true;
}

bool TSqlStore::Events(std::vector<TStoredEvent>& out, TStoreProblem& problem,
                       const TEventFilter& filter) {
    out.clear();
    QString sql = QStringLiteral("SELECT d.id, d.address, e.pc_time, e.pc_offset, e.kind, e.ok, "
                                 "e.details FROM service_event e JOIN device d ON d.id = "
                                 "e.device_id WHERE 1 = 1");
    QVariantList values;
    if (filter.Address) {
        sql += QStringLiteral(" AND d.address = ?");
        values << AddressHex(*filter.Address);
    }
    if (filter.From) {
        sql += QStringLiteral(" AND e.pc_time >= ?");
        values << QVariant::fromValue(*filter.From);
    }
    if (filter.To) {
        sql += QStringLiteral(" AND e.pc_time < ?");
        values << QVariant::fromValue(*filter.To);
    }
    TSqlRun q(Db(), problem);
    if (!q.Exec(sql + QStringLiteral(" ORDER BY e.pc_time, e.id"), values)) return false;
    while (q.Query.next()) {
        TStoredEvent e;
        e.Device = DeviceName(q.Query.value(1), q.Query.value(0).toLongLong());
        e.Event.PcTime = q.Query.value(2).toLongLong();
        e.Offset = q.Query.value(3).toInt();
        e.Event.Kind = q.Query.value(4).toString();
        e.Event.Ok = q.Query.value(5).toInt() != 0;
        e.Event.Details = q.Query.value(6).toString();
        out.push_back(e);
    }
    return true;
}

bool TSqlStore::Check(QStringList& damage, std::vector<std::pair<QString, int64_t>>& counts,
                      TStoreProblem& problem) {
    damage.clear();
    counts.clear();
    TSqlRun q(Db(), problem);
    if (IsSqlite()) {
        if (!q.Exec(QStringLiteral("PRAGMA integrity_check"))) return false;
        while (q.Query.next())
            if (q.Query.value(0).toString() != QLatin1String("ok"))
                damage << q.Query.value(0).toString();
        if (!q.Exec(QStringLiteral("PRAGMA foreign_key_check"))) return false;
        while (q.Query.next())
            damage << QStringLiteral("%1 row %2 refers to a missing row of %3")
                          .arg(q.Query.value(0).toString(), q.Query.value(1).toString(),
                               q.Query.value(2).toString());
    }
    for (const char* table : {"device", "device_address", "archive_read", "archive_record",
                              "reading", "battery_reading", "service_event"}) {
        // A table damaged past counting is part of the verdict, not the end of it.
        if (!q.Exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))) {
            if (damage.isEmpty()) return false;
            damage << QStringLiteral("%1 cannot be read: %2").arg(QLatin1String(table),
                                                                   q.Query.lastError().text());
            problem = {};
            continue;
        }
        counts.emplace_back(QLatin1String(table), q.Value(0).toLongLong());
    }
    return true;
}
