/// @file MusicArguments.cpp
/// @brief Folders and playlists walked depth first, with the folders and playlists being read kept to stop loops.
#include "files/MusicArguments.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "files/QuotedName.h"
#include "tracks/NaturalOrder.h"
#include "tracks/PlaylistLines.h"
#include "tracks/PlaylistReading.h"

namespace morvek {

namespace fs = std::filesystem;

namespace {

/// Playlists are read this much at a time, whatever their size.
constexpr std::size_t kPlaylistPieceBytes = 64 * 1024;

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

/// The walk over one call's arguments: where it is, and what it has found.
class Expansion {
 public:
  ExpandedMusic result;

  void argument(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
      const std::size_t before = result.tracks.size();
      folder(path);
      if (result.tracks.size() == before) result.problems.push_back("cannot play " + quotedName(path) + ": it is a folder without sound files");
      return;
    }
    if (const std::optional<PlaylistFormat> format = playlistFormatOf(path)) {
      playlist(path, *format, {});
      return;
    }
    result.tracks.push_back({path, fileNameOf(path)});
  }

 private:
  std::vector<std::string> openFolders_;    //!< canonical paths of the folders being walked
  std::vector<std::string> openPlaylists_;  //!< canonical paths of the playlists being read

  /// The canonical path, or empty when it cannot be told.
  static std::string canonical(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
  }

  static bool contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  }

  void folder(const std::string& path) {
    const std::string identity = canonical(path);
    if (identity.empty()) {
      result.problems.push_back("cannot read the folder " + quotedName(path));
      return;
    }
    if (contains(openFolders_, identity)) {
      result.problems.push_back("skipped " + quotedName(path) + ": it leads back into a folder already being read");
      return;
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::error_code error;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
      const std::string name = entry->path().filename().string();
      if (name.starts_with('.')) continue;  // hidden, like the "._" shadows of other systems' disks
      std::error_code statusError;
      const fs::file_status status = entry->status(statusError);  // follows symbolic links
      if (fs::is_directory(status)) {
        folders.push_back(name);
      } else if (fs::is_regular_file(status) && isSoundFileName(name)) {
        files.push_back(name);
      }
    }
    if (error) {
      result.problems.push_back("cannot read the folder " + quotedName(path) + ": " + error.message());
      return;
    }
    sortNaturally(files);
    sortNaturally(folders);
    const fs::path base(path);
    for (const std::string& name : files) result.tracks.push_back({(base / name).string(), name});
    openFolders_.push_back(identity);
    for (const std::string& name : folders) folder((base / name).string());
    openFolders_.pop_back();
  }

  /// `where` names the playlist line that named this one, for messages; empty for an argument.
  void playlist(const std::string& path, PlaylistFormat format, const std::string& where) {
    const std::string label = where.empty() ? quotedName(path) : quotedName(path) + " (" + where + ")";
    struct stat info {};
    // Only a regular file: a pipe or a device named .m3u would keep the reader waiting.
    if (::stat(path.c_str(), &info) != 0) {
      result.problems.push_back("cannot read the playlist " + label + ": there is no such file");
      return;
    }
    if (!S_ISREG(info.st_mode)) {
      result.problems.push_back("cannot read the playlist " + label + ": it is not a regular file");
      return;
    }
    const std::string identity = canonical(path);
    if (contains(openPlaylists_, identity)) {
      result.problems.push_back("skipped " + label + ": it names a playlist already being read");
      return;
    }
    TextEncoding encoding = TextEncoding::Utf8;
    if (readsLatin1WhenNotUtf8(format)) {
      Utf8Check check;
      if (!readInPieces(path, [&check](std::string_view piece) { check.read(piece); })) {
        result.problems.push_back("cannot read the playlist " + label);
        return;
      }
      if (!check.valid()) encoding = TextEncoding::Latin1;
    }
    openPlaylists_.push_back(identity);
    const fs::path folderOfList = fs::path(path).parent_path();
    const std::string listName = quotedName(fileNameOf(path));
    std::size_t entries = 0;
    const std::unique_ptr<PlaylistReader> reader =
        makePlaylistReader(format, encoding, [&](PlaylistEntry entry) {
          ++entries;
          this->entry(entry, folderOfList, listName);
        });
    const bool read = readInPieces(path, [&reader](std::string_view piece) { reader->read(piece); });
    if (read) reader->finish();
    openPlaylists_.pop_back();
    if (!read) {
      result.problems.push_back("cannot read the playlist " + label);
    } else if (const std::string error = reader->error(); !error.empty()) {
      result.problems.push_back("cannot read the rest of the playlist " + label + ": " + error);
    } else if (entries == 0) {
      result.problems.push_back("cannot play " + label + ": the playlist has no entries");
    }
  }

  void entry(const PlaylistEntry& entry, const fs::path& folderOfList, const std::string& listName) {
    auto line = [&] { return "line " + std::to_string(entry.line) + " of " + listName; };
    if (entry.kind == PlaylistEntry::Kind::Url) {
      result.problems.push_back("skipped " + quotedName(entry.location) + " (" + line() + "): morvek plays files, not URLs");
      return;
    }
    if (entry.kind == PlaylistEntry::Kind::TooLong) {
      result.problems.push_back("skipped " + line() + ": it is longer than any file's name");
      return;
    }
    const fs::path location(entry.location);
    const std::string resolved = location.is_relative() ? (folderOfList / location).string() : entry.location;
    std::error_code error;
    const fs::file_status status = fs::status(resolved, error);
    if (!fs::exists(status)) {
      result.problems.push_back("skipped " + quotedName(resolved) + " (" + line() + "): there is no such file");
    } else if (fs::is_directory(status)) {
      folder(resolved);
    } else if (const std::optional<PlaylistFormat> format = playlistFormatOf(resolved)) {
      playlist(resolved, *format, line());
    } else {
      result.tracks.push_back({resolved, fileNameOf(resolved)});
    }
  }

  /// Hands the file at `path` to `take` a piece at a time; false when it cannot be read to its end.
  template <typename Take>
  static bool readInPieces(const std::string& path, Take&& take) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return false;
    std::vector<char> piece(kPlaylistPieceBytes);
    while (stream) {
      stream.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      const auto got = static_cast<std::size_t>(stream.gcount());
      if (got > 0) take(std::string_view(piece.data(), got));
    }
    return stream.eof();
  }
};

}  // namespace

ExpandedMusic expandMusicArguments(const std::vector<std::string>& arguments) {
  Expansion expansion;
  for (const std::string& argument : arguments) expansion.argument(argument);
  return std::move(expansion.result);
}

}  // namespace morvek
