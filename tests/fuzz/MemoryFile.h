/// @file MemoryFile.h
/// @brief A fuzzer's input as a file with a name, in memory: the readers under test open files by name.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace morvek::fuzz {

/// An anonymous file holding the bytes, named through /proc/self/fd; closed with this.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("music", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    for (std::size_t written = 0; written < size;) {
      const ssize_t step = ::write(fd_, data + written, size - written);
      if (step <= 0) std::abort();
      written += static_cast<std::size_t>(step);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace morvek::fuzz
