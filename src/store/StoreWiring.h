#pragma once
// The records store subscribes to what the other subsystems announce: archive reads (it is
// their keeper and the erase guard), service events, polling and the port's loss.
// The main window and OpenRunStore wire it; wiring it again changes nothing.
void WireStore();
