#pragma once
// The options of `history records`, `history readings` and `history events`: device, period,
// kind, output files.
#include "ctl/CtlOptions.h"

class QCommandLineParser;

// --device, --from and --to, for every history command that takes them.
void DefinePeriodOptions(QCommandLineParser& parser);

bool ParseHistoryOptions(const QCommandLineParser& parser, TCtlOptions& o, QString& error);

// A console address as halvexctl takes one (`what` names where it was given in the message).
bool ParseDeviceText(const QString& text, const QString& what, uint32_t& device, QString& error);
