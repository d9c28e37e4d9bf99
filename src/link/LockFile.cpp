#include "link/LockFile.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

std::string LockPath(const std::string& portPath) {
    const std::string folder = LockFolder();
    if (folder.empty()) return {};
    return folder + '/' + LockFileName(portPath);
}

// What a lock file holds.
struct TLockContent {
    bool Readable = false; // the file could be read (it may be gone meanwhile)
    long Pid = 0;          // the process id, when the content is one
};

// Ten characters right-aligned and a line feed, as written today (a number first, whatever follows
// it after a space), or the older binary form: the process id as a native 4-byte integer.
// Anything else is of no known form.
TLockContent ReadLock(const std::string& path) {
    TLockContent content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return content;
    char text[64] = {};
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n < 0) return content;
    content.Readable = true;
    const size_t size = size_t(n);
    size_t at = 0;
    while (at < size && text[at] == ' ')
        ++at;
    const size_t digits = at;
    long pid = 0;
    while (at < size && std::isdigit(static_cast<unsigned char>(text[at])) && pid < 1000000000L)
        pid = pid * 10 + (text[at++] - '0');
    // Some tools write more after the number (a name, a user): the number is what counts.
    const bool number =
        at > digits && (at == size || std::isspace(static_cast<unsigned char>(text[at])));
    if (number) {
        content.Pid = pid;
    } else if (size == sizeof(int32_t)) {
        int32_t binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        content.Pid = binary;
    }
    if (content.Pid <= 0) content.Pid = 0;
    return content;
}

bool ProcessAlive(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The holder of the lock at `path`: a live process, or the path itself when its content is of no
// known form. A lock whose holder is gone is removed; one with this process's id too.
TLockHolder CheckLock(const std::string& path) {
    TLockHolder holder;
    if (path.empty() || ::access(path.c_str(), F_OK) != 0) return holder;
    const TLockContent content = ReadLock(path);
    if (!content.Readable) return holder;
    if (content.Pid == 0) {
        holder.UnknownForm = path;
        return holder;
    }
    if (content.Pid != ::getpid() && ProcessAlive(content.Pid)) {
        holder.Pid = content.Pid;
        return holder;
    }
    ::unlink(path.c_str());
    return holder;
}

} // namespace

std::string LockFileName(const std::string& portPath) {
    std::error_code error;
    std::string device = std::filesystem::canonical(portPath, error).string();
    if (error || device.empty()) device = portPath;
    const std::string dev = "/dev/";
    if (device.compare(0, dev.size(), dev) == 0)
        device.erase(0, dev.size());
    else if (const size_t slash = device.rfind('/'); slash != std::string::npos)
        device.erase(0, slash + 1);
    for (char& c : device)
        if (c == '/') c = '_';
    return "LCK.." + device;
}

std::string LockFolder() {
    for (const char* folder : {"/run/lock", "/var/lock"}) {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) return folder;
    }
    return {};
}

TLockHolder LockHolder(const std::string& portPath) {
    return CheckLock(LockPath(portPath));
}

TLockHolder TPortLock::Take(const std::string& portPath) {
    Release();
    const std::string path = LockPath(portPath);
    if (path.empty()) return {};
    // Twice: the first try may meet a lock left over, which CheckLock removes.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char text[16];
            const int n =
                std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
            const bool written = ::write(fd, text, static_cast<size_t>(n)) == n;
            ::close(fd);
            if (!written) {
                ::unlink(path.c_str());
                return {};
            }
            Path_ = path;
            return {};
        }
        if (errno != EEXIST) return {};
        if (const TLockHolder holder = CheckLock(path); holder.Held()) return holder;
    }
    return {};
}

void TPortLock::Release() {
    if (Path_.empty()) return;
    if (ReadLock(Path_).Pid == ::getpid()) ::unlink(Path_.c_str());
    Path_.clear();
}
