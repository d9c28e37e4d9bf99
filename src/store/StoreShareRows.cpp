// Pushing a PC's store to the department's share, a store on a PostgreSQL server. The share
// holds what many PCs pushed, each perhaps twice (a push cut off after the share's commit and
// before the PC's mark), so every row goes in by its identity there (the server-only unique
// indexes of the schema) and a row the share holds already is counted, not doubled. Devices are
// matched by the unit's identity (StoreShareDevices.cpp), reads by device, time and hash,
// archive records by device, bytes and copy. What changes in a row after it went (a device's
// address, label and times, a record's last read, a read's erase mark) follows on the next push,
// only ever forward.
#include "store/StoreShareDevices.h"

#include <QSqlError>
#include <QSqlRecord>
#include <iterator>
#include <map>
#include <set>

namespace {

// Rows per transaction on the share: a push cut off loses at most this much work.
constexpr int BatchRows = 20000;
// A transaction on the share not done within this long is ended here (a server that stopped
// answering): well within the minute an operator waits for a push to give up.
std::atomic<int> ShareStepSeconds{50};
// The push marks of what follows rows already pushed: the reads whose records' last read went.
const char* const LastReadMark = "archive_record.last_read";

TProblem Refused(const QString& share, const TProblem& why) {
    return {why.Russian + QStringLiteral(" Записи остаются на этом компьютере и будут отправлены "
                                         "на %1 позже.")
                              .arg(MaskedAddress(share)),
            why.English + QStringLiteral(" The records stay on this PC and go to %1 later.")
                              .arg(MaskedAddress(share))};
}

// One push of the local store's rows to the share.
class TRowsToShare {
  public:
    TRowsToShare(TSqlStore& local, TSqlStore& share, TPushCounts& counts, TProblem& problem,
                 const std::atomic<bool>* cancel)
        : Local(local), Share(share), Counts(counts), Problem(problem), Cancel(cancel) {}

    bool Run() {
        std::map<QString, int64_t> marks, upto;
        TSqlRun q(Local.Db(), Problem);
        // The rows changed since they went, as they stand now; what changes during the push
        // waits for the next one.
        if (!q.Exec(QStringLiteral("SELECT rowid, table_name, row_id FROM push_change ORDER BY "
                                   "rowid")))
            return false;
        while (q.Query.next()) {
            ChangedUpto = q.Query.value(0).toLongLong();
            const int64_t row = q.Query.value(2).toLongLong();
            const QString table = q.Query.value(1).toString();
            if (table == QLatin1String("device"))
                ChangedDevices.insert(row);
            else if (table == QLatin1String("device_seen"))
                SeenDevices.insert(row);
            else
                ChangedReads.push_back(row);
        }
        if (!q.Exec(QStringLiteral("SELECT table_name, pushed_upto FROM push_mark"))) return false;
        while (q.Query.next())
            marks[q.Query.value(0).toString()] = q.Query.value(1).toLongLong();
        // The newest rows of the tables that name others first: a record seen here was stored
        // with its read, which is then seen too.
        for (int t = int(std::size(SharedTables)) - 1; t >= 0; --t) {
            const QString name = QLatin1String(SharedTables[t]->Name);
            if (!q.Exec(QStringLiteral("SELECT MAX(id) FROM ") + name)) return false;
            upto[name] = q.Value(0).toLongLong();
        }
        for (const TTableShape* table : SharedTables) {
            const QString name = QLatin1String(table->Name);
            int64_t& mark = marks[name];
            while (mark < upto[name]) {
                // Only a long push stops early: the few rows of a read or an event still go.
                if (Cancel && *Cancel && Counts.Sent + Counts.Already >= BatchRows) {
                    Problem = {QStringLiteral("Отправка прервана."),
                               QStringLiteral("The push was cut short.")};
                    return false;
                }
                if (!PushBatch(*table, mark, upto[name])) return false;
            }
        }
        return PushLastReads(marks[QStringLiteral("archive_read")],
                             marks[QLatin1String(LastReadMark)]) &&
               PushChanges();
    }

