/// @file MusicArguments.cpp
/// @brief Folders and playlists walked depth first without recursion: the chain of playlists being read and the
/// folders above the one being listed are kept on the heap, each playlist as its reader and its place in the file.
#include "files/MusicArguments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "files/FileDescriptor.h"
#include "files/FolderWalk.h"
#include "files/QuotedName.h"
#include "tracks/PlaylistLines.h"
#include "tracks/PlaylistReading.h"

namespace morvek {

namespace fs = std::filesystem;

namespace {

/// Playlists are read this much at a time, whatever their size.
constexpr std::size_t kPlaylistPieceBytes = 64 * 1024;

/// The last part of `path`, as fs::path's filename() gives it, without parsing the whole path.
std::string fileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

/// One playlist of the chain being read: its reader, where the next piece starts, and the
/// entries of the last piece not yet walked. Its file is open only while a piece is read, so
/// that a chain of any length holds no descriptor.
struct OpenPlaylist {
  std::string path;
  std::string label;  //!< its quoted path, and the line of the playlist that named it
  FileIdentity identity;
  std::string folder;  //!< where its relative entries are found: beside the file itself, its links followed
  std::shared_ptr<const std::string> listName;  //!< its quoted file name, for the lines that name its entries
  std::unique_ptr<PlaylistReader> reader;
  std::deque<PlaylistEntry> pending;  //!< at most a piece's worth
  off_t offset = 0;                   //!< of the next piece
  bool readToEnd = false;
  std::string readFault;  //!< why the file could not be read to its end
  std::size_t entries = 0;
};

/// The walk over one call's arguments: where it is, and what it has found.
class Expansion {
 public:
  /// `publish`, when given, takes what has been found a batch at a time; `cancelled`, when
  /// given and set, ends the walk where it is.
  Expansion(MusicBatchSink publish, const std::atomic<bool>* cancelled)
      : publish_(std::move(publish)), cancelled_(cancelled) {}

  ExpandedMusic result;

  /// Hands what is left to `publish`.
  void finish() {
    if (publish_) publish_(result);
  }

  void argument(const std::string& path) {
    if (isCancelled()) return;
    argumentInPlace(path);
    publishBatch();
  }

 private:
  bool isCancelled() const { return cancelled_ != nullptr && cancelled_->load(std::memory_order_relaxed); }

  void publishBatch() {
    if (publish_ && (result.tracks.size() >= kMusicBatchTracks || !result.problems.empty())) {
      publish_(result);
      result = {};
    }
  }

  void argumentInPlace(const std::string& path) {
    nestingSaid_ = false;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      const std::size_t before = result.tracks.size();
      walkFolder(path, info, result.tracks, result.problems, {.cancelled = cancelled_});
      if (result.tracks.size() == before) result.problems.push_back("cannot play " + quotedName(path) + ": it is a folder without sound files");
      return;
    }
    if (const std::optional<PlaylistFormat> format = playlistFormatOf(path)) {
      openPlaylist(path, *format, {});
      readChain();
      return;
    }
    result.tracks.push_back({path});
  }

  MusicBatchSink publish_;
  const std::atomic<bool>* cancelled_;
  std::vector<std::unique_ptr<OpenPlaylist>> chain_;  //!< the playlists being read, outermost first
  std::vector<char> piece_ = std::vector<char>(kPlaylistPieceBytes);
  bool nestingSaid_ = false;  //!< the nesting limit has been said for this argument

  /// Walks the chain's entries in order, each playlist's after the one that named it, until
  /// the outermost has been read to its end.
  void readChain() {
    while (!chain_.empty()) {
      if (isCancelled()) {
        chain_.clear();
        return;
      }
      publishBatch();
      OpenPlaylist& list = *chain_.back();
      if (!list.pending.empty()) {
        PlaylistEntry entry = std::move(list.pending.front());
        list.pending.pop_front();
        this->entry(std::move(entry), list);  // may open a playlist, which is read next
      } else if (!list.readToEnd) {
        readPiece(list);
      } else {
        closePlaylist();
      }
    }
  }

