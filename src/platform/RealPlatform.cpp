#include "platform/Platform.h"
#include "platform/Timer.h"
#include "platform/RealSerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tarvex {

namespace {

class RealTimerImpl : public TimerImpl {
public:
    explicit RealTimerImpl(Timer& owner) : owner_(owner)
    {
        // Short intervals (the 2 ms pumps) need precise timers; coarse ones would
        // stretch a 2 ms tick to several milliseconds.
        qtimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&qtimer_, &QTimer::timeout, [this] { timeout(); });
        clock_.start();
    }
    ~RealTimerImpl() override { *alive_ = false; }

    void arm(int intervalMs, bool singleShot) override
    {
        ++generation_;
        if (intervalMs <= 0) {
            qtimer_.stop();
            return;
        }
        intervalMs_ = intervalMs;
        singleShot_ = singleShot;
        staged_ = intervalMs > LongMs;
        if (!staged_) {
            qtimer_.setSingleShot(singleShot);
            qtimer_.start(intervalMs);
            return;
        }
        dueMs_ = clock_.elapsed() + intervalMs;
        qtimer_.setSingleShot(true);
        waitForDue();
    }
    void disarm() override
    {
        ++generation_;
        qtimer_.stop();
    }

private:
    // The kernel lets a long poll time-out run late by a thousandth of it (3 ms on the 3 s
    // splash): a long interval wakes a little early and waits out the rest with a short one.
    static constexpr int LongMs = 100;

    void waitForDue()
    {
        const qint64 left = dueMs_ - clock_.elapsed();
        qtimer_.start(int(left > LongMs ? left - left / 128 - 1 : std::max<qint64>(left, 0)));
    }

    void timeout()
    {
        if (!staged_) {
            owner_.fire();
            return;
        }
        if (clock_.elapsed() < dueMs_) {
            waitForDue();
            return;
        }
        const auto alive = alive_;
        const quint64 generation = generation_;
        owner_.fire();
        // A tick that armed, stopped or destroyed its timer has decided for it.
        if (!*alive || generation != generation_ || singleShot_)
            return;
        // A period missed while the loop was held up is skipped, not caught up in a burst.
        dueMs_ += intervalMs_;
        if (dueMs_ <= clock_.elapsed())
            dueMs_ = clock_.elapsed() + intervalMs_;
        waitForDue();
    }

    Timer& owner_;
    QTimer qtimer_;
    QElapsedTimer clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    quint64 generation_ = 0;
    qint64 dueMs_ = 0;
    int intervalMs_ = 0;
    bool singleShot_ = true;
    bool staged_ = false;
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
    void runAfterEvent(std::function<void()> fn) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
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
