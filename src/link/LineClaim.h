#pragma once

#include "link/Shared.h"

#include <cstdint>

namespace tarvex {

// What hands the serial line out: the changer link, or a test's stand-in. Only a LineClaim
// takes the line and gives it back.
class LineOwner {
protected:
    LineOwner() = default;
    ~LineOwner() = default;
    LineOwner(const LineOwner&) = default;
    LineOwner& operator=(const LineOwner&) = default;

private:
    friend class LineClaim;
    // True when the line is free at once (the idle tick is then stopped).
    virtual bool lineFreeNow() = 0;
    // Waits, running pending events, until the line is free; false when it never can be.
    virtual bool lineFreeAfterWait() = 0;
    virtual void takeLine(int16_t owner) = 0;
    virtual void releaseLine() = 0;
};

// One hold of the serial line by a handler that sends to the changer. A claim is either
// held, and gives the line back when it ends (every return, every exception), or refused,
// and then the handler must drop what it would have sent. The line has one owner: a claim
// is moved only into one that is not held.
class [[nodiscard]] LineClaim {
public:
    // What the line is held for: the terminal state while the claim is held.
    enum class Use : int16_t {
        Title = TARMINAL_TITLE, // Edit tab transfers
        Audio = TARMINAL_AUDIO, // Control tab requests
        Read = TARMINAL_READ,   // disc-list and text reads, Read ALL DISCS, title file uploads
    };
    // How the line was asked for.
    enum class Way {
        // Waits, running pending events, until the line is free. Refused when there is no
        // changer or an exchange, a report or another claim's wait runs below the caller:
        // that owner could never go on.
        Wait,
        // Only when the line is free now. Refused when it is owned, an exchange runs below
        // or there is no changer: waiting for an owner further down the call stack could
        // never end.
        IfFree,
        // The caller has made sure of the line itself (it waited just before, or runs inside
        // a handler that did): always held.
        Take,
    };

    // A refused claim.
    LineClaim() = default;
    static LineClaim wait(LineOwner& owner, Use use);
    static LineClaim ifFree(LineOwner& owner, Use use);
    static LineClaim take(LineOwner& owner, Use use);

    ~LineClaim() { release(); }
    LineClaim(LineClaim&& other) noexcept;
    LineClaim& operator=(LineClaim&& other) noexcept;
    LineClaim(const LineClaim&) = delete;
    LineClaim& operator=(const LineClaim&) = delete;

    explicit operator bool() const { return owner_ != nullptr; }
    Use use() const { return use_; }
    Way way() const { return way_; }
    // Gives the line back now; the claim is then no longer held.
    void release();

private:
    LineClaim(LineOwner* owner, Use use, Way way);

    LineOwner* owner_ = nullptr;
    Use use_ = Use::Read;
    Way way_ = Way::Take;
};

} // namespace tarvex
