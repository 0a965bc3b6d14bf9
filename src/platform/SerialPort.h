#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tarvex {

// Error events of a serial port that the program treats as fatal.
enum class SerialError { Break, Frame, Overrun, ReceiveOverflow, Parity, TransmitFull, Other };

// The serial port the changer hangs on: 9600 baud, no parity, 8 data bits, 2 stop bits.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens COM portNo (1 to 4). On failure returns false with a readable reason.
    virtual bool open(int portNo, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends bytes: they leave for the device at once, without waiting for the event loop
    // (what the device cannot take yet stays in the output buffer). False when the port
    // is closed or refuses them.
    virtual bool write(const QByteArray& bytes) = 0;
    // All bytes that arrived and were not read yet.
    virtual QByteArray readAll() = 0;
    // The same, including bytes the device holds that the event loop has not reported
    // yet: a late event is no quiet line.
    virtual QByteArray fetchArrived() { return readAll(); }
    virtual qint64 bytesAvailable() const = 0;
    // Bytes written but not yet sent.
    virtual qint64 outBufferCount() const = 0;
    // Bytes written that have not all left the PC: the output buffer and, where the device
    // tells, its driver's queue as well.
    virtual qint64 bytesNotSent() const { return outBufferCount(); }
    // Pushes the output out, waiting at most maxMs without running events.
    // Returns true when the output buffer is empty.
    virtual bool drain(int maxMs) = 0;

    // The receiver can do nothing with fewer than n more bytes (the rest of a frame): the
    // device may hold its receive event back until they are all there. 1 again for
    // every byte. A timer of the receiver still looks at the line (fetchArrived).
    virtual void expectBytes(int n) { (void)n; }

    // Bytes arrived. It must not wait (run pending events): it is raised from inside the
    // device's own notification.
    std::function<void()> onReceive;
    // A modem line changed state, or the device went away.
    std::function<void()> onLineState;
    // A fatal port error.
    std::function<void(SerialError)> onError;
};

// The device that COM n stands for: $TARVEXPLUS_COMn, else the per-user setting
// serial/comN, else /dev/ttyS(n-1).
QString serialDeviceForPort(int portNo);

} // namespace tarvex
