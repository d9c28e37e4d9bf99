#include "archive/ArchiveTransfer.h"

#include "archive/ArchiveRecords.h"
#include "link/Catalogue.h"
#include "link/ObjectRequests.h"

#include <algorithm>
#include <cstring>

std::vector<int> ArchiveDamagedSlots;

bool IsDamagedSlot(int slotNumber) {
    return std::binary_search(ArchiveDamagedSlots.begin(), ArchiveDamagedSlots.end(), slotNumber);
}

namespace {

bool Intact() {
    return Link.LastReplyOutcome == TReplyOutcome::Delivered;
}

// One read from the start into `result`. False, to start over, when an exchange was not
// answered intact and this is not the `last` read allowed.
bool ReadFromStart(int attempt, bool last, const TArchiveReadHooks& hooks,
                   TArchiveReadResult& result) {
    result = TArchiveReadResult{};
    result.Attempts = attempt;
    // Any request but an archive read ends the device's archive read, so that the lead-in after
    // it starts from the beginning. The console battery is asked because its answer changes
    // nothing that anything else waits for.
    ReadObject(Obj::ConsoleBattery);
    bool intact = Intact();
    ReadObject(Obj::ArchiveEntry); // the device's lead-in; what it brings is not kept
    intact = intact && Intact();
    CurrentPage = 1;
    PageCount = 1;
    std::memset(ArchiveBuffer, 0, sizeof ArchiveBuffer);
    ArchiveDamagedSlots.clear();
    if (hooks.Started) hooks.Started(attempt);
    if (!intact) {
        if (!last) return false;
        result.ShiftedFrom = 1;
    }

    int stored = 0;
    while (result.Failures <= ArchiveFailureLimit) {
        const int position = stored;
        ReadObject(Obj::ArchiveEntry);
        const TReplyOutcome outcome = Link.LastReplyOutcome;
        if (outcome != TReplyOutcome::Delivered) {
            ++result.Failures;
            if (!last) {
                if (hooks.Progress) hooks.Progress(position, stored, result.Failures);
                return false;
            }
            if (result.ShiftedFrom == 0) result.ShiftedFrom = stored + 1;
        }
        if (outcome != TReplyOutcome::NotAnswered) {
            if (outcome == TReplyOutcome::AnsweredNotDelivered)
                result.Damaged.push_back(stored + 1);
            std::memcpy(ArchiveBuffer + size_t(stored) * ArchiveSlotSize, &ArchiveEntry,
                        ArchiveSlotSize);
            ++stored;
        }
        if (hooks.Progress) hooks.Progress(position, stored, result.Failures);
        if (stored == ArchiveSlotCount) break;
    }
    result.Filled = stored;
    result.Completed = stored == ArchiveSlotCount;
    return true;
}

} // namespace

TArchiveReadResult ReadArchive(const TArchiveReadHooks& hooks) {
    TArchiveReadResult result;
    for (int attempt = 1; !ReadFromStart(attempt, attempt == ArchiveReadAttempts, hooks, result);
         ++attempt) {
    }
    if (!result.Completed) result.ShiftedFrom = 0;
    result.Trusted = result.Completed && result.ShiftedFrom == 0;
    ArchiveLoaded = result.Completed;
    ArchiveDamagedSlots = result.Damaged;
    return result;
}

bool EraseArchive() {
    DeviceCommand = 2;
    if (WriteObject(Obj::DeviceCommand) != 1) return false;
    CurrentPage = 0;
    PageCount = 1;
    return true;
}
