#pragma once
// The serial port on a POSIX system: a tty opened raw at 115200 8N1, held against other programs
// (flock, the exclusive flag, a terminal program's lock file) and read and written against
// deadlines with poll. Windows has its own in Win32Port.cpp; the build picks one.
#include "link/SerialLink.h"

#include <memory>
#include <string>

// Opens the tty at `path`; nullptr, with LastOpenProblem telling why where there is something to
// tell, when it cannot be had.
std::unique_ptr<TSerialPort> OpenTtyPort(const std::string& path);

// Port naming here: COMn is the link COMn in the port folder, else /dev/ttyS, ttyUSB, ttyACM.
// The port folder is $XDG_DATA_HOME/halvex/ports, by default ~/.local/share/halvex/ports.
std::string DefaultPortFolder();
void SetPortFolder(const std::string& folder); // tests use a temporary folder
std::string PortFolder();
std::string PortFolderEntry(uint8_t n); // where COMn's link goes, whether there is one or not
