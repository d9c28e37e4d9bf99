#include "ui/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool UseQtTexts(int languageIndex, QString* why) {
    static QTranslator* russian = nullptr;
    if (languageIndex != 0) {
        if (russian) QCoreApplication::removeTranslator(russian);
        return true;
    }
    if (!russian) {
        auto* translator = new QTranslator(qApp);
        // Beside the program where it carries its own (the Windows build's translations\),
        // else where the system's Qt keeps them.
        const QStringList folders = {QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/translations"),
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
        for (const QString& folder : folders) {
            if (translator->load(QStringLiteral("qtbase_ru"), folder)) {
                russian = translator;
                break;
            }
        }
        if (!russian) {
            delete translator;
            if (why) *why = QStringLiteral("qtbase_ru.qm not found in %1").arg(folders.join(", "));
            return false;
        }
    }
    // Installing again moves it to the front; it is never installed twice.
    QCoreApplication::removeTranslator(russian);
    QCoreApplication::installTranslator(russian);
    return true;
}
