#include <gtest/gtest.h>

#include "archive/ArchiveRecords.h"
#include "archive/ArchiveTransfer.h"
#include "link/Catalogue.h"
#include "link/ObjectTable.h"
#include "link/SerialLink.h"
#include "tests/support/QuietDevice.h"
#include "tests/support/SimOpener.h"

#include <cstring>
#include <memory>

namespace {

class Transfer : public ::testing::Test {
  protected:
    void SetUp() override {
        ComputeEncodedSizes(ObjectTable, ObjectTableCount);
        TSimOptions options = QuietDevice();
        options.ArchiveRecords = 300;
        options.ArchivePages = 3;
        device = std::make_unique<TSimDevice>(options);
        opener = std::make_unique<TSimOpener>(*device, 3);
        ASSERT_NE(OpenPort(3), nullptr);
        ArchiveLoaded = false;
    }
    void TearDown() override {
        ClosePort();
        opener.reset();
        device.reset();
        ArchiveLoaded = false;
    }
    TDeviceModel& Model() { return device->Model(); }
    bool SlotIsDevices(int slot, int deviceSlot) {
        return std::memcmp(ArchiveBuffer + size_t(slot) * ArchiveSlotSize,
                           &Model().Archive()[size_t(deviceSlot)], ArchiveSlotSize) == 0;
    }
    bool HoldsTheDevicesArchive() {
        for (int i = 0; i < ArchiveSlotCount; ++i)
            if (!SlotIsDevices(i, i)) return false;
        return true;
    }
    std::unique_ptr<TSimDevice> device;
    std::unique_ptr<TSimOpener> opener;
};

TEST_F(Transfer, CopiesTheDeviceArchiveSlotBySlot) {
    std::vector<int> stored; // progress positions of the stored slots
    TArchiveReadHooks hooks;
    hooks.Progress = [&](int position, int s, int) {
        if (s > position) stored.push_back(position);
    };
    const TArchiveReadResult r = ReadArchive(hooks);
    EXPECT_TRUE(r.Completed);
    EXPECT_TRUE(r.Trusted);
    EXPECT_EQ(r.ShiftedFrom, 0);
    EXPECT_EQ(r.Attempts, 1);
    EXPECT_TRUE(ArchiveLoaded);
    EXPECT_EQ(r.Failures, 0);
    EXPECT_EQ(Model().Reads(ObjectId::ArchiveEntry), 903); // the discarded lead-in, then 902 kept
    EXPECT_TRUE(HoldsTheDevicesArchive());
    ASSERT_EQ(stored.size(), 902u);
    EXPECT_EQ(stored.front(), 0);
    EXPECT_EQ(stored.back(), 901);
    EXPECT_EQ(CurrentPage, 1);
}

// One reply that comes late, is lost or arrives spoilt, at the lead-in, in the middle or for the
// last slot: the device moved on (or not) without the read knowing. The read starts over and
// keeps a copy equal to the device's; it never keeps a shifted one as trusted.
TEST_F(Transfer, OneSpoiltExchangeStartsTheReadOver) {
    const struct {
        const char* name;
        TFault fault;
        int parameter;
    } faults[] = {
        {"late 60 ms", TFault::Delay, 60},
        {"late 100 ms", TFault::Delay, 100},
        {"request lost", TFault::NoAnswer, -1},
        {"reply lost after the device answered", TFault::CutReply, 0},
        {"cut in the header", TFault::CutReply, 10},
        {"cut in the payload", TFault::CutReply, 20},
        {"stray byte before it", TFault::StrayByte, -1},
        {"damaged header", TFault::CorruptHeader, -1},
        {"damaged payload", TFault::CorruptPayload, -1},
        {"another object's reply", TFault::OtherObject, -1},
    };
    // Requests of a read: the one that ends any earlier archive read, the lead-in, slot 1 ...
    const struct {
        const char* name;
        int request;
    } places[] = {{"lead-in", 1}, {"slot 451", 1 + 451}, {"slot 902", 1 + 902}};
    for (const auto& f : faults)
        for (const auto& p : places) {
            SCOPED_TRACE(std::string(f.name) + " at " + p.name);
            device->Faults().Clear();
            Model().RewindArchive();
            device->Faults().SetAfter(f.fault, p.request, f.parameter);
            const int injected = device->Faults().Injected(f.fault);
            const TArchiveReadResult r = ReadArchive();
            EXPECT_EQ(device->Faults().Injected(f.fault), injected + 1);
            ASSERT_TRUE(r.Completed);
            EXPECT_TRUE(r.Trusted);
            EXPECT_EQ(r.Attempts, 2);
            EXPECT_EQ(r.ShiftedFrom, 0);
            EXPECT_TRUE(r.Damaged.empty());
            EXPECT_TRUE(HoldsTheDevicesArchive());
        }
}

// When every read from the start meets a failure the last one is kept, marked as not trusted
// from the slot where it met its first.
TEST_F(Transfer, ReadThatNeverGoesCleanIsKeptButNotTrusted) {
    const struct {
        TFault fault;
        int parameter;
        int shiftedFrom; // where the failure was injected
    } cases[] = {
        {TFault::CutReply, 0, 451}, // the device moved on: from here the copy is one ahead
        {TFault::NoAnswer, -1, 451},
        {TFault::Delay, 60, 902},
        {TFault::CorruptHeader, -1, 1}, // at the lead-in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FaultName(c.fault) + std::to_string(c.shiftedFrom));
        device->Faults().Clear();
        Model().RewindArchive();
        std::vector<int> attempts;
        TArchiveReadHooks hooks;
        const bool leadIn = c.shiftedFrom == 1;
        // The lead-in is the second request of each read from the start.
        if (leadIn) device->Faults().SetAfter(c.fault, 1, c.parameter);
        hooks.Started = [&](int attempt) {
            attempts.push_back(attempt);
            if (leadIn && attempt < ArchiveReadAttempts)
                device->Faults().SetAfter(c.fault, 1, c.parameter);
        };
        hooks.Progress = [&](int position, int stored, int) {
            if (!leadIn && stored > position && stored == c.shiftedFrom - 1)
                device->Faults().SetNext(c.fault, 1, c.parameter);
        };
        const TArchiveReadResult r = ReadArchive(hooks);
        EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(r.Completed);
        EXPECT_TRUE(ArchiveLoaded);
        EXPECT_FALSE(r.Trusted);
        EXPECT_EQ(r.Attempts, 3);
        EXPECT_EQ(r.ShiftedFrom, c.shiftedFrom);
        // The lead-in's record is not kept: its failure is no failed read of a slot.
        EXPECT_EQ(r.Failures, c.shiftedFrom == 1 ? 0 : 1);
    }
}

TEST_F(Transfer, FailuresOfTheKeptReadCountUpToTheLimit) {
    // 100 failed exchanges in the last read still let it complete; the 101st abandons it. Lost
    // requests and damaged answers count alike.
    for (TFault fault : {TFault::NoAnswer, TFault::CorruptPayload})
        for (int failed : {100, 101}) {
            SCOPED_TRACE(FaultName(fault) + std::to_string(failed));
            TArchiveReadHooks hooks;
            hooks.Started = [&](int attempt) {
                device->Faults().SetNext(fault, attempt < ArchiveReadAttempts ? 1 : failed);
            };
            const TArchiveReadResult r = ReadArchive(hooks);
            EXPECT_EQ(r.Completed, failed == 100);
            EXPECT_EQ(ArchiveLoaded, failed == 100);
            EXPECT_EQ(r.Failures, failed);
            EXPECT_FALSE(r.Trusted);
            EXPECT_EQ(r.ShiftedFrom, failed == 100 ? 1 : 0);
            device->Faults().Clear();
            Model().RewindArchive();
        }
}

TEST_F(Transfer, NoDeviceAbandonsAfterThreeStartsAnd101Failures) {
    ClosePort();
    int reads = 0;
    std::vector<int> attempts;
    TArchiveReadHooks hooks;
    hooks.Started = [&](int attempt) { attempts.push_back(attempt); };
    hooks.Progress = [&](int, int, int) { ++reads; };
    ArchiveLoaded = true;
    const TArchiveReadResult r = ReadArchive(hooks);
    EXPECT_FALSE(r.Completed);
    EXPECT_FALSE(r.Trusted);
    EXPECT_FALSE(ArchiveLoaded);
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reads, 101);
}

