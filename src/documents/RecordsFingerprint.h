#pragma once
// The fingerprint of a period's records: SHA-256 over their 18 bytes each as the device sent them,
// in the order of the device's reads (the read that first held a record, then its slot), so that
// a service report can later be matched to the store or to an export of the same records.
#include "store/Store.h"

#include <QString>
#include <vector>

// The records in that order.
std::vector<TStoredRecord> InReadOrder(std::vector<TStoredRecord> records);
// 64 lower-case hex digits; the hash of nothing for no records.
QString RecordsFingerprint(const std::vector<TStoredRecord>& records);
