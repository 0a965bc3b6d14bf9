/*
 * Holds a timer's settings and passes each change to the back-end impl, which calls fire() when
 * the interval runs out; fire() runs onTick unless the timer is off or already inside its own
 * tick.
 */
#include "platform/Timer.h"

namespace tarvex {

Timer::Timer(Platform& platform, QString name, int intervalMs, bool singleShot)
    : name_(std::move(name)), interval_(intervalMs), singleShot_(singleShot),
      alive_(std::make_shared<bool>(true)), impl_(platform.createTimerImpl(*this))
{
}

Timer::~Timer()
{
    *alive_ = false;
    impl_->disarm();
}

void Timer::setInterval(int ms)
{
    interval_ = ms;
    if (enabled_)
        impl_->arm(interval_, singleShot_);
}

void Timer::setSingleShot(bool singleShot)
{
    singleShot_ = singleShot;
    if (enabled_)
        impl_->arm(interval_, singleShot_);
}

void Timer::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on)
        impl_->arm(interval_, singleShot_);
    else
        impl_->disarm();
}

void Timer::restart()
{
    enabled_ = true;
    impl_->arm(interval_, singleShot_);
}

void Timer::fire()
{
    if (!enabled_)
        return;
    // A one-shot is switched off before its callback runs, so the callback may start it again.
    if (singleShot_) {
        enabled_ = false;
        impl_->disarm();
    }
    if (inTick_ || !onTick)
        return;
    // The copied flag outlives this timer: if the callback destroys it, inTick_ is never touched
    // afterwards.
    auto alive = alive_;
    auto callback = onTick; // the callback may replace onTick while it runs
    inTick_ = true;
    callback();
    if (*alive)
        inTick_ = false;
}

} // namespace tarvex
