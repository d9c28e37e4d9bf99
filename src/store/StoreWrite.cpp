#include "archive/ArchiveExport.h"
#include "base/Clock.h"
#include "store/StoreSql.h"

#include <QSqlError>
#include <algorithm>
#include <map>

namespace {

TStoreProblem ReadOnlyProblem() {
    return {QStringLiteral("Хранилище записей открыто только для чтения."),
            QStringLiteral("The records store is open read-only.")};
}

QString Hex(const TRecordBytes& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex());
}

QString Placeholders(int count) {
    QString text;
    text.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

// Multi-row INSERTs, a few hundred rows a statement: one round through the driver instead of
// one per row, and well inside every server's limit on bound values.
bool InsertRows(TSqlRun& q, const char* table, const char* columns, int columnCount,
                const std::vector<QVariantList>& rows) {
    constexpr size_t RowsPerStatement = 300;
    const QString row = QLatin1Char('(') + Placeholders(columnCount) + QLatin1Char(')');
    for (size_t start = 0; start < rows.size(); start += RowsPerStatement) {
        const size_t end = std::min(rows.size(), start + RowsPerStatement);
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                          .arg(QLatin1String(table), QLatin1String(columns));
        QVariantList values;
        values.reserve(int((end - start) * size_t(columnCount)));
        for (size_t i = start; i < end; ++i) {
            sql += i > start ? QLatin1Char(',') + row : row;
            values += rows[i];
        }
        if (!q.Exec(sql, values)) return false;
    }
    return true;
}

int64_t InsertReturningId(TSqlRun& q, const QString& sql, const QVariantList& values) {
    if (!q.Exec(sql + QStringLiteral(" RETURNING id"), values)) return 0;
    return q.Value(0).toLongLong();
}

struct TCopies {
    int InRead = 0; // copies of these bytes in this read
    int Held = 0;   // copies the store held before it
    const TReadRecord* First = nullptr;
};

} // namespace

int64_t TSqlStore::FindDevice(uint32_t address) {
    TStoreProblem ignored;
    TSqlRun q(Db(), ignored);
    if (!q.Exec(QStringLiteral("SELECT id FROM device WHERE address = ?"), {AddressHex(address)}))
        return 0;
    return q.Value(0).toLongLong();
}

int64_t TSqlStore::DeviceAt(uint32_t address, int64_t pcTime, TStoreProblem& problem) {
    const auto known = DeviceIds.find(address);
    if (known != DeviceIds.end()) return known->second;
    TSqlRun q(Db(), problem);
    const QString hex = AddressHex(address);
    int64_t id = FindDevice(address);
    if (id) {
        if (!q.Exec(
                QStringLiteral("UPDATE device SET last_seen = ? WHERE id = ? AND last_seen < ?"),
                {QVariant::fromValue(pcTime), QVariant::fromValue(id),
                 QVariant::fromValue(pcTime)}))
            return 0;
    } else {
        id = InsertReturningId(q,
                               QStringLiteral("INSERT INTO device (address, label, first_seen, "
                                              "last_seen) VALUES (?, '', ?, ?)"),
                               {hex, QVariant::fromValue(pcTime), QVariant::fromValue(pcTime)});
        if (!id || !q.Exec(QStringLiteral("INSERT INTO device_address (device_id, address, since) "
                                          "VALUES (?, ?, ?)"),
                           {QVariant::fromValue(id), hex, QVariant::fromValue(pcTime)}))
            return 0;
    }
    DeviceIds[address] = id;
    return id;
}

