#include "capture/TemporaryOutput.h"

#include <unistd.h>

#include <string>

namespace morvek {

TemporaryOutput::TemporaryOutput(std::filesystem::path finalPath) : finalPath_(std::move(finalPath)) {
  // The process id keeps two captures to the same name from writing into one file.
  temporaryPath_ = finalPath_;
  std::string name(1, '.');
  name += finalPath_.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += ".partial";
  temporaryPath_.replace_filename(name);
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
