/// @file CaptureError.h
/// @brief The failure a user of morvek-capture can meet (missing file, bad data, full disk), with its message.
#pragma once

#include <stdexcept>

namespace morvek {

class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace morvek
