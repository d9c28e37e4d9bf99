/*
 * Turns what other parts announce into store writes. Measurements and battery objects wait in
 * Pending for one device address and are written as one batch once the oldest row is three seconds
 * old or the address changes. Service notes flush that batch first and then go in as events, and
 * archive reads go through the keeper. The keeper keeps in LastRead what the latest archive read
 * proved, and CheckErase lets an erase through only against that proof and the rows the store
 * still holds. A store failure goes to GiveUpStore, which drops the store together with the
 * waiting rows and the proof.
 */
#include "store/StoreRecorder.h"

#include "base/Clock.h"
#include "link/Address.h"
#include "link/Catalogue.h"
#include "link/ObjectRequests.h"
#include "store/StoreRun.h"

#include <QJsonDocument>

namespace {

// Readings wait this long at most before they are written together.
constexpr int64_t ReadingsBatchMs = 3000;
// Each battery module is written at most once per this many seconds of NowSeconds time.
constexpr int64_t BatteryEverySeconds = 60;
// Readings are pushed at most this often; reads and events at once.
constexpr int64_t ShareReadingsEveryMs = 5 * 60 * 1000;

// One batch of rows, all for Address. Since and LastReadingsPush are steady milliseconds, and
// LastBattery holds wall seconds per module (index 0 detector, 1 console). The INT64_MIN / 2
// starts make the first difference with a real clock huge without overflowing the subtraction, so
// the first battery row and the first push after a flush go through.
struct TPending {
    uint32_t Address = 0;
    int64_t Since = 0; // steady ms of the oldest row
    std::vector<TReadingRow> Readings;
    std::vector<TBatteryRow> Batteries;
    int64_t LastBattery[2] = {INT64_MIN / 2, INT64_MIN / 2};
    int64_t LastReadingsPush = INT64_MIN / 2; // steady ms
} Pending;

// The last archive read this run handed over, and what it proved: a complete, trusted read that
// the store kept whole proves the device's records kept, as of its record count as the read
// began. A read that was not complete and trusted proves nothing; the guard says what it lacked.
struct TLastRead {
    bool Made = false;
    uint32_t Address = 0;
    bool Complete = false, Trusted = false;
    bool Proved = false;
    uint32_t DeviceRecords = 0;
    int64_t ReadId = 0, Kept = 0;
} LastRead;

// Rows of another address are written before this one's are queued, so a batch holds one device's
// rows. Since is set only when the batch is empty, so it marks the oldest row.
void QueueRow(uint32_t address) {
    if (Pending.Address != address) FlushReadings();
    if (Pending.Readings.empty() && Pending.Batteries.empty()) Pending.Since = SteadyMilliseconds();
    Pending.Address = address;
}

// Example: the first row is queued at 10000 ms and another arrives at 13000 ms; 3000 >=
// ReadingsBatchMs, so both are written.
void FlushWhenDue() {
    if (SteadyMilliseconds() - Pending.Since >= ReadingsBatchMs) FlushReadings();
}

// Refusal that asks for the archive to be read first: the given reason in each language, then the
// same advice. Its count is 0, where a clear check carries LastRead.Kept.
TEraseCheck ReadFirst(const QString& russian, const QString& english) {
    return {TEraseCheck::ReadFirst,
            0,
            {russian + QStringLiteral(" Сначала прочитайте архив: стирание уносит только те "
                                      "записи, что есть в хранилище."),
             english + QStringLiteral(" Read the archive first: an erase takes only records the "
                                      "store holds.")}};
}

// After a read of this run that proved nothing: why, and that another read is what helps.
TEraseCheck ReadAgain(uint32_t address) {
    // Keep stores Trusted as Complete && Trusted, so a complete but untrusted read met failed
    // exchanges, and an incomplete one simply did not finish.
    const QString device = AddressHex(address);
    const bool complete = LastRead.Complete;
    return {TEraseCheck::ReadFirst,
            0,
            {(complete ? QStringLiteral("Последнее чтение архива прибора %1 прошло со сбоями "
                                        "связи: записи могут стоять не под своими номерами.")
                       : QStringLiteral("Последнее чтение архива прибора %1 не завершилось."))
                     .arg(device) +
                 QStringLiteral(" Прочитайте архив ещё раз: стирание уносит только те записи, "
                                "что есть в хранилище."),
             (complete ? QStringLiteral("The last read of device %1's archive met failed "
                                        "exchanges: records may stand under other numbers.")
                       : QStringLiteral("The last read of device %1's archive did not complete."))
                     .arg(device) +
                 QStringLiteral(" Read the archive again: an erase takes only records the store "
                                "holds.")}};
}

// Refusal for a run without a store: the store's own reason, followed by why no erase is allowed.
TEraseCheck Unchecked(const TProblem& why) {
    return {TEraseCheck::NoStore,
            0,
            {why.Russian + QStringLiteral(" Без хранилища записей нельзя проверить, что записи "
                                          "прибора сохранены, поэтому архив не стирается."),
             why.English + QStringLiteral(" Without a records store nothing shows that the "
                                          "device's records are kept, so the archive is not "
                                          "erased.")}};
}

class TStoreKeeper : public TArchiveKeeper {
  public:
    bool Keep(const TArchiveRead& read) override {
        // Any read replaces what an earlier one proved; only a whole, trusted one proves
        // anything.
        LastRead = {true, read.Address, read.Complete, read.Complete && read.Trusted};
        // With no store at all it returns true, and with a read-only one false. Either way
        // LastRead stays unproved, so CheckErase refuses.
        if (!StoreWritable()) return !RecordsStore;
        TArchiveReadStored stored;
        TProblem problem;
        if (!RecordsStore->StoreArchiveRead(read, stored, problem)) {
            GiveUpStore(problem);
            return false;
        }
        // Proof needs a trusted read, a record count reported by the device and a successful
        // write. Kept is the number of records this read carried, compared later with what the
        // store still holds for ReadId.
        if (LastRead.Trusted && read.DeviceRecords) {
            LastRead.Proved = true;
            LastRead.DeviceRecords = *read.DeviceRecords;
            LastRead.ReadId = stored.ReadId;
            LastRead.Kept = int64_t(read.Records.size());
        }
        // Only a finished read asks for a push to the share.
        if (read.Complete) PushToShareSoon();
        return true;
    }

