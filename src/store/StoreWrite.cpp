#include "archive/ArchiveExport.h"
#include "base/Clock.h"
#include "store/StoreDirect.h"

#include <QHash>
#include <QSqlError>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <utility>

namespace {

TProblem ReadOnlyProblem() {
    return {QStringLiteral("Хранилище записей открыто только для чтения."),
            QStringLiteral("The records store is open read-only.")};
}

int64_t InsertReturningId(TSqlRun& q, const QString& sql, const QVariantList& values) {
    if (!q.Exec(sql + QStringLiteral(" RETURNING id"), values)) return 0;
    return q.Value(0).toLongLong();
}

// A record's fields read as if they were UTC.
int64_t FieldSeconds(const DecodedRecord& r) {
    std::tm fields = RecordFields(r);
    return int64_t(UtcFieldsTime(fields));
}

// The PC's UTC offset at a record's local time. The time-zone rules are asked once per hour of
// records, not per record: each asking reads the zone file's state anew, and a read holds
// hundreds of records of the same few hours.
struct TRecordOffsets {
    std::map<int64_t, int> ByHour;
    int At(const DecodedRecord& r) {
        const int64_t fields = FieldSeconds(r);
        const auto known = ByHour.find(fields / 3600);
        if (known != ByHour.end()) return known->second;
        const int offset = int(fields - int64_t(RecordLocalTime(r)));
        ByHour.emplace(fields / 3600, offset);
        return offset;
    }
};

int64_t InsertRead(TSqlRun& q, int64_t device, const TArchiveRead& read,
                   const TArchiveReadStored& counts) {
    return InsertReturningId(q, InsertSql(ArchiveReadTable),
                             {QVariant::fromValue(device), QVariant::fromValue(read.PcTime),
                              int(LocalUtcOffset(read.PcTime)), read.SlotsRead, read.DamagedSlots,
                              counts.New, counts.Held, read.Complete ? 1 : 0, read.Trusted ? 1 : 0,
                              read.Sha256, 0});
}

// The address a unit has from `since` on, in its history.
bool InsertAddress(TSqlRun& q, int64_t device, const QString& hex, int64_t since) {
    return q.Exec(InsertSql(DeviceAddressTable),
                  {QVariant::fromValue(device), hex, QVariant::fromValue(since)});
}

// The value with the float precision the device gave it, but a finite value too large for a
// float stays the number it is rather than becoming "not measured".
double ShownValue(double value) {
    const float shown = float(value);
    return std::isfinite(shown) ? double(shown) : value;
}

struct TCopies {
    int InRead = 0; // copies of these bytes in this read
    const TReadRecord* First = nullptr;
};

} // namespace

int64_t TSqlStore::FindDevice(uint32_t address) {
    TProblem ignored;
    TSqlRun q(Db(), ignored);
    if (!q.Exec(QStringLiteral("SELECT id FROM device WHERE address = ?"), {AddressHex(address)}))
        return 0;
    return q.Value(0).toLongLong();
}

int64_t TSqlStore::DeviceAt(uint32_t address, int64_t pcTime, TProblem& problem,
                            std::optional<int64_t> since) {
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
        // Without a label, which is set later (the columns of the unit's first sighting, the
        // same in every schema).
        id = InsertReturningId(q,
                               QStringLiteral("INSERT INTO device (address, label, first_seen, "
                                              "last_seen) VALUES (?, '', ?, ?)"),
                               {hex, QVariant::fromValue(since.value_or(pcTime)),
                                QVariant::fromValue(pcTime)});
        if (!id || !InsertAddress(q, id, hex, since.value_or(pcTime))) return 0;
    }
    DeviceIds[address] = id;
    return id;
}

