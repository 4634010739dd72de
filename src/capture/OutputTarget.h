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
OutputTarget findOutputTarget(const std::string& outputName);

}  // namespace morvek
