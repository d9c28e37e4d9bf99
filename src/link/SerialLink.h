#pragma once
// The serial link: one port at a time, opened by number, and one blocking exchange per request.
#include "link/Link.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// An open, configured serial port (115200 8N1, raw). Implemented over a tty (TtyPort.cpp), over
// a Windows COM port (Win32Port.cpp) and, for tests, in memory over the simulator's device model.
class TSerialPort {
  public:
    virtual ~TSerialPort() = default;
    // Discards whatever waits in either direction.
    virtual void Purge() = 0;
    // Sends n bytes; returns the count sent, -1 on failure.
    virtual int Write(const uint8_t* data, int n) = 0;
    // Returns after at most timeoutMs with what arrived, up to n bytes (0 on hang-up or failure).
    virtual int Read(uint8_t* data, int n, int timeoutMs) = 0;
    virtual void Close() = 0;
    // The line is gone for good (unplugged adapter, simulator ended): only a new open helps.
    virtual bool HungUp() const { return false; }
    // Milliseconds on the clock the port's time-outs run by: the steady clock for a real line,
    // the simulated line's own time in tests.
    virtual int64_t NowMs() const;
    // How much longer than the line's own time-outs the exchange waits for the device: 0 for a
    // device behind a real line; more where the device is a program on this machine that answers
    // only once the scheduler lets it run (a pseudo-terminal).
    virtual int PeerAllowanceMs() const { return 0; }
};

// Opens port number n ("COM" + n); nullptr when it does not exist or cannot be configured.
using TPortOpener = std::function<std::unique_ptr<TSerialPort>(uint8_t n)>;
// Replaces how ports are opened (tests: the in-memory simulator); an empty opener restores the
// system's ports.
void SetPortOpener(TPortOpener opener);

TSerialPort* OpenPort(uint8_t n);
void ClosePort();
void LinkTransact(uint8_t* frame, uint16_t requestLength);

// The device answers within this time of a request; its reply then needs its length at 115200
// baud on top.
constexpr int DeviceAnswerMs = 60;
// How long after an exchange a reply of `replyBytes` may still arrive.
int LateReplyMs(int replyBytes);
// The last exchange got no intact answer: a reply of up to `replyBytes` may still come. The next
// exchange on this port waits until it no longer can and drops what came, so that a late reply
// is never taken for the next request's answer. Nothing is awaited once the port is closed.
void LinkExpectLateReply(int replyBytes);

// The system's ports, one implementation per platform, chosen by the build: TtyPort.cpp (POSIX:
// the port folder and a table of ttys, TtyPort.h) and Win32Port.cpp (Windows: \\.\COMn and
// the system's list of ports). Texts and paths are UTF-8 std::strings.
// Opens COMn as the system has it; nullptr, with LastOpenProblem telling why where there is
// something to tell, when it cannot be had.
std::unique_ptr<TSerialPort> OpenSystemPort(uint8_t n);
std::string PortDeviceName(uint8_t n); // what COMn opens; empty when the number has no port
// The system's own name for the device behind COMn (a USB adapter's "friendly name"); empty when
// the system gives none.
std::string PortDescription(uint8_t n);
// The port numbers worth listing to the operator, in ascending order.
std::vector<uint8_t> ListedPorts();
// Where port names come from, for diagnostics (--verbose).
std::string PortNamingNote();
// How COM numbers map to ports here, for the programs' usage texts (lines ending in "\n").
std::string PortNamingText();

// Why the last OpenPort failed, for the operator (e.g. "/dev/ttyUSB0: permission denied ..."), as
// UTF-8 texts in both languages; empty after a successful open or when the port simply does not
// exist. Each reason is worded in both languages; only the system's own error text, for the rare
// failures without a reason of ours, reads the same in both.
struct TOpenProblem {
    std::string Russian;
    std::string English;
    bool Empty() const { return Russian.empty() && English.empty(); }
    const std::string& In(bool english) const { return english ? English : Russian; }
};
extern TOpenProblem LastOpenProblem;

// The reasons both platforms give in the same words; `port` is the name the operator knows.
TOpenProblem PortBusyProblem(const std::string& port);
TOpenProblem NotSerialPortProblem(const std::string& port);
TOpenProblem LineSettingsProblem(const std::string& port);

// Milliseconds until `deadline`, 0 once it has passed: every wait of the link runs against one.
int MsLeft(std::chrono::steady_clock::time_point deadline);

// What the link does, for diagnostics (wire log, --verbose). Opened: after every OpenPort, with
// no bytes and n the port number (PortHandle and LastOpenProblem tell the outcome). Sent and
// Received: the bytes of each exchange; Received comes with n 0 when nothing arrived.
// Dropped: bytes read and thrown away, the rest of a damaged or too long reply or a reply that
// came too late for its exchange.
enum class TWireEvent { Opened, Sent, Received, Dropped };
using TWireTap = std::function<void(TWireEvent event, const uint8_t* data, int n)>;
void SetWireTap(TWireTap tap); // an empty tap switches it off
