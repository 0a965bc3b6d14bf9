/*
 * Runs back-end turns until the condition holds, counting nested waits so the begin hook fires
 * only outermost.
 */
#include "platform/Platform.h"

namespace tarvex {

bool Platform::waitUntil(const std::function<bool()>& done)
{
    if (depth_ == 0)
        outermostWaitBegins();
    ++depth_;
    bool ok = true;
    while (!done()) {
        if (!waitTurn()) {
            ok = done();
            break;
        }
    }
    --depth_;
    return ok;
}

} // namespace tarvex
