/// @file HostileTags.h
/// @brief ID3v2 tags written byte by byte, and the table of hostile titles that every program is held to.
#pragma once

#include <string>
#include <vector>

namespace morvek::test {

/// One frame of an ID3v2.`version` tag: 2 has three-letter names and sizes, 3 plain sizes, 4 syncsafe ones.
std::string id3v2Frame(int version, const std::string& id, const std::string& data);

/// An ID3v2.`version` tag holding `frames`, to be written before an MP3's sound.
std::string id3v2Tag(int version, const std::string& frames);

/// A title no tagger should write, and what the programs show of it.
struct HostileTitle {
  const char* name;
  std::string tag;    //!< a whole ID3v2 tag
  std::string shown;  //!< valid UTF-8, cut at the cap
};

/// Invalid UTF-8, an overlong form, a surrogate in UTF-8, an embedded NUL, UTF-16 without a
/// byte-order mark, a lone UTF-16 surrogate, an emoji as a surrogate pair, and 200,000 characters.
std::vector<HostileTitle> hostileTitles();

}  // namespace morvek::test
