// Pushing a PC's store to the department's server. The server holds what many PCs pushed, each
// perhaps twice (a push cut off after the server's commit and before the PC's mark), so every
// row goes in by its identity there (the server-only unique indexes of the schema) and a row the
// server holds already is counted, not doubled. Devices are matched by their console address,
// reads by device, time and hash, archive records by device, bytes and copy.
#include "store/StoreSql.h"

#include <QSqlError>
#include <QSqlRecord>
#include <iterator>
#include <map>

namespace {

// Rows per server transaction: a push cut off loses at most this much work.
constexpr int BatchRows = 20000;

struct TTable {
    const char* Name;
    const char* Columns; // after id and device_id
    bool ReadIds;        // the last two columns name reads
};

// In the order they go: an archive record names its reads.
const TTable Tables[] = {
    {"archive_read",
     "pc_time, pc_offset, slots_read, damaged_slots, records_new, records_held, complete, "
     "trusted, sha256, erased_after",
     false},
    {"archive_record",
     "bytes, copy_no, slot, page, record_time, record_utc, utc_offset, kind, value, unit, "
     "latitude, longitude, first_read, last_read",
     true},
    {"reading",
     "pc_time, pc_offset, device_time, dose_rate, dose, uncertainty, status, accumulation", false},
    {"battery_reading",
     "pc_time, pc_offset, module, temperature, current_ma, remaining, condition_pct, charge_pct",
     false},
    {"service_event", "pc_time, pc_offset, kind, ok, details", false},
};

TStoreProblem Refused(const QString& server, const TStoreProblem& why) {
    return {why.Russian + QStringLiteral(" Записи остаются на этом компьютере и будут отправлены "
                                         "на %1 позже.")
                              .arg(server),
            why.English +
                QStringLiteral(" The records stay on this PC and go to %1 later.").arg(server)};
}

class TPush {
  public:
    TPush(TSqlStore& local, TSqlStore& server, TPushCounts& counts, TStoreProblem& problem,
          const std::atomic<bool>* cancel)
        : Local(local), Server(server), Counts(counts), Problem(problem), Cancel(cancel) {}

    bool Run() {
        std::map<QString, int64_t> marks, upto;
        TSqlRun q(Local.Db(), Problem);
        if (!q.Exec(QStringLiteral("SELECT table_name, pushed_upto FROM push_mark"))) return false;
        while (q.Query.next())
            marks[q.Query.value(0).toString()] = q.Query.value(1).toLongLong();
        // The newest rows of the tables that name others first: a record seen here was stored
        // with its read, which is then seen too.
        for (int t = int(std::size(Tables)) - 1; t >= 0; --t) {
            if (!q.Exec(QStringLiteral("SELECT MAX(id) FROM ") + QLatin1String(Tables[t].Name)))
                return false;
            upto[QLatin1String(Tables[t].Name)] = q.Value(0).toLongLong();
        }
        for (const TTable& table : Tables) {
            const QString name = QLatin1String(table.Name);
            int64_t& mark = marks[name];
            while (mark < upto[name]) {
                // Only a long push stops early: the few rows of a read or an event still go.
                if (Cancel && *Cancel && Counts.Sent + Counts.Already >= BatchRows) {
                    Problem = {QStringLiteral("Отправка прервана."),
                               QStringLiteral("The push was cut short.")};
                    return false;
                }
                if (!PushBatch(table, mark, upto[name])) return false;
            }
        }
        return true;
    }

