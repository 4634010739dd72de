/// @file CaptureError.h
/// @brief The failure a user of morvek-capture can meet (missing file, bad data, full disk), with its message.
#pragma once

#include "frames/FramesError.h"

namespace morvek {

/// A FramesError too, so that one handler reports the music's faults and the capture's alike.
class CaptureError : public FramesError {
 public:
  using FramesError::FramesError;
};

}  // namespace morvek