// In the kept read a damaged answer still moved the device on: its slot is filled (with the
// record before it) and the next slot gets the next record, in step with the device; the slot is
// counted and named.
TEST_F(Transfer, DamagedAnswerInTheKeptReadKeepsTheSlotsInStep) {
    for (TFault fault : {TFault::CorruptPayload, TFault::CutReply, TFault::OtherObject}) {
        SCOPED_TRACE(FaultName(fault));
        TArchiveReadHooks hooks;
        int attempt = 0;
        hooks.Started = [&](int a) {
            attempt = a;
            if (a < ArchiveReadAttempts) device->Faults().SetNext(TFault::NoAnswer, 1);
        };
        hooks.Progress = [&](int position, int stored, int) {
            if (attempt == ArchiveReadAttempts && stored == 10 && position == 9)
                device->Faults().SetNext(fault, 1, 20);
        };
        const TArchiveReadResult r = ReadArchive(hooks);
        EXPECT_TRUE(r.Completed);
        EXPECT_FALSE(r.Trusted);
        EXPECT_EQ(r.ShiftedFrom, 11);
        EXPECT_EQ(r.Failures, 1);
        EXPECT_EQ(r.Damaged, std::vector<int>{11});
        EXPECT_EQ(ArchiveDamagedSlots, std::vector<int>{11});
        EXPECT_TRUE(IsDamagedSlot(11));
        EXPECT_TRUE(SlotIsDevices(10, 9)) << "the record before it, once more";
        EXPECT_TRUE(SlotIsDevices(11, 11));
        EXPECT_TRUE(SlotIsDevices(901, 901));
        device->Faults().Clear();
        Model().RewindArchive();
    }
}

TEST_F(Transfer, Erase) {
    CurrentPage = 2;
    PageCount = 3;
    ArchiveLoaded = true;
    ArchiveBuffer[0] = 7;
    EXPECT_TRUE(EraseArchive());
    EXPECT_EQ(Model().Commands(2), 1);
    EXPECT_EQ(Model().RecordCount(), 0u);
    EXPECT_EQ(CurrentPage, 0);
    EXPECT_EQ(PageCount, 1);
    EXPECT_TRUE(ArchiveLoaded); // the copy is untouched
    EXPECT_EQ(ArchiveBuffer[0], 7);

    CurrentPage = 2;
    PageCount = 3;
    device->Faults().SetNext(TFault::NoAnswer, 1);
    EXPECT_FALSE(EraseArchive());
    EXPECT_EQ(CurrentPage, 2);
    EXPECT_EQ(PageCount, 3);
    ArchiveBuffer[0] = 0;
}

} // namespace
