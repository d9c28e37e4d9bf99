#include "link/PortHolder.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Runs f(pid) for every process but this one; stops when f returns true.
template <class F> bool ForEachProcess(F f) {
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool stopped = false;
    const long self = static_cast<long>(getpid());
    while (dirent* e = readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        const long pid = std::strtol(e->d_name, nullptr, 10);
        if (pid == self) continue;
        if ((stopped = f(pid))) break;
    }
    closedir(proc);
    return stopped;
}

std::string ProcessName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool HasOpen(long pid, const std::string& target) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = opendir(folder.c_str()); // another user's descriptors stay closed to us
    if (!fds) return false;
    bool found = false;
    char link[PATH_MAX];
    while (dirent* e = readdir(fds)) {
        if (e->d_name[0] == '.') continue;
        const std::string fd = folder + '/' + e->d_name;
        const ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
        if (n > 0 && target.compare(0, std::string::npos, link, static_cast<size_t>(n)) == 0) {
            found = true;
            break;
        }
    }
    closedir(fds);
    return found;
}

} // namespace

TPortHolder FindPortHolder(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return {};
    const std::string target = resolved;
    TPortHolder holder;
    ForEachProcess([&](long pid) {
        if (!HasOpen(pid, target)) return false;
        holder = {pid, ProcessName(pid)};
        return true;
    });
    return holder;
}

bool BrailleServiceRunning() {
    return ForEachProcess([](long pid) { return ProcessName(pid) == "brltty"; });
}
