/*
 * Turns a finished archive read into a TArchiveRead value, hands it to the run's keeper and then
 * to every listener, and guards the erase of the device archive. One file-scope keeper pointer,
 * set by SetArchiveKeeper, answers both Keep and CheckErase; when none is set, CheckErase reports
 * NoStore. KeepArchiveRead scans the buffer once, and that single decoding feeds both the
 * archive.txt lines and the kept records. EraseUnderGuard reads the device's record count and asks
 * the keeper. It then lets the front end answer through TEraseSteps, and only after that sends the
 * erase and announces it.
 */
#include "archive/ArchiveKeep.h"

#include "base/Clock.h"
#include "base/Listeners.h"
#include "base/ServiceEvents.h"
#include "link/Address.h"
#include "link/Catalogue.h"
#include "link/ObjectRequests.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

// Null until SetArchiveKeeper is called; nothing here deletes it.
TArchiveKeeper* Keeper = nullptr;
TListeners<std::function<void(const TArchiveRead&)>> Listeners;

// Hashes the whole ArchiveBuffer, ArchiveBufferSize bytes, as lowercase hex. fromRawData wraps the
// buffer without copying it, so the buffer must not change while it is hashed.
QString BufferSha256() {
    return QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char*>(ArchiveBuffer),
                                    int(ArchiveBufferSize)),
            QCryptographicHash::Sha256)
            .toHex());
}

// With no keeper, the verdict is NoStore with zero kept and a reason in Russian and English.
// EraseUnderGuard treats that as a refusal unless the erase is forced.
TEraseCheck CheckErase(std::optional<uint32_t> deviceRecords) {
    if (Keeper) return Keeper->CheckErase(deviceRecords);
    return {TEraseCheck::NoStore,
            0,
            {QStringLiteral("В этом запуске архив некому сохранить: стирание не проверить."),
             QStringLiteral("Nothing in this run keeps the archive's records: an erase cannot "
                            "be checked.")}};
}

// store_held_all is always present. records_kept appears only on a Clear verdict, device_records
// only when the device answered, and forced only when the erase was forced.
TServiceNote EraseNote(bool ok, std::optional<uint32_t> deviceRecords, const TEraseCheck& check,
                       bool forced) {
    TServiceNote note{QStringLiteral("erase"), ok, {}, {}, {}, {}};
    if (deviceRecords)
        note.Details.insert(QStringLiteral("device_records"), qint64(*deviceRecords));
    note.Details.insert(QStringLiteral("store_held_all"), check.Verdict == TEraseCheck::Clear);
    if (check.Verdict == TEraseCheck::Clear)
        note.Details.insert(QStringLiteral("records_kept"), qint64(check.Kept));
    if (forced) note.Details.insert(QStringLiteral("forced"), true);
    return note;
}

} // namespace

TReadRecord::TReadRecord(int slot, int page, const TRecordBytes& bytes)
    : Slot(slot), Page(page), Bytes(bytes), Record(DecodeRecordBytes(bytes.data(), slot)) {}

void SetArchiveKeeper(TArchiveKeeper* keeper) {
    Keeper = keeper;
}

void ListenToArchiveReads(const char* who, std::function<void(const TArchiveRead&)> listener) {
    Listeners.Set(who, std::move(listener));
}

int KeepArchiveRead(const TArchiveReadResult& result, std::optional<uint32_t> deviceRecords,
                    TExportLines* lines) {
    TArchiveRead read;
    read.Address = LinkAddress();
    read.PcTime = NowSeconds();
    read.SlotsRead = result.Filled;
    read.DamagedSlots = int(result.Damaged.size());
    read.Complete = result.Completed;
    // Trust needs a completed read too, so an incomplete read is never marked trusted, whatever
    // the transfer said.
    read.Trusted = result.Completed && result.Trusted;
    read.Sha256 = BufferSha256();
    read.DeviceRecords = deviceRecords;
    // archive.txt takes every slot of a complete read; the keeper its records, one decoding
    // serving both.
    const TSlotAction line = result.Completed && lines ? lines->Action() : TSlotAction();
    const int pages =
        ScanArchive(1,
                    [&](const DecodedRecord& r) {
                        if (line) line(r);
                        // Leaves out unusable records, slots past those filled (with Filled 400,
                        // slot 401 is dropped), and slots filled from a damaged answer.
                        if (!r.Usable || r.Slot > result.Filled ||
                            std::find(result.Damaged.begin(), result.Damaged.end(), r.Slot) !=
                                result.Damaged.end())
                            return;
                        TReadRecord record;
                        record.Slot = r.Slot;
                        record.Page = r.Page;
                        // Copies the slot's raw bytes from the buffer; slot 3, for example, starts
                        // at 2 * ArchiveSlotSize.
                        std::copy_n(ArchiveBuffer + size_t(r.Slot - 1) * ArchiveSlotSize,
                                    ArchiveSlotSize, record.Bytes.begin());
                        record.Record = r;
                        read.Records.push_back(record);
                    },
                    {})
            .PageCount;
    // The keeper comes before the listeners, and its Keep result is not looked at here.
    if (Keeper) Keeper->Keep(read);
    Listeners.ForEach([&read](const auto& listener) { listener(read); });
    return pages;
}

std::optional<uint32_t> DeviceRecordsNow() {
    // Only a ReadObject result of 1 counts as an answer; any other result gives no count.
    if (ReadObject(Obj::MeasurementData) != 1) return std::nullopt;
    return MeasurementData.RecordCount;
}

TEraseOutcome EraseUnderGuard(const TEraseSteps& steps) {
    std::optional<uint32_t> deviceRecords = DeviceRecordsNow();
    TEraseCheck check = CheckErase(deviceRecords);
    // Without a keeper that answers, nothing shows the records are kept.
    if (check.Verdict == TEraseCheck::NoStore && !steps.Force) {
        steps.Refused(check, TEraseRefusal::Unkept);
        return TEraseOutcome::NotSent;
    }
    // After Ask, only a Yes on a Clear verdict, or any Yes when forced, reaches the erase without
    // a fresh read.
    switch (steps.Ask(check)) {
    case TEraseAnswer::No:
        return TEraseOutcome::NotSent;
    case TEraseAnswer::ReadFirst:
        // A lost record is for ever; the read is a few seconds.
        if (!steps.ReadAndKeep()) {
            steps.Refused(CheckErase(deviceRecords), TEraseRefusal::ReadFailed);
            return TEraseOutcome::NotSent;
        }
        // The count is read again after the read, so the keeper compares it with the count the
        // read began with.
        deviceRecords = DeviceRecordsNow();
        check = CheckErase(deviceRecords);
        if (check.Verdict != TEraseCheck::Clear) {
            steps.Refused(check, TEraseRefusal::AfterRead);
            return TEraseOutcome::NotSent;
        }
        break;
    case TEraseAnswer::Yes:
        // A Yes on a verdict other than Clear stops without calling Refused, unless the erase is
        // forced.
        if (check.Verdict != TEraseCheck::Clear && !steps.Force) return TEraseOutcome::NotSent;
        break;
    }
    if (steps.Erasing) steps.Erasing();
    const bool erased = EraseArchive();
    // The event carries the check that let the erase through; on the ReadFirst path, that is the
    // check made after the read.
    AnnounceService(EraseNote(erased, deviceRecords, check, steps.Force));
    return erased ? TEraseOutcome::Erased : TEraseOutcome::Failed;
}