bool TSqlStore::StoreArchiveRead(const TArchiveRead& read, TArchiveReadStored& out,
                                 TProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    return InTransaction(problem, [&](TProblem& p) {
        TSqlRun q(Db(), p);
        const int64_t device = DeviceAt(read.Address, read.PcTime, p);
        if (!device) return false;
        // The archive exactly as the device's last read found it (the same buffer, both reads
        // complete and clean): every record is held already, and what that read saw is seen
        // again. The common case, an archive read once more, costs two statements.
        if (read.Complete && read.DamagedSlots == 0 && !read.Sha256.isEmpty()) {
            if (!q.Exec(QStringLiteral("SELECT id, sha256, complete, damaged_slots, "
                                       "records_new + records_held FROM archive_read WHERE "
                                       "device_id = ? ORDER BY id DESC LIMIT 1"),
                        {QVariant::fromValue(device)}))
                return false;
            if (q.Query.next() && q.Query.value(1).toString() == read.Sha256 &&
                q.Query.value(2).toInt() == 1 && q.Query.value(3).toInt() == 0 &&
                q.Query.value(4).toLongLong() == int64_t(read.Records.size())) {
                const QVariant previous = q.Query.value(0);
                out = {};
                out.Held = int(read.Records.size());
                out.ReadId = InsertRead(q, device, read, out);
                return out.ReadId &&
                       q.Exec(QStringLiteral("UPDATE archive_record SET last_read = ? WHERE "
                                             "device_id = ? AND last_read = ?"),
                              {QVariant::fromValue(out.ReadId), QVariant::fromValue(device),
                               previous});
            }
        }
        // Per identity (these 18 bytes of this device) the store keeps as many copies as the
        // read that held the most: equal records of one read are distinct records. Every copy
        // of the read goes in once: a copy the store holds already is only seen again (its last
        // read moves on), the others are new. The store's index of identities finds which is
        // which as the rows go in, so nothing is looked up beforehand.
        QHash<QByteArray, TCopies> copies;
        std::vector<QByteArray> order; // distinct bytes in slot order: new rows follow the archive
        for (const TReadRecord& r : read.Records) {
            QByteArray hex =
                QByteArray(reinterpret_cast<const char*>(r.Bytes.data()), int(r.Bytes.size()))
                    .toHex();
            TCopies& c = copies[hex];
            if (c.InRead++ == 0) {
                c.First = &r;
                order.push_back(std::move(hex));
            }
        }
        if (!q.Exec(QStringLiteral("SELECT MAX(id) FROM archive_record"))) return false;
        const QVariant before = QVariant::fromValue(q.Value(0).toLongLong());
        out = {};
        out.ReadId = InsertRead(q, device, read, out);
        if (!out.ReadId) return false;
        auto rows = Rows(q, ArchiveRecordTable,
                         " ON CONFLICT (device_id, bytes, copy_no) DO UPDATE SET last_read = "
                         "excluded.last_read");
        if (!rows) return false;
        TRecordOffsets offsets;
        for (const QByteArray& hex : order) {
            const TCopies& c = copies[hex];
            const DecodedRecord& r = c.First->Record;
            std::optional<int64_t> utc;
            std::optional<int> recordOffset;
            if (PossibleDate(r)) {
                recordOffset = offsets.At(r);
                utc = FieldSeconds(r) - *recordOffset;
            }
            TExportRecord e{r, c.First->Page, {}, {}};
            const QByteArray time = QByteArray::fromStdString(ExportTime(e));
            const QByteArray unit(UnitName(r.Kind));
            for (int copy = 1; copy <= c.InRead; ++copy) {
                rows->Int(device);
                rows->Utf8(hex);
                rows->Int(copy);
                rows->Int(c.First->Slot);
                rows->Int(c.First->Page);
                rows->Utf8(time);
                rows->Optional(utc);
                rows->Optional(recordOffset);
                rows->Int(int(r.Kind));
                rows->Real(ShownValue(r.Value));
                rows->Utf8(unit);
                rows->Optional(r.HasCoordinates ? std::optional(double(r.Latitude)) : std::nullopt);
                rows->Optional(r.HasCoordinates ? std::optional(double(r.Longitude))
                                                : std::nullopt);
                rows->Int(out.ReadId);
                rows->Int(out.ReadId);
                if (!rows->EndRow()) return false;
            }
        }
        if (!rows->Finish()) return false;
        // New rows are the ones this read put in first; keys only grow, so they lie above the
        // largest key before it.
        const QVariant readId = QVariant::fromValue(out.ReadId);
        if (!q.Exec(QStringLiteral("SELECT COUNT(*) FROM archive_record WHERE id > ? AND "
                                   "first_read = ?"),
                    {before, readId}))
            return false;
        out.New = int(q.Value(0).toLongLong());
        out.Held = int(read.Records.size()) - out.New;
        return q.Exec(QStringLiteral("UPDATE archive_read SET records_new = ?, records_held = ? "
                                     "WHERE id = ?"),
                      {out.New, out.Held, readId});
    });
}

