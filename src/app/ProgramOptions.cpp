#include "app/ProgramOptions.h"
#include "publish/MqttAddress.h"

#include "store/StoreRun.h"

#include <QCommandLineParser>

#include "link/SerialLink.h"

namespace {

// Options QGuiApplication and QApplication take themselves; listed so that the parser lets them
// through (hidden from --help). The first group takes a value.
const char* const QtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",       "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",        "stylesheet",
    "display",     "geometry",           "title",         "qmljsdebugger"};
const char* const QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void DefineOptions(QCommandLineParser& parser) {
    // "-platform offscreen" is one option, as Qt reads it, not eight short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Service program for the dosimeter system: live dose rate, settings, archive, spectrum "
        "and batteries of the console unit on a serial port."));
    // Not addHelpOption(): its --help-all lists Qt's options, which are not known here.
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and exit.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("port"),
        QStringLiteral("Probe only COMN (1..255) at start-up instead of searching all ports."),
        QStringLiteral("N")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("language"),
        QStringLiteral("Language of this run: ru or en. prog.ini keeps its language unless one "
                       "is chosen in the menu."),
        QStringLiteral("ru|en")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("wire-log"),
        QStringLiteral("Append every exchange with the console unit to FILE: time, direction and "
                       "the bytes in hex."),
        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("screenshots"),
        QStringLiteral("Once the main window has shown for ten seconds, write a PNG of it with "
                       "each of its five tabs into FOLDER, then of the history window's pages "
                       "and of the save dialog, then carry on."),
        QStringLiteral("FOLDER")));
    parser.addOption(QCommandLineOption(QStringLiteral("verbose"),
                                        QStringLiteral("Diagnostics on standard error.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("data-folder"),
        QStringLiteral("Keep prog.ini and archive.txt in $XDG_DATA_HOME/halvex (by default "
                       "~/.local/share/halvex) instead of the current folder; the desktop "
                       "launcher starts the program so.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("store"), QString::fromLatin1(StoreOptionHelp()), QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("share"), QString::fromLatin1(ShareOptionHelp()), QStringLiteral("URL")));
    parser.addOption(QCommandLineOption(QStringLiteral("no-store"),
                                        QStringLiteral("Keep no records of this run in the "
                                                       "records store.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("mqtt"), QString::fromLatin1(MqttOptionHelp()), QStringLiteral("URL")));
    parser.addOption(QCommandLineOption(QStringLiteral("mqtt-password-file"),
                                        QString::fromLatin1(MqttPasswordOptionHelp()),
                                        QStringLiteral("FILE")));
    auto hidden = [&](const char* name, bool value) {
        QCommandLineOption o(QString::fromLatin1(name), QString(),
                             value ? QStringLiteral("value") : QString());
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    };
    for (const char* name : QtValueOptions)
        hidden(name, true);
    for (const char* name : QtFlagOptions)
        hidden(name, false);
}

} // namespace

bool ParseProgramOptions(const QStringList& arguments, TProgramOptions& options, QString& error) {
    QCommandLineParser parser;
    DefineOptions(parser);
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments()[0]);
        return false;
    }
    TProgramOptions o;
    o.Help = parser.isSet(QStringLiteral("help"));
    o.Version = parser.isSet(QStringLiteral("version"));
    o.Verbose = parser.isSet(QStringLiteral("verbose"));
    o.DataFolder = parser.isSet(QStringLiteral("data-folder"));
    if (parser.isSet(QStringLiteral("port")) &&
        !ParsePortOption(parser.values(QStringLiteral("port")).last(), o.Port, error))
        return false;
    if (parser.isSet(QStringLiteral("language"))) {
        const QString v = parser.values(QStringLiteral("language")).last().toLower();
        if (v == QLatin1String("ru"))
            o.Language = 0;
        else if (v == QLatin1String("en"))
            o.Language = 1;
        else {
            error = QStringLiteral("--language takes ru or en, not '%1'.").arg(v);
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("wire-log"))) {
        o.WireLog = parser.values(QStringLiteral("wire-log")).last();
        if (o.WireLog.isEmpty()) {
            error = QStringLiteral("--wire-log needs a file name.");
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("screenshots"))) {
        o.Screenshots = parser.values(QStringLiteral("screenshots")).last();
        if (o.Screenshots.isEmpty()) {
            error = QStringLiteral("--screenshots needs a folder.");
            return false;
        }
    }
    o.Store.Off = parser.isSet(QStringLiteral("no-store"));
    if (parser.isSet(QStringLiteral("store"))) {
        o.Store.File = parser.values(QStringLiteral("store")).last();
        if (o.Store.File.isEmpty() || o.Store.Off) {
            error = o.Store.Off ? QStringLiteral("--store and --no-store exclude each other.")
                                : QStringLiteral("--store needs a file name.");
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("share"))) {
        o.Store.Share = parser.values(QStringLiteral("share")).last();
        if (o.Store.Off || !IsPostgresAddress(o.Store.Share)) {
            error = o.Store.Off ? QStringLiteral("--share and --no-store exclude each other.")
                                : QStringLiteral("--share takes a postgresql:// address, not "
                                                 "'%1'.")
                                      .arg(MaskedAddress(o.Store.Share));
            return false;
        }
    }
    for (const auto& [name, value] : {std::pair("mqtt", &o.Mqtt.Url),
                                      std::pair("mqtt-password-file", &o.Mqtt.PasswordFile)})
        if (parser.isSet(QLatin1String(name))) {
            *value = parser.values(QLatin1String(name)).last();
            if (value->isEmpty()) {
                error = QStringLiteral("--%1 needs a value.").arg(QLatin1String(name));
                return false;
            }
        }
    TMqttTarget target;
    if (!o.Mqtt.Url.isEmpty() && !ParseMqttAddress(o.Mqtt.Url, target, error)) {
        error = QStringLiteral("--mqtt: ") + error;
        return false;
    }
    options = o;
    return true;
}

bool ParsePortOption(const QString& text, uint8_t& port, QString& error) {
    bool ok = false;
    const uint n = text.toUInt(&ok);
    if (!ok || n < 1 || n > 255) {
        error = QStringLiteral("--port: '%1' is not a port number 1..255.").arg(text);
        return false;
    }
    port = static_cast<uint8_t>(n);
    return true;
}

QString ProgramUsage() {
    QCommandLineParser parser;
    DefineOptions(parser);
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("halvex"));
    text +=
        QStringLiteral("\nQt's own options (-platform NAME, -style NAME ...) are also accepted.\n");
    return text + PortNamingHelp();
}

QString PortNamingHelp() {
    return QString::fromStdString(PortNamingText());
}

QString ProgramVersionText() {
    return QStringLiteral("halvex %1\n").arg(QStringLiteral(HALVEX_VERSION));
}
