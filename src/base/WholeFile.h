#pragma once
// Files written all at once: the operator's exports, the chart's CSV and prog.ini.
#include <QByteArray>
#include <QString>
#include <string>

// Writes through a temporary file in the same folder and a rename, so the file is either
// whole or not there (an existing one stays as it was); false with a one-line reason otherwise.
bool WriteFileWhole(const std::string& path, const std::string& content, std::string& error);

// The same for a file that is kept up to date in a folder that may take no new file (prog.ini in
// a folder the operator may not write to): there it is written in place, and put back as `old`
// when that write fails.
bool WriteFileWholeInPlace(const QString& path, const QByteArray& content, const QByteArray& old,
                           QString& error);
