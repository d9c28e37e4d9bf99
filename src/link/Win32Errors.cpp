#include "link/Win32Errors.h"

TOpenProblem Win32OpenProblem(const std::string& port, uint32_t error,
                              const std::string& systemText) {
    switch (error) {
    case Win32Error::FileNotFound:
    case Win32Error::PathNotFound:
    case Win32Error::InvalidName:
        return {}; // no such port: not worth a message
    case Win32Error::AccessDenied:
    case Win32Error::SharingViolation:
        // A COM port opens for one program at a time; the next one is refused with these.
        return PortBusyProblem(port);
    default: {
        const std::string system = port + ": " + systemText; // the system's own wording
        return {system, system};
    }
    }
}

bool Win32ErrorLosesPort(uint32_t error) {
    switch (error) {
    // Access denied cannot come from our own open handle's rights: after the open it is what a
    // removed USB adapter's driver answers.
    case Win32Error::AccessDenied:
    case Win32Error::NotReady:
    case Win32Error::BadCommand:
    case Win32Error::GenFailure:
    case Win32Error::DeviceNotConnected:
        return true;
    default:
        return false;
    }
}
