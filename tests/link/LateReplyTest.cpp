// A reply that misses its exchange, against the simulator in process on the line's own clock.
#include "link/Catalogue.h"
#include "link/ObjectRequests.h"
#include "link/ObjectTable.h"
#include "link/SerialLink.h"
#include "tests/support/QuietDevice.h"
#include "tests/support/SimOpener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Whatever the request, its late reply is dropped before the next one goes out, so that it is
// never taken for that one's answer; the next request is answered as if nothing had happened.
TEST(LateReply, IsNeverTakenForTheNextRequestsAnswer) {
    ComputeEncodedSizes(ObjectTable, ObjectTableCount);
    const struct {
        const char* name;
        std::function<uint8_t()> request;
    } requests[] = {
        {"read MeasurementData", [] { return ReadObject(Obj::MeasurementData); }},
        {"read SpectrumData", [] { return ReadObject(Obj::SpectrumData); }},
        {"read DeviceSettings", [] { return ReadObject(Obj::DeviceSettings); }},
        {"write DeviceCommand",
         [] {
             DeviceCommand = 1;
             return WriteObject(Obj::DeviceCommand);
         }},
    };
    for (const auto& r : requests)
        for (int lateMs : {50, DeviceAnswerMs + 40}) {
            SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(lateMs) + " ms late");
            TSimDevice device(QuietDevice());
            TSimOpener opener(device, 3);
            ASSERT_NE(OpenPort(3), nullptr);
            device.Faults().SetNext(TFault::Delay, 1, lateMs);
            EXPECT_EQ(r.request(), 0);
            EXPECT_EQ(Link.LastReplyOutcome, TReplyOutcome::NotAnswered);
            EXPECT_EQ(ReadObject(Obj::ConsoleBattery), 1);
            EXPECT_EQ(r.request(), 1);
            ClosePort();
        }
}

} // namespace