  /// `where` names the playlist line that named this one, for messages; empty for an argument.
  void openPlaylist(const std::string& path, PlaylistFormat format, const std::string& where) {
    const std::string label = where.empty() ? quotedName(path) : quotedName(path) + " (" + where + ")";
    struct stat info {};
    // Only a regular file: a pipe or a device named .m3u would keep the reader waiting.
    if (::stat(path.c_str(), &info) != 0) {
      result.problems.push_back("cannot read the playlist " + label + ": " +
                                (errno == ENOENT ? std::string("there is no such file") : std::strerror(errno)));
      return;
    }
    if (!S_ISREG(info.st_mode)) {
      result.problems.push_back("cannot read the playlist " + label + ": it is not a regular file");
      return;
    }
    const FileIdentity identity = identityOf(info);
    if (std::any_of(chain_.begin(), chain_.end(), [&](const auto& open) { return open->identity == identity; })) {
      result.problems.push_back("skipped " + label + ": it names a playlist already being read");
      return;
    }
    if (chain_.size() >= kDeepestPlaylistNesting) {
      if (!nestingSaid_) {
        result.problems.push_back("skipped " + label + ": playlists are nested deeper than " +
                                  std::to_string(kDeepestPlaylistNesting) + " inside each other");
      }
      nestingSaid_ = true;
      return;
    }
    auto list = std::make_unique<OpenPlaylist>();
    list->path = path;
    list->label = label;
    list->identity = identity;
    list->folder = folderOfPlaylist(path);
    list->listName = std::make_shared<const std::string>(quotedName(fileNameOf(path)));
    list->reader = makePlaylistReader(format, [pending = &list->pending](PlaylistEntry entry) {
      pending->push_back(std::move(entry));
    });
    chain_.push_back(std::move(list));
  }

  /// The folder a playlist's relative entries are found from: its own, or, for a symbolic
  /// link, the folder of the file it leads to, as a player that opens the playlist finds them.
  static std::string folderOfPlaylist(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::error_code error;
      const fs::path target = fs::canonical(path, error);
      if (!error) return target.parent_path().string();
    }
    return fs::path(path).parent_path().string();
  }

  /// The next piece of `list` into its reader, opening and closing the file around it.
  void readPiece(OpenPlaylist& list) {
    const FileDescriptor file(::open(list.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    ssize_t got = -1;
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
      list.readFault = std::strerror(errno);
    } else if (!(identityOf(info) == list.identity)) {
      list.readFault = "it was replaced while being read";
    } else if ((got = ::pread(file.get(), piece_.data(), piece_.size(), list.offset)) < 0) {
      list.readFault = std::strerror(errno);
    }
    if (got <= 0) {
      if (got == 0) list.reader->finish();
      list.readToEnd = true;
      return;
    }
    list.offset += got;
    list.reader->read(std::string_view(piece_.data(), static_cast<std::size_t>(got)));
    // Broken XML gives nothing more: the rest of the file need not be read.
    if (!list.reader->error().empty()) list.readToEnd = true;
  }

  void closePlaylist() {
    const std::unique_ptr<OpenPlaylist> list = std::move(chain_.back());
    chain_.pop_back();
    if (!list->readFault.empty()) {
      result.problems.push_back("cannot read the " + std::string(list->offset == 0 ? "" : "rest of the ") + "playlist " +
                                list->label + ": " + list->readFault);
    } else if (const std::string error = list->reader->error(); !error.empty()) {
      result.problems.push_back("cannot read the rest of the playlist " + list->label + ": " + error);
    } else if (list->entries == 0) {
      result.problems.push_back("cannot play " + list->label + ": the playlist has no entries");
    }
  }

  void entry(PlaylistEntry entry, OpenPlaylist& list) {
    ++list.entries;
    const TrackOrigin origin{list.listName, entry.line};
    if (std::optional<std::string> problem = playlistEntryProblem(entry, origin)) {
      result.problems.push_back(std::move(*problem));
      return;
    }
    std::string resolved = entry.location.starts_with('/') || list.folder.empty() ? std::move(entry.location)
                           : list.folder.ends_with('/')                          ? list.folder + entry.location
                                                                                 : list.folder + "/" + entry.location;
    const std::optional<PlaylistFormat> format = playlistFormatOf(resolved);
    // A sound file is looked at when its turn comes, as a named one is: a list of a million
    // starts without a million looks at the disk.
    if (!format && isSoundFileName(resolved)) {
      result.tracks.push_back({std::move(resolved), std::move(entry.title), origin});
      return;
    }
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0) {
      result.problems.push_back("skipped " + quotedName(resolved) + " (" + placeInList(origin) + "): there is no such file");
    } else if (S_ISDIR(info.st_mode)) {
      walkFolder(resolved, info, result.tracks, result.problems, {.cancelled = cancelled_});
    } else if (format) {
      openPlaylist(resolved, *format, placeInList(origin));
    } else {
      result.tracks.push_back({std::move(resolved), std::move(entry.title), origin});
    }
  }
};

}  // namespace

