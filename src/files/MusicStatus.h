/// @file MusicStatus.h
/// @brief Whether a music file can be played, and if not, why: the answer every front end gives.
#pragma once

#include <string>

namespace morvek {

/// Whether a music file can be played, and if not, why.
struct MusicStatus {
  bool playable = false;
  std::string reason;  //!< when not playable: short and lower-case, for people ("it is a folder")
};

}  // namespace morvek
