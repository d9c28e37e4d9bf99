// The Windows port's error codes: what the operator is told when a COM port does not open, and
// which failures of an open port count as the port lost.
#include "link/Win32Errors.h"

#include <gtest/gtest.h>

namespace {

TEST(Win32Errors, OpenFailuresGiveTheirReasonInBothLanguages) {
    struct Case {
        uint32_t error;
        const char* russian;
        const char* english;
    };
    const Case cases[] = {
        {Win32Error::FileNotFound, "", ""},
        {Win32Error::PathNotFound, "", ""},
        {Win32Error::InvalidName, "", ""},
        {Win32Error::AccessDenied, "COM12: порт занят другой программой",
         "COM12: the port is in use by another program"},
        {Win32Error::SharingViolation, "COM12: порт занят другой программой",
         "COM12: the port is in use by another program"},
        // Without a reason of ours the system's own words stand, the same in both languages.
        {Win32Error::GenFailure, "COM12: A device attached to the system is not functioning.",
         "COM12: A device attached to the system is not functioning."},
        {1450, "COM12: A device attached to the system is not functioning.",
         "COM12: A device attached to the system is not functioning."},
    };
    for (const Case& c : cases) {
        const TOpenProblem problem = Win32OpenProblem(
            "COM12", c.error, "A device attached to the system is not functioning.");
        EXPECT_EQ(problem.Russian, c.russian) << c.error;
        EXPECT_EQ(problem.English, c.english) << c.error;
        EXPECT_EQ(problem.Empty(), *c.english == '\0') << c.error;
    }
}

TEST(Win32Errors, OnlyAGoneDeviceLosesTheOpenPort) {
    for (const uint32_t error :
         {Win32Error::AccessDenied, Win32Error::NotReady, Win32Error::BadCommand,
          Win32Error::GenFailure, Win32Error::DeviceNotConnected})
        EXPECT_TRUE(Win32ErrorLosesPort(error)) << error;
    // A read that timed out or was aborted by the purge leaves the port as it was.
    for (const uint32_t error : {0u, Win32Error::OperationAborted, Win32Error::FileNotFound,
                                 Win32Error::SharingViolation, 1460u /* timeout */})
        EXPECT_FALSE(Win32ErrorLosesPort(error)) << error;
}

} // namespace
