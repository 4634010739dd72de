/// @file MusicNames.cpp
/// @brief Extensions, compared in ASCII case.
#include "tracks/MusicNames.h"

#include <algorithm>
#include <array>
#include <string>

namespace morvek {

namespace {

// Classifies file names by their extension alone. Each query takes the lowercase extension from
// lowerExtension and compares it whole with fixed spellings, so entries here must be lowercase and
// without the dot.
constexpr std::array<std::string_view, 10> kSoundExtensions = {"mp3", "ogg", "oga", "opus", "flac",
                                                                "wav", "mod", "xm",  "s3m",  "it"};

std::string lowerExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // An empty result matches no format. It covers a name whose only dot comes first (".mp3") and a
  // dot that belongs to a folder ("a.b/song").
  if (dot == std::string_view::npos || dot == 0 || name.find('/', dot) != std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  // Only A to Z change, whatever the locale, so the bytes of UTF-8 characters stay intact.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension;
}

}  // namespace

bool isSoundFileName(std::string_view name) {
  const std::string extension = lowerExtension(name);
  return std::find(kSoundExtensions.begin(), kSoundExtensions.end(), extension) != kSoundExtensions.end();
}

bool isTrackerModuleName(std::string_view name) {
  const std::string extension = lowerExtension(name);
  // These four are in kSoundExtensions too; a format added only here would not count as a sound
  // file.
  return extension == "mod" || extension == "xm" || extension == "s3m" || extension == "it";
}

std::optional<PlaylistFormat> playlistFormatOf(std::string_view name) {
  const std::string extension = lowerExtension(name);
  if (extension == "m3u") return PlaylistFormat::M3u;
  if (extension == "m3u8") return PlaylistFormat::M3u8;
  if (extension == "pls") return PlaylistFormat::Pls;
  if (extension == "xspf") return PlaylistFormat::Xspf;
  return std::nullopt;
}

bool isPlaylistName(std::string_view name) { return playlistFormatOf(name).has_value(); }

}  // namespace morvek
