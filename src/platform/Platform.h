#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace tarvex {

class SerialPort;
class Timer;

// Hooks a timer back-end gives to a Timer.
class TimerImpl {
public:
    virtual ~TimerImpl() = default;
    // Starts counting a full interval from now (or stops when intervalMs <= 0).
    virtual void arm(int intervalMs, bool singleShot) = 0;
    virtual void disarm() = 0;
};

// Time, waits and the serial port, on the wall clock or on a virtual clock.
// Every wait of the program goes through waitUntil(), which runs pending events
// (received bytes, timer ticks, clicks) while it waits. The one other loop is the
// platform message box's own (QMessageBox::exec in the frame). It stands for the
// system's blocking box, and opens only where no exchange of ours can be waiting: at
// start-up, when a port fails to open, on a port event that ends the program, at the
// close. Its loop runs every event too, so nothing the changer sends goes unanswered.
class Platform {
public:
    virtual ~Platform() = default;

    // Milliseconds since the back-end started.
    virtual qint64 nowMs() const = 0;

    // Runs events until done() holds. Returns false only when the wait can never end
    // (the simulated clock has nothing left to run, or ran past its limit).
    bool waitUntil(const std::function<bool()>& done);

    // Number of waitUntil() calls currently running on the stack.
    int waitDepth() const { return depth_; }

    // Runs fn once the event being handled is over, outside whatever raised it. The
    // simulated back-end, which raises nothing from inside a wait, runs it at once.
    virtual void runAfterEvent(std::function<void()> fn) { fn(); }

    virtual std::unique_ptr<SerialPort> createSerialPort() = 0;
    virtual std::unique_ptr<TimerImpl> createTimerImpl(Timer& owner) = 0;

protected:
    // One turn of a wait: run what is runnable, sleeping until something is.
    // Returns false when nothing can ever happen again.
    virtual bool waitTurn() = 0;
    // Called around the outermost wait.
    virtual void outermostWaitBegins() {}

private:
    int depth_ = 0;
};

// Wall clock: QTimer, QSerialPort and the Qt event loop.
std::unique_ptr<Platform> makeRealPlatform();

} // namespace tarvex