    // The checks run in order and the first that fails decides: no store, an untrusted last read
    // of this address, no proof for this address, no count from the device, a changed count, and
    // then rows missing from the store.
    TEraseCheck CheckErase(std::optional<uint32_t> deviceRecords) override {
        if (!RecordsStore) return Unchecked(NoStoreReason());
        const uint32_t address = LinkAddress();
        if (LastRead.Made && LastRead.Address == address && !LastRead.Trusted)
            return ReadAgain(address);
        if (!LastRead.Proved || LastRead.Address != address)
            return ReadFirst(QStringLiteral("В этом сеансе архив прибора %1 не был прочитан "
                                            "полностью и без ошибок.")
                                 .arg(AddressHex(address)),
                             QStringLiteral("No complete, trusted read of device %1's archive "
                                            "was kept in this run.")
                                 .arg(AddressHex(address)));
        if (!deviceRecords)
            return ReadFirst(QStringLiteral("Прибор не сообщил, сколько записей в архиве."),
                             QStringLiteral("The device did not say how many records it holds."));
        // Example: the read proved 902 records and the device now reports 905, so the erase is
        // refused with "902 records then, 905 now".
        if (*deviceRecords != LastRead.DeviceRecords)
            return ReadFirst(QStringLiteral("Архив прибора изменился после чтения (было %1 "
                                            "записей, теперь %2).")
                                 .arg(LastRead.DeviceRecords)
                                 .arg(*deviceRecords),
                             QStringLiteral("The device's archive changed since it was read (%1 "
                                            "records then, %2 now).")
                                 .arg(LastRead.DeviceRecords)
                                 .arg(*deviceRecords));
        int64_t held = 0;
        TProblem problem;
        // A store that cannot answer is given up, and the refusal reports the store's problem.
        if (!RecordsStore->ReadRecordsHeld(LastRead.ReadId, held, problem)) {
            GiveUpStore(problem);
            return Unchecked(problem);
        }
        // Example: Kept 902 and held 900 gives "The records store lacks 2 of the 902 records".
        if (held < LastRead.Kept)
            return ReadFirst(QStringLiteral("В хранилище нет %1 из %2 записей последнего чтения.")
                                 .arg(LastRead.Kept - held)
                                 .arg(LastRead.Kept),
                             QStringLiteral("The records store lacks %1 of the %2 records of the "
                                            "last read.")
                                 .arg(LastRead.Kept - held)
                                 .arg(LastRead.Kept));
        // A clear check carries the number of records the proving read kept.
        return {TEraseCheck::Clear, LastRead.Kept, {}};
    }
};

} // namespace

