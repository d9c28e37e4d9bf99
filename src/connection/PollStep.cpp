#include "connection/PollStep.h"

#include "base/Clock.h"
#include "connection/ClockSync.h"
#include "link/Catalogue.h"
#include "link/ObjectRequests.h"
#include "publish/PublishSession.h"
#include "store/StoreSession.h"

static bool ReadStepObject(const TPollStep& step, uint8_t index) {
    const bool delivered = ReadObject(index) == 1;
    if (step.AfterRead) step.AfterRead(index, delivered);
    return delivered;
}

void PollBatteriesStep(const TPollStep& step) {
    for (uint8_t index : {Obj::DetectorBattery, Obj::ConsoleBattery})
        if (ReadStepObject(step, index)) {
            if (step.BatteryRead) step.BatteryRead(index);
            StoreBattery(index);
            PublishBattery(index);
        }
}

void PollMeasurementStep(const TPollStep& step) {
    if (ReadStepObject(step, Obj::MeasurementData)) {
        const TMeasurementData& m = MeasurementData;
        const int64_t now = NowSeconds();
        if (step.SyncClock &&
            DeviceClockOutOfStep(now, m.ClockHours, m.ClockMinutes, m.ClockSeconds)) {
            // The values of a device whose clock is off wait for the next step.
            const int64_t offset = FoldedClockDifference(
                DeviceTimeOnPcDate(now, m.ClockHours, m.ClockMinutes, m.ClockSeconds) - now);
            StoreClockEvent(WriteDeviceClock() == 1, offset);
            return;
        }
        if (m.Status & StatusNewMeasurement) {
            if (step.NewMeasurement) step.NewMeasurement();
            StoreMeasurement();
            PublishMeasurement();
        }
    }
    PollBatteriesStep(step);
}

uint8_t WriteDeviceClock() {
    FillDeviceClock(NowSeconds(), DeviceClock);
    return WriteObject(Obj::DeviceClock);
}
