#pragma once
// The records store of this run (halvex or halvexctl), from its opening to its closing, and
// the run's pushes to the department's share. A store problem is told once through the sink
// and the run goes on without storing: polling, the archive read and archive.txt never wait for
// the store or fail because of it.
#include "store/Store.h"
#include "store/StoreChoice.h"

#include <functional>
#include <memory>

extern std::unique_ptr<TRecordsStore> RecordsStore;

void SetStoreProblemSink(std::function<void(const TProblem&)> sink);
// Opens the chosen store; without one the run stores nothing. False after a problem was told.
// With a share chosen, the store pushes to it after every complete archive read, every
// service event and every few minutes of readings.
bool OpenRunStore(const TStoreChoice& choice);
// Writes the readings still waiting, then closes the store. With `lastPush` a push still wanted
// is made first (a command-line run), else it waits for the next run (the window).
void CloseRunStore(bool lastPush = true);
// Told on the pushing thread: a problem when pushing to the share starts failing, an
// empty problem once it works again.
void SetShareSink(std::function<void(const TProblem&)> sink);
// Where the run's store is (a file or a server's address) while it is open; empty without one.
QString RunStorePath();
// Why the run has no store, in both languages: --no-store, a build without one, or the problem
// that ended it.
TProblem NoStoreReason();

// For the recorder. The store failed: told once, and the run goes on without it.
void GiveUpStore(const TProblem& problem);
// Whether the run's store is open and takes writes.
bool StoreWritable();
// Asks for a push to the share, when the run has one; never waits.
void PushToShareSoon();
