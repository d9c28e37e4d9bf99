#include "store/StoreSession.h"

#include "store/StoreShare.h"

#include "archive/ArchiveRecords.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/IniFile.h"
#include "link/Catalogue.h"
#include "link/Link.h"
#include "link/ObjectRequests.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>

std::unique_ptr<TRecordsStore> RecordsStore;

namespace {

std::function<void(const TStoreProblem&)> ProblemSink, ShareSink;
QString OpenPath;
TStoreProblem Reason;

// Readings are pushed at most this often; reads and events at once.
constexpr int64_t ShareReadingsEveryMs = 5 * 60 * 1000;

struct TShare {
    QString Local, Server; // empty when this run does not push
    std::unique_ptr<TSharePusher> Pusher;
    int64_t LastReadingsPush = INT64_MIN / 2; // steady ms
} Share;

void SharePush() {
    if (Share.Server.isEmpty()) return;
    if (!Share.Pusher)
        Share.Pusher =
            std::make_unique<TSharePusher>(Share.Local, Share.Server, [](const TStoreProblem& p) {
                if (ShareSink) ShareSink(p);
            });
    Share.Pusher->Push();
}

// Readings wait this long at most before they are written together.
constexpr int64_t ReadingsBatchMs = 3000;
constexpr int64_t BatteryEverySeconds = 60;

struct TPending {
    uint32_t Address = 0;
    int64_t Since = 0; // steady ms of the oldest row
    std::vector<TReadingRow> Readings;
    std::vector<TBatteryRow> Batteries;
    int64_t LastBattery[2] = {INT64_MIN / 2, INT64_MIN / 2};
} Pending;

// What this run's own reads proved of a device's archive: a complete, trusted read that the
// store kept whole, and the device's record count as that read began.
struct TClearance {
    bool Valid = false;
    uint32_t Address = 0;
    uint32_t DeviceRecords = 0;
    int64_t ReadId = 0, Kept = 0;
} Clearance;

void Tell(const TStoreProblem& problem) {
    if (ProblemSink && !problem.Empty()) ProblemSink(problem);
}

// The store failed: told once, and the run goes on without it.
void GiveUp(const TStoreProblem& problem) {
    Tell(problem);
    Reason = problem;
    RecordsStore.reset();
    Clearance = {};
    Pending.Readings.clear();
    Pending.Batteries.clear();
}

bool Writable() {
    return RecordsStore && !RecordsStore->ReadOnly();
}

void QueueRow(uint32_t address) {
    if (Pending.Address != address) FlushReadings();
    if (Pending.Readings.empty() && Pending.Batteries.empty()) Pending.Since = SteadyMilliseconds();
    Pending.Address = address;
}

void FlushWhenDue() {
    if (SteadyMilliseconds() - Pending.Since >= ReadingsBatchMs) FlushReadings();
}

} // namespace

