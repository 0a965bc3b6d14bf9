#pragma once

namespace tarvex {

// Registers the program's resources (message table, help document). They live in a static
// library, whose registration the linker drops unless something names it. Safe to call
// more than once.
void ensureProgramResources();

} // namespace tarvex
