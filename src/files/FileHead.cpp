/// @file FileHead.cpp
/// @brief Reads the start of a file and nothing more, whatever its size.
#include "files/FileHead.h"

#include <fstream>

namespace morvek {

std::vector<std::uint8_t> readFileHead(const std::string& path, std::size_t most) {
  std::vector<std::uint8_t> head(most);
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(most));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return head;
}

}  // namespace morvek
