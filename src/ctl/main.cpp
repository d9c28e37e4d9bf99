// halvexctl: the console unit's service commands for scripts, without windows or a display.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/Language.h"
#include "ctl/CtlCommands.h"

int main(int argc, char* argv[]) {
    // The report lays out text and draws pictures: fonts need a GUI application, which needs no
    // display on the offscreen platform.
    bool report = false;
    for (int i = 1; i < argc; ++i)
        report = report || std::strcmp(argv[i], "report") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (report) {
#ifndef _WIN32
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Numbers in and out are the same on every machine: "." whatever the user's locale.
    QLocale::setDefault(QLocale::c());
    LanguageIndex = 1; // messages from the shared code in English
    TCtlOptions options;
    QString error;
    if (!ParseCtlOptions(QCoreApplication::arguments(), options, error)) {
        std::fprintf(stderr, "halvexctl: %s\nTry 'halvexctl --help'.\n",
                     error.toUtf8().constData());
        return ExitUsage;
    }
    if (options.Help) {
        std::fputs(CtlUsage().toUtf8().constData(), stdout);
        return ExitOk;
    }
    if (options.Version) {
        std::fputs(CtlVersionText().toUtf8().constData(), stdout);
        return ExitOk;
    }
    return RunCtlCommand(options);
}
