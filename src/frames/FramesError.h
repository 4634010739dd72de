/// @file FramesError.h
/// @brief A fault in the music that the user can meet while frames are made (a track with no sound), with its message.
#pragma once

#include <stdexcept>

namespace morvek {

class FramesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace morvek
