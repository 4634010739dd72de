#include "capture/OutputTarget.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/CaptureError.h"

namespace morvek {

namespace fs = std::filesystem;

namespace {

constexpr int kMostLinksFollowed = 40;  //!< as the kernel's own limit (ELOOP)

/// The file at the end of the chain of links from `path`; a dangling link leads to where
/// its target would be, for writing creates it there.
fs::path followLinks(const fs::path& path, const std::string& outputName) {
  fs::path current = path;
  for (int followed = 0; fs::is_symlink(fs::symlink_status(current)); ++followed) {
    if (followed == kMostLinksFollowed) {
      throw CaptureError("cannot write " + outputName + ": " + std::strerror(ELOOP));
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

OutputTarget findOutputTarget(const std::string& outputName) {
  const auto refuse = [&](const std::string& why) { throw CaptureError("cannot write " + outputName + ": " + why); };
  OutputTarget target{followLinks(outputName, outputName), false};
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
