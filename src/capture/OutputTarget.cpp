#include "capture/OutputTarget.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "files/QuotedName.h"
#include "capture/CaptureError.h"

namespace morvek {

namespace fs = std::filesystem;

namespace {

constexpr int kMostLinksFollowed = 40;  //!< as the kernel's own limit (ELOOP)
constexpr std::size_t kUsualLongestName = 255;  //!< NAME_MAX of the common file systems
constexpr std::size_t kQuotedNameStart = 24;    //!< bytes of an overlong name shown, enough to recognise it

/// The file at the end of the chain of links from `path`; a dangling link leads to where
/// its target would be, for writing creates it there.
fs::path followLinks(const fs::path& path, const std::string& outputName) {
  fs::path current = path;
  for (int followed = 0; fs::is_symlink(fs::symlink_status(current)); ++followed) {
    if (followed == kMostLinksFollowed) {
      throw CaptureError("cannot write " + quotedName(outputName) + ": " + std::strerror(ELOOP));
    }
    const fs::path target = fs::read_symlink(current);
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current;
}

/// chattr +i or +a: not even root may replace the file, so the final rename would fail.
bool isImmutableOrAppendOnly(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  int attributes = 0;
  const bool known = ::ioctl(descriptor, FS_IOC_GETFLAGS, &attributes) == 0;
  ::close(descriptor);
  return known && (attributes & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace

std::string outputFaultReason(const std::string& outputName, const fs::filesystem_error& error) {
  if (error.code() == std::errc::filename_too_long) {
    if (outputName.size() >= PATH_MAX) {
      return "the path is " + std::to_string(outputName.size()) + " bytes long; the system takes " +
             std::to_string(PATH_MAX - 1) + " at most";
    }
    for (const fs::path& part : fs::path(outputName)) {
      const std::string& name = part.native();
      if (name.size() > kUsualLongestName) {
        return "a name in it, '" + name.substr(0, kQuotedNameStart) + "...', is " + std::to_string(name.size()) +
               " bytes long; a file name may have " + std::to_string(kUsualLongestName) + " at most";
      }
    }
    return "a name in it is too long for its file system";
  }
  std::error_code unknown;
  const fs::path folder = error.path1().parent_path();
  if (error.code() == std::errc::no_such_file_or_directory && !folder.empty() && fs::is_directory(folder, unknown)) {
    // The folder is there, yet creating a file in it says "no such file": /proc and /sys do.
    return "the folder " + quotedName(folder.string()) + " cannot take a new file";
  }
  return error.code().message();
}

OutputTarget findOutputTarget(const std::string& outputName) {
  const auto refuse = [&](const std::string& why) { throw CaptureError("cannot write " + quotedName(outputName) + ": " + why); };
  OutputTarget target;
  try {
    target.path = followLinks(outputName, outputName);
  } catch (const fs::filesystem_error& error) {
    refuse(outputFaultReason(outputName, error));
  }
  std::error_code missing;
  const fs::file_status status = fs::status(target.path, missing);
  switch (status.type()) {
    case fs::file_type::not_found:
      break;
    case fs::file_type::directory:
      refuse("it is a directory");
      break;
    case fs::file_type::regular:
      if (isImmutableOrAppendOnly(target.path)) refuse("it is immutable or append-only (lsattr shows it)");
      break;
    case fs::file_type::block:
      // A video written onto a raw disk would overwrite its file systems; nobody means that.
      refuse("it is a block device (a disk); give a file on it instead");
      break;
    case fs::file_type::socket:
      refuse("it is a socket");
      break;
    default:
      // A character device or FIFO is written into, never replaced: /dev/null serves for a trial run.
      if (::access(target.path.c_str(), W_OK) != 0) refuse(std::strerror(errno));
      target.intoDevice = true;
      break;
  }
  return target;
}

}  // namespace morvek
