/// @file XspfText.h
/// @brief Reads an XSPF playlist (VLC's own format) with Expat, a piece at a time.
#pragma once

#include <memory>
#include <string>

#include "tracks/PlaylistEntry.h"

namespace morvek {

/// Each `<track>` of the `<trackList>` is an entry: its first `<location>`, a URI (a local
/// `file://` URL becomes its path; a relative reference, percent-decoded, a path from the
/// playlist's folder; any other scheme a URL), and its `<title>`. Elements of other namespaces
/// (VLC's extensions) are passed over. XML that is not well formed ends the reading where the
/// fault is, with the entries before it handed on; `error()` then says what the fault is.
class XspfReader final : public PlaylistReader {
 public:
  explicit XspfReader(PlaylistEntrySink sink);
  ~XspfReader() override;
  void read(std::string_view bytes) override;
  void finish() override;

  /// Empty while the XML is well formed; else its fault and line, as "line 3: not well-formed (invalid token)".
  std::string error() const override;
  /// How many times Expat has been handed bytes so far: what reading a long token costs follows it.
  std::size_t expatCalls() const;

 private:
  struct Parse;
  std::unique_ptr<Parse> parse_;
};

}  // namespace morvek
