#pragma once
// The options of `history records` and `history readings`: device, period, kind, output files.
#include "ctl/CtlOptions.h"

class QCommandLineParser;

// ISO 8601 ("2026-06-15", "2026-06-15T10:00", with Z or an offset, else local time) or seconds
// since 1970; nothing for any other text.
std::optional<int64_t> ParseTimeText(const QString& text);

bool ParseHistoryOptions(const QCommandLineParser& parser, TCtlOptions& o, QString& error);
