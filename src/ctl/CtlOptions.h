#pragma once
// The command line of halvexctl: global options, one command, its own options and operands.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct TCtlOptions {
    bool Help = false;
    bool Version = false;
    uint8_t Port = 0; // --port N; 0 searches as the program's start-up does
    uint8_t Address[3] = {0x03, 0xC8, 0xFD};
    QString WireLog;
    QString Command;      // "status", "archive read" ...
    QStringList Operands; // settings set: KEY=VALUE ...; address set: target and address
    bool Json = false;    // status, settings get
    int Count = 0;        // watch: 0 runs until interrupted
    bool Header = false;  // watch: a CSV header row first
    bool Present = false; // ports: only those whose device exists
    QString CsvFile, JsonFile, GpxFile;
    bool Txt = false;
    bool AcceptErrors = false; // archive read: write CSV/JSON/GPX after an untrusted read too
    bool Yes = false;
    bool Force = false; // archive erase: also what the records store does not hold
    QString StoreFile;  // --store FILE or URL
    QString ShareUrl;   // --share URL
    bool NoStore = false;
    QString MqttUrl, MqttPasswordFile; // --mqtt URL, --mqtt-password-file FILE
    // history: which records, readings; their output files
    std::optional<uint32_t> Device;
    std::optional<int64_t> From, To; // UTC seconds
    std::optional<int> Kind;
    QString GeoJsonFile, KmlFile;
    QString EventKind; // history events --kind: one of EventKinds(), empty for all
    // documents: history records --n42/--fingerprint, spectrum --n42, report --pdf/--html
    QString N42File, PdfFile, HtmlFile, Remark;
    bool Fingerprint = false;
    std::optional<bool> English; // report --language; none: prog.ini's language
};

// `arguments` as the process got them, program name first. False with a one-line reason for a
// usage error; --help and --version need no command.
bool ParseCtlOptions(const QStringList& arguments, TCtlOptions& options, QString& error);
QString CtlUsage();
QString CtlVersionText();