  private:
    // Rows after `mark` up to `last`, one server transaction; the mark moves after its commit.
    bool PushBatch(const TTable& table, int64_t& mark, int64_t last) {
        TSqlRun q(Local.Db(), Problem);
        if (!q.Exec(QStringLiteral("SELECT id, device_id, %1 FROM %2 WHERE id > ? AND id <= ? "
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
        const bool reads = !qstrcmp(table.Name, "archive_read");
        const bool ok = Server.InTransaction(Problem, [&](TStoreProblem& p) {
            if (reads) return PushReads(rows, added, p);
            TSqlRun s(Server.Db(), p);
            const QByteArray columns = QByteArray("device_id, ") + table.Columns;
            auto sink = CopyRows(s, table.Name, columns.constData(), &added);
            if (!sink)
                sink = LiteralRows(s, table.Name, columns.constData(),
                                   QStringLiteral(" ON CONFLICT DO NOTHING"), &added);
            for (const QVariantList& row : rows) {
                const int64_t device = ServerDevice(row[1].toLongLong(), p);
                if (!device) return false;
                sink->Int(device);
                const int plain = int(row.size()) - (table.ReadIds ? 2 : 0);
                for (int i = 2; i < plain; ++i)
                    sink->Value(row[i]);
                for (int i = plain; i < int(row.size()); ++i) {
                    const int64_t read = ServerRead(row[i].toLongLong(), device, p);
                    if (!read) return false;
                    sink->Int(read);
                }
                if (!sink->EndRow()) return false;
            }
            return sink->Finish();
        });
        if (!ok) {
            if (reads) Reads.clear(); // what the failed transaction made is gone
            return false;
        }
        Counts.Sent += added;
        Counts.Already += int64_t(rows.size()) - added;
        mark = rows.back()[0].toLongLong();
        return Mark(QLatin1String(table.Name), mark);
    }

    // Reads one by one, each looked up before it goes in (reads are few).
    bool PushReads(const std::vector<QVariantList>& rows, int64_t& added, TStoreProblem& p) {
        TSqlRun s(Server.Db(), p);
        for (const QVariantList& row : rows) {
            const int64_t device = ServerDevice(row[1].toLongLong(), p);
            if (!device) return false;
            const int64_t held = FindRead(s, device, row[2], row[10]);
            if (held < 0) return false;
            if (held > 0) {
                Reads[row[0].toLongLong()] = held;
                continue;
            }
            QVariantList values{QVariant::fromValue(device)};
            values.append(row.mid(2));
            QString marks = QStringLiteral("?");
            for (int i = 2; i < int(row.size()); ++i)
                marks += QStringLiteral(", ?");
            if (!s.Exec(QStringLiteral("INSERT INTO archive_read (device_id, %1) VALUES (%2) "
                                       "RETURNING id")
                            .arg(QLatin1String(Tables[0].Columns), marks),
                        values))
                return false;
            Reads[row[0].toLongLong()] = s.Value(0).toLongLong();
            ++added;
        }
        return true;
    }

    // The server's read of `device` at `pcTime` with `sha256`: 0 when none, -1 on failure.
    static int64_t FindRead(TSqlRun& s, int64_t device, const QVariant& pcTime,
                            const QVariant& sha256) {
        if (!s.Exec(QStringLiteral("SELECT id FROM archive_read WHERE device_id = ? AND pc_time = "
                                   "? AND sha256 = ? ORDER BY id LIMIT 1"),
                    {QVariant::fromValue(device), pcTime, sha256}))
            return -1;
        return s.Value(0).toLongLong();
    }

    bool Mark(const QString& table, int64_t upto) {
        return Local.InTransaction(Problem, [&](TStoreProblem& p) {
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

    // The server's device for the local one, made there when new. A unit is its console
    // address; one whose address another unit took is known by where and when it was first seen.
    int64_t ServerDevice(int64_t local, TStoreProblem& p) {
        const auto known = Devices.find(local);
        if (known != Devices.end()) return known->second;
        TSqlRun l(Local.Db(), p);
        if (!l.Exec(QStringLiteral("SELECT address, label, first_seen, last_seen FROM device "
                                   "WHERE id = ?"),
                    {QVariant::fromValue(local)}) ||
            !l.Query.next())
            return 0;
        const QVariantList device{l.Query.value(0), l.Query.value(1), l.Query.value(2),
                                  l.Query.value(3)};
        if (!l.Exec(QStringLiteral("SELECT address, since FROM device_address WHERE device_id = ? "
                                   "ORDER BY since, id"),
                    {QVariant::fromValue(local)}))
            return 0;
        std::vector<std::pair<QVariant, QVariant>> history;
        while (l.Query.next())
            history.emplace_back(l.Query.value(0), l.Query.value(1));
        TSqlRun s(Server.Db(), p);
        auto find = [&](int64_t& id) {
            id = 0;
            if (!device[0].isNull()) {
                if (!s.Exec(QStringLiteral("SELECT id FROM device WHERE address = ?"), {device[0]}))
                    return false;
            } else if (history.empty() ||
                       !s.Exec(QStringLiteral("SELECT d.id FROM device d JOIN device_address h ON "
                                              "h.device_id = d.id WHERE d.address IS NULL AND "
                                              "h.address = ? AND h.since = ?"),
                               {history[0].first, history[0].second})) {
                return history.empty();
            }
            id = s.Value(0).toLongLong();
            return true;
        };
        int64_t id = 0;
        if (!find(id)) return 0;
        if (!id) {
            // Another PC may make the same device at the same moment: its row wins.
            if (!s.Exec(QStringLiteral("INSERT INTO device (address, label, first_seen, "
                                       "last_seen) VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING "
                                       "RETURNING id"),
                        device))
                return 0;
            id = s.Value(0).toLongLong();
            if (!id && !find(id)) return 0;
            if (!id) {
                p = {
                    QStringLiteral("Сервер не сохранил прибор %1.").arg(device[0].toString()),
                    QStringLiteral("The server did not keep device %1.").arg(device[0].toString())};
                return 0;
            }
        }
        for (const auto& [address, since] : history)
            if (!s.Exec(QStringLiteral("INSERT INTO device_address (device_id, address, since) "
                                       "VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
                        {QVariant::fromValue(id), address, since}))
                return 0;
        Devices[local] = id;
        return id;
    }

    // The server's copy of a local read (pushed before its records).
    int64_t ServerRead(int64_t local, int64_t device, TStoreProblem& p) {
        const auto known = Reads.find(local);
        if (known != Reads.end()) return known->second;
        TSqlRun l(Local.Db(), p), s(Server.Db(), p);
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
    TSqlStore& Server;
    TPushCounts& Counts;
    TStoreProblem& Problem;
    const std::atomic<bool>* Cancel;
    std::map<int64_t, int64_t> Devices, Reads; // local id -> server id
};

} // namespace

bool TSqlStore::Unpushed(std::vector<std::pair<QString, int64_t>>& rows, TStoreProblem& problem) {
    rows.clear();
    TSqlRun q(Db(), problem);
    for (const TTable& table : Tables) {
        if (!q.Exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id > COALESCE((SELECT "
                                   "pushed_upto FROM push_mark WHERE table_name = '%1'), 0)")
                        .arg(QLatin1String(table.Name))))
            return false;
        rows.emplace_back(QLatin1String(table.Name), q.Value(0).toLongLong());
    }
    return true;
}

bool PushToServer(const QString& local, const QString& server, TPushCounts& counts,
                  TStoreProblem& problem, const std::atomic<bool>* cancel) {
    counts = {};
    if (IsServerAddress(local)) {
        problem = {
            QStringLiteral("Отправлять на сервер можно только из хранилища на этом "
                           "компьютере, не из %1.")
                .arg(local),
            QStringLiteral("Only a store on this PC pushes to a server, not %1.").arg(local)};
        return false;
    }
    TStoreProblem opened;
    auto from = OpenSqliteStore(local, problem);
    if (!from || !problem.Empty()) return false; // a newer program's file is left alone
    auto to = OpenServerStore(server, opened);
    if (!to || to->ReadOnly()) {
        // A server of a newer program opens read-only: nothing is written to it.
        problem = Refused(server, opened);
        return false;
    }
    auto& l = static_cast<TSqlStore&>(*from);
    auto& s = static_cast<TSqlStore&>(*to);
    // The rows are read once, in order: a small page cache keeps the push's memory flat however
    // many rows wait.
    TStoreProblem ignored; // a bigger cache only costs memory
    TSqlRun(l.Db(), ignored).Exec(QStringLiteral("PRAGMA cache_size = -2048"));
    if (TPush(l, s, counts, opened, cancel).Run()) return true;
    problem = Refused(server, opened);
    return false;
}
