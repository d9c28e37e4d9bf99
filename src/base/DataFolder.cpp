#include "base/DataFolder.h"

#include <QDir>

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
