/*
 * Implements the Win32 serial line behind the Qt-like interface. open() takes the line
 * exclusively, keeps a copy of the DCB it finds and sets time-outs so that reads never wait and a
 * write waits at most 1000 ms; close() puts that DCB back before releasing the handle. Each line
 * setter rereads the current DCB and changes one field through changeLine. Every failure passes
 * through setError, which stores the kind and text and emits errorOccurred, while failWith turns
 * any device-gone system code into ResourceError whatever kind the caller asked for.
 */
#include "win_serial_port.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace app {

namespace {

// A line whose driver reports one of these has lost its device.
bool deviceGoneError(DWORD error) {
    // These codes are treated alike whether they come from ClearCommError, ReadFile, WriteFile or
    // the DCB calls; failWith and lineGone both rely on this one list.
    return error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED || error == ERROR_ACCESS_DENIED ||
           error == ERROR_OPERATION_ABORTED || error == ERROR_GEN_FAILURE || error == ERROR_INVALID_HANDLE ||
           error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_FILE_NOT_FOUND;
}

QString systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate `text`, so a pointer to the pointer
    // is passed and LocalFree must release it; `length` counts characters without the terminating
    // zero.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // trimmed() drops the line break that system messages end with; when no text is found, the
    // numeric code is shown instead, e.g. "system error 1167".
    QString message = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                                 : QStringLiteral("system error %1").arg(error);
    if (text != nullptr) ::LocalFree(text);
    return message;
}

// handle_ is held as void*; every Win32 call converts it back here.
HANDLE asHandle(void* handle) { return static_cast<HANDLE>(handle); }

}  // namespace

WinSerialPort::~WinSerialPort() { close(); }

bool WinSerialPort::open(QIODevice::OpenMode mode) {
    // A second open is refused, so an open handle is never leaked; a mode with neither the read
    // nor the write bit is refused too.
    if (isOpen() || !(mode & QIODevice::ReadWrite)) {
        setError(OpenError, QStringLiteral("the port is already open or the mode is not read and write"));
        return false;
    }
    // "COM10" and above are reached only through the device namespace; it works for all.
    const std::wstring device = L"\\\\.\\" + name_.toStdWString();
    HANDLE line = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (line == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Not found maps to DeviceNotFoundError, denied or shared to PermissionError, anything
        // else to OpenError, so the worker can tell a missing adapter from a busy one.
        const SerialPortError kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                         ? DeviceNotFoundError
                                     : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
                                         ? PermissionError
                                         : OpenError;
        setError(kind, systemMessage(error));
        return false;
    }
    DCB found{};
    found.DCBlength = sizeof(found);
    // If the state cannot be read, the handle is closed before returning, so a failed open leaves
    // handle_ null and isOpen() false.
    if (!::GetCommState(line, &found)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(line);
        setError(OpenError, systemMessage(error));
        return false;
    }
    // The DCB is kept as raw bytes; close() restores it only when the size matches sizeof(DCB).
    savedState_.assign(reinterpret_cast<const unsigned char*>(&found),
                       reinterpret_cast<const unsigned char*>(&found) + sizeof(found));
    // Reads return what has arrived at once; a write has at most a second for its frame.
    COMMTIMEOUTS timeouts{};
    // MAXDWORD with zero total read time-outs makes ReadFile return at once with whatever is
    // buffered, possibly nothing; readAll and waitForReadyRead depend on this.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    // With a zero multiplier, a whole WriteFile call has 1000 ms however long the buffer is;
    // write() splits data into 64 KiB parts, so each part gets its own second.
    timeouts.WriteTotalTimeoutConstant = 1000;
    if (!::SetCommTimeouts(line, &timeouts)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(line);
        setError(OpenError, systemMessage(error));
        return false;
    }
    // The handle is stored only after every step has succeeded; isOpen() is simply a non-null
    // handle.
    handle_ = line;
    setError(NoError, {});
    return true;
}

void WinSerialPort::close() {
    if (!isOpen()) return;
    // The restore result is ignored: the handle is closed next in any case.
    if (savedState_.size() == sizeof(DCB)) {
        DCB found{};
        std::memcpy(&found, savedState_.data(), sizeof(found));
        (void)::SetCommState(asHandle(handle_), &found);
    }
    ::CloseHandle(asHandle(handle_));
    handle_ = nullptr;
    savedState_.clear();
}

bool WinSerialPort::changeLine(Setting setting, int value) {
    if (!isOpen()) {
        setError(NotOpenError, QStringLiteral("the port is not open"));
        return false;
    }
    DCB state{};
    state.DCBlength = sizeof(state);
    // The line's current DCB is the base, so earlier changes such as the baud rate survive a later
    // change of another setting.
    if (!::GetCommState(asHandle(handle_), &state)) {
        failWith(UnsupportedOperationError, ::GetLastError());
        return false;
    }
    switch (setting) {
        case Setting::Baud:
            state.BaudRate = static_cast<DWORD>(value);
            break;
        case Setting::DataBits:
            state.ByteSize = static_cast<BYTE>(value);
            break;
        case Setting::StopBits:
            // The stop bits, parity and flow control cases ignore `value` and always write one
            // stop bit, no parity and every handshake off.
            state.StopBits = ONESTOPBIT;
            break;
        case Setting::Parity:
            state.Parity = NOPARITY;
            state.fParity = FALSE;
            break;
        case Setting::FlowControl:
            state.fOutxCtsFlow = FALSE;
            state.fOutxDsrFlow = FALSE;
            state.fDsrSensitivity = FALSE;
            state.fOutX = FALSE;
            state.fInX = FALSE;
            state.fRtsControl = RTS_CONTROL_DISABLE;
            state.fDtrControl = DTR_CONTROL_DISABLE;
            break;
        case Setting::Dtr:
            state.fDtrControl = value != 0 ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
            break;
        case Setting::Rts:
            state.fRtsControl = value != 0 ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
            break;
    }
    // Win32 accepts only binary mode; with fAbortOnError off, a line error does not stop later
    // reads and writes until ClearCommError is called.
    state.fBinary = TRUE;
    state.fAbortOnError = FALSE;
    if (!::SetCommState(asHandle(handle_), &state)) {
        failWith(UnsupportedOperationError, ::GetLastError());
        return false;
    }
    return true;
}

