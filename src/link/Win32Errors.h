#pragma once
// What the Win32 error codes of the serial calls mean to the link. Kept apart from the calls,
// with the codes as numbers, so that the one table is built and tested on every platform.
#include "link/SerialLink.h"

#include <cstdint>
#include <string>

namespace Win32Error {
constexpr uint32_t FileNotFound = 2;
constexpr uint32_t PathNotFound = 3;
constexpr uint32_t AccessDenied = 5;
constexpr uint32_t NotReady = 21;
constexpr uint32_t BadCommand = 22;
constexpr uint32_t GenFailure = 31;
constexpr uint32_t SharingViolation = 32;
constexpr uint32_t InvalidName = 123;
constexpr uint32_t OperationAborted = 995;
constexpr uint32_t DeviceNotConnected = 1167;
} // namespace Win32Error

// CreateFileA on `port` ("COM5") failed with `error`: the reason for the operator, empty when
// there is simply no port of that number. `systemText` is the system's own wording of the error,
// for the failures without a reason of ours.
TOpenProblem Win32OpenProblem(const std::string& port, uint32_t error,
                              const std::string& systemText);

// A call on an open port failed with `error`: true when the port is gone for good (adapter
// pulled, driver stopped, the other end hung up), so that only a new open helps.
bool Win32ErrorLosesPort(uint32_t error);