  private:
    // Rows after `mark` up to `last`, one transaction on the share; the mark moves after its
    // commit. A row is its id, then its columns (device_id first).
    bool PushBatch(const TTableShape& table, int64_t& mark, int64_t last) {
        TSqlRun q(Local.Db(), Problem);
        if (!q.Exec(QStringLiteral("SELECT id, %1 FROM %2 WHERE id > ? AND id <= ? "
                                   "ORDER BY id LIMIT %3")
                        .arg(QLatin1String(table.Columns), QLatin1String(table.Name))
                        .arg(BatchRows),
                    {QVariant::fromValue(mark), QVariant::fromValue(last)}))
            return false;
        std::vector<QVariantList> rows;
        const int width = q.Query.record().count();
        while (q.Query.next()) {
            QVariantList row;
            row.reserve(width);
            for (int i = 0; i < width; ++i)
                row << q.Query.value(i);
            rows.push_back(std::move(row));
        }
        if (rows.empty()) return (mark = last), true;
        int64_t added = 0;
        const TPostgresDeadline deadline(Share.Db(), ShareStepSeconds);
        const bool ok = Share.InTransaction(Problem, [&](TProblem& p) {
            if (&table == &ArchiveReadTable) return PushReads(rows, added, p);
            TSqlRun s(Share.Db(), p);
            auto sink = CopyRows(s, table, &added);
            if (!sink)
                sink = LiteralRows(s, table, QStringLiteral(" ON CONFLICT DO NOTHING"), &added);
            // An archive record's last two columns name reads: the share's reads go in.
            const int plain = int(rows.front().size()) - (&table == &ArchiveRecordTable ? 2 : 0);
            for (const QVariantList& row : rows) {
                const int64_t device = ShareDevice(row[1].toLongLong(), p);
                if (!device) return false;
                sink->Int(device);
                for (int i = 2; i < plain; ++i)
                    sink->Value(row[i]);
                for (int i = plain; i < int(row.size()); ++i) {
                    const int64_t read = ShareRead(row[i].toLongLong(), device, p);
                    if (!read) return false;
                    sink->Int(read);
                }
                if (!sink->EndRow()) return false;
            }
            return sink->Finish();
        });
        if (!ok) return Forget(), false;
        Counts.Sent += added;
        Counts.Already += int64_t(rows.size()) - added;
        mark = rows.back()[0].toLongLong();
        return Mark(QLatin1String(table.Name), mark);
    }

    // Reads one by one, each looked up before it goes in (reads are few).
    bool PushReads(const std::vector<QVariantList>& rows, int64_t& added, TProblem& p) {
        TSqlRun s(Share.Db(), p);
        for (const QVariantList& row : rows) {
            const int64_t device = ShareDevice(row[1].toLongLong(), p);
            if (!device) return false;
            const int64_t held = FindRead(s, device, row[2], row[10]);
            if (held < 0) return false;
            if (held > 0) {
                Reads[row[0].toLongLong()] = held;
                continue;
            }
            QVariantList values{QVariant::fromValue(device)};
            values.append(row.mid(2));
            if (!s.Exec(InsertSql(ArchiveReadTable) + QStringLiteral(" RETURNING id"), values))
                return false;
            Reads[row[0].toLongLong()] = s.Value(0).toLongLong();
            ++added;
        }
        return true;
    }

    // The share's read of `device` at `pcTime` with `sha256`: 0 when none, -1 on failure.
    static int64_t FindRead(TSqlRun& s, int64_t device, const QVariant& pcTime,
                            const QVariant& sha256) {
        if (!s.Exec(QStringLiteral("SELECT id FROM archive_read WHERE device_id = ? AND pc_time = "
                                   "? AND sha256 = ? ORDER BY id LIMIT 1"),
                    {QVariant::fromValue(device), pcTime, sha256}))
            return -1;
        return s.Value(0).toLongLong();
    }

    bool Mark(const QString& table, int64_t upto) {
        return Local.InTransaction(Problem, [&](TProblem& p) {
            TSqlRun q(Local.Db(), p);
            if (!q.Exec(QStringLiteral("UPDATE push_mark SET pushed_upto = ? WHERE table_name = ?"),
                        {QVariant::fromValue(upto), table}))
                return false;
            return q.Query.numRowsAffected() > 0 ||
                   q.Exec(QStringLiteral("INSERT INTO push_mark (table_name, pushed_upto) VALUES "
                                         "(?, ?)"),
                          {table, QVariant::fromValue(upto)});
        });
    }

    // The share's device for the local one, found or made there and brought up to date once
    // per push.
    int64_t ShareDevice(int64_t local, TProblem& p) {
        const auto known = Devices.find(local);
        if (known != Devices.end()) return known->second;
        TLocalDevice device;
        if (!ReadLocalDevice(Local.Db(), local, device, p)) {
            if (p.Empty())
                p = {QStringLiteral("Прибора %1 нет в хранилище.").arg(local),
                     QStringLiteral("The store lacks device %1.").arg(local)};
            return 0;
        }
        const int64_t id = ShareDeviceFor(Share.Db(), device, ChangedDevices.count(local) > 0, p);
        if (id) Devices[local] = id;
        if (id && ChangedDevices.count(local)) Synced.insert(local);
        return id;
    }

