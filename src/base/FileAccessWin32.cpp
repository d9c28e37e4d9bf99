// Access checks on Windows: the C library's _waccess, with the name in UTF-16 so that any name the
// file system holds is asked about as it is. It knows no execute permission (a mode asking for one
// is refused), and it finds a folder writable whenever it exists.
#include "base/FileAccess.h"

#include <cstdio>
#include <io.h>

namespace {

constexpr int WriteAccess = 2;

bool MayWrite(const QString& path) {
    return ::_waccess(reinterpret_cast<const wchar_t*>(path.utf16()), WriteAccess) == 0;
}

} // namespace

bool MayWriteFile(const QString& path) {
    return MayWrite(path);
}

bool FolderTakesFiles(const QString& folder) {
    return MayWrite(folder);
}

bool StandardErrorIsTerminal() {
    return ::_isatty(::_fileno(stderr)) != 0;
}