bool WinSerialPort::setBaudRate(BaudRate rate) { return changeLine(Setting::Baud, rate); }
bool WinSerialPort::setDataBits(DataBits bits) { return changeLine(Setting::DataBits, bits); }
bool WinSerialPort::setStopBits(StopBits bits) { return changeLine(Setting::StopBits, bits); }
bool WinSerialPort::setParity(Parity parity) { return changeLine(Setting::Parity, parity); }
bool WinSerialPort::setFlowControl(FlowControl flow) { return changeLine(Setting::FlowControl, flow); }

bool WinSerialPort::setDataTerminalReady(bool on) {
    // These act on the line directly through EscapeCommFunction and return false when the port is
    // closed, without recording an error.
    return isOpen() && ::EscapeCommFunction(asHandle(handle_), on ? SETDTR : CLRDTR);
}

bool WinSerialPort::setRequestToSend(bool on) {
    return isOpen() && ::EscapeCommFunction(asHandle(handle_), on ? SETRTS : CLRRTS);
}

bool WinSerialPort::clear() {
    return isOpen() &&
           ::PurgeComm(asHandle(handle_), PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
}

// A successful ClearCommError means the device is present; a failure with a code outside
// deviceGoneError's list also returns false and records nothing.
bool WinSerialPort::lineGone() {
    if (!isOpen()) return false;
    DWORD errors = 0;
    COMSTAT status{};
    if (::ClearCommError(asHandle(handle_), &errors, &status)) return false;
    const DWORD error = ::GetLastError();
    if (!deviceGoneError(error)) return false;
    failWith(ResourceError, error);
    return true;
}

bool WinSerialPort::waitForReadyRead(int ms) {
    // Polled at a fine step: the line is read without overlapped I/O, and the worker asks
    // for at most a few milliseconds.
    for (int waited = 0; isOpen(); ++waited) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(asHandle(handle_), &errors, &status)) {
            failWith(ResourceError, ::GetLastError());
            return false;
        }
        if (status.cbInQue > 0) return true;
        if (waited >= ms) return false;
        ::Sleep(1);
    }
    return false;
}

QByteArray WinSerialPort::readAll() {
    QByteArray received;
    if (!isOpen()) return received;
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(asHandle(handle_), chunk, sizeof(chunk), &got, nullptr)) {
            failWith(ReadError, ::GetLastError());
            break;
        }
        if (got == 0) break;
        received.append(chunk, static_cast<qsizetype>(got));
        // A short read means the driver's buffer is drained: 5000 waiting bytes come back as 4096
        // and then 904, and the loop stops after the second read.
        if (got < sizeof(chunk)) break;
    }
    return received;
}

qint64 WinSerialPort::write(const char* data, qint64 size) {
    if (!isOpen() || size < 0) return -1;
    qint64 sent = 0;
    while (sent < size) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(std::min<qint64>(size - sent, 65536));
        if (!::WriteFile(asHandle(handle_), data + sent, part, &written, nullptr)) {
            failWith(WriteError, ::GetLastError());
            // A failure after some parts were written reports the count sent so far rather than
            // -1, so the caller learns how much reached the line.
            return sent > 0 ? sent : -1;
        }
        // Zero bytes written means the 1000 ms write time-out ran out; the bytes sent so far are
        // returned with TimeoutError.
        if (written == 0) {
            setError(TimeoutError, QStringLiteral("the line took no bytes within its time-out"));
            return sent;
        }
        sent += written;
    }
    return sent;
}

void WinSerialPort::setError(SerialPortError error, const QString& text) {
    error_ = error;
    errorText_ = text;
    // NoError emits nothing, so clearError() and a successful open() are silent.
    if (error != NoError) emit errorOccurred(error);
}

void WinSerialPort::failWith(SerialPortError kind, unsigned long systemError) {
    setError(deviceGoneError(systemError) ? ResourceError : kind, systemMessage(systemError));
}

std::vector<std::string> windowsSerialPorts() {
    std::vector<std::string> ports;
    HKEY key = nullptr;
    // Without the key, an empty list is returned.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t value[64];
        DWORD valueBytes = sizeof(value);
        DWORD type = 0;
        const LONG result = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE*>(value), &valueBytes);
        if (result == ERROR_NO_MORE_ITEMS) break;
        // ERROR_MORE_DATA, a name or value too long for the buffers, and any value that is not a
        // string are skipped without stopping the enumeration.
        if (result != ERROR_SUCCESS || type != REG_SZ) continue;
        // The value's length is in bytes and need not end with a zero.
        const std::size_t chars = std::min<std::size_t>(valueBytes / sizeof(wchar_t), 63);
        std::wstring port(value, chars);
        while (!port.empty() && port.back() == L'\0') port.pop_back();
        ports.push_back(QString::fromStdWString(port).toStdString());
    }
    ::RegCloseKey(key);
    // COM4 before COM10: by the number after "COM".
    std::sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
        // Shorter names come first and equal lengths compare as text, so COM2, COM4, COM10, COM12
        // come out in that order; std::unique then drops neighbouring duplicates left by the sort.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

}  // namespace app
