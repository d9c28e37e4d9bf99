#pragma once
// Puts the program together: the windows that ui/ builds, with every subsystem's handlers
// connected. The program, the screenshots and the tests all start their windows through here.
#include <functional>

class QString;
class TForm1;
class TForm2;

// Where pushing to the share failing, and working again, is noted besides the
// port panel's tooltip (standard error with --verbose).
void SetShareNoteSink(std::function<void(const QString&)> sink);

// Connects the handlers, then starts the window as the program does: status line, the empty dose
// chart, FormCreate (language, prog.ini), both timers, and the window centred on the screen.
void WireMainWindow(TForm1& form);
void WireConnectDialog(TForm2& form);

// Creates the six windows in order, the first two wired, gives the main window the others it
// opens, and shows it.
void CreateForms();
