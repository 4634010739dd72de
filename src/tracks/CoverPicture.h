/// @file CoverPicture.h
/// @brief A track's front cover as its tags carry it: the picture file's bytes and what kind of picture they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvek {

struct CoverPicture {
  std::vector<std::uint8_t> bytes;  //!< the picture file as embedded (JPEG, PNG, ...), never empty
  std::string mimeType;             //!< "image/jpeg", "image/png", ...: from the bytes where they tell
  bool operator==(const CoverPicture&) const = default;
};

}  // namespace morvek
