#pragma once
// Requests to end the program that come from outside its windows, handed to the event loop:
// SIGINT, SIGTERM and SIGHUP on a POSIX system; Ctrl+C, Ctrl+Break and the console's closing on
// Windows (where a close message to the window needs nothing of this). The build picks the file.
#include <QString>
#include <functional>

// `close` runs on the event loop with what came ("signal 15").
void CloseOnSignals(std::function<void(const QString& what)> close);
