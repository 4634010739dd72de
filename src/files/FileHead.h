/// @file FileHead.h
/// @brief The first bytes of a file, for the checks that look at a header before a decoder does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvek {

/// Up to `most` bytes from the start of `path`; fewer when the file is shorter, none when it
/// cannot be read.
std::vector<std::uint8_t> readFileHead(const std::string& path, std::size_t most);

}  // namespace morvek
