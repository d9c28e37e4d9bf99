#include "store/StoreWiring.h"

#include "archive/ArchiveKeep.h"
#include "base/ServiceEvents.h"
#include "connection/PollStep.h"
#include "connection/PortKeeper.h"
#include "store/StoreRecorder.h"

void WireStore() {
    SetArchiveKeeper(&StoreKeeper());
    SetServiceListener(RecordServiceNote);
    TPollStep polling;
    polling.NewMeasurement = RecordMeasurement;
    polling.BatteryRead = RecordBattery;
    ListenToPolling("store", std::move(polling));
    // Whatever answers next may have been erased and refilled elsewhere meanwhile.
    ListenForPortLoss("store", ForgetEraseClearance);
}
