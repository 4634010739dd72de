/// @file PlaylistPieces.h
/// @brief What every playlist reader must hold on any bytes: read in two pieces cut anywhere, it gives what the whole gives.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tracks/PlaylistReading.h"

namespace morvek::fuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}

/// The entries of `text`, as a whole and in two pieces cut at `cut`, held equal; the whole's.
inline ReadPlaylist readBothWays(PlaylistFormat format, std::string_view text, std::size_t cut) {
  ReadPlaylist whole = readPlaylist(format, text);
  std::vector<PlaylistEntry> pieces;
  const auto reader = makePlaylistReader(format, [&pieces](PlaylistEntry entry) { pieces.push_back(entry); });
  reader->read(text.substr(0, cut));
  reader->read(text.substr(cut));
  reader->finish();
  check(pieces == whole.entries);
  // Expat may name a fault differently by where the pieces end ("partial character" or
  // "invalid token"), but a fault is a fault either way.
  check(reader->error().empty() == whole.error.empty());
  for (const PlaylistEntry& entry : whole.entries) {
    const bool unwritten = entry.kind == PlaylistEntry::Kind::TooLong || entry.kind == PlaylistEntry::Kind::Empty;
    check(unwritten == entry.location.empty());
    check(entry.location.size() <= 3 * kLongestPlaylistEntry && entry.title.size() <= 3 * kLongestPlaylistEntry);
  }
  return whole;
}

/// Where to cut `size` bytes, from the input's first byte, so that the fuzzer moves the cut too.
inline std::size_t cutOf(const std::uint8_t* data, std::size_t size) { return size == 0 ? 0 : data[0] * size / 256; }

/// How many lines the readers see in `text`: CR, LF and CR LF each end one.
inline std::size_t lineCount(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
  }
  return lines;
}

}  // namespace morvek::fuzz
