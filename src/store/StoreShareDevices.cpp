// A unit on the department's share is the unit a PC knows, whatever its address is now. A PC
// names a unit by where it first saw it: its first address and the time it had it from. The
// share finds that unit by the same two, else by the unit that held that address at that time,
// else by the address the PC knows now; an address change, a label and last seen then reach it.
#include "store/StoreShareDevices.h"

namespace {

// The advisory lock every PC's device matching is serialised on ("Dvce").
constexpr qint64 DeviceLockKey = 0x44766365;

QVariant V(int64_t v) {
    return QVariant::fromValue(v);
}

// The first row's first column as a number; 0 when there is none.
int64_t Id(TSqlRun& s) {
    return s.Value(0).toLongLong();
}

bool FindDevice(TSqlRun& s, const TLocalDevice& local, int64_t& id) {
    id = 0;
    const QString first = local.Addresses.empty() ? local.Address.toString()
                                                  : local.Addresses.front().first;
    const int64_t since = local.Addresses.empty() ? local.FirstSeen : local.Addresses.front().second;
    // The same first sighting (this PC's, pushed before).
    if (!s.Exec(QStringLiteral("SELECT device_id FROM device_address WHERE address = ? AND since "
                               "= ? ORDER BY device_id LIMIT 1"),
                {first, V(since)}))
        return false;
    if ((id = Id(s))) return true;
    // The unit that held that address when this PC first saw it.
    if (!s.Exec(QStringLiteral("SELECT h.device_id FROM device_address h WHERE h.address = ? AND "
                               "h.since <= ? AND NOT EXISTS (SELECT 1 FROM device_address n "
                               "WHERE n.device_id = h.device_id AND n.since > h.since AND "
                               "n.since <= ?) ORDER BY h.since DESC, h.device_id LIMIT 1"),
                {first, V(since), V(since)}))
        return false;
    if ((id = Id(s))) return true;
    // A unit the share first saw later under that address, before any other address.
    if (!s.Exec(QStringLiteral("SELECT h.device_id FROM device_address h WHERE h.address = ? AND "
                               "h.since > ? AND NOT EXISTS (SELECT 1 FROM device_address e "
                               "WHERE e.device_id = h.device_id AND e.since < h.since) ORDER BY "
                               "h.since, h.device_id LIMIT 1"),
                {first, V(since)}))
        return false;
    if ((id = Id(s))) return true;
    // The unit answering at the address the PC knows now.
    if (local.Address.isNull()) return true;
    if (!s.Exec(QStringLiteral("SELECT id FROM device WHERE address = ?"), {local.Address}))
        return false;
    id = Id(s);
    return true;
}

// One address of the unit's history; an address the list already has at that time is not
// repeated (two PCs' first sightings of one address are one entry, the earlier).
bool MergeAddress(TSqlRun& s, int64_t device, const QString& address, int64_t since) {
    if (!s.Exec(QStringLiteral("SELECT address FROM device_address WHERE device_id = ? AND since "
                               "<= ? ORDER BY since DESC, id DESC LIMIT 1"),
                {V(device), V(since)}))
        return false;
    if (s.Value().toString() == address) return true;
    if (!s.Exec(QStringLiteral("SELECT id, address FROM device_address WHERE device_id = ? AND "
                               "since > ? ORDER BY since, id LIMIT 1"),
                {V(device), V(since)}))
        return false;
    if (s.Query.next() && s.Query.value(1).toString() == address)
        return s.Exec(QStringLiteral("UPDATE device_address SET since = ? WHERE id = ?"),
                      {V(since), s.Query.value(0)});
    return s.Exec(InsertSql(DeviceAddressTable) + QStringLiteral(" ON CONFLICT DO NOTHING"),
                  {V(device), address, V(since)});
}

// The unit's address now is the latest of its history, unless another unit took that address
// later; a unit that held it before gives it up.
bool SettleAddress(TSqlRun& s, int64_t device) {
    if (!s.Exec(QStringLiteral("SELECT address, since FROM device_address WHERE device_id = ? "
                               "ORDER BY since DESC, id DESC LIMIT 1"),
                {V(device)}))
        return false;
    if (!s.Query.next()) return true;
    const QString address = s.Query.value(0).toString();
    const int64_t since = s.Query.value(1).toLongLong();
    if (!s.Exec(QStringLiteral("SELECT d.id, (SELECT MAX(h.since) FROM device_address h WHERE "
                               "h.device_id = d.id AND h.address = d.address) FROM device d "
                               "WHERE d.address = ? AND d.id <> ?"),
                {address, V(device)}))
        return false;
    if (s.Query.next()) {
        const int64_t holder = s.Query.value(0).toLongLong();
        if (s.Query.value(1).toLongLong() > since)
            return s.Exec(QStringLiteral("UPDATE device SET address = NULL WHERE id = ? AND "
                                         "address IS NOT NULL"),
                          {V(device)});
        if (!s.Exec(QStringLiteral("UPDATE device SET address = NULL WHERE id = ?"), {V(holder)}))
            return false;
    }
    return s.Exec(QStringLiteral("UPDATE device SET address = ? WHERE id = ? AND address IS "
                                 "DISTINCT FROM ?"),
                  {address, V(device), address});
}

} // namespace

