#pragma once
// The folder a program of the project works in when it is not started from a terminal (the
// desktop launcher): $XDG_DATA_HOME/halvex, by default ~/.local/share/halvex; on Windows
// %LOCALAPPDATA%\Halvex (DataFolderPosix.cpp, DataFolderWin32.cpp). Files that live in
// the current folder (prog.ini, archive.txt) then have one place, wherever the desktop starts
// programs.
#include <QString>

QString DataFolder();
// Makes the data folder, with its parents, when missing and makes it the current folder. False,
// with the reason in `error` ("<folder>: <what failed>"), when that cannot be done.
bool EnterDataFolder(QString& error);
