#include "capture/TemporaryOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "capture/InterruptCleanup.h"

namespace morvek {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kUsualLongestName = 255;  //!< NAME_MAX of the common file systems

std::size_t longestNameIn(const fs::path& directory) {
  const long longest = ::pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : kUsualLongestName;
}

[[noreturn]] void throwErrno(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

}  // namespace

std::string temporaryNameFor(const std::string& finalName, long processId, std::size_t longestName) {
  // The process id keeps two captures to the same name from writing into one file.
  std::string suffix(1, '.');
  suffix += std::to_string(processId);
  suffix += ".partial";
  std::string name(1, '.');
  name += finalName;
  if (name.size() + suffix.size() > longestName) name.resize(std::max<std::size_t>(longestName, suffix.size() + 1) - suffix.size());
  name += suffix;
  return name;
}

TemporaryOutput::TemporaryOutput(fs::path finalPath) : finalPath_(std::move(finalPath)) {
  const fs::path folder = finalPath_.parent_path().empty() ? fs::path(".") : finalPath_.parent_path();
  finalName_ = finalPath_.filename().string();
  temporaryName_ = temporaryNameFor(finalName_, static_cast<long>(::getpid()), longestNameIn(folder));
  temporaryPath_ = finalPath_;
  temporaryPath_.replace_filename(temporaryName_);
  folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) throwErrno("cannot open the folder", folder);

  watchPartialFile(folder_, temporaryName_);
  const auto make = [&] {
    return ::openat(folder_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  };
  file_ = make();
  if (file_ < 0 && errno == EEXIST) {
    // Left by a process that had our id and is gone, since ours is unique among the living.
    ::unlinkat(folder_, temporaryName_.c_str(), 0);
    file_ = make();
  }
  if (file_ < 0) {
    const int reason = errno;
    forgetPartialFile();
    ::close(folder_);
    errno = reason;
    throwErrno("cannot make the temporary file", temporaryPath_);
  }
}

TemporaryOutput::~TemporaryOutput() {
  if (!committed_) {
    ::unlinkat(folder_, temporaryName_.c_str(), 0);
    forgetPartialFile();
  }
  ::close(file_);
  ::close(folder_);
}

std::string TemporaryOutput::writablePath() const {
  if (temporaryPath_.native().size() < PATH_MAX) return temporaryPath_.string();
  return "/proc/self/fd/" + std::to_string(file_);
}

void TemporaryOutput::commit() {
  struct stat replaced {};
  if (::fstatat(folder_, finalName_.c_str(), &replaced, 0) == 0 && S_ISREG(replaced.st_mode)) {
    // Only root may give a file away; for anyone else the file stays theirs, as with cp.
    // Before the mode, because a change of owner clears the set-id bits.
    [[maybe_unused]] const int owned = ::fchown(file_, replaced.st_uid, replaced.st_gid);
    if (::fchmod(file_, replaced.st_mode & 07777) != 0) throwErrno("cannot keep the mode", temporaryPath_);
  }
  completePartialFile([this] {
    if (::renameat(folder_, temporaryName_.c_str(), folder_, finalName_.c_str()) != 0) {
      throwErrno("cannot rename the temporary file", finalPath_);
    }
  });
  committed_ = true;
}

}  // namespace morvek
