/// @file FolderWalk.cpp
/// @brief The folders above the one being listed kept on the heap, each with the subfolders it has left to walk.
#include "files/FolderWalk.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <unordered_set>

#include "files/QuotedName.h"
#include "tracks/MusicNames.h"
#include "tracks/NaturalOrder.h"

namespace morvek {

namespace fs = std::filesystem;

namespace {

struct IdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(identity.inode) * 0x9E3779B97F4A7C15ull ^
                                      static_cast<std::uint64_t>(identity.device));
  }
};

/// One folder of the path down to the one being walked, and the subfolders it has left.
struct OpenFolder {
  fs::path path;
  FileIdentity identity;
  std::vector<std::string> subfolders;  //!< in natural order
  std::size_t next = 0;                 //!< the next of them to walk
};

class Walk {
 public:
  Walk(std::vector<Track>& tracks, std::vector<std::string>& problems, const FolderLimits& limits)
      : tracks_(tracks), problems_(problems), limits_(limits) {}

  void run(const std::string& path, const struct stat& info) {
    device_ = info.st_dev;
    enter(path, identityOf(info));
    while (!open_.empty() && !stopped_ && !cancelled()) {
      OpenFolder& top = open_.back();
      if (top.next == top.subfolders.size()) {
        open_.pop_back();
        continue;
      }
      const fs::path child = top.path / top.subfolders[top.next++];
      struct stat childInfo {};
      if (::stat(child.c_str(), &childInfo) != 0 || !S_ISDIR(childInfo.st_mode)) continue;  // gone since the listing
      const FileIdentity identity = identityOf(childInfo);
      if (std::any_of(open_.begin(), open_.end(), [&](const OpenFolder& folder) { return folder.identity == identity; })) {
        // A tree such as /sys holds hundreds: the first is named, the rest counted.
        if (loopsSkipped_++ == 0) {
          problems_.push_back("skipped " + quotedName(child.string()) + ": it leads back into a folder already being read");
        }
      } else if (visited_.contains(identity)) {
        // Another link to a folder already walked: its music is in the list once already.
      } else if (childInfo.st_dev != device_) {
        problems_.push_back("skipped " + quotedName(child.string()) + ": it is on another file system");
      } else if (open_.size() > limits_.deepestNesting) {
        if (!depthSaid_) {
          problems_.push_back("skipped the folders inside " + quotedName(top.path.string()) + ": folders are nested deeper than " +
                              std::to_string(limits_.deepestNesting) + " there");
        }
        depthSaid_ = true;
      } else {
        enter(child, identity);
      }
    }
    if (loopsSkipped_ > 1) {
      problems_.push_back("skipped " + std::to_string(loopsSkipped_ - 1) + " more folders inside " + quotedName(path) +
                          " that lead back into a folder already being read");
    }
  }

 private:
  /// Lists `path`: its sound files join the list, its subfolders wait their turn.
  void enter(const fs::path& path, const FileIdentity& identity) {
    visited_.insert(identity);
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::error_code error;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
      if (cancelled()) return;
      if (++entriesRead_ > limits_.mostEntries) {
        problems_.push_back("stopped reading " + quotedName(path.string()) + ": the folders hold more than " +
                            std::to_string(limits_.mostEntries) + " entries");
        stopped_ = true;
        break;
      }
      std::string name = entry->path().filename().string();
      if (name.starts_with('.')) continue;  // hidden, like the "._" shadows of other systems' disks
      // The type the listing gave, looked up only for a symbolic link.
      std::error_code typeError;
      if (entry->is_directory(typeError)) {
        folders.push_back(std::move(name));
      } else if (isSoundFileName(name) && entry->is_regular_file(typeError)) {
        files.push_back(std::move(name));
      }
    }
    if (error) {
      problems_.push_back("cannot read the folder " + quotedName(path.string()) + ": " + error.message());
      return;
    }
    sortNaturally(files);
    sortNaturally(folders);
    for (const std::string& name : files) tracks_.push_back({(path / name).string()});
    if (!folders.empty()) open_.push_back({path, identity, std::move(folders)});
  }

  bool cancelled() const { return limits_.cancelled != nullptr && limits_.cancelled->load(std::memory_order_relaxed); }

  std::vector<Track>& tracks_;
  std::vector<std::string>& problems_;
  FolderLimits limits_;
  dev_t device_ = 0;  //!< of the folder the walk started in
  std::vector<OpenFolder> open_;
  std::unordered_set<FileIdentity, IdentityHash> visited_;
  std::size_t entriesRead_ = 0;
  std::size_t loopsSkipped_ = 0;  //!< links back into a folder above the one that holds them
  bool depthSaid_ = false;
  bool stopped_ = false;
};

}  // namespace

void walkFolder(const std::string& path, const struct stat& info, std::vector<Track>& tracks,
                std::vector<std::string>& problems, const FolderLimits& limits) {
  Walk(tracks, problems, limits).run(path, info);
}

}  // namespace morvek
