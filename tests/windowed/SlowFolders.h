#pragma once

namespace tarvex::test {

// A file system that answers slowly: each entry read from a folder whose path holds this
// mark comes after a pause, as from a busy disk or a network share. Every other folder
// reads as fast as ever.
inline constexpr char kSlowFoldersMark[] = "slow-folders";
void setSlowFolderPauseMs(int ms);

} // namespace tarvex::test
