// The data folder on a POSIX desktop: the XDG base directory rule.
#include "base/DataFolder.h"

#include <QDir>

QString DataFolder() {
    // The XDG base directory rule: a relative XDG_DATA_HOME is invalid and ignored.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/halvex");
}
