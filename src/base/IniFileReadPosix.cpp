#include "base/IniFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QByteArray> IniReadFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Only a regular file is read: a FIFO would block the program before its first window and a
    // device such as /dev/zero would never end. The type is checked before opening, since opening
    // some devices already acts on them, and again on what was opened, in case it was swapped.
    struct stat st;
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > IniFileLimit)
        return std::nullopt;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray data;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // One byte over the limit tells a file that grew since it was looked at.
        data.resize(IniFileLimit + 1);
        qsizetype got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            got += n;
        }
        data.resize(got);
        ok = ok && got <= IniFileLimit;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return data;
}
