// The store's questions for a unit's service report: its archive reads and its batteries as last
// seen.
#include "store/StoreSql.h"

bool TSqlStore::ArchiveReads(uint32_t address, int64_t from, int64_t to,
                             std::vector<TStoredRead>& out, TProblem& problem) {
    out.clear();
    return TSqlRun(Db(), problem)
        .Append(QStringLiteral("SELECT r.pc_time, r.slots_read, r.damaged_slots, r.records_new, "
                               "r.records_held, r.complete, r.trusted" OF_DEVICE_IN_SPAN(
                                   "archive_read")),
                SpanValues(address, from, to), out, [](TRowReader& row) {
                    TStoredRead r;
                    r.PcTime = row.Int64();
                    r.SlotsRead = row.Int();
                    r.DamagedSlots = row.Int();
                    r.New = row.Int();
                    r.Held = row.Int();
                    r.Complete = row.Flag();
                    r.Trusted = row.Flag();
                    return r;
                });
}

bool TSqlStore::LastBatteries(uint32_t address, int64_t before, std::vector<TBatteryRow>& out,
                              TProblem& problem) {
    out.clear();
    for (int module = 1; module <= 2; ++module)
        if (!TSqlRun(Db(), problem)
                 .Append(QStringLiteral("SELECT b.pc_time, b.temperature, b.current_ma, "
                                        "b.remaining, b.condition_pct, b.charge_pct FROM "
                                        "battery_reading b JOIN device d ON d.id = b.device_id "
                                        "WHERE d.address = ? AND b.module = ? AND b.pc_time < ? "
                                        "ORDER BY b.pc_time DESC, b.id DESC LIMIT 1"),
                         {AddressHex(address), module, QVariant::fromValue(before)}, out,
                         [module](TRowReader& row) {
                             TBatteryRow b;
                             b.Module = module;
                             b.PcTime = row.Int64();
                             b.Temperature = row.Real();
                             b.Current = row.Real();
                             b.Remaining = row.Int64();
                             b.Condition = row.Int();
                             b.Charge = row.Int();
                             return b;
                         }))
            return false;
    return true;
}
