/// @file PlaylistReading.cpp
/// @brief One place that knows which reader reads which format.
#include "tracks/PlaylistReading.h"

#include "tracks/PlaylistText.h"
#include "tracks/PlsText.h"
#include "tracks/XspfText.h"

namespace morvek {

TextEncoding textEncodingOf(PlaylistFormat format) {
  // M3U and M3U8 share one reader, so this value is all that tells them apart; for XSPF it goes
  // unused.
  return format == PlaylistFormat::M3u || format == PlaylistFormat::Pls ? TextEncoding::Utf8OrWindows1252
                                                                        : TextEncoding::Utf8;
}

std::unique_ptr<PlaylistReader> makePlaylistReader(PlaylistFormat format, TextEncoding encoding, PlaylistEntrySink sink) {
  switch (format) {
    case PlaylistFormat::M3u:
    case PlaylistFormat::M3u8:
      return std::make_unique<M3uReader>(encoding, std::move(sink));
    case PlaylistFormat::Pls:
      return std::make_unique<PlsReader>(encoding, std::move(sink));
    case PlaylistFormat::Xspf:
      return std::make_unique<XspfReader>(std::move(sink));
  }
  // Reached only for a value no case names; `readPlaylist` uses the pointer unchecked, so a new
  // format needs its case above.
  return nullptr;
}

std::unique_ptr<PlaylistReader> makePlaylistReader(PlaylistFormat format, PlaylistEntrySink sink) {
  return makePlaylistReader(format, textEncodingOf(format), std::move(sink));
}

ReadPlaylist readPlaylist(PlaylistFormat format, std::string_view text) {
  ReadPlaylist result;
  // The sink holds a reference to `result`, which is declared first and so outlives the reader.
  const std::unique_ptr<PlaylistReader> reader =
      makePlaylistReader(format, [&result](PlaylistEntry entry) { result.entries.push_back(std::move(entry)); });
  reader->read(text);
  // Hands on what is still held: the last PLS entry, or a whole XSPF under 64 KiB, which `read`
  // only stores.
  reader->finish();
  // Asked after `finish`, when a short XSPF is first parsed; entries read before an error stay in
  // `result`.
  result.error = reader->error();
  return result;
}

}  // namespace morvek
