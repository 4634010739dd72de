/// @file FileHead.cpp
/// @brief Reads the start of a file and nothing more, whatever its size.
#include "files/FileHead.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace morvek {

// The buffer takes its full size before the file is opened, so `most` sets the memory used even
// for a tiny file.
std::vector<std::uint8_t> readFileHead(const std::string& path, std::size_t most) {
  std::vector<std::uint8_t> head(most);
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(most));
  // A short file puts the stream in a failed state, but gcount still tells how many bytes arrived.
  head.resize(static_cast<std::size_t>(file.gcount()));
  return head;
}

// Works in pieces of at most 65536 bytes: for `most` = 100000 it reads 65536, then 34464.
bool headIsAllZeros(const std::string& path, std::size_t most) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::array<char, 64 << 10> piece{};
  std::size_t seen = 0;
  while (seen < most) {
    file.read(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), most - seen)));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0) break;
    if (!std::all_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got), [](char c) { return c == 0; })) {
      return false;
    }
    seen += got;
  }
  return seen > 0;
}

}  // namespace morvek
