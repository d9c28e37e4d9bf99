#pragma once
// What becomes of an archive read, and the erase under guard: the rules the archive tab and
// halvexctl share. A finished read is decoded once, by the export's own decoding, and handed as
// a value to its keeper (the records store, wired in store/StoreWiring.cpp), then to those who
// follow reads (publishing). The keeper also answers whether the device may be erased.
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveText.h"
#include "archive/ArchiveTransfer.h"
#include "base/Problem.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A record as the device sent it.
using TRecordBytes = std::array<uint8_t, ArchiveSlotSize>;

// One usable record of a read: its slot (1..902), page, bytes and their decoding.
struct TReadRecord {
    TReadRecord() = default;
    // A record known by its bytes only, decoded here.
    TReadRecord(int slot, int page, const TRecordBytes& bytes);
    int Slot = 0;
    int Page = 1;
    TRecordBytes Bytes{};
    DecodedRecord Record;
};

// One archive read as a value: what it amounted to and its records, less those of slots filled
// from a damaged answer (they hold their neighbour's bytes, no record of their own).
struct TArchiveRead {
    uint32_t Address = 0;  // console address, 24 bits
    int64_t PcTime = 0;    // UTC seconds
    int SlotsRead = 0;     // slots filled, 902 for a complete read
    int DamagedSlots = 0;  // slots filled from a damaged answer (not among Records)
    bool Complete = false; // every slot filled
    bool Trusted = true;   // false when the read says its numbering may be shifted
    QString Sha256;        // of the whole buffer, hex
    std::vector<TReadRecord> Records;
    // The device's record count read just before the read began, when it answered.
    std::optional<uint32_t> DeviceRecords;
};

// Whether the device's archive may be erased now. It may when the keeper holds every record the
// device holds: known from a complete, trusted read of this run that it kept whole, of the
// device the link talks to, whose record count (read just before the erase) is still the count
// it had when that read began. Empty and unusable slots are no records.
struct TEraseCheck {
    enum TVerdict {
        Clear,     // the keeper holds them all: Kept records
        ReadFirst, // a read (kept whole) must come first: Why says why
        NoStore,   // no keeper, or it cannot answer: no erase unless forced; Why says why
    } Verdict = NoStore;
    int64_t Kept = 0;
    TProblem Why;
};

class TArchiveKeeper {
  public:
    virtual ~TArchiveKeeper() = default;
    // Keeps a finished read (complete or not); false when there is a keeper that did not keep it.
    virtual bool Keep(const TArchiveRead& read) = 0;
    // `deviceRecords`: the device's record count read now, when it answered.
    virtual TEraseCheck CheckErase(std::optional<uint32_t> deviceRecords) = 0;
};

// The run's keeper; none (null) keeps nothing and lets no erase through unless forced.
void SetArchiveKeeper(TArchiveKeeper* keeper);
// Those told of every read after its keeper, one per name `who`; an empty one stops it.
void ListenToArchiveReads(const char* who, std::function<void(const TArchiveRead&)> listener);

// After ReadArchive: a complete read's lines go to archive.txt first (with `lines`), so that
// whatever the keeper meets they are not lost; then the read goes to the keeper and the
// listeners. `deviceRecords`: the device's count as the read began. Returns the pages of the
// copy, as a scan finds them.
int KeepArchiveRead(const TArchiveReadResult& result, std::optional<uint32_t> deviceRecords,
                    TExportLines* lines);

// The device's record count read now; nothing when it did not answer.
std::optional<uint32_t> DeviceRecordsNow();

// The answer to the question before an erase.
enum class TEraseAnswer { No, Yes, ReadFirst };
// Where a refused erase stopped.
enum class TEraseRefusal {
    Unkept,     // no keeper answers: nothing was asked
    ReadFailed, // the read asked for first did not complete
    AfterRead,  // the read was made and the keeper still cannot show it holds every record
};

// What the front end does in the erase: the window asks the operator and reads with its progress
// on the tab; halvexctl answers from --yes and reads with its own.
struct TEraseSteps {
    // Erase whatever the guard says (halvexctl --force); the event says so.
    bool Force = false;
    // Asked with the guard's verdict (Clear or ReadFirst, or anything when forced): Yes erases
    // (when Clear or forced), ReadFirst reads the archive first, No stops.
    std::function<TEraseAnswer(const TEraseCheck& check)> Ask;
    // Reads the archive and keeps it (KeepArchiveRead); true when the read completed, whatever
    // the keeper made of it: the guard asks the keeper again.
    std::function<bool()> ReadAndKeep;
    // The erase is not sent; `check` is the guard's verdict then.
    std::function<void(const TEraseCheck& check, TEraseRefusal where)> Refused;
    // Just before the erase command goes out.
    std::function<void()> Erasing;
};
enum class TEraseOutcome { NotSent, Erased, Failed };
// Erases the device archive only once its keeper holds every record (or when forced), and
// announces the erase (base/ServiceEvents.h) with what the guard said.
TEraseOutcome EraseUnderGuard(const TEraseSteps& steps);