    // The records a pushed read saw again: their last read on the share moves to it, unless
    // the share knows a later one. Read by read after `done` up to `pushed` (the reads the
    // share holds), each read's mark after its commit.
    bool PushLastReads(int64_t pushed, int64_t& done) {
        TSqlRun q(Local.Db(), Problem);
        if (!q.Exec(QStringLiteral("SELECT id, device_id FROM archive_read WHERE id > ? AND id <= "
                                   "? ORDER BY id"),
                    {QVariant::fromValue(done), QVariant::fromValue(pushed)}))
            return false;
        const int64_t marked = done;
        std::vector<std::pair<int64_t, int64_t>> reads;
        while (q.Query.next())
            reads.emplace_back(q.Query.value(0).toLongLong(), q.Query.value(1).toLongLong());
        for (const auto& [read, localDevice] : reads) {
            // A record this read found first went with it: only those it saw again move.
            if (!q.Exec(QStringLiteral("SELECT bytes, copy_no FROM archive_record WHERE "
                                       "device_id = ? AND last_read = ? AND first_read <> ?"),
                        {QVariant::fromValue(localDevice), QVariant::fromValue(read),
                         QVariant::fromValue(read)}))
                return false;
            QStringList bytes, copies;
            while (q.Query.next()) {
                bytes << q.Query.value(0).toString();
                copies << q.Query.value(1).toString();
            }
            const TPostgresDeadline deadline(Share.Db(), ShareStepSeconds);
            const bool ok = bytes.isEmpty() || Share.InTransaction(Problem, [&](TProblem& p) {
                const int64_t device = ShareDevice(localDevice, p);
                const int64_t at = device ? ShareRead(read, device, p) : 0;
                if (!at) return false;
                // Hex digits and numbers only: the arrays are safe as literals.
                TSqlRun s(Share.Db(), p);
                return s.Exec(
                    QStringLiteral("UPDATE archive_record a SET last_read = n.id FROM "
                                   "unnest(?::text[], ?::int[]) u (bytes, copy_no), archive_read "
                                   "o, archive_read n WHERE n.id = ? AND a.device_id = ? AND "
                                   "a.bytes = u.bytes AND a.copy_no = u.copy_no AND o.id = "
                                   "a.last_read AND o.pc_time < n.pc_time"),
                    {QStringLiteral("{%1}").arg(bytes.join(QLatin1Char(','))),
                     QStringLiteral("{%1}").arg(copies.join(QLatin1Char(','))),
                     QVariant::fromValue(at), QVariant::fromValue(device)});
            });
            if (!ok) {
                Forget();
                // What went before stays marked.
                if (marked != done) Mark(QLatin1String(LastReadMark), done);
                return false;
            }
            done = read;
        }
        return marked == done || Mark(QLatin1String(LastReadMark), done);
    }

    // The rows changed since they went (push_change, as the push began): devices not yet
    // brought up to date by this push, reads' erase marks. The entries are taken off once the
    // share committed them; a row that changed during the push stays queued behind them.
    bool PushChanges() {
        if (!ChangedUpto) return true;
        bool needed = !ChangedReads.empty();
        for (const int64_t device : ChangedDevices)
            needed = needed || !Synced.count(device);
        for (const int64_t device : SeenDevices)
            needed = needed || !Synced.count(device);
        const TPostgresDeadline deadline(Share.Db(), ShareStepSeconds);
        const bool ok = !needed || Share.InTransaction(Problem, [&](TProblem& p) {
            for (const int64_t device : ChangedDevices)
                if (!Synced.count(device) && !ShareDevice(device, p)) return false;
            TSqlRun l(Local.Db(), p), s(Share.Db(), p);
            // Last seen alone: one statement, only ever later.
            for (const int64_t device : SeenDevices) {
                if (Synced.count(device)) continue;
                const int64_t id = ShareDevice(device, p);
                if (!id ||
                    !l.Exec(QStringLiteral("SELECT last_seen FROM device WHERE id = ?"),
                            {QVariant::fromValue(device)}))
                    return false;
                const QVariant seen = l.Value();
                if (!s.Exec(QStringLiteral("UPDATE device SET last_seen = ? WHERE id = ? AND "
                                           "last_seen < ?"),
                            {seen, QVariant::fromValue(id), seen}))
                    return false;
            }
            for (const int64_t read : ChangedReads) {
                // A read the share does not hold yet went with its mark as it was then.
                if (!l.Exec(QStringLiteral("SELECT device_id, pc_time, sha256, erased_after FROM "
                                           "archive_read WHERE id = ?"),
                            {QVariant::fromValue(read)}))
                    return false;
                if (!l.Query.next() || l.Query.value(3).toInt() == 0) continue;
                const QVariant pcTime = l.Query.value(1), sha256 = l.Query.value(2);
                const int64_t device = ShareDevice(l.Query.value(0).toLongLong(), p);
                if (!device ||
                    !s.Exec(QStringLiteral("UPDATE archive_read SET erased_after = 1 WHERE "
                                           "device_id = ? AND pc_time = ? AND sha256 = ?"),
                            {QVariant::fromValue(device), pcTime, sha256}))
                    return false;
            }
            return true;
        });
        if (!ok) return Forget(), false;
        return Local.InTransaction(Problem, [&](TProblem& p) {
            return TSqlRun(Local.Db(), p).Exec(
                QStringLiteral("DELETE FROM push_change WHERE rowid <= ?"),
                {QVariant::fromValue(ChangedUpto)});
        });
    }

