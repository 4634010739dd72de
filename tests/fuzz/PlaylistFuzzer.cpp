// libFuzzer target: the M3U reader on any bytes, as .m3u (Latin-1 when not UTF-8) and as .m3u8.
//
// What must hold for every input, besides the sanitizers finding nothing: pieces cut anywhere
// read as the whole (PlaylistPieces.h); entries come in the order of their lines, each on a line
// that exists, with a location that is not empty unless too long to keep; a URL is kept as its
// line wrote it, so it holds no line break (a file:// path may, escaped as %0A).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PlaylistPieces.h"
#include "tracks/PlaylistText.h"

using morvek::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lines = morvek::fuzz::lineCount(text);
  std::size_t lastLine = 0;
  for (const morvek::PlaylistEntry& entry : morvek::readPlaylistText(text)) {
    check(entry.line > lastLine && entry.line <= lines);
    lastLine = entry.line;
    check(!entry.location.empty() || entry.kind == morvek::PlaylistEntry::Kind::TooLong);
    if (entry.kind == morvek::PlaylistEntry::Kind::Url) check(entry.location.find_first_of("\r\n") == std::string::npos);
  }
  for (const auto format : {morvek::PlaylistFormat::M3u, morvek::PlaylistFormat::M3u8}) {
    morvek::fuzz::readBothWays(format, text, morvek::fuzz::cutOf(data, size));
  }
  return 0;
}
