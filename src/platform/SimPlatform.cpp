/*
 * Runs a simulated clock. scheduleUs files each callback in a multimap keyed by due time in
 * microseconds, and dueOf_ maps each id to its time so cancel can find it among equal times.
 * runNextEvent takes the earliest entry, moves the clock up to it and removes it before running
 * it. Timers from createTimerImpl are chains of such events, and the serial line is made on first
 * use and reused by every port created afterwards. waitTurn and runForMs both interleave Qt's
 * posted events with the queue.
 */
#include "platform/SimPlatform.h"
#include "platform/SimSerialLine.h"
#include "platform/Timer.h"

#include <QCoreApplication>

namespace tarvex {

namespace {

class SimTimerImpl : public TimerImpl {
public:
    SimTimerImpl(SimPlatform& sim, Timer& owner) : sim_(sim), owner_(owner) {}
    // Cancelling here leaves no queued callback that still refers to this object.
    ~SimTimerImpl() override { disarm(); }

    void arm(int intervalMs, bool singleShot) override
    {
        // Rearming cancels the pending event first, so a timer has at most one event queued.
        disarm();
        if (intervalMs <= 0)
            return;
        // 2 ms becomes 2000 us.
        intervalUs_ = qint64(intervalMs) * 1000;
        singleShot_ = singleShot;
        scheduleNext(intervalUs_);
    }
    void disarm() override
    {
        if (pending_) {
            sim_.cancel(pending_);
            pending_ = 0;
        }
    }

private:
    void scheduleNext(qint64 delayUs)
    {
        pending_ = sim_.scheduleUs(delayUs, [this] {
            // The event now running is already off the queue, so its id is dropped before a
            // periodic timer stores the next one.
            pending_ = 0;
            // A periodic timer keeps its own beat, whatever its callback does meanwhile.
            if (!singleShot_)
                scheduleNext(intervalUs_);
            owner_.fire();
        });
    }

    SimPlatform& sim_;
    Timer& owner_;
    qint64 intervalUs_ = 0;
    bool singleShot_ = false;
    SimPlatform::EventId pending_ = 0;
};

} // namespace

SimPlatform::SimPlatform() = default;
SimPlatform::~SimPlatform()
{
    line_.reset();
}

std::unique_ptr<TimerImpl> SimPlatform::createTimerImpl(Timer& owner)
{
    return std::make_unique<SimTimerImpl>(*this, owner);
}

SimSerialLine& SimPlatform::line()
{
    if (!line_)
        line_ = std::make_unique<SimSerialLine>(*this);
    return *line_;
}

std::unique_ptr<SerialPort> SimPlatform::createSerialPort()
{
    return line().createPcPort();
}

SimPlatform::EventId SimPlatform::scheduleUs(qint64 delayUs, std::function<void()> fn)
{
    const EventId id = nextId_++;
    // A negative delay clamps to now: at 5000 us, a delay of -300 is due at 5000.
    const qint64 due = nowUs_ + std::max<qint64>(0, delayUs);
    // The multimap places equal keys after existing ones, so events due at one time run in
    // scheduling order.
    queue_.emplace(due, Pending{id, std::move(fn)});
    dueOf_[id] = due;
    return id;
}

void SimPlatform::cancel(EventId id)
{
    auto it = dueOf_.find(id);
    if (it == dueOf_.end())
        return;
    // Only entries with this id's due time are searched.
    auto range = queue_.equal_range(it->second);
    for (auto q = range.first; q != range.second; ++q) {
        if (q->second.id == id) {
            queue_.erase(q);
            break;
        }
    }
    dueOf_.erase(it);
}

void SimPlatform::runQtEvents()
{
    // Posted events (queued calls, widget updates) run on every turn; a full pass over
    // the window system is dearer, so it runs every few turns.
    QCoreApplication::sendPostedEvents();
    if (++turns_ % 32 == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool SimPlatform::runNextEvent(qint64 limitUs)
{
    if (queue_.empty())
        return false;
    auto it = queue_.begin();
    if (it->first > limitUs)
        return false;
    nowUs_ = std::max(nowUs_, it->first);
    // The callback is moved out and its entry erased first, so it may schedule or cancel freely;
    // cancelling its own id then finds nothing.
    std::function<void()> fn = std::move(it->second.fn);
    dueOf_.erase(it->second.id);
    queue_.erase(it);
    fn();
    return true;
}

bool SimPlatform::waitTurn()
{
    runQtEvents();
    // The limit counts from the start of the outermost wait now running.
    const qint64 limit = waitStartUs_ + waitLimitUs_;
    if (runNextEvent(limit))
        return true;
    // stalled_ is never cleared, so one failed wait stays visible.
    stalled_ = true;
    return false;
}

void SimPlatform::runForMs(qint64 ms)
{
    // At 1000 us, runForMs(5) runs everything due up to 6000 us.
    const qint64 end = nowUs_ + ms * 1000;
    for (;;) {
        runQtEvents();
        if (!runNextEvent(end))
            break;
    }
    // The clock ends at end even when the queue ran dry earlier.
    nowUs_ = std::max(nowUs_, end);
    runQtEvents();
}

} // namespace tarvex