QString AddressHex(uint32_t address) {
    return QStringLiteral("%1").arg(address & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

QString DefaultStorePath() {
    return DataFolder() + QStringLiteral("/records.sqlite");
}

QString ChosenStorePath(const TStoreChoice& choice) {
    if (choice.Off) return QString();
    if (!choice.File.isEmpty()) return choice.File;
    const QString env = qEnvironmentVariable("HALVEX_STORE");
    return env.isEmpty() ? DefaultStorePath() : env;
}

QString ChosenShare(const TStoreChoice& choice) {
    if (choice.Off) return QString();
    return choice.Share.isEmpty() ? qEnvironmentVariable("HALVEX_SHARE") : choice.Share;
}

TStoreChoice WithIniShare(TStoreChoice choice, const QString& iniPath, QString& note) {
    if (choice.Off || !ChosenShare(choice).isEmpty()) return choice;
    const QString url = IniReadString(iniPath, QStringLiteral("Halvex"), QStringLiteral("Share"))
                            .value_or(QString())
                            .trimmed();
    if (url.isEmpty()) return choice;
    if (AddressHasPassword(url))
        note = iniPath + QStringLiteral(": Share=: ") + PasswordInAddressProblem(url).English +
               QStringLiteral(" Nothing is pushed.");
    else if (!IsServerAddress(url))
        note = QStringLiteral("%1: Share=%2 is not a postgresql:// address; nothing is pushed")
                   .arg(iniPath, MaskedAddress(url));
    else
        choice.Share = url;
    return choice;
}

const char* StoreOptionHelp() {
    return StoreBuilt() ? "Keep the records store in FILE, or on a PostgreSQL server at "
                          "postgresql://USER@HOST:PORT/DB (default: HALVEX_STORE, else "
                          "$XDG_DATA_HOME/halvex/records.sqlite)."
                        : "Ignored: this build keeps no records store.";
}

const char* ShareOptionHelp() {
    return StoreBuilt() ? "Push the records store to the department's PostgreSQL server at URL "
                          "(postgresql://USER@HOST:PORT/DB; the password from PGPASSFILE or "
                          "~/.pgpass; default: HALVEX_SHARE)."
                        : "Ignored: this build keeps no records store.";
}

void SetShareSink(std::function<void(const TStoreProblem&)> sink) {
    ShareSink = std::move(sink);
}

int ShareAttempts() {
    return Share.Pusher ? Share.Pusher->Attempts() : 0;
}

void SetStoreProblemSink(std::function<void(const TStoreProblem&)> sink) {
    ProblemSink = std::move(sink);
}

bool OpenRunStore(const TStoreChoice& choice) {
    CloseRunStore();
    const QString path = ChosenStorePath(choice);
    TStoreProblem problem;
    if (path.isEmpty()) {
        Reason = {QStringLiteral("Хранилище записей отключено в этом запуске (--no-store)."),
                  QStringLiteral("The records store is off in this run (--no-store).")};
        return true;
    }
    // A build without the store says so only when a store was asked for by name.
    if (!StoreBuilt() && choice.File.isEmpty() && qEnvironmentVariable("HALVEX_STORE").isEmpty()) {
        OpenSqliteStore(path, Reason);
        return true;
    }
    // An address with a password is refused before anything is opened or pushed.
    if (AddressHasPassword(path)) {
        Reason = PasswordInAddressProblem(path);
        Tell(Reason);
        return false;
    }
    RecordsStore = OpenStoreAt(path, problem);
    Tell(problem); // also for a store that opened read-only
    Reason = problem;
    if (RecordsStore) OpenPath = path;
    const QString server = ChosenShare(choice);
    if (problem.Empty() && RecordsStore && !server.isEmpty()) {
        if (AddressHasPassword(server)) {
            problem = PasswordInAddressProblem(server);
            Tell(problem);
        } else if (IsServerAddress(path)) {
            problem = {QStringLiteral("Хранилище записей уже на сервере %1: отправлять на %2 "
                                      "нечего.")
                           .arg(MaskedAddress(path), MaskedAddress(server)),
                       QStringLiteral("The records store is on the server %1 already: nothing "
                                      "is pushed to %2.")
                           .arg(MaskedAddress(path), MaskedAddress(server))};
            Tell(problem);
        } else {
            Share.Local = path;
            Share.Server = server;
        }
    }
    return problem.Empty();
}

void CloseRunStore(bool lastPush) {
    FlushReadings();
    RecordsStore.reset();
    Clearance = {};
    if (Share.Pusher) Share.Pusher->Stop(lastPush);
    Share = {};
    OpenPath.clear();
}

QString RunStorePath() {
    return RecordsStore ? OpenPath : QString();
}

TStoreProblem NoStoreReason() {
    if (!Reason.Empty()) return Reason;
    return {QStringLiteral("Хранилище записей не открыто."),
            QStringLiteral("No records store is open.")};
}

uint32_t LinkAddress() {
    return uint32_t(Link.DeviceAddress[0]) << 16 | uint32_t(Link.DeviceAddress[1]) << 8 |
           Link.DeviceAddress[2];
}

std::optional<TArchiveReadStored> StoreArchiveCopy(const TArchiveReadResult& result,
                                                   std::optional<uint32_t> deviceRecords) {
    // Any read replaces what an earlier one proved; only a whole, trusted one proves anything.
    Clearance = {};
    if (!Writable()) return std::nullopt;
    TArchiveReadInput read;
    read.Address = LinkAddress();
    read.PcTime = NowSeconds();
    read.SlotsRead = result.Filled;
    read.DamagedSlots = int(result.Damaged.size());
    read.Complete = result.Completed;
    read.Trusted = result.Completed && result.Trusted;
    read.Sha256 = QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char*>(ArchiveBuffer),
                                    int(ArchiveBufferSize)),
            QCryptographicHash::Sha256)
            .toHex());
    // A slot filled from a damaged answer holds its neighbour's bytes: no record of its own.
    ScanArchive(1,
                [&read, &result](const DecodedRecord& r) {
                    if (!r.Usable || r.Slot > result.Filled) return;
                    for (int d : result.Damaged)
                        if (d == r.Slot) return;
                    TReadRecord record;
                    record.Slot = r.Slot;
                    record.Page = r.Page;
                    std::copy_n(ArchiveBuffer + size_t(r.Slot - 1) * ArchiveSlotSize,
                                ArchiveSlotSize, record.Bytes.begin());
                    read.Records.push_back(record);
                },
                {});
    TArchiveReadStored stored;
    TStoreProblem problem;
    if (!RecordsStore->StoreArchiveRead(read, stored, problem)) {
        GiveUp(problem);
        return std::nullopt;
    }
    if (read.Complete && read.Trusted && deviceRecords)
        Clearance = {true, read.Address, *deviceRecords, stored.ReadId,
                     int64_t(read.Records.size())};
    if (result.Completed) SharePush();
    return stored;
}

