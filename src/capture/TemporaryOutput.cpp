#include "capture/TemporaryOutput.h"

#include <unistd.h>

#include <string>

namespace morvek {

TemporaryOutput::TemporaryOutput(std::filesystem::path finalPath) : finalPath_(std::move(finalPath)) {
  // The process id keeps two captures to the same name from writing into one file.
  temporaryPath_ = finalPath_;
  temporaryPath_.replace_filename("." + finalPath_.filename().string() + "." + std::to_string(::getpid()) +
                                  ".partial");
}

TemporaryOutput::~TemporaryOutput() {
  if (committed_) return;
  std::error_code ignored;  // nothing was written, or it is gone already
  std::filesystem::remove(temporaryPath_, ignored);
}

void TemporaryOutput::commit() {
  std::filesystem::rename(temporaryPath_, finalPath_);
  committed_ = true;
}

}  // namespace morvek
