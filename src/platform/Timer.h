#pragma once

#include "platform/Platform.h"

#include <QString>
#include <functional>
#include <memory>

namespace tarvex {

// A named timer control: interval, enabled, one-shot or periodic, tick callback.
// Enabling starts a full interval; changing the interval of an enabled timer starts
// the interval again. A tick that falls due while the same timer's callback is still
// running (inside one of its waits) is dropped, so a tick never nests in itself.
class Timer {
public:
    Timer(Platform& platform, QString name, int intervalMs = 0, bool singleShot = false);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void setInterval(int ms);
    int interval() const { return interval_; }
    void setSingleShot(bool singleShot);
    bool singleShot() const { return singleShot_; }
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }
    // Starts a full interval again from now.
    void restart();

    const QString& name() const { return name_; }
    bool inTick() const { return inTick_; }

    std::function<void()> onTick;

    // Called by the back-end when the interval has run out.
    void fire();

private:
    QString name_;
    int interval_;
    bool singleShot_;
    bool enabled_ = false;
    bool inTick_ = false;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<TimerImpl> impl_;
};

} // namespace tarvex
