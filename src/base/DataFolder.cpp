#include "base/DataFolder.h"

#include <QDir>

QString DataFolder() {
    // The XDG base directory rule: a relative XDG_DATA_HOME is invalid and ignored.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/halvex");
}

bool EnterDataFolder(QString& error) {
    const QString folder = DataFolder();
    if (!QDir().mkpath(folder)) {
        error = folder + QStringLiteral(": cannot be created");
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        error = folder + QStringLiteral(": cannot be entered");
        return false;
    }
    return true;
}
