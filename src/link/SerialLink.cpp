#include "link/SerialLink.h"

#include "link/Frame.h"

#include <algorithm>
#include <chrono>
#include <vector>

TLink Link;
TOpenProblem LastOpenProblem;

int MsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

TOpenProblem PortBusyProblem(const std::string& port) {
    return {port + ": порт занят другой программой",
            port + ": the port is in use by another program"};
}

TOpenProblem NotSerialPortProblem(const std::string& port) {
    return {port + " не является последовательным портом", port + " is not a serial port"};
}

TOpenProblem LineSettingsProblem(const std::string& port) {
    return {port + ": не удаётся установить параметры линии 115200 8N1",
            port + ": the line settings 115200 8N1 cannot be applied"};
}

int64_t TSerialPort::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int LateReplyMs(int replyBytes) {
    // 10 bits a byte on the line, rounded up.
    return DeviceAnswerMs + (replyBytes * 10 * 1000 + 115199) / 115200;
}

void LinkExpectLateReply(int replyBytes) {
    if (Link.PortHandle)
        Link.QuietAtMs =
            Link.PortHandle->NowMs() + LateReplyMs(replyBytes) + Link.PortHandle->PeerAllowanceMs();
}

namespace {

using Clock = std::chrono::steady_clock;

TPortOpener Opener;
std::unique_ptr<TSerialPort> OpenPortObject;
TWireTap WireTap;

} // namespace

void SetPortOpener(TPortOpener opener) {
    Opener = std::move(opener);
}

void ClosePort() {
    if (OpenPortObject) OpenPortObject->Close();
    OpenPortObject.reset();
    Link.PortHandle = nullptr;
    Link.QuietAtMs = -1;
}

TSerialPort* OpenPort(uint8_t n) {
    ClosePort();
    LastOpenProblem = {};
    OpenPortObject = Opener ? Opener(n) : OpenSystemPort(n);
    Link.PortHandle = OpenPortObject.get();
    if (WireTap) WireTap(TWireEvent::Opened, nullptr, n);
    return Link.PortHandle;
}

void SetWireTap(TWireTap tap) {
    WireTap = std::move(tap);
}

namespace {

// A port implementation that claims more than was asked for must not move ReplyLength past the
// buffer.
int ReadInto(uint8_t* at, int n) {
    const int got = Link.PortHandle->Read(at, n, 30 + n + Link.PortHandle->PeerAllowanceMs());
    return got < 0 ? 0 : std::min(got, n);
}

// The rest of a reply that was not read whole (too long for the buffer, or behind a damaged
// header) may still be on its way when the next exchange purges, and would then be read as that
// exchange's header: wait until the line has been quiet for 10 ms, for at most 0.6 s. Whatever
// comes later is dropped by the next purge.
// `dropped` gets what was read, for the wire log.
void DrainLine(std::vector<uint8_t>& dropped) {
    uint8_t scratch[512];
    const auto end = Clock::now() + std::chrono::milliseconds(600);
    for (int left = MsLeft(end); left > 0; left = MsLeft(end)) {
        const int got = Link.PortHandle->Read(scratch, sizeof scratch, std::min(10, left));
        if (got <= 0) break;
        if (WireTap)
            dropped.insert(dropped.end(), scratch, scratch + std::min<int>(got, sizeof scratch));
    }
}

// A reply that missed its exchange may still be coming; whatever comes before it no longer can
// is dropped. Bounded in rounds, should the line flood.
void AwaitLateReply() {
    if (Link.QuietAtMs < 0) return;
    uint8_t scratch[512];
    for (int round = 0; round < 16; ++round) {
        const int64_t left = Link.QuietAtMs - Link.PortHandle->NowMs();
        if (left <= 0) break;
        const int got = Link.PortHandle->Read(scratch, sizeof scratch, int(left));
        if (got > 0 && WireTap)
            WireTap(TWireEvent::Dropped, scratch, std::min<int>(got, sizeof scratch));
        if (got < int(sizeof scratch)) break;
    }
    Link.QuietAtMs = -1;
}

} // namespace

void LinkTransact(uint8_t* frame, uint16_t requestLength) {
    int c = 0;
    int received = 0;
    std::vector<uint8_t> dropped;
    if (Link.PortHandle) {
        AwaitLateReply();
        Link.PortHandle->Purge();
        Link.PortHandle->Write(frame, requestLength);
        if (WireTap) WireTap(TWireEvent::Sent, frame, requestLength);
        const int got = ReadInto(frame, HeaderSize);
        received = got;
        if (got == HeaderSize && HeaderIntact(frame)) {
            const uint16_t l = PayloadLength(frame);
            if (l > 0) {
                // A header may announce up to 65535 payload bytes; read only what the buffer
                // holds, and HandleReply treats such a frame as too long.
                const int room = FrameBufferSize - HeaderSize;
                c = ReadInto(frame + HeaderSize, std::min<int>(l + 4, room));
                received += c;
                if (l + 4 > room) DrainLine(dropped);
            }
        } else {
            c = got;
            // Behind a damaged header the rest of its frame may still be coming; read as the
            // next reply's header, it would put every later exchange out of step.
            if (got > 0) DrainLine(dropped);
        }
    }
    Link.ReceivedCount = static_cast<uint16_t>(received);
    Link.ReplyLength = static_cast<uint16_t>(c + HeaderSize);
    // Whatever arrived lies at the start of the frame, header and payload in one run.
    if (Link.PortHandle && WireTap) {
        WireTap(TWireEvent::Received, frame, received);
        if (!dropped.empty()) WireTap(TWireEvent::Dropped, dropped.data(), int(dropped.size()));
    }
}
