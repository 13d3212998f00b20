#pragma once
// The controller link's serial port on Windows, on the Win32 serial API (CreateFile,
// SetCommState, SetCommTimeouts, ReadFile, WriteFile). It offers the part of Qt's serial port
// interface that the port's worker (tkvcom.cpp) uses, with the same names, so the worker is
// the same code on Linux and on Windows. Everything runs on the worker's thread: reads and
// writes are synchronous with short time-outs, and nothing is buffered in the object.
//
// The device is a port name ("COM1", "COM12"), opened exclusively as \\.\COMn. The line
// settings found at open are put back at close.
#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace app {

class WinSerialPort : public QObject {
    Q_OBJECT
public:
    enum BaudRate { Baud57600 = 57600 };
    enum DataBits { Data8 = 8 };
    enum StopBits { OneStop = 1 };
    enum Parity { NoParity = 0 };
    enum FlowControl { NoFlowControl = 0 };
    enum SerialPortError {
        NoError,
        DeviceNotFoundError,
        PermissionError,
        OpenError,
        WriteError,
        ReadError,
        ResourceError,
        UnsupportedOperationError,
        UnknownError,
        TimeoutError,
        NotOpenError
    };

    WinSerialPort() = default;
    ~WinSerialPort() override;
    WinSerialPort(const WinSerialPort&) = delete;
    WinSerialPort& operator=(const WinSerialPort&) = delete;

    void setPortName(const QString& name) { name_ = name; }
    bool open(QIODevice::OpenMode mode);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // The system's handle of the open line (nullptr when closed).
    void* handle() const { return handle_; }

    bool setBaudRate(BaudRate rate);
    bool setDataBits(DataBits bits);
    bool setStopBits(StopBits bits);
    bool setParity(Parity parity);
    bool setFlowControl(FlowControl flow);
    bool setDataTerminalReady(bool on);
    bool setRequestToSend(bool on);
    // Drops what is waiting in both directions.
    bool clear();

    SerialPortError error() const { return error_; }
    QString errorString() const { return errorText_; }
    void clearError() { setError(NoError, {}); }

    // Waits up to `ms` for received bytes; true when some are there.
    bool waitForReadyRead(int ms);
    QByteArray readAll();
    qint64 write(const char* data, qint64 size);
    // Writes are synchronous: nothing is ever left to send.
    bool flush() { return isOpen(); }
    qint64 bytesToWrite() const { return 0; }
    bool waitForBytesWritten(int) { return isOpen(); }

    // True when the open line's device has gone (a USB adapter unplugged): the driver then
    // refuses even to report the line's state.
    bool lineGone();

signals:
    void errorOccurred(app::WinSerialPort::SerialPortError error);

private:
    enum class Setting { Baud, DataBits, StopBits, Parity, FlowControl, Dtr, Rts };
    // Reads the line's state, changes one setting and writes it back.
    bool changeLine(Setting setting, int value);
    void setError(SerialPortError error, const QString& text);
    // Reports the last system error of a read, write or setting; a device that is gone is
    // a ResourceError, as the worker expects.
    void failWith(SerialPortError kind, unsigned long systemError);

    QString name_;
    void* handle_ = nullptr;
    std::vector<unsigned char> savedState_;  // the DCB found at open
    SerialPortError error_ = NoError;
    QString errorText_;
};

// The serial ports the system lists (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM): "COM4", … in the
// order of their numbers.
std::vector<std::string> windowsSerialPorts();

}  // namespace app
