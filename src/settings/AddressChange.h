#pragma once
// Giving the console unit a new link address. The unit takes the address from a write sent to the
// address it answers at now and answers at the new one from its next request on, so the program
// must follow it.
#include <cstdint>

enum class TAddressChange : uint8_t {
    NotTaken,        // no acknowledgement, and nothing answers at the new address
    Acknowledged,    // the unit acknowledged the write
    TakenUnanswered, // the acknowledgement was lost, but the unit answers at the new address
};

// Writes ConsoleAddress holding `next` to the unit answering at `current` (DeviceAddress := current
// for the request). When the write got no answer at all the new address is asked once: the unit
// may have taken it and only the acknowledgement was lost. When the unit took it, DeviceAddress
// becomes `next`, so that the following requests reach it (and panel 0 says when the
// acknowledgement was lost); otherwise DeviceAddress stays `current`. `current` may be
// DeviceAddress itself.
TAddressChange ChangeConsoleAddress(const uint8_t current[3], const uint8_t next[3]);

// Writes a detection or battery module's address object (`object`, whose variable is `variable`)
// holding `next`; the records store learns the old and new address. WriteObject's result.
uint8_t ChangeModuleAddress(uint8_t object, uint8_t variable[3], const uint8_t next[3]);
