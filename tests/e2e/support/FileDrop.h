/// @file FileDrop.h
/// @brief Drops a file on a window the way a file manager does, through the XDND protocol.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace morvek::e2e {

/// What the drop target answered.
enum class DropOutcome {
  kFinished,      //!< it took the file's address and said it was done
  kRefused,       //!< it does not accept files, or said so when asked
  kNoAnswer,      //!< it stayed silent until the time-out
};

/// Drags `files` (as file:// addresses, in this order) over the window and drops them there,
/// acting as the source of the drag, and waits up to `timeout` for the window to finish.
DropOutcome dropFiles(const std::string& windowId, const std::vector<std::filesystem::path>& files,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

inline DropOutcome dropFile(const std::string& windowId, const std::filesystem::path& file) {
  return dropFiles(windowId, {file});
}

}  // namespace morvek::e2e
