/*
 * Simulates a serial cable on SimPlatform's clock. SimPcPort is the program's end; the line
 * schedules deliveries in both directions, paced at byteTimeUs_ per byte. The line keeps a pointer
 * to the current PC port, set by the port's constructor and cleared by its destructor, and each
 * scheduled callback first checks a shared alive flag through a weak pointer, so events that
 * outlive the line do nothing. PC writes are recorded in pcSent_ and handed to onFarReceive once
 * their time on the wire is over.
 */
#include "platform/SimSerialLine.h"
#include "platform/SimPlatform.h"

namespace tarvex {

class SimPcPort : public SerialPort {
public:
    // Constructing a port makes it the line's PC end, replacing any earlier one.
    explicit SimPcPort(SimSerialLine& line) : line_(line) { line_.pc_ = this; }
    ~SimPcPort() override
    {
        // Cleared only while still current, so an older port destroyed later does not detach a
        // newer one.
        if (line_.pc_ == this)
            line_.pc_ = nullptr;
    }

    bool open(int portNo, QString* error) override
    {
        // Reopening drops any buffered input.
        close();
        if (!line_.available_.count(portNo)) {
            if (error)
                *error = QStringLiteral("COM%1 does not exist").arg(portNo);
            return false;
        }
        open_ = true;
        line_.openedPort_ = portNo;
        return true;
    }
    void close() override
    {
        open_ = false;
        input_.clear();
    }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override
    {
        if (!open_)
            return false;
        line_.pcWrite(bytes);
        return true;
    }
    QByteArray readAll() override
    {
        QByteArray out;
        // The swap hands over the buffer and leaves input_ empty.
        out.swap(input_);
        return out;
    }
    qint64 bytesAvailable() const override { return input_.size(); }
    qint64 outBufferCount() const override { return line_.bytesGoingOut(); }
    // Nothing waits here; the line models the wire time of writes.
    bool drain(int) override { return true; }

    void deliver(const QByteArray& bytes)
    {
        // Bytes arriving at a closed port are lost.
        if (!open_)
            return;
        input_ += bytes;
        // With pcWakeUs_ at 0 or below, onReceive runs inside the delivery event; otherwise a
        // single wake event is scheduled, and bytes arriving before it are gathered into one
        // onReceive.
        if (line_.pcWakeUs_ <= 0) {
            if (onReceive)
                onReceive();
            return;
        }
        if (wakePending_)
            return;
        wakePending_ = true;
        std::weak_ptr<bool> alive = line_.alive_;
        SimSerialLine* line = &line_;
        line_.sim_.scheduleUs(line_.pcWakeUs_, [this, line, alive] {
            // The port is looked at only while the line still has it.
            if (!alive.lock() || !*alive.lock() || line->pc_ != this)
                return;
            wakePending_ = false;
            // A readAll in the meantime may have emptied the buffer, so the wake is skipped then.
            if (open_ && !input_.isEmpty() && onReceive)
                onReceive();
        });
    }

private:
    SimSerialLine& line_;
    bool open_ = false;
    bool wakePending_ = false;
    QByteArray input_;
};

SimSerialLine::SimSerialLine(SimPlatform& sim) : sim_(sim), alive_(std::make_shared<bool>(true)) {}

SimSerialLine::~SimSerialLine()
{
    *alive_ = false;
    if (pc_)
        pc_ = nullptr;
}

std::unique_ptr<SerialPort> SimSerialLine::createPcPort()
{
    return std::make_unique<SimPcPort>(*this);
}

bool SimSerialLine::pcOpen() const
{
    return pc_ && pc_->isOpen();
}

void SimSerialLine::farWrite(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // Paced: each byte arrives on its own when its time on the wire is over.
    const qint64 start = std::max(sim_.nowUs(), toPcFreeUs_);
    std::weak_ptr<bool> alive = alive_;
    // With no byte time the whole burst arrives in one delivery.
    if (byteTimeUs_ <= 0) {
        sim_.scheduleUs(start - sim_.nowUs(), [this, alive, bytes] {
            if (alive.lock() && *alive.lock() && pc_)
                pc_->deliver(bytes);
        });
        toPcFreeUs_ = start;
        return;
    }
    for (int i = 0; i < bytes.size(); ++i) {
        // At 1000 us a byte, starting at 0, three bytes arrive at 1000, 2000 and 3000 us, and
        // toPcFreeUs_ becomes 3000.
        const qint64 at = start + (i + 1) * byteTimeUs_;
        const QByteArray one(1, bytes.at(i));
        sim_.scheduleUs(at - sim_.nowUs(), [this, alive, one] {
            if (alive.lock() && *alive.lock() && pc_)
                pc_->deliver(one);
        });
    }
    toPcFreeUs_ = start + bytes.size() * byteTimeUs_;
}

qint64 SimSerialLine::bytesGoingOut() const
{
    if (byteTimeUs_ <= 0 || toFarFreeUs_ <= sim_.nowUs())
        return 0;
    // Rounds up: 2500 us left at 1000 us a byte counts as 3 bytes.
    return (toFarFreeUs_ - sim_.nowUs() + byteTimeUs_ - 1) / byteTimeUs_;
}

void SimSerialLine::pcWrite(const QByteArray& bytes)
{
    pcSent_ += bytes;
    const qint64 start = std::max(sim_.nowUs(), toFarFreeUs_);
    // The whole write reaches the far end together when its last byte's time is over.
    const qint64 done = start + bytes.size() * byteTimeUs_;
    toFarFreeUs_ = done;
    std::weak_ptr<bool> alive = alive_;
    sim_.scheduleUs(done - sim_.nowUs(), [this, alive, bytes] {
        if (alive.lock() && *alive.lock() && onFarReceive)
            onFarReceive(bytes);
    });
}

void SimSerialLine::raiseLineState()
{
    std::weak_ptr<bool> alive = alive_;
    // A zero-delay event runs after those already due now, not inside the caller.
    sim_.scheduleUs(0, [this, alive] {
        if (alive.lock() && *alive.lock() && pc_ && pc_->isOpen() && pc_->onLineState)
            pc_->onLineState();
    });
}

void SimSerialLine::raiseError(SerialError e)
{
    std::weak_ptr<bool> alive = alive_;
    sim_.scheduleUs(0, [this, alive, e] {
        if (alive.lock() && *alive.lock() && pc_ && pc_->isOpen() && pc_->onError)
            pc_->onError(e);
    });
}

} // namespace tarvex
