#pragma once

// The identification texts of the link start, fixed by the changer's firmware. The
// changer simulator shares this header; it includes nothing else of the link.
namespace tarvex {

inline constexpr char PcIdentText[] = "PCLINK";         // 6 characters
inline constexpr char ChangerIdentText[] = "JUKEBOX01"; // 9 characters

} // namespace tarvex
