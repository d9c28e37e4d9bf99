#pragma once
// Address fields as the operator types them: six hexadecimal digits, most significant first.
#include <cstdint>
#include <string>

// Text of one to six hexadecimal digits read as the three bytes, most significant first
// ("03C8FD" -> 03 C8 FD, "A" -> 00 00 0A). Returns false, leaving `address` untouched, when the
// text is not such a number (more digits, "1234567", would not fit three bytes).
bool ParseAddressText(const std::string& text, uint8_t address[3]);

// The three bytes as one number, most significant first.
uint32_t AddressNumber(const uint8_t address[3]);
// The console address the link talks to now (Link.DeviceAddress), as one number.
uint32_t LinkAddress();

// The three bytes as six upper-case hexadecimal digits, leading zeros kept.
std::string FormatAddressText(const uint8_t address[3]);

// The message for a text ParseAddressText refused: "'0x…' is not a valid integer value".
std::string InvalidIntegerMessage(const std::string& text);
