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

TStoredRecord RecordOfRow(TRowReader& row) {
    TStoredRecord r;
    const int64_t id = row.Int64();
    r.Device = DeviceName(row.Value(), id);
    r.Bytes = BytesOfHex(row.Text());
    r.Slot = row.Int();
    r.Page = row.Int();
    if (const QVariant offset = row.Value(); !offset.isNull()) r.UtcOffset = offset.toInt();
    r.FirstRead = row.Int64();
    r.LastRead = row.Int64();
    return r;
}

} // namespace

bool TSqlStore::LastCompleteReadRecords(uint32_t address, std::optional<int64_t>& records,
                                        TProblem& problem) {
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

bool TSqlStore::ReadRecordsHeld(int64_t readId, int64_t& records, TProblem& problem) {
    records = 0;
    TSqlRun q(Db(), problem);
    if (!q.Exec(QStringLiteral("SELECT COUNT(*) FROM archive_record a JOIN archive_read r ON "
                               "r.id = a.last_read WHERE a.last_read = ? AND r.erased_after = 0"),
                {QVariant::fromValue(readId)}))
        return false;
    records = q.Value(0).toLongLong();
    return true;
}

bool TSqlStore::Devices(std::vector<TStoredDevice>& out, TProblem& problem) {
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
        TRowReader row(q.Query);
        TStoredDevice d;
        d.Id = row.Int64();
        d.Address = DeviceName(row.Value(), d.Id);
        d.Label = row.Text();
        d.FirstSeen = row.Int64();
        d.LastSeen = row.Int64();
        d.Records = row.Int64();
        if (const QVariant read = row.Value(); !read.isNull()) d.LastCompleteRead = read.toLongLong();
        const QJsonObject clock = QJsonDocument::fromJson(row.Text().toUtf8()).object();
        if (clock.contains(QLatin1String("offset")))
            d.LastClockOffset = clock.value(QLatin1String("offset")).toInteger();
        for (std::optional<int>& condition : d.BatteryCondition)
            if (const QVariant c = row.Value(); !c.isNull()) condition = c.toInt();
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
                        TProblem& problem) {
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
    return TSqlRun(Db(), problem).Append(sql, values, out, RecordOfRow);
}

bool TSqlStore::Unpublished(const QString& target, uint32_t address,
                            std::vector<std::pair<int64_t, TStoredRecord>>& out,
                            TProblem& problem) {
    out.clear();
    TSqlRun q(Db(), problem);
    if (!q.Exec(QStringLiteral(RECORD_COLUMNS ", a.id" RECORD_TABLES
                               " WHERE d.address = ? AND NOT EXISTS (SELECT 1 FROM "
                               "archive_published p WHERE p.target = ? AND p.record_id = a.id) "
                               "ORDER BY a.id"),
                {AddressHex(address), target}))
        return false;
    while (q.Query.next()) {
        TRowReader row(q.Query);
        TStoredRecord r = RecordOfRow(row);
        out.emplace_back(row.Int64(), std::move(r));
    }
    return true;
}

bool TSqlStore::MarkPublished(const QString& target, const std::vector<int64_t>& ids,
                              TProblem& problem) {
    if (ids.empty()) return true;
    return InTransaction(problem, [&](TProblem& p) {
        TSqlRun q(Db(), p);
        // A mark made twice (acknowledged again after a reconnection) is one mark.
        auto rows = LiteralRows(q, ArchivePublishedTable, QStringLiteral(" ON CONFLICT DO NOTHING"));
        for (int64_t id : ids) {
            rows->Text(target);
            rows->Int(id);
            if (!rows->EndRow()) return false;
        }
        return rows->Finish();
    });
}

QVariantList SpanValues(uint32_t address, int64_t from, int64_t to) {
    return {AddressHex(address), QVariant::fromValue(from), QVariant::fromValue(to)};
}

const char* const ReadingsSql = "SELECT r.pc_time, r.device_time, r.dose_rate, r.dose, "
                                "r.uncertainty, r.status, r.accumulation" OF_DEVICE_IN_SPAN(
                                    "reading");
const char* const DoseRatesSql = "SELECT r.pc_time, r.dose_rate" OF_DEVICE_IN_SPAN("reading");

bool TSqlStore::Readings(uint32_t address, int64_t from, int64_t to, std::vector<TReadingRow>& out,
                         TProblem& problem) {
    out.clear();
    if (TSqliteDirect* direct = Direct())
        return direct->Readings(AddressHex(address), from, to, out, problem);
    return TSqlRun(Db(), problem)
        .Append(QString::fromLatin1(ReadingsSql), SpanValues(address, from, to), out,
                [](TRowReader& row) {
                    TReadingRow r;
                    r.PcTime = row.Int64();
                    const QVariant deviceTime = row.Value();
                    r.DeviceTime = deviceTime.isNull() ? -1 : deviceTime.toInt();
                    r.DoseRate = Measured(row.Value());
                    r.Dose = Measured(row.Value());
                    r.Uncertainty = Measured(row.Value());
                    r.Status = row.Int();
                    r.Accumulation = row.Int64();
                    return r;
                });
}

bool TSqlStore::DoseRates(uint32_t address, int64_t from, int64_t to, std::vector<TRatePoint>& out,
                          TProblem& problem) {
    out.clear();
    if (TSqliteDirect* direct = Direct())
        return direct->DoseRates(AddressHex(address), from, to, out, problem);
    return TSqlRun(Db(), problem)
        .Append(QString::fromLatin1(DoseRatesSql), SpanValues(address, from, to), out,
                [](TRowReader& row) { return TRatePoint{row.Int64(), Measured(row.Value())}; });
}

bool TSqlStore::Events(std::vector<TStoredEvent>& out, TProblem& problem,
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
                      TProblem& problem) {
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
    for (const TTableShape* table : RecordTables) {
        const QString name = QLatin1String(table->Name);
        // A table damaged past counting is part of the verdict, not the end of it.
        if (!q.Exec(QStringLiteral("SELECT COUNT(*) FROM ") + name)) {
            if (damage.isEmpty()) return false;
            damage << QStringLiteral("%1 cannot be read: %2").arg(name, q.Query.lastError().text());
            problem = {};
            continue;
        }
        counts.emplace_back(name, q.Value(0).toLongLong());
    }
    return true;
}
