#pragma once
// Serial-port lock files as terminal programs and other serial tools keep them: /run/lock (else
// /var/lock), LCK.. + the device's path below /dev/ with "/" as "_", holding the holder's process
// id as ten characters right-aligned and a line feed. Unlike the exclusive flag and flock, they
// keep out a program that runs as root.
#include <string>

// The lock name for the device a port path resolves to (links followed): /dev/ttyUSB0 gives
// "LCK..ttyUSB0", /dev/pts/3 "LCK..pts_3".
std::string LockFileName(const std::string& portPath);
// /run/lock, else /var/lock; empty when neither is a directory.
std::string LockFolder();

// Who holds a device's lock file: a live program other than this one, or a file of no form this
// program reads, which is left alone (its holder cannot be known, nor that it is gone).
struct TLockHolder {
    long Pid = 0;            // the live holder's process id
    std::string UnknownForm; // else the path of a lock file whose content is no process id
    bool Held() const { return Pid > 0 || !UnknownForm.empty(); }
};

// The holder of the device's lock file; nobody when there is none. A process id is read in
// either convention, as text or as a binary 4-byte number. A lock left by a process that is gone
// is removed on the way.
TLockHolder LockHolder(const std::string& portPath);

// The lock file this process holds on one device; released when it goes.
class TPortLock {
  public:
    TPortLock() = default;
    ~TPortLock() { Release(); }
    TPortLock(const TPortLock&) = delete;
    TPortLock& operator=(const TPortLock&) = delete;

    // Writes the lock for the device. Returns the holder when there is one (nothing taken), else
    // nobody: taken, or no lock folder can be written, in which case the port goes without one
    // (flock still keeps out a second copy of this program).
    TLockHolder Take(const std::string& portPath);
    // Removes the file, if it still names this process.
    void Release();

  private:
    std::string Path_;
};
