#pragma once

#include "platform/SerialPort.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <set>

namespace tarvex {

class SimPlatform;
class SimPcPort;

// An in-memory serial cable on the virtual clock. The PC end is a SerialPort; the far end
// (a test or the changer simulator) writes bytes with farWrite() and hears the PC through
// onFarReceive. Bytes travel as events, optionally paced at a byte time.
class SimSerialLine {
public:
    explicit SimSerialLine(SimPlatform& sim);
    ~SimSerialLine();

    std::unique_ptr<SerialPort> createPcPort();

    // Far end.
    void farWrite(const QByteArray& bytes);
    std::function<void(const QByteArray&)> onFarReceive;
    void raiseLineState();
    void raiseError(SerialError e);

    // Time one byte takes on the wire, in microseconds (0: instant, 1146 ~ 9600 baud 8N2).
    void setByteTimeUs(qint64 us) { byteTimeUs_ = us; }
    // A loaded PC: its receive events come at most once every us microseconds, late,
    // with what arrived meanwhile gathered in the port (0: at once, for every delivery).
    void setPcWakeUs(qint64 us) { pcWakeUs_ = us; }
    // Which COM numbers exist; opening another one fails.
    void setAvailablePorts(std::set<int> ports) { available_ = std::move(ports); }

    // Bytes the PC wrote that are not yet on the wire (its output buffer).
    qint64 bytesGoingOut() const;
    // Everything the PC wrote, in order.
    const QByteArray& pcSent() const { return pcSent_; }
    void clearPcSent() { pcSent_.clear(); }
    int openedPort() const { return openedPort_; }
    bool pcOpen() const;

private:
    friend class SimPcPort;
    void pcWrite(const QByteArray& bytes);

    SimPlatform& sim_;
    SimPcPort* pc_ = nullptr;
    qint64 byteTimeUs_ = 0;
    qint64 pcWakeUs_ = 0;
    qint64 toPcFreeUs_ = 0;   // when the wire towards the PC is free again
    qint64 toFarFreeUs_ = 0;  // when the wire towards the far end is free again
    std::set<int> available_{1, 2, 3, 4};
    QByteArray pcSent_;
    int openedPort_ = 0;
    std::shared_ptr<bool> alive_;
};

} // namespace tarvex
