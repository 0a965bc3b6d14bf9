#include "platform/RealSerialPort.h"

#include <QDeadlineTimer>
#include <QScopedValueRollback>
#include <QSettings>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace tarvex {

QString serialDeviceForPort(int portNo)
{
    const QString env = qEnvironmentVariable(qPrintable(QStringLiteral("TARVEXPLUS_COM%1").arg(portNo)));
    if (!env.isEmpty())
        return env;
    QSettings settings;
    const QString stored = settings.value(QStringLiteral("serial/com%1").arg(portNo)).toString();
    if (!stored.isEmpty())
        return stored;
    return QStringLiteral("/dev/ttyS%1").arg(portNo - 1);
}

RealSerialPort::RealSerialPort()
{
    // Direct: a byte a millisecond at 9600 baud, each handled in the turn that read it.
    // QSerialPort raises readyRead only when it is not inside its own readyRead, so the
    // receiver never waits here (it hands waiting work to Platform::runAfterEvent).
    QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] {
        if (onReceive)
            onReceive();
    });
    QObject::connect(&port_, &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError e) { handleError(e); });
    pinPoll_.setInterval(250);
    QObject::connect(&pinPoll_, &QTimer::timeout, [this] { pollPins(); });
}

RealSerialPort::~RealSerialPort()
{
    port_.disconnect();
    pinPoll_.stop();
    if (port_.isOpen())
        port_.close();
}

bool RealSerialPort::open(int portNo, QString* error)
{
    if (portNo < 1 || portNo > 4) {
        if (error)
            *error = QStringLiteral("COM%1 is not a port this program can use").arg(portNo);
        return false;
    }
    return openDevice(serialDeviceForPort(portNo), error);
}

bool RealSerialPort::openDevice(const QString& device, QString* error)
{
    close();
    // A device that fails to open is reported through the result alone, never as a port
    // error event (which would end the program).
    const QScopedValueRollback<bool> quiet(quiet_, true);
    port_.setPortName(device);
    expected_ = 0;
    if (!port_.open(QIODevice::ReadWrite)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(device, port_.errorString());
        port_.clearError();
        return false;
    }
    // One program owns the line. Qt's lock file is named after the path, so the same device
    // opened by another name (a link, a by-id name) would slip past it; a lock on the device
    // itself does not.
    if (::flock(int(port_.handle()), LOCK_EX | LOCK_NB) != 0) {
        if (error)
            *error = QStringLiteral("%1: in use by another program").arg(device);
        port_.close();
        port_.clearError();
        return false;
    }
    const bool ok = port_.setBaudRate(QSerialPort::Baud9600) && port_.setParity(QSerialPort::NoParity)
        && port_.setDataBits(QSerialPort::Data8) && port_.setStopBits(QSerialPort::TwoStop)
        && port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(device, port_.errorString());
        port_.close();
        port_.clearError();
        return false;
    }
    goneReported_ = false;
    haveSettings_ = ::tcgetattr(int(port_.handle()), &settings_) == 0;
    bool hasPins = false;
    lastPins_ = readPins(&hasPins);
    if (hasPins)
        pinPoll_.start(); // a pseudo-terminal has no modem lines
    return true;
}

