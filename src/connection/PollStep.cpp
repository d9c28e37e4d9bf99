#include "connection/PollStep.h"

#include "base/Clock.h"
#include "base/Listeners.h"
#include "base/ServiceEvents.h"
#include "connection/ClockSync.h"
#include "link/Catalogue.h"
#include "link/ObjectRequests.h"

static TListeners<TPollStep> Listeners;

void ListenToPolling(const char* who, TPollStep hooks) {
    Listeners.Set(who, std::move(hooks));
}

static bool ReadStepObject(const TPollStep& step, uint8_t index) {
    const bool delivered = ReadObject(index) == 1;
    if (step.AfterRead) step.AfterRead(index, delivered);
    return delivered;
}

void PollBatteriesStep(const TPollStep& step) {
    for (uint8_t index : {Obj::DetectorBattery, Obj::ConsoleBattery})
        if (ReadStepObject(step, index)) {
            if (step.BatteryRead) step.BatteryRead(index);
            Listeners.ForEach([index](const TPollStep& l) {
                if (l.BatteryRead) l.BatteryRead(index);
            });
        }
}

void PollMeasurementStep(const TPollStep& step) {
    if (ReadStepObject(step, Obj::MeasurementData)) {
        const TMeasurementData& m = MeasurementData;
        const int64_t now = NowSeconds();
        if (step.SyncClock &&
            DeviceClockOutOfStep(now, m.ClockHours, m.ClockMinutes, m.ClockSeconds)) {
            // The values of a device whose clock is off wait for the next step.
            const int64_t offset = DeviceClockOffset(now, m.ClockHours, m.ClockMinutes, m.ClockSeconds);
            AnnounceService(ClockNote(WriteDeviceClock() == 1, offset));
            return;
        }
        if (m.Status & StatusNewMeasurement) {
            if (step.NewMeasurement) step.NewMeasurement();
            Listeners.ForEach([](const TPollStep& l) {
                if (l.NewMeasurement) l.NewMeasurement();
            });
        }
    }
    PollBatteriesStep(step);
}

uint8_t WriteDeviceClock() {
    FillDeviceClock(NowSeconds(), DeviceClock);
    return WriteObject(Obj::DeviceClock);
}
