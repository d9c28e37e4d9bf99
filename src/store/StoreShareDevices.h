#pragma once
// Pushing to the department's share, the part that keeps a unit one unit there: what the PC
// knows of a device, and the share's device for it.
#include "store/StoreSql.h"

#include <utility>
#include <vector>

struct TLocalDevice {
    int64_t Id = 0;
    QVariant Address; // null once another unit took it
    QString Label;
    int64_t LabelSet = 0; // when the label was set; 0 never
    int64_t FirstSeen = 0, LastSeen = 0;
    std::vector<std::pair<QString, int64_t>> Addresses; // (address, since), oldest first
};

// The device `id` of a PC's store; false when it is not there or the query failed.
bool ReadLocalDevice(const QSqlDatabase& local, int64_t id, TLocalDevice& out,
                     TProblem& problem);

// The share's device for a PC's: found by the unit's identity, else made; made or with
// `bringForward`, brought forward to what the PC knows (addresses, label, first and last seen:
// later times win). Runs inside the caller's transaction on the share, which it then serialises
// with every other PC's device matching; 0 after a failure.
int64_t ShareDeviceFor(const QSqlDatabase& share, const TLocalDevice& local, bool bringForward,
                       TProblem& problem);
