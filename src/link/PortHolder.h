#pragma once

#include <string>

// Who holds a serial line that would not open, so the reason can name it: the process with a
// descriptor on the line, where /proc lets this user see it.
struct TPortHolder {
    long Pid = 0; // 0: not found
    std::string Name;
};

TPortHolder FindPortHolder(const std::string& path);

// The braille display service claims USB serial adapters (CH340 and others) as braille displays
// and keeps them open. Its process is visible to every user even where its descriptors are not.
bool BrailleServiceRunning();