void StoreMeasurement() {
    if (!Writable()) return;
    QueueRow(LinkAddress());
    const TMeasurementData& m = MeasurementData;
    TReadingRow r;
    r.PcTime = NowSeconds();
    r.DeviceTime = m.ClockHours * 3600 + m.ClockMinutes * 60 + m.ClockSeconds;
    r.DoseRate = double(m.DoseRate) * 1e6;
    r.Dose = double(m.Dose) * 1e6;
    r.Uncertainty = m.Uncertainty;
    r.Status = m.Status;
    r.Accumulation = m.AccumulationTime;
    Pending.Readings.push_back(r);
    FlushWhenDue();
}

void StoreBattery(uint8_t index) {
    if (!Writable()) return;
    const bool detector = index == Obj::DetectorBattery;
    const int64_t now = NowSeconds();
    int64_t& last = Pending.LastBattery[detector ? 0 : 1];
    if (now - last < BatteryEverySeconds && now >= last) return;
    last = now;
    QueueRow(LinkAddress());
    const TBattery& b = detector ? DetectorBattery : ConsoleBattery;
    Pending.Batteries.push_back(
        {now, detector ? 1 : 2, b.Temperature, b.Current, b.RemainingTime, b.Condition, b.Charge});
    FlushWhenDue();
}

void FlushReadings() {
    if (!RecordsStore || (Pending.Readings.empty() && Pending.Batteries.empty())) return;
    TStoreProblem problem;
    if (!RecordsStore->StoreReadings(Pending.Address, Pending.Readings, Pending.Batteries,
                                     problem)) {
        GiveUp(problem);
        return;
    }
    Pending.Readings.clear();
    Pending.Batteries.clear();
    if (SteadyMilliseconds() - Share.LastReadingsPush >= ShareReadingsEveryMs) {
        Share.LastReadingsPush = SteadyMilliseconds();
        SharePush();
    }
}

void StoreServiceEvent(const char* kind, bool ok, const QJsonObject& details,
                       std::optional<int64_t> pcTime) {
    if (!Writable()) return;
    FlushReadings();
    TStoreProblem problem;
    const TServiceEvent event{
        pcTime.value_or(NowSeconds()), QString::fromLatin1(kind), ok,
        QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact))};
    if (RecordsStore && !RecordsStore->StoreEvent(LinkAddress(), event, problem))
        GiveUp(problem);
    else
        SharePush();
}

void StoreClockEvent(bool ok, std::optional<int64_t> offset) {
    QJsonObject details;
    if (offset) details.insert(QStringLiteral("offset"), qint64(*offset));
    StoreServiceEvent("clock", ok, details);
}

void StoreSettingsEvent(const std::vector<std::pair<QString, QString>>& before,
                        const std::vector<std::pair<QString, QString>>& after, bool ok) {
    auto object = [](const std::vector<std::pair<QString, QString>>& values) {
        QJsonObject o;
        for (const auto& [key, value] : values)
            o.insert(key, value);
        return o;
    };
    StoreServiceEvent(
        "settings", ok,
        {{QStringLiteral("before"), object(before)}, {QStringLiteral("after"), object(after)}});
}

