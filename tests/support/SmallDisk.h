#pragma once
// A small tmpfs of its own, mounted in a temporary folder for the life of the object, to see what
// the program does when the disk is full. Mounting needs root; without it Mounted() is false
// and Why() says so, for the test to skip with.
#include <QString>
#include <QTemporaryDir>

class TSmallDisk {
  public:
    explicit TSmallDisk(int kilobytes = 64);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return IsMounted; }
    const QString& Why() const { return Reason; }
    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return Dir.filePath(name); }
    // Takes the free room with a file of its own ("filler"), to the last byte the disk gives.
    bool Fill();
    // Gives the room back.
    void Empty();
    // Mounts it again read-only, as a write-protected medium.
    bool ReadOnly();

  private:
    QTemporaryDir Dir;
    bool IsMounted = false;
    QString Reason;
};
