#include "settings/AddressChange.h"

#include <algorithm>
#include <cstring>

#include "link/Catalogue.h"
#include "link/Frame.h"
#include "link/ObjectRequests.h"
#include "store/StoreSession.h"

static QString Hex(const uint8_t a[3]) {
    return AddressHex(uint32_t(a[0]) << 16 | uint32_t(a[1]) << 8 | a[2]);
}

uint8_t ChangeConsoleAddress(const uint8_t current[3], const uint8_t next[3]) {
    uint8_t target[3], before[3];
    std::copy(next, next + 3, target); // `next` may be a variable the write itself changes
    std::copy(current, current + 3, before);
    std::memmove(Link.DeviceAddress, current, 3);
    std::copy(target, target + 3, DeviceSettings.ConsoleAddress);
    const uint8_t result = WriteObject(Obj::ConsoleAddress);
    if (result == 1) std::copy(target, target + 3, Link.DeviceAddress);
    StoreConsoleAddressChange(before, target, result == 1);
    return result;
}

uint8_t ChangeModuleAddress(uint8_t object, uint8_t variable[3], const uint8_t next[3]) {
    const QString old = Hex(variable);
    std::memmove(variable, next, 3);
    const uint8_t result = WriteObject(object);
    StoreServiceEvent(
        "address", result == 1,
        {{QStringLiteral("target"),
          object == Obj::Module1Address ? QStringLiteral("module1") : QStringLiteral("module2")},
         {QStringLiteral("old"), old},
         {QStringLiteral("new"), Hex(variable)}});
    return result;
}
