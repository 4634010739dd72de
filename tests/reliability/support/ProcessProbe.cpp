/*
 * Reads a process's state from Linux's /proc and gives nullopt when its entry cannot be opened, so
 * a caller can tell a vanished process from a measured one.
 */
#include "ProcessProbe.h"

#include <filesystem>
#include <fstream>

namespace morvek::e2e {

namespace {
constexpr std::size_t kBytesPerKilobyte = 1024;
}

std::optional<std::size_t> residentBytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmRSS:") {
      std::size_t kilobytes = 0;
      if (status >> kilobytes) return kilobytes * kBytesPerKilobyte;
      return std::nullopt;
    }
    // Drops the rest of the line, so the next word read is again a label.
    status.ignore(1 << 16, '\n');
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> openFiles(int pid) {
  std::error_code error;
  std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
  if (error) return std::nullopt;
  std::vector<std::string> targets;
  for (const auto& entry : entries) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    // A descriptor closed since the listing still counts, as "?".
    targets.push_back(error ? "?" : target.string());
  }
  return targets;
}

}  // namespace morvek::e2e
