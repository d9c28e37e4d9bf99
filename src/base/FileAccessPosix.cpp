// Access checks on a POSIX system: access(), which answers for the process's real ids as the
// file system (read-only mounts included) sees them.
#include "base/FileAccess.h"

#include <QFile>
#include <unistd.h>

bool MayWriteFile(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool FolderTakesFiles(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
