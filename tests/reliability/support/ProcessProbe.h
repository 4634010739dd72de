/// @file ProcessProbe.h
/// @brief What the kernel says about a running process: its resident memory and its open files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace morvek::e2e {

/// VmRSS of the process in bytes, or none when it is gone.
std::optional<std::size_t> residentBytes(int pid);

/// What each open file descriptor of the process points at ("socket:[123]", "/dev/null", ...),
/// or none when the process is gone.
std::optional<std::vector<std::string>> openFiles(int pid);

}  // namespace morvek::e2e
