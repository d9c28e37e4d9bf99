// COMn on a POSIX system: the port folder's link, else a built-in table of ttys.
#include "link/LinkOwner.h"
#include "link/TtyPort.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// $HOME with the slashes tidied, "/" without one.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "/";
    std::string path = std::filesystem::path(home).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string Folder;

} // namespace

std::unique_ptr<TSerialPort> OpenSystemPort(uint8_t n) {
    // A simulator killed outright leaves its link to a pseudo-terminal number that someone's new
    // terminal may get; opening it would talk to that terminal.
    const std::string entry = PortFolderEntry(n);
    if (LinkOwnerState(entry) == TLinkOwnerState::Gone) {
        LastOpenProblem = {entry + ": оставлен завершившимся симулятором; не открыт",
                           entry + ": left behind by a simulator that has ended; not opened"};
        return nullptr;
    }
    const std::string path = PortDeviceName(n);
    if (path.empty()) return nullptr;
    return OpenTtyPort(path);
}

std::string DefaultPortFolder() {
    // The XDG base directory rule: a relative XDG_DATA_HOME is invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string data = xdg ? xdg : "";
    if (data.empty() || data.front() != '/') data = HomeFolder() + "/.local/share";
    return data + "/halvex/ports";
}

void SetPortFolder(const std::string& folder) {
    Folder = folder;
}

std::string PortFolder() {
    return Folder.empty() ? DefaultPortFolder() : Folder;
}

std::string PortFolderEntry(uint8_t n) {
    return PortFolder() + "/COM" + std::to_string(n);
}

std::string PortDeviceName(uint8_t n) {
    const std::string entry = PortFolderEntry(n);
    std::error_code error;
    if (std::filesystem::exists(entry, error)) return entry;
    struct Range {
        int first;
        const char* prefix;
    };
    static const Range table[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
    for (const Range& r : table)
        if (n >= r.first && n < r.first + 32) return r.prefix + std::to_string(n - r.first);
    return {};
}

// A tty has no name of its own beyond its path; the port list shows where a link points.
std::string PortDescription(uint8_t) {
    return {};
}

std::vector<uint8_t> ListedPorts() {
    std::vector<uint8_t> numbers;
    for (int n = 1; n <= 255; ++n)
        if (!PortDeviceName(static_cast<uint8_t>(n)).empty())
            numbers.push_back(static_cast<uint8_t>(n));
    return numbers;
}

std::string PortNamingNote() {
    return "port folder " + PortFolder();
}

std::string PortNamingText() {
    return "Serial ports: COMn is the link COMn in $XDG_DATA_HOME/halvex/ports (by default\n"
           "~/.local/share/halvex/ports), else /dev/ttyS, ttyUSB or ttyACM by number.\n";
}
