// The serial port on Windows: COMn opened as \\.\COMn (also from 10 up, where the plain name
// fails), exclusively, at 115200 8N1 without flow control, and read against deadlines through
// the port's own time-outs. The exclusive open is the hold against other programs; the port list
// and the ports' names are the system's.
#include "link/SerialLink.h"
#include "link/Win32Errors.h"

#include <algorithm>
#include <set>

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

namespace {

std::string Utf8(const wchar_t* text, int length = -1) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0) out.pop_back(); // the terminating zero
    return out;
}

// The system's wording of an error, in the language of the system, without its line end.
std::string SystemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n > 0 ? Utf8(text, static_cast<int>(n)) : std::string();
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(error) : out;
}

// "COM5" as a port number, 0 for anything else.
uint8_t ComNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n >= 1 && n <= 255 ? static_cast<uint8_t>(n) : 0;
}

class TWin32Port final : public TSerialPort {
  public:
    TWin32Port(HANDLE handle, const COMMTIMEOUTS& timeouts) : handle_(handle), applied_(timeouts) {}
    ~TWin32Port() override { Close(); }

    void Purge() override {
        if (handle_ == INVALID_HANDLE_VALUE) return;
        if (!PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
            Failed();
    }

    int Write(const uint8_t* data, int n) override {
        if (handle_ == INVALID_HANDLE_VALUE || hungUp_) return -1;
        DWORD sent = 0;
        if (!WriteFile(handle_, data, static_cast<DWORD>(n), &sent, nullptr)) Failed();
        return sent > 0 ? static_cast<int>(sent) : -1;
    }

    int Read(uint8_t* data, int n, int timeoutMs) override {
        if (handle_ == INVALID_HANDLE_VALUE || hungUp_ || n <= 0) return 0;
        if (!SetDeadline(n, std::max(timeoutMs, 0))) return 0;
        DWORD got = 0;
        if (!ReadFile(handle_, data, static_cast<DWORD>(n), &got, nullptr)) Failed();
        return static_cast<int>(std::min<DWORD>(got, static_cast<DWORD>(n)));
    }

    void Close() override {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    // The driver tells of a removed adapter only when a call fails; nothing is asked between
    // exchanges.
    bool HungUp() const override { return hungUp_; }

  private:
    void Failed() {
        if (Win32ErrorLosesPort(GetLastError())) hungUp_ = true;
    }

    // A read of n bytes returns after at most `ms`: the port's standing time-outs (30 ms plus
    // 1 ms a byte) fit the exchange's reads; other waits get a constant of their own, and 0 asks
    // for what has arrived without waiting.
    bool SetDeadline(int n, int ms) {
        COMMTIMEOUTS wanted = applied_;
        wanted.ReadIntervalTimeout = 0;
        wanted.ReadTotalTimeoutMultiplier = 0;
        wanted.ReadTotalTimeoutConstant = static_cast<DWORD>(ms);
        if (ms == 0) {
            wanted.ReadIntervalTimeout = MAXDWORD;
        } else if (ms == 30 + n) {
            wanted.ReadTotalTimeoutMultiplier = 1;
            wanted.ReadTotalTimeoutConstant = 30;
        }
        if (wanted.ReadIntervalTimeout == applied_.ReadIntervalTimeout &&
            wanted.ReadTotalTimeoutMultiplier == applied_.ReadTotalTimeoutMultiplier &&
            wanted.ReadTotalTimeoutConstant == applied_.ReadTotalTimeoutConstant)
            return true;
        if (!SetCommTimeouts(handle_, &wanted)) {
            Failed();
            return false;
        }
        applied_ = wanted;
        return true;
    }

    HANDLE handle_;
    COMMTIMEOUTS applied_;
    bool hungUp_ = false;
};

// The ports the system knows: the Ports device class (with each device's friendly name), and the
// serial devices the drivers registered, which also holds ports without a device entry.
std::vector<std::pair<uint8_t, std::string>> SystemPorts() {
    std::vector<std::pair<uint8_t, std::string>> ports;
    const HDEVINFO devices =
        SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
            const HKEY key =
                SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
            if (key == INVALID_HANDLE_VALUE) continue;
            wchar_t name[32] = {};
            DWORD size = sizeof name - sizeof(wchar_t);
            const bool named =
                RegQueryValueExW(key, L"PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(name),
                                 &size) == ERROR_SUCCESS;
            RegCloseKey(key);
            const uint8_t n = named ? ComNumber(Utf8(name)) : 0;
            if (n == 0) continue;
            wchar_t friendly[256] = {};
            const bool hasName = SetupDiGetDeviceRegistryPropertyW(
                devices, &device, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<BYTE*>(friendly),
                sizeof friendly - sizeof(wchar_t), nullptr);
            ports.emplace_back(n, hasName ? Utf8(friendly) : std::string());
        }
        SetupDiDestroyDeviceInfoList(devices);
    }
    HKEY map = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map) ==
        ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t device[256] = {};
            wchar_t name[32] = {};
            DWORD deviceSize = 255, nameSize = sizeof name - sizeof(wchar_t), type = 0;
            if (RegEnumValueW(map, i, device, &deviceSize, nullptr, &type,
                              reinterpret_cast<BYTE*>(name), &nameSize) != ERROR_SUCCESS)
                break;
            const uint8_t n = type == REG_SZ ? ComNumber(Utf8(name)) : 0;
            const bool known = std::any_of(ports.begin(), ports.end(),
                                           [n](const auto& p) { return p.first == n; });
            if (n != 0 && !known) ports.emplace_back(n, std::string());
        }
        RegCloseKey(map);
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

} // namespace

