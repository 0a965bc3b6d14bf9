#pragma once

#include "link/Shared.h"

namespace tarvex::test {

// The changer link's request registers, for the link's own tests: what a request left in
// them for the next one, and the running transaction.
struct RequestRegisters {
    static FrameParams& frame(Shared& s) { return s.frame; }
    static OperationCode operation(const Shared& s) { return s.Operation; }
    static int16_t& commResult(Shared& s) { return s.CommResult; }
};

} // namespace tarvex::test
