#include "store/StoreChoice.h"

#include "base/DataFolder.h"
#include "base/IniFile.h"
#include "store/Store.h"

QString DefaultStorePath() {
    return DataFolder() + QStringLiteral("/records.sqlite");
}

QString ChosenStorePath(const TStoreChoice& choice) {
    if (choice.Off) return QString();
    if (!choice.File.isEmpty()) return choice.File;
    const QString env = qEnvironmentVariable("HALVEX_STORE");
    return env.isEmpty() ? DefaultStorePath() : env;
}

QString ChosenShare(const TStoreChoice& choice) {
    if (choice.Off) return QString();
    return choice.Share.isEmpty() ? qEnvironmentVariable("HALVEX_SHARE") : choice.Share;
}

TStoreChoice WithIniShare(TStoreChoice choice, const QString& iniPath, QString& note) {
    if (choice.Off || !ChosenShare(choice).isEmpty()) return choice;
    const QString url = IniReadString(iniPath, QStringLiteral("Halvex"), QStringLiteral("Share"))
                            .value_or(QString())
                            .trimmed();
    if (url.isEmpty()) return choice;
    if (AddressHasPassword(url))
        note = iniPath + QStringLiteral(": Share=: ") + PasswordInAddressProblem(url).English +
               QStringLiteral(" Nothing is pushed.");
    else if (!IsPostgresAddress(url))
        note = QStringLiteral("%1: Share=%2 is not a postgresql:// address; nothing is pushed")
                   .arg(iniPath, MaskedAddress(url));
    else
        choice.Share = url;
    return choice;
}

// Where the store and the server's password are found by default, as the system names them.
#ifdef Q_OS_WIN
#define HALVEX_STORE_SHOWN "%LOCALAPPDATA%\\Halvex\\records.sqlite"
#define HALVEX_PGPASS_SHOWN "%APPDATA%\\postgresql\\pgpass.conf"
#else
#define HALVEX_STORE_SHOWN "$XDG_DATA_HOME/halvex/records.sqlite"
#define HALVEX_PGPASS_SHOWN "~/.pgpass"
#endif

const char* StoreOptionHelp() {
    return StoreBuilt()
               ? "Keep the records store in FILE, or on a PostgreSQL server at "
                 "postgresql://USER@HOST:PORT/DB (default: HALVEX_STORE, else " HALVEX_STORE_SHOWN
                 ")."
               : "Ignored: this build keeps no records store.";
}

const char* ShareOptionHelp() {
    return StoreBuilt() ? "Push the records store to the department's PostgreSQL server at URL "
                          "(postgresql://USER@HOST:PORT/DB; the password from PGPASSFILE "
                          "or " HALVEX_PGPASS_SHOWN "; default: HALVEX_SHARE)."
                        : "Ignored: this build keeps no records store.";
}
