/*
 * Builds and moves line claims. wait and ifFree ask the owner first and pass a null owner when
 * refused, so the private constructor takes the line only for a held claim. release swaps the
 * pointer for null, so the line goes back only once and a moved-from claim gives nothing back.
 */
#include "link/LineClaim.h"

#include <utility>

namespace tarvex {

LineClaim::LineClaim(LineOwner* owner, Use use, Way way) : owner_(owner), use_(use), way_(way)
{
    if (owner_)
        owner_->takeLine(int16_t(use_));
}

LineClaim LineClaim::wait(LineOwner& owner, Use use)
{
    return LineClaim(owner.lineFreeAfterWait() ? &owner : nullptr, use, Way::Wait);
}

LineClaim LineClaim::ifFree(LineOwner& owner, Use use)
{
    return LineClaim(owner.lineFreeNow() ? &owner : nullptr, use, Way::IfFree);
}

LineClaim LineClaim::take(LineOwner& owner, Use use)
{
    return LineClaim(&owner, use, Way::Take);
}

LineClaim::LineClaim(LineClaim&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), use_(other.use_), way_(other.way_)
{
}

LineClaim& LineClaim::operator=(LineClaim&& other) noexcept
{
    if (this != &other) {
        // A held target gives back its own line before it takes over the other's.
        release();
        owner_ = std::exchange(other.owner_, nullptr);
        use_ = other.use_;
        way_ = other.way_;
    }
    return *this;
}

void LineClaim::release()
{
    if (LineOwner* owner = std::exchange(owner_, nullptr))
        owner->releaseLine();
}

} // namespace tarvex
