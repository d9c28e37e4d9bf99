#pragma once
// What the commands of halvexctl share: the output, the connection to the console unit and how
// a failure is told. The commands live by subject: CtlCommands.cpp (ports, settings, addresses,
// clock), CtlLive.cpp (status, watch), CtlArchive.cpp.
#include "archive/ArchiveText.h"
#include "archive/ArchiveTransfer.h"
#include "ctl/CtlCommands.h"
#include "link/ObjectRequests.h"
#include "link/WireLog.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

// Standard output, at once: a script reading a pipe sees each line when it is made.
void Print(const QString& text);
// A file's bytes on standard output as they are: on Windows no CR is put before each LF.
void PrintBytes(const std::string& bytes);
// One line on standard error after the tool's name.
void PrintError(const QString& text);
QString PortName(uint8_t n);

class TCtl {
  public:
    explicit TCtl(const TCtlOptions& o) : Options(o) {}
    ~TCtl() { ClosePort(); }

    int Run();

  private:
    // One line on standard error naming the port and what failed; ExitDeviceFailed.
    int Fail(const QString& what);
    // Why the last request of `what` failed, from the link's state.
    int RequestFailed(const QString& what);
    bool Read(uint8_t index) { return ReadObject(index) == 1; }
    // Opens the port given, or finds the console unit as the program's start-up does. False
    // after the failure was reported.
    bool Connect();

    int Ports();
    int Probe();
    int Status();
    int Watch();
    int ArchiveRead();
    int ArchiveErase();
    // Reads the whole archive with progress on a terminal, the device's record count first, and
    // keeps the read (KeepArchiveRead: archive.txt's lines with --txt, then the records store).
    // A read that did not complete is told, ending with `otherwise` (what the command then
    // leaves undone): its exit status; else ExitOk.
    int ReadWholeArchive(TArchiveReadResult& result, const QString& otherwise,
                         TExportLines& lines);
    int SettingsGet();
    int SettingsSet();
    int AddressGet();
    int AddressSet();
    int ClockSync();
    int ClockShow();
    // The records store's commands (CtlHistory.cpp).
    // False after saying so when --device names no device the store holds.
    bool KnownDevice();
    int HistoryDevices();
    int HistoryRecords();
    int HistoryReadings();
    int HistoryEvents();
    int DeviceLabel();
    int StoreCheck();
    int StorePush();
    int StoreStatus();
    int StoreInit();
    // The spectrum as an N42 file (CtlDocuments.cpp); the service report (CtlHistory.cpp).
    int Spectrum();
    int Report();
    int MqttForget(); // CtlMqtt.cpp
    // Opens the records store for a command that keeps or reads records, once.
    void OpenStore();
    bool StoreOpened = false;
    // Writes `content` whole to `path` ("-": standard output); false after the failure was told.
    bool WriteOutput(const QString& path, const std::string& content);

    const TCtlOptions& Options;
    uint8_t Port = 0;
    TWireLog WireLog;
};