void StoreConsoleAddressChange(const uint8_t current[3], const uint8_t next[3], bool ok) {
    if (!Writable()) return;
    auto number = [](const uint8_t a[3]) {
        return uint32_t(a[0]) << 16 | uint32_t(a[1]) << 8 | a[2];
    };
    FlushReadings();
    TStoreProblem problem;
    const TServiceEvent event{
        NowSeconds(), QStringLiteral("address"), ok,
        QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("target"), QStringLiteral("console")},
                                      {QStringLiteral("old"), AddressHex(number(current))},
                                      {QStringLiteral("new"), AddressHex(number(next))}})
                .toJson(QJsonDocument::Compact))};
    if (ok) Clearance = {};
    if (!RecordsStore->StoreEvent(number(current), event, problem) ||
        (ok && !RecordsStore->MoveDevice(number(current), number(next), event.PcTime, problem)))
        GiveUp(problem);
    else
        SharePush();
}

namespace {

TEraseCheck ReadFirst(const QString& russian, const QString& english) {
    return {TEraseCheck::ReadFirst,
            0,
            {russian + QStringLiteral(" Сначала прочитайте архив: стирание уносит только те "
                                      "записи, что есть в хранилище."),
             english + QStringLiteral(" Read the archive first: an erase takes only records the "
                                      "store holds.")}};
}

TEraseCheck Unchecked(const TStoreProblem& why) {
    return {TEraseCheck::NoStore,
            0,
            {why.Russian + QStringLiteral(" Без хранилища записей нельзя проверить, что записи "
                                          "прибора сохранены, поэтому архив не стирается."),
             why.English + QStringLiteral(" Without a records store nothing shows that the "
                                          "device's records are kept, so the archive is not "
                                          "erased.")}};
}

} // namespace

TEraseCheck CheckErase(std::optional<uint32_t> deviceRecords) {
    if (!RecordsStore) return Unchecked(NoStoreReason());
    if (!Clearance.Valid || Clearance.Address != LinkAddress())
        return ReadFirst(QStringLiteral("В этом сеансе архив прибора %1 не был прочитан полностью "
                                        "и без ошибок.")
                             .arg(AddressHex(LinkAddress())),
                         QStringLiteral("No complete, trusted read of device %1's archive was "
                                        "kept in this run.")
                             .arg(AddressHex(LinkAddress())));
    if (!deviceRecords)
        return ReadFirst(QStringLiteral("Прибор не сообщил, сколько записей в архиве."),
                         QStringLiteral("The device did not say how many records it holds."));
    if (*deviceRecords != Clearance.DeviceRecords)
        return ReadFirst(QStringLiteral("Архив прибора изменился после чтения (было %1 записей, "
                                        "теперь %2).")
                             .arg(Clearance.DeviceRecords)
                             .arg(*deviceRecords),
                         QStringLiteral("The device's archive changed since it was read (%1 "
                                        "records then, %2 now).")
                             .arg(Clearance.DeviceRecords)
                             .arg(*deviceRecords));
    int64_t held = 0;
    TStoreProblem problem;
    if (!RecordsStore->ReadRecordsHeld(Clearance.ReadId, held, problem)) {
        GiveUp(problem);
        return Unchecked(problem);
    }
    if (held < Clearance.Kept)
        return ReadFirst(QStringLiteral("В хранилище нет %1 из %2 записей последнего чтения.")
                             .arg(Clearance.Kept - held)
                             .arg(Clearance.Kept),
                         QStringLiteral("The records store lacks %1 of the %2 records of the "
                                        "last read.")
                             .arg(Clearance.Kept - held)
                             .arg(Clearance.Kept));
    return {TEraseCheck::Clear, Clearance.Kept, {}};
}

void ForgetEraseClearance() {
    Clearance = {};
}

void StoreEraseEvent(bool ok, std::optional<uint32_t> deviceRecords, const TEraseCheck& check,
                     bool forced) {
    // Erased, the device holds nothing of what was read. An erase that got no answer may have
    // been carried out or not: the record count read before the next one tells.
    if (ok) Clearance = {};
    QJsonObject details;
    if (deviceRecords) details.insert(QStringLiteral("device_records"), qint64(*deviceRecords));
    details.insert(QStringLiteral("store_held_all"), check.Verdict == TEraseCheck::Clear);
    if (check.Verdict == TEraseCheck::Clear)
        details.insert(QStringLiteral("records_kept"), qint64(check.Kept));
    if (forced) details.insert(QStringLiteral("forced"), true);
    StoreServiceEvent("erase", ok, details);
}
