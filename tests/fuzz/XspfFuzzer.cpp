// libFuzzer target: the XSPF reader (Expat) on any bytes.
//
// What must hold for every input, besides the sanitizers finding nothing: pieces cut anywhere
// read as the whole (PlaylistPieces.h), entries come in the order of the document, and a
// document that is not XML stops with a reason, never silently.
#include <cstdint>
#include <string_view>

#include "PlaylistPieces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvek;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ReadPlaylist read = fuzz::readBothWays(PlaylistFormat::Xspf, text, fuzz::cutOf(data, size));
  std::size_t lastLine = 1;
  for (const PlaylistEntry& entry : read.entries) {
    fuzz::check(entry.line >= lastLine);
    lastLine = entry.line;
  }
  if (text.find('<') == std::string_view::npos) fuzz::check(!read.error.empty());
  return 0;
}