std::optional<std::string> playlistEntryProblem(const PlaylistEntry& entry, const TrackOrigin& origin) {
  const std::string place = placeInList(origin);
  switch (entry.kind) {
    case PlaylistEntry::Kind::File:
      return std::nullopt;
    case PlaylistEntry::Kind::Url:
      return "skipped " + quotedName(entry.location) + " (" + place + "): morvek plays files, not URLs";
    case PlaylistEntry::Kind::TooLong:
      return "skipped " + place + ": it is longer than any file's name";
    case PlaylistEntry::Kind::Empty:
      return "skipped " + place + ": the track has no location";
    case PlaylistEntry::Kind::BadEscape:
      return "skipped " + quotedName(entry.location) + " (" + place + "): its percent escapes (%XX) are broken";
    case PlaylistEntry::Kind::NulByte:
      return "skipped " + place + ": it holds a NUL byte, which no file's name can";
  }
  return std::nullopt;
}

ExpandedMusic expandMusicArguments(const std::vector<std::string>& arguments) {
  Expansion expansion(nullptr, nullptr);
  for (const std::string& argument : arguments) expansion.argument(argument);
  return std::move(expansion.result);
}

void expandMusicArguments(const std::vector<std::string>& arguments, const MusicBatchSink& publish,
                          const std::atomic<bool>& cancelled) {
  Expansion expansion(publish, &cancelled);
  for (const std::string& argument : arguments) expansion.argument(argument);
  expansion.finish();
}

BackgroundExpansion::BackgroundExpansion(std::vector<std::string> names)
    : worker_([this, names = std::move(names)] {
        expandMusicArguments(
            names,
            [this](ExpandedMusic& batch) {
              const std::lock_guard lock(mutex_);
              if (found_.tracks.empty()) {
                found_.tracks.swap(batch.tracks);
              } else {
                for (Track& track : batch.tracks) found_.tracks.push_back(std::move(track));
              }
              for (std::string& problem : batch.problems) found_.problems.push_back(std::move(problem));
              changed_.notify_all();
            },
            cancelled_);
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
      }) {}

BackgroundExpansion::~BackgroundExpansion() {
  cancelled_ = true;
  worker_.join();
}

bool BackgroundExpansion::take(ExpandedMusic& music) {
  const std::lock_guard lock(mutex_);
  return handOver(music);
}

bool BackgroundExpansion::waitAndTake(ExpandedMusic& music) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ended_ || !found_.tracks.empty() || !found_.problems.empty(); });
  return handOver(music);
}

bool BackgroundExpansion::handOver(ExpandedMusic& music) {
  if (music.tracks.empty()) {
    music.tracks.swap(found_.tracks);
  } else {
    for (Track& track : found_.tracks) music.tracks.push_back(std::move(track));
    found_.tracks.clear();
  }
  for (std::string& problem : found_.problems) music.problems.push_back(std::move(problem));
  found_.problems.clear();
  return ended_;
}

}  // namespace morvek
