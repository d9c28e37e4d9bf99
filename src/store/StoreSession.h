#pragma once
// The records store of this run (halvex or halvexctl) and the calls by which the archive, the
// polling and the service commands hand it what they did. A store problem is told once through
// the sink and the run goes on without storing: polling, the archive read and archive.txt never
// wait for the store or fail because of it.
#include "archive/ArchiveTransfer.h"
#include "store/Store.h"

#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>

struct TStoreChoice {
    // A constructor, so that a choice without a shared server is written {off, file}.
    TStoreChoice(bool off = false, QString file = {}, QString share = {})
        : Off(off), File(std::move(file)), Share(std::move(share)) {}
    bool Off;      // --no-store
    QString File;  // --store FILE or URL
    QString Share; // --share URL
};

// $XDG_DATA_HOME/halvex/records.sqlite (~/.local/share/halvex/ when unset).
QString DefaultStorePath();
// The file this run stores into: --store, else HALVEX_STORE, else the default; empty with
// --no-store.
QString ChosenStorePath(const TStoreChoice& choice);

// The shared server this run pushes to: --share, else HALVEX_SHARE; empty with --no-store.
QString ChosenShare(const TStoreChoice& choice);

// The window's choice, given the department's server that an administrator may name once per PC
// in prog.ini ([Halvex] Share=URL); --share and HALVEX_SHARE win over it. `note` gets why a
// server named there is not used.
TStoreChoice WithIniShare(TStoreChoice choice, const QString& iniPath, QString& note);

// The help of --store and --share for both programs: it says so when this build keeps no store.
const char* StoreOptionHelp();
const char* ShareOptionHelp();

extern std::unique_ptr<TRecordsStore> RecordsStore;

void SetStoreProblemSink(std::function<void(const TStoreProblem&)> sink);
// Opens the chosen store; without one the run stores nothing. False after a problem was told.
// With a shared server chosen, the store pushes to it after every complete archive read, every
// service event and every few minutes of readings.
bool OpenRunStore(const TStoreChoice& choice);
// Writes the readings still waiting, then closes the store. With `lastPush` a push still wanted
// is made first (a command-line run), else it waits for the next run (the window).
void CloseRunStore(bool lastPush = true);
// Told on the pushing thread: a problem when pushing to the shared server starts failing, an
// empty problem once it works again.
void SetShareSink(std::function<void(const TStoreProblem&)> sink);
// Pushes started, for the tests.
int ShareAttempts();
// Where the run's store is (a file or a server's address) while it is open; empty without one.
QString RunStorePath();
// Why the run has no store, in both languages: --no-store, a build without one, or the problem
// that ended it.
TStoreProblem NoStoreReason();

// The console address the link talks to, as one number.
uint32_t LinkAddress();

// After an archive read (complete or not), archive.txt already written: the read and its
// intact records. `deviceRecords` is the device's record count read just before the read began;
// with it, a complete, trusted read kept whole clears the device for an erase (CheckErase).
// Nothing when no store is open or it failed.
std::optional<TArchiveReadStored> StoreArchiveCopy(const TArchiveReadResult& result,
                                                   std::optional<uint32_t> deviceRecords = {});
// A delivered measurement with the new-measurement bit, and a delivered battery object (kept at
// most once a minute). Both wait in memory and go to the store a few seconds' worth at a time.
void StoreMeasurement();
void StoreBattery(uint8_t index);
void FlushReadings();
// A service command sent to the device at LinkAddress() (before any address change), or an
// alarm episode; `pcTime` when it happened, if not now (an alarm is kept as of its start).
void StoreServiceEvent(const char* kind, bool ok, const QJsonObject& details,
                       std::optional<int64_t> pcTime = std::nullopt);
// The device clock written; `offset` is how far (device minus PC, seconds) it was off.
void StoreClockEvent(bool ok, std::optional<int64_t> offset);
// A settings write: every key before and after (as SettingValues gives them).
void StoreSettingsEvent(const std::vector<std::pair<QString, QString>>& before,
                        const std::vector<std::pair<QString, QString>>& after, bool ok);
// The console address write: the event, and the device keeps its identity at `next`.
void StoreConsoleAddressChange(const uint8_t current[3], const uint8_t next[3], bool ok);
// The erase guard. An erase is sent only when the store holds every record the device holds
// now: known from a complete, trusted read of this run that the store kept whole, of the device
// at LinkAddress(), whose record count (`deviceRecords`, read just before the erase) is still
// the count it had when that read began. Empty and unusable slots are no records.
struct TEraseCheck {
    enum TVerdict {
        Clear,     // the store holds them all: Kept records
        ReadFirst, // a read (kept whole) must come first: Why says why
        NoStore,   // no store, or it cannot answer: no erase unless forced; Why says why
    } Verdict = NoStore;
    int64_t Kept = 0;
    TStoreProblem Why;
};
TEraseCheck CheckErase(std::optional<uint32_t> deviceRecords);
// Forgets what this run's reads proved: the device may have been changed elsewhere (the port
// was lost, another address answers).
void ForgetEraseClearance();
// An erase: how many records the device held, what the guard said and whether it was forced.
void StoreEraseEvent(bool ok, std::optional<uint32_t> deviceRecords, const TEraseCheck& check,
                     bool forced);
