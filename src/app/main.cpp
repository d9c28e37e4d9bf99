#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "alarm/AlarmView.h"
#include "app/ProgramOptions.h"
#include "app/ScreenshotRun.h"
#include "app/Wiring.h"
#include "base/DataFolder.h"
#include "base/EndSignals.h"
#include "base/Language.h"
#include "connection/Startup.h"
#include "link/SerialLink.h"
#include "link/WireLog.h"
#include "publish/PublishSession.h"
#include "store/StoreRun.h"
#include "ui/Forms.h"
#include "ui/LanguageSwitch.h"
#include "ui/Widgets.h"

namespace {

// An exception thrown by a handler is shown to the operator and the program carries on, as the
// event loop would have it; nothing the device or a file sends may end the run this way.
class THalvexApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            Report(QString());
        }
        return false;
    }

    static void Report(const QString& text) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Halvex"), text);
    }
};

bool Verbose = false;

void Note(const QString& text) {
    if (Verbose) std::fprintf(stderr, "halvex: %s\n", text.toLocal8Bit().constData());
}

// Whether Qt will find somewhere to show the windows: a platform named on the command line or in
// QT_QPA_PLATFORM, or an X11 or Wayland display.
bool HasDisplay(const QStringList& arguments) {
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return true;
    }
    return arguments.contains(QStringLiteral("-platform")) ||
           arguments.contains(QStringLiteral("--platform"));
}

// A store problem shows in the status bar; the first one also in a message box.
void OpenWindowStore(const TStoreChoice& choice) {
    SetStoreProblemSink([](const TProblem& problem) {
        static bool told = false;
        const QString& text = problem.Text(LanguageIndex == 1);
        Note(problem.English);
        Form1->StatusBar1->SetPanelText(0, text);
        if (!told) ShowMessage(text);
        told = true;
    });
    SetShareNoteSink(Note);
    OpenRunStore(choice);
}

} // namespace

int main(int argc, char** argv) {
    // Read before the application object exists: it would need a display, and --help must not.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    TProgramOptions options;
    QString error;
    if (!ParseProgramOptions(arguments, options, error)) {
        std::fprintf(stderr, "halvex: %s Try 'halvex --help'.\n", error.toLocal8Bit().constData());
        return 2;
    }
    if (options.Help) {
        std::fputs(ProgramUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.Version) {
        std::fputs(ProgramVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    Verbose = options.Verbose;
    static TWireLog wireLog;
    std::string wireLogError;
    if (!options.WireLog.isEmpty() && !wireLog.Open(options.WireLog.toStdString(), wireLogError)) {
        std::fprintf(stderr, "halvex: --wire-log: %s\n", wireLogError.c_str());
        return 2;
    }
    if (wireLog.IsOpen() || Verbose)
        SetWireTap([](TWireEvent event, const uint8_t* data, int n) {
            wireLog.Record(event, data, n, LanguageIndex == 1);
            // Standard error gets the ports, not every exchange of the polling cycle.
            if (Verbose && event == TWireEvent::Opened) {
                if (Link.PortHandle)
                    Note(QStringLiteral("COM%1 (%2) opened")
                             .arg(n)
                             .arg(QString::fromStdString(PortDeviceName(n))));
                else if (!LastOpenProblem.Empty())
                    Note(QStringLiteral("COM%1: %2").arg(n).arg(OpenProblemText()));
            }
        });
    // After the wire log, whose name is meant from where the command was given.
    QString folderError;
    if (options.DataFolder && !EnterDataFolder(folderError)) {
        std::fprintf(stderr, "halvex: --data-folder: %s\n", folderError.toLocal8Bit().constData());
        return 1;
    }
    StartupPort = options.Port;
    RunLanguage = options.Language;

    // Started from a text console Qt would abort with a core dump; one line says what to do.
    if (!HasDisplay(arguments)) {
        std::fputs("halvex: no display (set DISPLAY or WAYLAND_DISPLAY, or use -platform "
                   "offscreen)\n",
                   stderr);
        return 2;
    }
    THalvexApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvex"));
    QApplication::setApplicationVersion(QStringLiteral(HALVEX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(HALVEX_APP_ID));
    // The run ends only through the main window's close handler; closing the splash windows
    // while the main window is hidden must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    Note(QStringLiteral("version %1, %2, prog.ini %3")
             .arg(QStringLiteral(HALVEX_VERSION), QString::fromStdString(PortNamingNote()),
                  LanguageFilePath()));
    SetAlarmNoteSink(Note);
    CreateForms();
    QString shareNote;
    OpenWindowStore(WithIniShare(options.Store, LanguageFilePath(), shareNote));
    // An administrator's mistake, not the operator's: standard error, not a message box.
    if (!shareNote.isEmpty())
        std::fprintf(stderr, "halvex: %s\n", shareNote.toLocal8Bit().constData());
    QString mqttProblem;
    if (!OpenRunPublisher(WithIniMqtt(options.Mqtt, LanguageFilePath()), mqttProblem))
        std::fprintf(stderr, "halvex: MQTT: %s\n", mqttProblem.toLocal8Bit().constData());
    // SIGINT, SIGTERM and SIGHUP close the main window as the operator would, so that prog.ini is
    // written and the port released. Nobody is at the screen to answer a message box then:
    // problems go to standard error.
    CloseOnSignals([](const QString& what) {
        Note(what + QStringLiteral(" received; closing"));
        SetMessageSink([](const QString& text) {
            std::fprintf(stderr, "halvex: %s\n", text.toLocal8Bit().constData());
        });
        // Also while the splash hides it: a hidden window gets its close event all the same.
        Form1->close();
    });
    if (!options.Screenshots.isEmpty()) TakeScreenshotsWhenShown(options.Screenshots);
    Note(QStringLiteral("main window created; SIGINT, SIGTERM and SIGHUP close it"));
    try {
        THalvexApplication::exec();
    } catch (const std::exception& e) {
        THalvexApplication::Report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        THalvexApplication::Report(QString());
    }
    // Archive records the broker has not taken wait in the store for the next run.
    CloseRunPublisher(2000);
    SetPublishSink({});
    // What is not pushed yet goes with the next run: closing never waits for the server.
    CloseRunStore(false);
    SetShareSink({});
    return 0;
}
