// The data folder on Windows: the operator's local application data (%LOCALAPPDATA%\Halvex),
// which stays on this computer and is not copied with a roaming profile.
#include "base/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

QString DataFolder() {
    QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (local.isEmpty()) local = QDir::homePath() + QStringLiteral("/AppData/Local");
    return local + QStringLiteral("/Halvex");
}