bool ReadLocalDevice(const QSqlDatabase& local, int64_t id, TLocalDevice& out,
                     TProblem& problem) {
    TSqlRun l(local, problem);
    if (!l.Exec(QStringLiteral("SELECT address, label, label_set, first_seen, last_seen FROM "
                               "device WHERE id = ?"),
                {V(id)}) ||
        !l.Query.next())
        return false;
    out = {};
    out.Id = id;
    out.Address = l.Query.value(0);
    out.Label = l.Query.value(1).toString();
    out.LabelSet = l.Query.value(2).toLongLong();
    out.FirstSeen = l.Query.value(3).toLongLong();
    out.LastSeen = l.Query.value(4).toLongLong();
    if (!l.Exec(QStringLiteral("SELECT address, since FROM device_address WHERE device_id = ? "
                               "ORDER BY since, id"),
                {V(id)}))
        return false;
    while (l.Query.next())
        out.Addresses.emplace_back(l.Query.value(0).toString(), l.Query.value(1).toLongLong());
    return true;
}

int64_t ShareDeviceFor(const QSqlDatabase& share, const TLocalDevice& local, bool bringForward,
                       TProblem& problem) {
    TSqlRun s(share, problem);
    int64_t id = 0;
    if (!bringForward) {
        if (!FindDevice(s, local, id)) return 0;
        if (id) return id;
    }
    // Another PC pushing the same unit now waits here until its transaction ends, then finds it.
    if (!s.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(DeviceLockKey)) ||
        !FindDevice(s, local, id))
        return 0;
    if (!id) {
        if (!s.Exec(InsertSql(DeviceTable) + QStringLiteral(" RETURNING id"),
                    {QVariant(), local.Label, V(local.LabelSet), V(local.FirstSeen),
                     V(local.LastSeen)}))
            return 0;
        id = Id(s);
    }
    std::vector<std::pair<QString, int64_t>> addresses = local.Addresses;
    if (addresses.empty() && !local.Address.isNull())
        addresses.emplace_back(local.Address.toString(), local.FirstSeen);
    for (const auto& [address, since] : addresses)
        if (!MergeAddress(s, id, address, since)) return 0;
    if (!SettleAddress(s, id)) return 0;
    // Only ever forward: the latest label, the earliest first and the latest last sighting.
    if ((local.LabelSet > 0 &&
         !s.Exec(QStringLiteral("UPDATE device SET label = ?, label_set = ? WHERE id = ? AND "
                                "label_set < ?"),
                 {local.Label, V(local.LabelSet), V(id), V(local.LabelSet)})) ||
        !s.Exec(QStringLiteral("UPDATE device SET first_seen = LEAST(first_seen, ?), last_seen = "
                               "GREATEST(last_seen, ?) WHERE id = ? AND (first_seen > ? OR "
                               "last_seen < ?)"),
                {V(local.FirstSeen), V(local.LastSeen), V(id), V(local.FirstSeen),
                 V(local.LastSeen)}))
        return 0;
    return id;
}
