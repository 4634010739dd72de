/// @file NaturalOrder.h
/// @brief Names in the order a file manager shows them in the listener's language: "2 x" before "10 y",
/// "Émile" among the E's, case and punctuation aside until they are all that differs.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

/// A name's place in natural order, made once so that a sort can compare it many times.
///
/// The order, level by level, each level asked only when every earlier one is equal:
/// 1. letters without accents or case, runs of ASCII digits as whole numbers, and the dot
///    (an extension's "." comes before anything else, so "song.mp3" precedes "song (10).mp3").
///    Numbers come before symbols, and symbols before letters. Spaces, punctuation and control
///    characters are passed over, so "(live) outro", "#hash" and "_intro" sort by their letters.
///    Letters are compared after compatibility decomposition (NFKD) and case folding, marks
///    stripped: "Émile" sorts with "emile", "ﬁle" with "file", "Straße" with "strasse".
///    Letters that Unicode does not decompose are given their base letters by a table of our
///    own, as GNOME Files' collation reads them: æ ae, œ oe, ø o, đ ð d, ł l, ħ h; þ after z,
///    ŧ after t, ı after i, ŋ after n, ĸ after q.
/// 2. accents, from the left: "e" before "é".
/// 3. case, from the left: lower before upper.
/// 4. the characters passed over in 1 (and leading zeros), from the left, before the letters.
/// 5. the bytes, so that two different names are never equal (NFC and NFD forms of one name,
///    bytes that are not UTF-8, which sort after every letter).
class NaturalKey {
 public:
  explicit NaturalKey(std::string_view name);
  std::strong_ordering operator<=>(const NaturalKey& other) const;
  bool operator==(const NaturalKey& other) const { return name_ == other.name_; }

 private:
  std::vector<std::uint32_t> weights_;  //!< the four levels one after the other, each closed by the lowest weight
  std::string name_;
};

/// A strict total order on names by `NaturalKey`.
bool naturalLess(std::string_view left, std::string_view right);

/// Sorts `names` by `naturalLess`.
void sortNaturally(std::vector<std::string>& names);

}  // namespace morvek
