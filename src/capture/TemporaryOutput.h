/// @file TemporaryOutput.h
/// @brief A file written under a temporary name beside its final one, renamed only when complete.
#pragma once

#include <filesystem>

namespace morvek {

/// The temporary file is hidden in the output's own directory, so the final rename
/// stays on one file system. Unless `commit` ran, the destructor removes it: a failed
/// or interrupted capture never leaves a half-written file under the output name.
class TemporaryOutput {
 public:
  explicit TemporaryOutput(std::filesystem::path finalPath);
  ~TemporaryOutput();
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  const std::filesystem::path& temporaryPath() const { return temporaryPath_; }

  /// Renames the temporary file to the final name, replacing what was there.
  /// Throws std::filesystem::filesystem_error when that fails.
  void commit();

 private:
  std::filesystem::path finalPath_;
  std::filesystem::path temporaryPath_;
  bool committed_ = false;
};

}  // namespace morvek
