#include "archive/HeldSignals.h"

// Windows ends a program with a close message to its window, which waits in the busy guard's
// event filter like the operator's own close.
struct THeldSignals::TSaved {};

THeldSignals::THeldSignals() = default;
THeldSignals::~THeldSignals() = default;

void THeldSignals::Hold() {}

int THeldSignals::Release() {
    return 0;
}
