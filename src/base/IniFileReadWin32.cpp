#include "base/IniFile.h"

#include <QFile>
#include <QFileInfo>

// Windows has no FIFOs or endless devices among the files of a folder; a regular file of at most
// the limit is all that is read.
std::optional<QByteArray> IniReadFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > IniFileLimit) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // One byte over the limit tells a file that grew since it was looked at.
    const QByteArray data = file.read(IniFileLimit + 1);
    if (file.error() != QFileDevice::NoError || data.size() > IniFileLimit) return std::nullopt;
    return data;
}
