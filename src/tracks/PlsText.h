/// @file PlsText.h
/// @brief Reads a PLS playlist (Winamp's and Shoutcast's `[playlist]` with FileN= and TitleN=), a piece at a time.
#pragma once

#include <optional>
#include <string>

#include "tracks/PlaylistEntry.h"
#include "tracks/PlaylistLines.h"

namespace morvek {

/// Each `FileN=` is an entry, in the order of the lines, its location read as an M3U line is;
/// `TitleN=` beside it gives its title. Keys are read in any case; `[playlist]`,
/// `NumberOfEntries`, `Version`, `LengthN` and anything else are passed over.
class PlsReader final : public PlaylistReader {
 public:
  PlsReader(TextEncoding encoding, PlaylistEntrySink sink);
  void read(std::string_view bytes) override { lines_.read(bytes); }
  void finish() override;

 private:
  void line(std::string_view text, std::size_t number, bool tooLong);
  void handOn();

  PlaylistEntrySink sink_;
  PlaylistLines lines_;
  std::optional<PlaylistEntry> open_;  //!< the last FileN, kept while the lines of its number may follow
  std::string openNumber_;              //!< its N
  std::string openTitle_;               //!< a TitleN for the open number before its FileN
};

}  // namespace morvek
