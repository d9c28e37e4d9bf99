#include "archive/ArchiveText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool AppendExportLine(const DecodedRecord& record) {
    const std::string line = ExportLine(record);
    const int fd = ::open(ExportFileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat before {};
    const bool sized = fstat(fd, &before) == 0;
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t k = ::write(fd, line.data() + done, line.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        done += size_t(k);
    }
    const bool whole = done == line.size();
    // Half a line would run into the next one: the file goes back to where the line began.
    if (!whole && done > 0 && sized) (void)ftruncate(fd, before.st_size);
    return ::close(fd) == 0 && whole;
}
