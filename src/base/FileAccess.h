#pragma once
// What the system would allow this process with a file or a folder now, asked of the system itself
// and not read off permission bits: a read-only disk refuses even the superuser, whatever the bits
// say (FileAccessPosix.cpp, FileAccessWin32.cpp).
#include <QString>

// The file at `path` may be written. False also when it does not exist.
bool MayWriteFile(const QString& path);
// A new file may be made in `folder`: on POSIX it can be written and entered. The Windows C library
// knows no execute permission, and a folder there is refused only when it does not exist.
bool FolderTakesFiles(const QString& folder);
// Standard error goes to a terminal (a console on Windows), where a progress line may be redrawn.
bool StandardErrorIsTerminal();
