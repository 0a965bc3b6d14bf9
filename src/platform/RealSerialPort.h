#pragma once

#include "platform/SerialPort.h"

#include <QSerialPort>
#include <QTimer>

#include <termios.h>

namespace tarvex {

// SerialPort on QSerialPort. Qt reports no line-state changes, so the modem lines are
// polled where the device has them; a device that goes away counts as a line-state change
// and closes the port, once.
class RealSerialPort : public SerialPort {
public:
    RealSerialPort();
    ~RealSerialPort() override;

    bool open(int portNo, QString* error) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    QByteArray readAll() override;
    QByteArray fetchArrived() override;
    qint64 bytesAvailable() const override;
    qint64 outBufferCount() const override;
    qint64 bytesNotSent() const override;
    bool drain(int maxMs) override;
    void expectBytes(int n) override;

    // Opens a device by path (used by open() and by tests).
    bool openDevice(const QString& device, QString* error);

private:
    void handleError(QSerialPort::SerialPortError e);
    void pollPins();
    QSerialPort::PinoutSignals readPins(bool* ok);

    QSerialPort port_;
    QTimer pinPoll_;
    QSerialPort::PinoutSignals lastPins_;
    bool goneReported_ = false;
    // Errors raised while opening, probing or polling are answered by the caller.
    bool quiet_ = false;
    int expected_ = 0; // the terminal's VMIN as last set, 0 when not set by us
    // The line's settings as the port set them up; VMIN changes go from this copy, so a
    // frame's wake-ups cost one call each.
    termios settings_{};
    bool haveSettings_ = false;
};

} // namespace tarvex