bool TSqlStore::StoreArchiveRead(const TArchiveReadInput& read, TArchiveReadStored& out,
                                 TStoreProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    return InTransaction(problem, [&](TStoreProblem& p) {
        TSqlRun q(Db(), p);
        const int64_t device = DeviceAt(read.Address, read.PcTime, p);
        if (!device) return false;
        // Per identity (these 18 bytes of this device) the store keeps as many copies as the
        // read that held the most: equal records of one read are distinct records.
        std::map<QString, TCopies> copies;
        std::vector<QString> order; // slot order, so that new rows follow the archive
        for (const TReadRecord& r : read.Records) {
            const QString hex = Hex(r.Bytes);
            TCopies& c = copies[hex];
            if (c.InRead++ == 0) {
                c.First = &r;
                order.push_back(hex);
            }
        }
        constexpr size_t Chunk = 500;
        for (size_t start = 0; start < order.size(); start += Chunk) {
            const size_t end = std::min(order.size(), start + Chunk);
            QVariantList values{QVariant::fromValue(device)};
            for (size_t i = start; i < end; ++i)
                values << order[i];
            if (!q.Exec(QStringLiteral("SELECT bytes, MAX(copy_no) FROM archive_record WHERE "
                                       "device_id = ? AND bytes IN (%1) GROUP BY bytes")
                            .arg(Placeholders(int(end - start))),
                        values))
                return false;
            while (q.Query.next())
                copies[q.Query.value(0).toString()].Held = q.Query.value(1).toInt();
        }
        out = {};
        std::map<int, QVariantList> seenAgain; // copies in this read -> bytes already held
        for (const QString& hex : order) {
            const TCopies& c = copies[hex];
            out.Held += std::min(c.InRead, c.Held);
            out.New += std::max(0, c.InRead - c.Held);
            if (c.Held > 0) seenAgain[c.InRead] << hex;
        }
        const int offset = UtcOffsetAt(read.PcTime);
        out.ReadId = InsertReturningId(
            q,
            QStringLiteral("INSERT INTO archive_read (device_id, pc_time, pc_offset, slots_read, "
                           "damaged_slots, records_new, records_held, complete, trusted, sha256) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QVariant::fromValue(device), QVariant::fromValue(read.PcTime), offset, read.SlotsRead,
             read.DamagedSlots, out.New, out.Held, read.Complete ? 1 : 0, read.Trusted ? 1 : 0,
             read.Sha256});
        if (!out.ReadId) return false;
        const QVariant readId = QVariant::fromValue(out.ReadId);
        for (const auto& [inRead, hexes] : seenAgain)
            for (int start = 0; start < hexes.size(); start += int(Chunk)) {
                const QVariantList part = hexes.mid(start, int(Chunk));
                if (!q.Exec(QStringLiteral("UPDATE archive_record SET last_read = ? WHERE "
                                           "device_id = ? AND copy_no <= ? AND bytes IN (%1)")
                                .arg(Placeholders(int(part.size()))),
                            QVariantList{readId, QVariant::fromValue(device), inRead} + part))
                    return false;
            }
        std::vector<QVariantList> rows;
        for (const QString& hex : order) {
            const TCopies& c = copies[hex];
            if (c.InRead <= c.Held) continue;
            const DecodedRecord r = DecodeRecordBytes(c.First->Bytes.data(), c.First->Slot);
            std::optional<int64_t> utc;
            std::optional<int> recordOffset;
            if (PossibleDate(r)) {
                utc = int64_t(RecordLocalTime(r));
                recordOffset = UtcOffsetAt(*utc);
            }
            TExportRecord e{r, c.First->Page, {}, {}};
            for (int copy = c.Held + 1; copy <= c.InRead; ++copy)
                rows.push_back({QVariant::fromValue(device), hex, copy, c.First->Slot,
                                c.First->Page, QString::fromStdString(ExportTime(e)), OrNull(utc),
                                OrNull(recordOffset), int(r.Kind), double(float(r.Value)),
                                QString::fromLatin1(UnitName(r.Kind)),
                                r.HasCoordinates ? QVariant(double(r.Latitude)) : QVariant(),
                                r.HasCoordinates ? QVariant(double(r.Longitude)) : QVariant(),
                                readId, readId});
        }
        return InsertRows(q, "archive_record",
                          "device_id, bytes, copy_no, slot, page, record_time, record_utc, "
                          "utc_offset, kind, value, unit, latitude, longitude, first_read, "
                          "last_read",
                          15, rows);
    });
}