void RealSerialPort::close()
{
    pinPoll_.stop();
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

bool RealSerialPort::isOpen() const
{
    return port_.isOpen();
}

bool RealSerialPort::write(const QByteArray& bytes)
{
    if (!port_.isOpen())
        return false;
    // With nothing queued the bytes go straight to the device: QSerialPort would switch
    // its write notifier on and off for them, two more turns of the event loop a frame.
    // What the device does not take at once is queued as before.
    qsizetype done = 0;
    if (port_.bytesToWrite() == 0) {
        const ssize_t n = ::write(int(port_.handle()), bytes.constData(), size_t(bytes.size()));
        if (n > 0)
            done = n;
    }
    if (done == bytes.size())
        return true;
    const QByteArray rest = bytes.mid(done);
    const bool queued = port_.write(rest) == rest.size();
    // QSerialPort only queues until the event loop turns; an answer must not wait behind
    // whatever its sender does next.
    port_.flush();
    return queued;
}

QByteArray RealSerialPort::readAll()
{
    return port_.isOpen() ? port_.readAll() : QByteArray();
}

void RealSerialPort::expectBytes(int n)
{
    n = std::clamp(n, 1, 255);
    if (!port_.isOpen() || n == expected_)
        return;
    // The terminal wakes its reader once VMIN bytes are there (VTIME 0, non-blocking
    // reads still take whatever has come): one wake-up for a frame's rest instead of one
    // a byte.
    if (!haveSettings_)
        return;
    termios t = settings_;
    t.c_cc[VMIN] = cc_t(n);
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(int(port_.handle()), TCSANOW, &t) == 0)
        expected_ = n;
}

QByteArray RealSerialPort::fetchArrived()
{
    if (!port_.isOpen())
        return {};
    // Whatever has come counts now, not once a frame's rest is complete.
    expectBytes(1);
    if (port_.bytesAvailable() == 0) {
        // Reads what the device holds without blocking; finding nothing is no error.
        const QScopedValueRollback<bool> quiet(quiet_, true);
        port_.waitForReadyRead(0);
        port_.clearError();
    }
    return port_.readAll();
}

qint64 RealSerialPort::bytesAvailable() const
{
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

qint64 RealSerialPort::outBufferCount() const
{
    return port_.isOpen() ? port_.bytesToWrite() : 0;
}

qint64 RealSerialPort::bytesNotSent() const
{
    if (!port_.isOpen())
        return 0;
    // Bytes the kernel has taken are still on their way until its output queue is empty.
    int queued = 0;
    if (::ioctl(int(port_.handle()), TIOCOUTQ, &queued) != 0)
        queued = 0;
    return port_.bytesToWrite() + std::max(queued, 0);
}

bool RealSerialPort::drain(int maxMs)
{
    if (!port_.isOpen())
        return true;
    // QSerialPort writes only while events run; flush() and a bounded
    // waitForBytesWritten() push the bytes without running other handlers.
    QDeadlineTimer deadline(maxMs);
    port_.flush();
    while (port_.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port_.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    return port_.bytesToWrite() == 0;
}

QSerialPort::PinoutSignals RealSerialPort::readPins(bool* ok)
{
    // A device without modem lines fails this query; that is no port error.
    const QScopedValueRollback<bool> quiet(quiet_, true);
    const QSerialPort::PinoutSignals pins = port_.pinoutSignals();
    *ok = port_.error() == QSerialPort::NoError;
    if (!*ok)
        port_.clearError();
    return pins;
}

void RealSerialPort::handleError(QSerialPort::SerialPortError e)
{
    if (quiet_)
        return;
    switch (e) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
        return;
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        // The device went away (or the far end of a pseudo-terminal closed): Qt repeats
        // this error on every read, so close once, outside the signal, and report once.
        if (goneReported_)
            return;
        goneReported_ = true;
        pinPoll_.stop();
        QMetaObject::invokeMethod(
            &port_, [this] { close(); }, Qt::QueuedConnection);
        if (onLineState)
            onLineState();
        return;
    default:
        port_.clearError();
        if (onError)
            onError(SerialError::Other);
        return;
    }
}

void RealSerialPort::pollPins()
{
    if (!port_.isOpen())
        return;
    bool ok = false;
    const QSerialPort::PinoutSignals pins = readPins(&ok);
    if (!ok)
        return;
    constexpr auto watched = QSerialPort::ClearToSendSignal | QSerialPort::DataSetReadySignal
        | QSerialPort::DataCarrierDetectSignal | QSerialPort::RingIndicatorSignal;
    if ((pins & watched) != (lastPins_ & watched)) {
        lastPins_ = pins;
        if (onLineState)
            onLineState();
    }
}

} // namespace tarvex
