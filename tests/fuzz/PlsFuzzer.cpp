// libFuzzer target: the PLS reader on any bytes.
//
// What must hold for every input, besides the sanitizers finding nothing: pieces cut anywhere
// read as the whole (PlaylistPieces.h), and entries come in the order of their FileN lines,
// each on a line that exists.
#include <cstdint>
#include <string_view>

#include "PlaylistPieces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvek;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lines = fuzz::lineCount(text);
  std::size_t lastLine = 0;
  for (const PlaylistEntry& entry : fuzz::readBothWays(PlaylistFormat::Pls, text, fuzz::cutOf(data, size)).entries) {
    fuzz::check(entry.line > lastLine && entry.line <= lines);
    lastLine = entry.line;
  }
  return 0;
}
