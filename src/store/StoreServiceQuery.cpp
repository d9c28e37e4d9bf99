// The store's questions for a unit's service report: its archive reads and its batteries as last
// seen.
#include "store/StoreSql.h"

bool TSqlStore::ArchiveReads(uint32_t address, int64_t from, int64_t to,
                             std::vector<TStoredRead>& out, TStoreProblem& problem) {
    out.clear();
    TSqlRun q(Db(), problem);
    if (!q.Exec(QStringLiteral(
                    "SELECT r.pc_time, r.slots_read, r.damaged_slots, r.records_new, "
                    "r.records_held, r.complete, r.trusted FROM archive_read r JOIN device d ON "
                    "d.id = r.device_id WHERE d.address = ? AND r.pc_time >= ? AND r.pc_time < ? "
                    "ORDER BY r.pc_time, r.id"),
                {AddressHex(address), QVariant::fromValue(from), QVariant::fromValue(to)}))
        return false;
    while (q.Query.next()) {
        TStoredRead r;
        r.PcTime = q.Query.value(0).toLongLong();
        r.SlotsRead = q.Query.value(1).toInt();
        r.DamagedSlots = q.Query.value(2).toInt();
        r.New = q.Query.value(3).toInt();
        r.Held = q.Query.value(4).toInt();
        r.Complete = q.Query.value(5).toInt() != 0;
        r.Trusted = q.Query.value(6).toInt() != 0;
        out.push_back(r);
    }
    return true;
}

bool TSqlStore::LastBatteries(uint32_t address, int64_t before, std::vector<TBatteryRow>& out,
                              TStoreProblem& problem) {
    out.clear();
    for (int module = 1; module <= 2; ++module) {
        TSqlRun q(Db(), problem);
        if (!q.Exec(QStringLiteral(
                        "SELECT b.pc_time, b.temperature, b.current_ma, b.remaining, "
                        "b.condition_pct, b.charge_pct FROM battery_reading b JOIN device d ON "
                        "d.id = b.device_id WHERE d.address = ? AND b.module = ? AND b.pc_time < ? "
                        "ORDER BY b.pc_time DESC, b.id DESC LIMIT 1"),
                    {AddressHex(address), module, QVariant::fromValue(before)}))
            return false;
        if (!q.Query.next()) continue;
        TBatteryRow b;
        b.Module = module;
        b.PcTime = q.Query.value(0).toLongLong();
        b.Temperature = q.Query.value(1).toDouble();
        b.Current = q.Query.value(2).toDouble();
        b.Remaining = q.Query.value(3).toLongLong();
        b.Condition = q.Query.value(4).toInt();
        b.Charge = q.Query.value(5).toInt();
        out.push_back(b);
    }
    return true;
}
