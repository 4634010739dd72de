/// @file PlaylistReading.cpp
/// @brief One place that knows which reader reads which format.
#include "tracks/PlaylistReading.h"

#include "tracks/PlaylistText.h"
#include "tracks/PlsText.h"
#include "tracks/XspfText.h"

namespace morvek {

bool readsLatin1WhenNotUtf8(PlaylistFormat format) {
  return format == PlaylistFormat::M3u || format == PlaylistFormat::Pls;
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
  return nullptr;
}

ReadPlaylist readPlaylist(PlaylistFormat format, std::string_view text) {
  TextEncoding encoding = TextEncoding::Utf8;
  if (readsLatin1WhenNotUtf8(format)) {
    Utf8Check check;
    check.read(text);
    if (!check.valid()) encoding = TextEncoding::Latin1;
  }
  ReadPlaylist result;
  const std::unique_ptr<PlaylistReader> reader =
      makePlaylistReader(format, encoding, [&result](PlaylistEntry entry) { result.entries.push_back(std::move(entry)); });
  reader->read(text);
  reader->finish();
  result.error = reader->error();
  return result;
}

}  // namespace morvek