bool TSqlStore::StoreReadings(uint32_t address, const std::vector<TReadingRow>& readings,
                              const std::vector<TBatteryRow>& batteries, TStoreProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    if (readings.empty() && batteries.empty()) return true;
    const int64_t last = !readings.empty() ? readings.back().PcTime : batteries.back().PcTime;
    return InTransaction(problem, [&](TStoreProblem& p) {
        TSqlRun q(Db(), p);
        const QVariant device = QVariant::fromValue(DeviceAt(address, last, p));
        if (!device.toLongLong()) return false;
        std::vector<QVariantList> rows;
        rows.reserve(readings.size());
        for (const TReadingRow& r : readings)
            rows.push_back({device, QVariant::fromValue(r.PcTime), UtcOffsetAt(r.PcTime),
                            r.DeviceTime >= 0 ? QVariant(r.DeviceTime) : QVariant(), r.DoseRate,
                            r.Dose, r.Uncertainty, r.Status, QVariant::fromValue(r.Accumulation)});
        if (!InsertRows(q, "reading",
                        "device_id, pc_time, pc_offset, device_time, dose_rate, dose, "
                        "uncertainty, status, accumulation",
                        9, rows))
            return false;
        rows.clear();
        for (const TBatteryRow& b : batteries)
            rows.push_back({device, QVariant::fromValue(b.PcTime), UtcOffsetAt(b.PcTime), b.Module,
                            b.Temperature, b.Current, QVariant::fromValue(b.Remaining), b.Condition,
                            b.Charge});
        return InsertRows(q, "battery_reading",
                          "device_id, pc_time, pc_offset, module, temperature, current_ma, "
                          "remaining, condition_pct, charge_pct",
                          9, rows);
    });
}

bool TSqlStore::StoreEvent(uint32_t address, const TServiceEvent& event, TStoreProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    return InTransaction(problem, [&](TStoreProblem& p) {
        TSqlRun q(Db(), p);
        const int64_t device = DeviceAt(address, event.PcTime, p);
        if (!device ||
            !q.Exec(QStringLiteral("INSERT INTO service_event (device_id, pc_time, pc_offset, "
                                   "kind, ok, details) VALUES (?, ?, ?, ?, ?, ?)"),
                    {QVariant::fromValue(device), QVariant::fromValue(event.PcTime),
                     UtcOffsetAt(event.PcTime), event.Kind, event.Ok ? 1 : 0, event.Details}))
            return false;
        // What the device holds after an erase came later than every read so far.
        return !(event.Ok && event.Kind == QLatin1String("erase")) ||
               q.Exec(
                   QStringLiteral("UPDATE archive_read SET erased_after = 1 WHERE device_id = ?"),
                   {QVariant::fromValue(device)});
    });
}

bool TSqlStore::MoveDevice(uint32_t from, uint32_t to, int64_t pcTime, TStoreProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    if (from == to) return true;
    return InTransaction(problem, [&](TStoreProblem& p) {
        TSqlRun q(Db(), p);
        const int64_t device = DeviceAt(from, pcTime, p);
        if (!device) return false;
        // A unit that answered at the new address before is another unit: it keeps its records
        // but no longer its address.
        const QString hex = AddressHex(to);
        return q.Exec(QStringLiteral("UPDATE device SET address = NULL WHERE address = ?"),
                      {hex}) &&
               q.Exec(QStringLiteral("UPDATE device SET address = ? WHERE id = ?"),
                      {hex, QVariant::fromValue(device)}) &&
               q.Exec(QStringLiteral("INSERT INTO device_address (device_id, address, since) "
                                     "VALUES (?, ?, ?)"),
                      {QVariant::fromValue(device), hex, QVariant::fromValue(pcTime)});
    });
}

bool TSqlStore::SetLabel(uint32_t address, const QString& label, TStoreProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    return InTransaction(problem, [&](TStoreProblem& p) {
        TSqlRun q(Db(), p);
        const int64_t device = DeviceAt(address, NowSeconds(), p);
        return device && q.Exec(QStringLiteral("UPDATE device SET label = ? WHERE id = ?"),
                                {label, QVariant::fromValue(device)});
    });
}