bool TSqlStore::StoreReadings(uint32_t address, const std::vector<TReadingRow>& readings,
                              const std::vector<TBatteryRow>& batteries, TProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    if (readings.empty() && batteries.empty()) return true;
    const int64_t last = !readings.empty() ? readings.back().PcTime : batteries.back().PcTime;
    // A device first seen in this batch was seen from its earliest row, not its last: the
    // history window reads a device's readings from its first sight on.
    int64_t first = last;
    for (const TReadingRow& r : readings)
        first = std::min(first, r.PcTime);
    for (const TBatteryRow& b : batteries)
        first = std::min(first, b.PcTime);
    return InTransaction(problem, [&](TProblem& p) {
        TSqlRun q(Db(), p);
        const int64_t device = DeviceAt(address, last, p, first);
        if (!device) return false;
        auto rows = Rows(q, ReadingTable, SkipsHeldRows());
        if (!rows) return false;
        for (const TReadingRow& r : readings) {
            rows->Int(device);
            rows->Int(r.PcTime);
            rows->Int(int(LocalUtcOffset(r.PcTime)));
            rows->Optional(r.DeviceTime >= 0 ? std::optional(r.DeviceTime) : std::nullopt);
            rows->Real(r.DoseRate);
            rows->Real(r.Dose);
            rows->Real(r.Uncertainty);
            rows->Int(r.Status);
            rows->Int(r.Accumulation);
            if (!rows->EndRow()) return false;
        }
        if (!rows->Finish()) return false;
        rows = Rows(q, BatteryReadingTable, SkipsHeldRows());
        if (!rows) return false;
        for (const TBatteryRow& b : batteries) {
            rows->Int(device);
            rows->Int(b.PcTime);
            rows->Int(int(LocalUtcOffset(b.PcTime)));
            rows->Int(b.Module);
            rows->Real(b.Temperature);
            rows->Real(b.Current);
            rows->Int(b.Remaining);
            rows->Int(b.Condition);
            rows->Int(b.Charge);
            if (!rows->EndRow()) return false;
        }
        return rows->Finish();
    });
}

bool TSqlStore::StoreEvent(uint32_t address, const TServiceEvent& event, TProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    return InTransaction(problem, [&](TProblem& p) {
        TSqlRun q(Db(), p);
        const int64_t device = DeviceAt(address, event.PcTime, p);
        if (!device ||
            !q.Exec(InsertSql(ServiceEventTable) + QLatin1String(SkipsHeldRows()),
                    {QVariant::fromValue(device), QVariant::fromValue(event.PcTime),
                     int(LocalUtcOffset(event.PcTime)), event.Kind, event.Ok ? 1 : 0,
                     // A null text would go in as NULL and cost the event.
                     event.Details.isEmpty() ? QStringLiteral("{}") : event.Details}))
            return false;
        // What the device holds after an erase came later than every read so far.
        return !(event.Ok && event.Kind == QLatin1String("erase")) ||
               q.Exec(
                   QStringLiteral("UPDATE archive_read SET erased_after = 1 WHERE device_id = ?"),
                   {QVariant::fromValue(device)});
    });
}

bool TSqlStore::MoveDevice(uint32_t from, uint32_t to, int64_t pcTime, TProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    if (from == to) return true;
    return InTransaction(problem, [&](TProblem& p) {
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
               InsertAddress(q, device, hex, pcTime);
    });
}

bool TSqlStore::SetLabel(uint32_t address, const QString& label, TProblem& problem) {
    if (IsReadOnly) return (problem = ReadOnlyProblem()), false;
    const qsizetype length = label.toUcs4().size();
    if (length > LabelMaxLength) {
        problem = {QStringLiteral("Метка не длиннее %1 знаков, а в этой %2; метка не изменена.")
                       .arg(LabelMaxLength)
                       .arg(length),
                   QStringLiteral("A label is at most %1 characters long, this one has %2; the "
                                  "label was left as it was.")
                       .arg(LabelMaxLength)
                       .arg(length)};
        return false;
    }
    // When it was set goes with it: on a server the latest label of a unit wins. A label names a
    // device the store has seen; it neither makes one nor moves "last seen".
    const int64_t now = std::max<int64_t>(NowSeconds(), 1);
    return InTransaction(problem, [&](TProblem& p) {
        TSqlRun q(Db(), p);
        if (!q.Exec(QStringLiteral("UPDATE device SET label = ?, label_set = ? WHERE address = ?"),
                    {label, QVariant::fromValue(now), AddressHex(address)}))
            return false;
        if (q.Query.numRowsAffected() > 0) return true;
        p = {QStringLiteral("В хранилище нет устройства с адресом %1").arg(AddressHex(address)),
             QStringLiteral("the store holds no device at console address %1")
                 .arg(AddressHex(address))};
        return false;
    });
}
