#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <functional>
#include <map>
#include <memory>

namespace tarvex {

class SimSerialLine;

// A virtual clock. Timers and byte deliveries are events on it; when nothing is runnable
// a wait advances the clock straight to the next event, so minutes of protocol time run
// in microseconds, deterministically. Qt's own events (widgets, queued calls) are run on
// every turn as well.
class SimPlatform : public Platform {
public:
    SimPlatform();
    ~SimPlatform() override;

    qint64 nowMs() const override { return nowUs_ / 1000; }
    qint64 nowUs() const { return nowUs_; }

    std::unique_ptr<SerialPort> createSerialPort() override;
    std::unique_ptr<TimerImpl> createTimerImpl(Timer& owner) override;

    using EventId = quint64;
    // Runs fn when the clock reaches now + delayUs (events at one time run in the order
    // they were scheduled).
    EventId scheduleUs(qint64 delayUs, std::function<void()> fn);
    EventId scheduleMs(qint64 delayMs, std::function<void()> fn) { return scheduleUs(delayMs * 1000, std::move(fn)); }
    void cancel(EventId id);

    // Runs everything due up to now + ms, then leaves the clock there.
    void runForMs(qint64 ms);

    // A single wait may not move the clock further than this; past it the wait gives up
    // and stalled() turns true, so a test that would hang fails instead.
    void setWaitLimitMs(qint64 ms) { waitLimitUs_ = ms * 1000; }
    bool stalled() const { return stalled_; }

    // The one serial cable of this machine; its far end is driven by a test or the changer
    // simulator.
    SimSerialLine& line();

protected:
    bool waitTurn() override;
    void outermostWaitBegins() override { waitStartUs_ = nowUs_; }

private:
    bool runNextEvent(qint64 limitUs);
    void runQtEvents();

    struct Pending {
        EventId id;
        std::function<void()> fn;
    };
    qint64 nowUs_ = 0;
    EventId nextId_ = 1;
    std::multimap<qint64, Pending> queue_;
    std::map<EventId, qint64> dueOf_;
    qint64 waitLimitUs_ = 4LL * 3600 * 1000 * 1000;
    qint64 waitStartUs_ = 0;
    bool stalled_ = false;
    quint64 turns_ = 0;
    std::unique_ptr<SimSerialLine> line_;
};

} // namespace tarvex
