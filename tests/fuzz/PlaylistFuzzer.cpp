// libFuzzer target: the playlist reader on any bytes.
//
// What must hold for every input, besides the sanitizers finding nothing: entries come in the
// order of their lines, each on a line that exists, with a location that is not empty; a URL is
// kept as its line wrote it, so it holds no line break (a file:// path may, escaped as %0A).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tracks/PlaylistText.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  std::size_t lastLine = 0;
  for (const morvek::PlaylistEntry& entry : morvek::readPlaylistText(text)) {
    check(entry.line > lastLine && entry.line <= lines);
    lastLine = entry.line;
    check(!entry.location.empty());
    if (entry.kind == morvek::PlaylistEntry::Kind::Url) check(entry.location.find('\n') == std::string::npos);
  }
  return 0;
}