    // What a failed transaction on the share made is gone: devices and reads are looked up again.
    void Forget() {
        Devices.clear();
        Synced.clear();
        Reads.clear();
    }

    // The share's copy of a local read (pushed before its records).
    int64_t ShareRead(int64_t local, int64_t device, TProblem& p) {
        const auto known = Reads.find(local);
        if (known != Reads.end()) return known->second;
        TSqlRun l(Local.Db(), p), s(Share.Db(), p);
        if (!l.Exec(QStringLiteral("SELECT pc_time, sha256 FROM archive_read WHERE id = ?"),
                    {QVariant::fromValue(local)}) ||
            !l.Query.next())
            return 0;
        const int64_t id = FindRead(s, device, l.Query.value(0), l.Query.value(1));
        if (id > 0) Reads[local] = id;
        if (id == 0)
            p = {QStringLiteral("На сервере нет чтения, к которому относится запись."),
                 QStringLiteral("The server lacks the read a record belongs to.")};
        return std::max<int64_t>(id, 0);
    }

    TSqlStore& Local;
    TSqlStore& Share;
    TPushCounts& Counts;
    TProblem& Problem;
    const std::atomic<bool>* Cancel;
    std::map<int64_t, int64_t> Devices, Reads; // local id -> the share's id
    // Local ids: devices to bring forward, those whose last seen alone moved, those brought
    // forward by this push.
    std::set<int64_t> ChangedDevices, SeenDevices, Synced;
    std::vector<int64_t> ChangedReads;
    int64_t ChangedUpto = 0; // the last push_change entry this push takes
};

} // namespace

bool TSqlStore::Unpushed(std::vector<std::pair<QString, int64_t>>& rows, TProblem& problem) {
    rows.clear();
    TSqlRun q(Db(), problem);
    for (const TTableShape* table : SharedTables) {
        const QString name = QLatin1String(table->Name);
        if (!q.Exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id > COALESCE((SELECT "
                                   "pushed_upto FROM push_mark WHERE table_name = '%1'), 0)")
                        .arg(name)))
            return false;
        rows.emplace_back(name, q.Value(0).toLongLong());
    }
    return true;
}

bool PushToShare(const QString& local, const QString& share, TPushCounts& counts,
                  TProblem& problem, const std::atomic<bool>* cancel) {
    counts = {};
    problem = {};
    // Never sent there, now or later: the address itself must change.
    if (AddressHasPassword(share)) {
        problem = PasswordInAddressProblem(share);
        return false;
    }
    if (IsPostgresAddress(local)) {
        problem = {
            QStringLiteral("Отправлять на сервер можно только из хранилища на этом "
                           "компьютере, не из %1.")
                .arg(MaskedAddress(local)),
            QStringLiteral("Only a store on this PC pushes to a server, not %1.")
                .arg(MaskedAddress(local))};
        return false;
    }
    TProblem opened;
    auto from = OpenSqliteStore(local, problem);
    if (!from || !problem.Empty()) return false; // a newer program's file is left alone
    auto to = OpenPostgresStore(share, opened);
    if (!to || to->ReadOnly()) {
        // A server of a newer program opens read-only: nothing is written to it.
        problem = Refused(share, opened);
        return false;
    }
    auto& l = static_cast<TSqlStore&>(*from);
    auto& s = static_cast<TSqlStore&>(*to);
    // The rows are read once, in order: a small page cache keeps the push's memory flat however
    // many rows wait.
    TProblem ignored; // a bigger cache only costs memory
    TSqlRun(l.Db(), ignored).Exec(QStringLiteral("PRAGMA cache_size = -2048"));
    if (TRowsToShare(l, s, counts, opened, cancel).Run()) return true;
    problem = Refused(share, opened);
    return false;
}

void SetShareStepSeconds(int seconds) {
    ShareStepSeconds = seconds;
}
