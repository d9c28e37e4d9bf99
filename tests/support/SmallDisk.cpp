#include "tests/support/SmallDisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

TSmallDisk::TSmallDisk(int kilobytes) {
    if (!Dir.isValid()) {
        Reason = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    if (geteuid() != 0) {
        Reason = QStringLiteral("mounting a small tmpfs needs root; the full-disk cases did not "
                                "run");
        return;
    }
    const QByteArray options = QByteArray("size=") + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(Dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        Reason = QStringLiteral("mounting a small tmpfs failed (%1); the full-disk cases did not "
                                "run")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    IsMounted = true;
}

TSmallDisk::~TSmallDisk() {
    if (IsMounted) ::umount2(QFile::encodeName(Dir.path()).constData(), MNT_DETACH);
}

bool TSmallDisk::Fill() {
    const int fd = ::open(QFile::encodeName(File(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Whole pages first, then byte by byte into the last one.
    static const char block[4096] = {};
    bool failed = false;
    for (size_t size = sizeof block; size > 0 && !failed; size = size > 1 ? size / 2 : 0)
        while (true) {
            const ssize_t k = ::write(fd, block, size);
            if (k == ssize_t(size)) continue;
            if (k < 0 && errno == ENOSPC) break;
            if (k < 0) failed = true; // any other failure: give up
            break;
        }
    ::close(fd);
    return !failed;
}

void TSmallDisk::Empty() {
    QFile::remove(File(QStringLiteral("filler")));
}

bool TSmallDisk::ReadOnly() {
    return IsMounted && ::mount(nullptr, QFile::encodeName(Dir.path()).constData(), nullptr,
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
