/// @file FileDescriptor.h
/// @brief The owner of one open file descriptor, closed when it goes.
#pragma once

#include <unistd.h>

namespace morvek {

/// Closes the descriptor it holds; a negative one (a failed open) holds nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace morvek
