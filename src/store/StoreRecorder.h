#pragma once
// What the run's store records of what the other subsystems announce: the readings of polling
// (a few seconds' worth at a time), the service events, and the archive reads, of which it also
// keeps the proof that lets an erase through. store/StoreWiring.cpp subscribes these.
#include "archive/ArchiveKeep.h"
#include "base/ServiceEvents.h"

#include <cstdint>

// A delivered measurement with the new-measurement bit, and a delivered battery object (kept at
// most once a minute). Both wait in memory and go to the store a few seconds' worth at a time.
void RecordMeasurement();
void RecordBattery(uint8_t index);
void FlushReadings();
// A service command sent to the device, or an alarm episode.
void RecordServiceNote(const TServiceNote& note);

// The archive's keeper: keeps a read whole, and says whether the device may be erased.
TArchiveKeeper& StoreKeeper();

// Forgets what this run's reads proved: the device may have been changed elsewhere (the port
// was lost, another address answers).
void ForgetEraseClearance();
// The store is gone (given up, or closed: `closed`): the readings waiting and what the reads
// proved go with it.
void ForgetRecorded(bool closed = false);
