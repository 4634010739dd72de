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

/// Whether the first `most` bytes of `path` (all of it when shorter) are zero bytes: no header
/// and no frame of sound. Reads no further than the first byte that is not zero; false for a
/// file that is empty or cannot be read.
bool headIsAllZeros(const std::string& path, std::size_t most);

}  // namespace morvek
