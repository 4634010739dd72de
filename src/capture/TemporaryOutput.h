/// @file TemporaryOutput.h
/// @brief A file written under a temporary name beside its final one, renamed only when complete.
#pragma once

#include <filesystem>

namespace morvek {

/// The temporary file is hidden in the output's own directory, so the final rename
/// stays on one file system. It is made at once, so that a folder that takes no new
/// file is known before the work; until `commit` an interrupt removes it (see
/// InterruptCleanup), and so does the destructor: a failed or interrupted capture never
/// leaves a half-written file under the output name. Every step goes through a
/// descriptor of the folder, so an output path that fits the system's limit works even
/// when the temporary name beside it would not.
class TemporaryOutput {
 public:
  /// Throws std::filesystem::filesystem_error when the temporary file cannot be made.
  explicit TemporaryOutput(std::filesystem::path finalPath);
  ~TemporaryOutput();
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  const std::filesystem::path& temporaryPath() const { return temporaryPath_; }

  /// A name by which the temporary file can be opened for writing and reading again:
  /// its path, or, when that is too long for the system, the path of the descriptor
  /// held open on it.
  std::string writablePath() const;

  /// Renames the temporary file to the final name, replacing what was there; the file
  /// it replaces passes on its permission bits (and, where allowed, its owner).
  /// Throws std::filesystem::filesystem_error when that fails.
  void commit();

 private:
  std::filesystem::path finalPath_;
  std::filesystem::path temporaryPath_;
  std::string finalName_;      //!< in folder_
  std::string temporaryName_;  //!< in folder_
  int folder_ = -1;            //!< the output's directory
  int file_ = -1;              //!< the temporary file, open for writing
  bool committed_ = false;
};

/// ".NAME.PID.partial", with NAME shortened as far as needed for the whole to be at most
/// `longestName` bytes: the temporary name fits wherever the final one does.
std::string temporaryNameFor(const std::string& finalName, long processId, std::size_t longestName);

}  // namespace morvek