// One keeper for the whole program, made on the first call.
TArchiveKeeper& StoreKeeper() {
    static TStoreKeeper keeper;
    return keeper;
}

// Resetting to {} clears Made and Proved, so CheckErase then asks for a new read.
void ForgetEraseClearance() {
    LastRead = {};
}

// Drops waiting rows and the proof. Only a close resets the push timer, so the next store's first
// flush pushes at once; a given-up store keeps the timer.
void ForgetRecorded(bool closed) {
    ForgetEraseClearance();
    Pending.Readings.clear();
    Pending.Batteries.clear();
    if (closed) Pending.LastReadingsPush = INT64_MIN / 2;
}

void RecordMeasurement() {
    if (!StoreWritable()) return;
    QueueRow(LinkAddress());
    const TMeasurementData& m = MeasurementData;
    TReadingRow r;
    r.PcTime = NowSeconds();
    // The device clock's time of day in seconds, e.g. 13:05:20 gives 47120.
    r.DeviceTime = m.ClockHours * 3600 + m.ClockMinutes * 60 + m.ClockSeconds;
    // Dose rate and dose are stored multiplied by 1e6.
    r.DoseRate = double(m.DoseRate) * 1e6;
    r.Dose = double(m.Dose) * 1e6;
    r.Uncertainty = m.Uncertainty;
    r.Status = m.Status;
    r.Accumulation = m.AccumulationTime;
    Pending.Readings.push_back(r);
    FlushWhenDue();
}

void RecordBattery(uint8_t index) {
    if (!StoreWritable()) return;
    const bool detector = index == Obj::DetectorBattery;
    const int64_t now = NowSeconds();
    int64_t& last = Pending.LastBattery[detector ? 0 : 1];
    // A row is skipped only while less than a minute has passed. A wall clock set back (now before
    // last) writes at once and restarts the count. Example: with last at 1000, now 1030 is skipped
    // and now 1060 is written.
    if (now - last < BatteryEverySeconds && now >= last) return;
    last = now;
    QueueRow(LinkAddress());
    const TBattery& b = detector ? DetectorBattery : ConsoleBattery;
    Pending.Batteries.push_back(
        {now, detector ? 1 : 2, b.Temperature, b.Current, b.RemainingTime, b.Condition, b.Charge});
    FlushWhenDue();
}

void FlushReadings() {
    // Without a store nothing is written, and the rows stay queued.
    if (!RecordsStore || (Pending.Readings.empty() && Pending.Batteries.empty())) return;
    TProblem problem;
    if (!RecordsStore->StoreReadings(Pending.Address, Pending.Readings, Pending.Batteries,
                                     problem)) {
        // GiveUpStore empties the queue through ForgetRecorded, so the rows of a failed write are
        // not tried again.
        GiveUpStore(problem);
        return;
    }
    Pending.Readings.clear();
    Pending.Batteries.clear();
    // Successful writes push to the share at most once every five minutes: after a push at 0 ms,
    // the next comes no earlier than 300000 ms.
    if (SteadyMilliseconds() - Pending.LastReadingsPush >= ShareReadingsEveryMs) {
        Pending.LastReadingsPush = SteadyMilliseconds();
        PushToShareSoon();
    }
}

void RecordServiceNote(const TServiceNote& note) {
    // Erased, the device holds nothing of what was read; at another address another device
    // may answer. An erase that got no answer may have been carried out or not: the record
    // count read before the next one tells.
    if (note.Ok && (note.Kind == QLatin1String("erase") || note.To)) ForgetEraseClearance();
    // The clearance is dropped before this check, so it goes even when nothing is stored.
    if (!StoreWritable()) return;
    // The readings before the event go first; writing them may give the store up.
    FlushReadings();
    // FlushReadings may have given the store up.
    if (!RecordsStore) return;
    // The event goes under the note's From address, or under the link's address when it has none.
    const uint32_t address = note.From.value_or(LinkAddress());
    const TServiceEvent event{
        note.PcTime.value_or(NowSeconds()), note.Kind, note.Ok,
        QString::fromUtf8(QJsonDocument(note.Details).toJson(QJsonDocument::Compact))};
    TProblem problem;
    // A device move (To set) is stored only after its event was. Either failure gives the store
    // up, and only full success asks for a push.
    if (!RecordsStore->StoreEvent(address, event, problem) ||
        (note.To && !RecordsStore->MoveDevice(address, *note.To, event.PcTime, problem)))
        GiveUpStore(problem);
    else
        PushToShareSoon();
}
