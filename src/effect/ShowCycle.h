/// @file ShowCycle.h
/// @brief How long one cycle of the show lasts: the default show, and a capture unless told otherwise, end after it.
#pragma once

#include <cstdint>

namespace morvek {

/// One cycle of the show, in milliseconds: the desktop show and the page end after it (or begin
/// another, with loop), and it is the length of a capture that names none.
constexpr std::uint32_t kCycleMs = 120000;

}  // namespace morvek
