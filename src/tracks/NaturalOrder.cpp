/// @file NaturalOrder.cpp
/// @brief Natural order as a multi-level sort key, built over utf8proc's decomposition, case folding and categories.
#include "tracks/NaturalOrder.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <utility>

namespace morvek {

namespace {

// Weights, chosen so that one level's weights never meet another's in a comparison, and each
// level's end (kLevelEnd) is below every weight of it: a name that stops sorts first.
constexpr std::uint32_t kLevelEnd = 1;
constexpr std::uint32_t kDot = 2;
constexpr std::uint32_t kNumber = 3;                // then the count of digits, then the digits
constexpr std::uint32_t kSymbolBase = 0x10;         // + code point
constexpr std::uint32_t kLetterBase = 0x200000;     // + 4 x folded code point, + 2 for a letter of its own after it
constexpr std::uint32_t kNotUtf8Base = 0x700000;    // + the byte: after every letter
constexpr std::uint32_t kUnaccented = 2;            // closes each letter's marks on the accent level
constexpr std::uint32_t kMarkBase = 0x10;           // + code point of the mark
constexpr std::uint32_t kLowerCase = 2;
constexpr std::uint32_t kUpperCase = 3;
constexpr std::uint32_t kPassedOverBase = 0x10;     // + code point: a space or punctuation, on the last level
constexpr std::uint32_t kNotPassedOver = 0x200000;  // anything the first level compared

/// Longer than any decomposition Unicode has (18 code points, U+FDFA).
constexpr std::size_t kDecompositionRoom = 32;

/// Letters that Unicode gives no decomposition, read as a file manager's collation (glibc's
/// ISO 14651 table, which GNOME Files sorts by) reads them: either as base letters with a
/// difference on the accent level (ø is o, æ is ae), or as a letter of its own right after one
/// (þ after z). Keyed by the lowercase letter.
struct BaseLetters {
  char32_t letter;
  std::u32string_view base;
  bool ownLetterAfter;
};
constexpr std::array<BaseLetters, 13> kBaseLetters = {{
    {U'\u00e6', U"ae", false},  // æ
    {U'\u0153', U"oe", false},  // œ
    {U'\u00f8', U"o", false},   // ø
    {U'\u0111', U"d", false},   // đ
    {U'\u00f0', U"d", false},   // ð
    {U'\u0142', U"l", false},   // ł
    {U'\u0127', U"h", false},   // ħ
    {U'\u00df', U"ss", false},  // ß, and ẞ through its lowercase
    {U'\u00fe', U"z", true},    // þ
    {U'\u0167', U"t", true},    // ŧ
    {U'\u0131', U"i", true},    // ı
    {U'\u014b', U"n", true},    // ŋ
    {U'\u0138', U"q", true},    // ĸ
}};

const BaseLetters* baseLettersOf(utf8proc_int32_t lowercase) {
  for (const BaseLetters& entry : kBaseLetters) {
    if (static_cast<utf8proc_int32_t>(entry.letter) == lowercase) return &entry;
  }
  return nullptr;
}

bool isMark(utf8proc_category_t category) {
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

/// Spaces, punctuation and invisible controls: compared only on the last level.
bool isPassedOver(utf8proc_category_t category) {
  return (category >= UTF8PROC_CATEGORY_PC && category <= UTF8PROC_CATEGORY_PO) ||
         (category >= UTF8PROC_CATEGORY_ZS && category <= UTF8PROC_CATEGORY_CF);
}

bool isSymbol(utf8proc_category_t category) {
  return category >= UTF8PROC_CATEGORY_SM && category <= UTF8PROC_CATEGORY_SO;
}

/// The code points `codePoint` decomposes into under `options`; itself when it has none.
std::size_t decompose(utf8proc_int32_t codePoint, int options, std::array<utf8proc_int32_t, kDecompositionRoom>& into) {
  utf8proc_int32_t boundClass = 0;
  const utf8proc_ssize_t length = utf8proc_decompose_char(codePoint, into.data(), into.size(),
                                                          static_cast<utf8proc_option_t>(options), &boundClass);
  if (length < 1 || static_cast<std::size_t>(length) > into.size()) {
    into[0] = codePoint;
    return 1;
  }
  return static_cast<std::size_t>(length);
}

/// The levels of one name, fed one decomposed code point at a time.
class KeyBuilder {
 public:
  void add(utf8proc_int32_t codePoint) {
    if (codePoint >= '0' && codePoint <= '9') {
      closeLetter();
      digits_.push_back(static_cast<std::uint32_t>(codePoint - '0'));
      passedOver_.push_back(kNotPassedOver);
      return;
    }
    closeNumber();
    const utf8proc_category_t category = utf8proc_category(codePoint);
    if (isMark(category) && letterOpen_) {
      marks_.emplace_back(utf8proc_get_property(codePoint)->combining_class, kMarkBase + codePoint);
      return;
    }
    closeLetter();
    if (codePoint == '.') {
      primary_.push_back(kDot);
      passedOver_.push_back(kNotPassedOver);
    } else if (isPassedOver(category) || isMark(category)) {
      passedOver_.push_back(kPassedOverBase + static_cast<std::uint32_t>(codePoint));
    } else if (isSymbol(category)) {
      primary_.push_back(kSymbolBase + static_cast<std::uint32_t>(codePoint));
      passedOver_.push_back(kNotPassedOver);
    } else {
      addLetter(codePoint, category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LT);
      passedOver_.push_back(kNotPassedOver);
    }
  }

  /// A byte that does not begin valid UTF-8.
  void addByte(unsigned char byte) {
    closeNumber();
    closeLetter();
    primary_.push_back(kNotUtf8Base + byte);
    passedOver_.push_back(kNotPassedOver);
  }

  std::vector<std::uint32_t> finish() {
    closeNumber();
    closeLetter();
    std::vector<std::uint32_t> weights = std::move(primary_);
    for (const std::vector<std::uint32_t>* level : {&accents_, &cases_, &passedOver_}) {
      weights.push_back(kLevelEnd);
      weights.insert(weights.end(), level->begin(), level->end());
    }
    weights.push_back(kLevelEnd);
    return weights;
  }

 private:
  void addLetter(utf8proc_int32_t letter, bool upper) {
    const utf8proc_int32_t lowercase = utf8proc_tolower(letter);
    if (const BaseLetters* base = baseLettersOf(lowercase)) {
      for (const char32_t baseLetter : base->base) {
        openLetter(kLetterBase + 4 * static_cast<std::uint32_t>(baseLetter) + (base->ownLetterAfter ? 2 : 0), upper);
        marks_.emplace_back(0, kMarkBase + static_cast<std::uint32_t>(lowercase));
      }
      return;
    }
    std::array<utf8proc_int32_t, kDecompositionRoom> folded{};
    const std::size_t length = decompose(letter, UTF8PROC_CASEFOLD | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT, folded);
    for (std::size_t i = 0; i < length; ++i) {
      if (isMark(utf8proc_category(folded[i])) && letterOpen_) {
        marks_.emplace_back(utf8proc_get_property(folded[i])->combining_class, kMarkBase + folded[i]);
      } else {
        openLetter(kLetterBase + 4 * static_cast<std::uint32_t>(folded[i]), upper);
      }
    }
  }

  void openLetter(std::uint32_t weight, bool upper) {
    closeLetter();
    primary_.push_back(weight);
    cases_.push_back(upper ? kUpperCase : kLowerCase);
    letterOpen_ = true;
  }

  void closeLetter() {
    if (!letterOpen_) return;
    // Marks in canonical order, so that a name's NFC and NFD forms weigh the same.
    std::stable_sort(marks_.begin(), marks_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& mark : marks_) accents_.push_back(mark.second);
    accents_.push_back(kUnaccented);
    marks_.clear();
    letterOpen_ = false;
  }

  void closeNumber() {
    if (digits_.empty()) return;
    // The value: leading zeros aside (the last level still counts them), then more digits
    // mean a larger number, and as many digits compare one by one.
    const auto first = std::find_if(digits_.begin(), digits_.end() - 1, [](std::uint32_t digit) { return digit != 0; });
    primary_.push_back(kNumber);
    primary_.push_back(static_cast<std::uint32_t>(digits_.end() - first));
    primary_.insert(primary_.end(), first, digits_.end());
    digits_.clear();
  }

  std::vector<std::uint32_t> primary_;
  std::vector<std::uint32_t> accents_;
  std::vector<std::uint32_t> cases_;
  std::vector<std::uint32_t> passedOver_;
  std::vector<std::uint32_t> digits_;  //!< the number being read, 0 to 9 each
  std::vector<std::pair<int, std::uint32_t>> marks_;  //!< combining class and weight of the open letter's marks
  bool letterOpen_ = false;  //!< the last weight of the first level is a letter that marks still join
};

}  // namespace

NaturalKey::NaturalKey(std::string_view name) : name_(name) {
  KeyBuilder builder;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  for (std::size_t at = 0; at < name.size();) {
    utf8proc_int32_t codePoint = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(name.size() - at), &codePoint);
    if (length < 1) {
      builder.addByte(bytes[at]);
      ++at;
      continue;
    }
    at += static_cast<std::size_t>(length);
    std::array<utf8proc_int32_t, kDecompositionRoom> decomposed{};
    const std::size_t parts = decompose(codePoint, UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT, decomposed);
    for (std::size_t i = 0; i < parts; ++i) builder.add(decomposed[i]);
  }
  weights_ = builder.finish();
}

std::strong_ordering NaturalKey::operator<=>(const NaturalKey& other) const {
  // By hand: the page's standard library has no <=> for vectors yet.
  const auto [mine, theirs] = std::mismatch(weights_.begin(), weights_.end(), other.weights_.begin(), other.weights_.end());
  if (mine != weights_.end() && theirs != other.weights_.end()) return *mine <=> *theirs;
  if (mine != weights_.end() || theirs != other.weights_.end()) return weights_.size() <=> other.weights_.size();
  // char_traits<char> compares as unsigned char: plain byte order.
  const int bytes = name_.compare(other.name_);
  return bytes < 0 ? std::strong_ordering::less : bytes > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

bool naturalLess(std::string_view left, std::string_view right) { return NaturalKey(left) < NaturalKey(right); }

void sortNaturally(std::vector<std::string>& names) {
  std::vector<std::pair<NaturalKey, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    NaturalKey key(name);
    keyed.emplace_back(std::move(key), std::move(name));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

}  // namespace morvek
