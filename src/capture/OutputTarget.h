/// @file OutputTarget.h
/// @brief What the output name leads to, found out before any work: a file to replace, or a device to write into.
#pragma once

#include <filesystem>
#include <string>

namespace morvek {

struct OutputTarget {
  std::filesystem::path path;  //!< where the bytes go: a symbolic link's target, followed to the end
  bool intoDevice = false;     //!< an existing character device or FIFO: written straight into, never replaced
};

/// Follows `outputName` through symbolic links (as cp and ffmpeg do, the link stays a
/// link) and checks what can be known before the work. Throws CaptureError
/// "cannot write NAME: ..." for a directory, an immutable or append-only file, a block
/// device (a disk), a socket, a device that cannot be written, or a loop of links. Whether the folder can take a new file
/// is learnt by making the temporary file there, see TemporaryOutput.
/// Paths longer than the system's limit are refused with a sentence that says so.
OutputTarget findOutputTarget(const std::string& outputName);

/// Why `outputName` cannot be written, for people, from a file system error met on the
/// way: which part is too long and what the limit is, or that a folder takes no new file
/// (as /proc), or else the system's own words for the error.
std::string outputFaultReason(const std::string& outputName, const std::filesystem::filesystem_error& error);

}  // namespace morvek
