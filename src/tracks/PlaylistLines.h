/// @file PlaylistLines.h
/// @brief The lines of a text playlist (M3U, PLS) cut from pieces of any size, in bounded memory, and the text's encoding.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace morvek {

/// How the bytes of a text playlist are read.
enum class TextEncoding {
  Utf8,  //!< bytes kept as they are
  /// Line by line: a line that is valid UTF-8 is kept as it is, any other is Windows-1252 (Latin-1
  /// with Windows' letters and signs at 0x80 to 0x9F), turned into UTF-8. Players that write
  /// Latin-1 leave a name or two in it among UTF-8 ones, so one such byte says nothing of the rest.
  Utf8OrWindows1252,
};

/// The character Windows-1252 has for `byte`: Latin-1's, but for 0x80 to 0x9F, where it has
/// letters and signs (’ … – €) in place of control codes (and keeps the five it leaves unused).
char32_t windows1252CodePoint(unsigned char byte);

/// Whether `text` is valid UTF-8 throughout.
bool isUtf8(std::string_view text);

/// Whether two texts are the same, ASCII letters compared in either case.
bool equalsIgnoringCase(std::string_view left, std::string_view right);

/// `text` without the spaces, tabs and line ends around it.
std::string_view trimmedText(std::string_view text);

/// Whether `text`, given a piece at a time, is valid UTF-8 from start to end.
class Utf8Check {
 public:
  void read(std::string_view bytes);
  /// True when every piece so far was valid UTF-8 and none ended inside a character.
  bool valid() const { return valid_ && pending_.empty(); }

 private:
  std::string pending_;  //!< the start of a character cut off at the end of the last piece
  bool valid_ = true;
};

/// Cuts pieces of text into lines, each handed on with its number (from 1) as soon as its
/// line end arrives: spaces around it trimmed, a leading UTF-8 byte-order mark allowed, and
/// LF, CR LF and a lone CR (old Macs) each ending a line. A line longer than `kLongestPlaylistEntry` is not kept: it is handed on empty and
/// `tooLong`, with its first byte that is not a space, so that a reader can tell a comment.
class PlaylistLines {
 public:
  using LineSink = std::function<void(std::string_view line, std::size_t number, bool tooLong)>;
  PlaylistLines(TextEncoding encoding, LineSink sink) : encoding_(encoding), sink_(std::move(sink)) {}

  void read(std::string_view bytes);
  void finish();

 private:
  void append(std::string_view bytes);
  void endLine();

  TextEncoding encoding_;
  LineSink sink_;
  std::string line_;           //!< the line so far, its bytes as written
  std::size_t number_ = 1;     //!< of the line being read
  std::size_t bomMatched_ = 0;  //!< bytes of a leading byte-order mark seen, while the text may still start with one
  bool atStart_ = true;
  bool tooLong_ = false;
  bool afterCr_ = false;  //!< the last line ended with a CR, so that an LF right after it ends nothing
  char firstByte_ = 0;  //!< of a line too long to keep, after its leading spaces
};

}  // namespace morvek
