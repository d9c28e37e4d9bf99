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
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
            delete translator;
            if (why) *why = QStringLiteral("qtbase_ru.qm not found in %1").arg(folder);
            return false;
        }
        russian = translator;
    }
    // Installing again moves it to the front; it is never installed twice.
    QCoreApplication::removeTranslator(russian);
    QCoreApplication::installTranslator(russian);
    return true;
}
