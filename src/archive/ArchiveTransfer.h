#pragma once
// Reading the whole device archive into ArchiveBuffer and erasing it on the device: the link
// side of the archive commands, shared by the window and any other front end.
#include <functional>
#include <vector>

// More failed reads than this in one archive read abandon it.
constexpr int ArchiveFailureLimit = 100;
// Reads from the start that one archive read makes at most: the first and two more.
constexpr int ArchiveReadAttempts = 3;

// What one archive read amounted to; its records are in ArchiveBuffer. Whatever keeps or shows
// the records takes from here whether they can be trusted, rather than judging the read again.
struct TArchiveReadResult {
    bool Completed = false; // all 902 slots filled; false: abandoned after too many failures
    // Completed, and every exchange of the kept read was answered intact: each slot holds the
    // device's record of that number.
    bool Trusted = false;
    // Completed but not trusted: the first slot number (1..902) from which records may stand
    // under another slot's number. 0 otherwise.
    int ShiftedFrom = 0;
    int Attempts = 0;         // reads from the start made, 1..ArchiveReadAttempts
    int Filled = 0;           // slots the kept read filled, from the first on
    int Failures = 0;         // failed exchanges of the kept read, damaged answers included
    std::vector<int> Damaged; // slot numbers (1..902) the kept read filled from a damaged answer
};

struct TArchiveReadHooks {
    // At the start of each read from the start (`attempt` 1, 2, 3), after its lead-in, with the
    // buffer zeroed.
    std::function<void(int attempt)> Started;
    // After every exchange of the fetch loop: `position` is the slot just filled (or the one
    // still waiting after a failure), `stored` how many slots hold a record so far.
    std::function<void(int position, int stored, int failures)> Progress;
};

// Slot numbers filled from a damaged answer during the last read (empty after a clean one).
extern std::vector<int> ArchiveDamagedSlots;
bool IsDamagedSlot(int slotNumber);

// The whole read. The requests carry no record number and the device moves on with every answer
// it gives, so once an exchange went unanswered or came back damaged nobody knows which record
// the next answer holds. Such a read starts over from the beginning, at most
// ArchiveReadAttempts times in all; the first read whose every exchange was answered intact is
// kept. Failing that the last read is kept as it came: a damaged answer still takes its slot
// (holding the record before it) so that the following slots stay where the device has them
// if it moved on, only a read with no answer at all is tried again for the same slot, and the
// result names the slot from which the numbering may be shifted.
//
// Each read from the start: one request of another object, which ends any archive read the
// device was in, the lead-in read whose record is not kept, then ArchiveEntry reads until 902
// slots are filled or the failures pass the limit. Sets CurrentPage and PageCount to 1 at the
// start and ArchiveLoaded (completed, trusted or not) at the end; does not scan.
TArchiveReadResult ReadArchive(const TArchiveReadHooks& hooks = {});

// Sends the erase command. True when the device acknowledged it; then CurrentPage is 0 and
// PageCount 1. The buffer and ArchiveLoaded stay as they are.
bool EraseArchive();
