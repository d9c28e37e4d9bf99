#include "settings/AddressChange.h"

#include <algorithm>
#include <cstring>

#include "base/ServiceEvents.h"
#include "link/Address.h"
#include "link/Catalogue.h"
#include "link/Frame.h"
#include "link/ObjectRequests.h"

static QString Hex(const uint8_t a[3]) {
    return QString::fromStdString(FormatAddressText(a));
}

static TAddressChange WriteConsoleAddress(const uint8_t current[3], const uint8_t next[3]) {
    uint8_t from[3], target[3];
    // Either may be a variable the write itself changes.
    std::copy(current, current + 3, from);
    std::copy(next, next + 3, target);
    std::copy(from, from + 3, Link.DeviceAddress);
    std::copy(target, target + 3, DeviceSettings.ConsoleAddress);
    if (WriteObject(Obj::ConsoleAddress) == 1) {
        std::copy(target, target + 3, Link.DeviceAddress);
        return TAddressChange::Acknowledged;
    }
    // An error reply is the unit refusing the address.
    const TReplyOutcome written = Link.LastReplyOutcome;
    if (written != TReplyOutcome::NotAnswered) return TAddressChange::NotTaken;
    // Any intact answer from the new address shows the unit there; the console battery is asked
    // because its answer changes nothing that anything else waits for.
    std::copy(target, target + 3, Link.DeviceAddress);
    ReadObject(Obj::ConsoleBattery);
    if (Link.LastReplyOutcome != TReplyOutcome::NotAnswered) {
        if (Link.StatusSink)
            Link.StatusSink("Адрес изменён (подтверждение потеряно)",
                            "Address changed (acknowledgement lost)");
        return TAddressChange::TakenUnanswered;
    }
    std::copy(from, from + 3, Link.DeviceAddress);
    return TAddressChange::NotTaken;
}

TAddressChange ChangeConsoleAddress(const uint8_t current[3], const uint8_t next[3]) {
    uint8_t from[3], target[3];
    std::copy(current, current + 3, from);
    std::copy(next, next + 3, target);
    const TAddressChange change = WriteConsoleAddress(from, target);
    const bool taken = change != TAddressChange::NotTaken;
    // The event belongs to the device at its old address; taken, the device keeps its identity
    // at the new one.
    TServiceNote note{QStringLiteral("address"),
                      taken,
                      {{QStringLiteral("target"), QStringLiteral("console")},
                       {QStringLiteral("old"), Hex(from)},
                       {QStringLiteral("new"), Hex(target)}},
                      {},
                      AddressNumber(from),
                      {}};
    if (taken) note.To = AddressNumber(target);
    AnnounceService(note);
    return change;
}

uint8_t ChangeModuleAddress(uint8_t object, uint8_t variable[3], const uint8_t next[3]) {
    const QString old = Hex(variable);
    std::memmove(variable, next, 3);
    const uint8_t result = WriteObject(object);
    AnnounceService({QStringLiteral("address"),
                     result == 1,
                     {{QStringLiteral("target"), object == Obj::Module1Address
                                                     ? QStringLiteral("module1")
                                                     : QStringLiteral("module2")},
                      {QStringLiteral("old"), old},
                      {QStringLiteral("new"), Hex(variable)}},
                     {},
                     {},
                     {}});
    return result;
}
