#pragma once
// The times an operator types for a period's ends (halvexctl's --from and --to): one parser for
// every command that takes them.
#include <QString>
#include <cstdint>
#include <optional>

// Which end of a period a time names: a date alone is the whole day, so as the end it stands for
// the next day's local midnight (the period's end is exclusive).
enum class TPeriodEnd { From, To };

// UTC seconds of `text`: a date ("2026-12-12", local), a date and time ("2026-12-12T15:00" or
// "2026-12-12 15:00:30", local), either with "Z" or an offset ("+03:00", "+0300", "+03"), or
// seconds since 1970. Nothing for any other text, nor for a local time that a summer-time change
// skips.
std::optional<int64_t> ParseTimeText(const QString& text, TPeriodEnd end);

// The forms ParseTimeText takes, for a message about a value it refused.
QString TimeFormsText();
