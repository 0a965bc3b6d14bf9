#include "platform/Platform.h"
#include "platform/Timer.h"
#include "platform/RealSerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace tarvex {

namespace {

class RealTimerImpl : public TimerImpl {
public:
    explicit RealTimerImpl(Timer& owner)
    {
        // Short intervals (the 2 ms pumps) need precise timers; coarse ones would
        // stretch a 2 ms tick to several milliseconds.
        qtimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&qtimer_, &QTimer::timeout, [&owner] { owner.fire(); });
    }
    void arm(int intervalMs, bool singleShot) override
    {
        if (intervalMs <= 0) {
            qtimer_.stop();
            return;
        }
        qtimer_.setSingleShot(singleShot);
        qtimer_.start(intervalMs);
    }
    void disarm() override { qtimer_.stop(); }

private:
    QTimer qtimer_;
};

class RealPlatform : public Platform {
public:
    RealPlatform() { clock_.start(); }
    qint64 nowMs() const override { return clock_.elapsed(); }
    std::unique_ptr<SerialPort> createSerialPort() override
    {
        return std::make_unique<RealSerialPort>();
    }
    std::unique_ptr<TimerImpl> createTimerImpl(Timer& owner) override
    {
        return std::make_unique<RealTimerImpl>(owner);
    }

protected:
    bool waitTurn() override
    {
        // Sleeps in the event dispatcher until something arrives; never a spin.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }

private:
    QElapsedTimer clock_;
};

} // namespace

std::unique_ptr<Platform> makeRealPlatform()
{
    return std::make_unique<RealPlatform>();
}

} // namespace tarvex