std::unique_ptr<TSerialPort> OpenSystemPort(uint8_t n) {
    const std::string name = "COM" + std::to_string(n);
    const std::string path = PortDeviceName(n);
    if (path.empty()) return nullptr;
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        LastOpenProblem = Win32OpenProblem(name, error, SystemText(error));
        return nullptr;
    }
    auto fail = [&](const TOpenProblem& problem) -> std::unique_ptr<TSerialPort> {
        CloseHandle(handle);
        LastOpenProblem = problem;
        return nullptr;
    };
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb)) return fail(NotSerialPortProblem(name));
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    // No flow control: the console unit has no handshake lines to offer, and a line held off would
    // stop every request. DTR and RTS stay raised, as a terminal leaves them.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    // A framing error must not stop every later read until someone clears it.
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(handle, &dcb)) return fail(LineSettingsProblem(name));
    COMMTIMEOUTS timeouts{};
    GetCommTimeouts(handle, &timeouts);
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 1;
    timeouts.ReadTotalTimeoutConstant = 30;
    // As the tty's writes: a port that stopped taking bytes must not hold the program forever.
    timeouts.WriteTotalTimeoutMultiplier = 1;
    timeouts.WriteTotalTimeoutConstant = 500;
    // Without its time-outs a read could wait for ever and freeze the window with it.
    if (!SetCommTimeouts(handle, &timeouts))
        return fail({name + ": не удаётся установить тайм-ауты чтения",
                     name + ": the read time-outs cannot be set"});
    return std::make_unique<TWin32Port>(handle, timeouts);
}

std::string PortDeviceName(uint8_t n) {
    if (n == 0) return {};
    return "\\\\.\\COM" + std::to_string(n);
}

std::string PortDescription(uint8_t n) {
    for (const auto& [number, name] : SystemPorts())
        if (number == n) return name;
    return {};
}

std::vector<uint8_t> ListedPorts() {
    std::set<uint8_t> numbers;
    for (const auto& port : SystemPorts())
        numbers.insert(port.first);
    return {numbers.begin(), numbers.end()};
}

std::string PortNamingNote() {
    return "ports \\\\.\\COMn";
}

std::string PortNamingText() {
    return "Serial ports: COMn is the system's port COMn, opened as \\\\.\\COMn; halvexctl ports\n"
           "lists the ports the system knows, with their devices' names.\n";
}
