/// @file NaturalOrder.cpp
/// @brief Natural order, compared piece by piece without building sort keys.
#include "tracks/NaturalOrder.h"

#include <algorithm>

namespace morvek {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// -1, 0 or 1: `left` against `right` with digit runs read as numbers and letters folded.
int compareNaturally(std::string_view left, std::string_view right) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    if (isDigit(left[i]) && isDigit(right[j])) {
      // Numbers of any length: skip leading zeros, then the longer run is the larger number,
      // and runs of one length compare digit by digit.
      std::size_t leftEnd = i;
      std::size_t rightEnd = j;
      while (leftEnd < left.size() && isDigit(left[leftEnd])) ++leftEnd;
      while (rightEnd < right.size() && isDigit(right[rightEnd])) ++rightEnd;
      std::size_t leftStart = i;
      std::size_t rightStart = j;
      while (leftStart + 1 < leftEnd && left[leftStart] == '0') ++leftStart;
      while (rightStart + 1 < rightEnd && right[rightStart] == '0') ++rightStart;
      const std::size_t leftDigits = leftEnd - leftStart;
      const std::size_t rightDigits = rightEnd - rightStart;
      if (leftDigits != rightDigits) return leftDigits < rightDigits ? -1 : 1;
      const int digits = left.substr(leftStart, leftDigits).compare(right.substr(rightStart, rightDigits));
      if (digits != 0) return digits < 0 ? -1 : 1;
      i = leftEnd;
      j = rightEnd;
      continue;
    }
    const auto leftChar = static_cast<unsigned char>(foldCase(left[i]));
    const auto rightChar = static_cast<unsigned char>(foldCase(right[j]));
    if (leftChar != rightChar) return leftChar < rightChar ? -1 : 1;
    ++i;
    ++j;
  }
  const bool leftLeft = i < left.size();
  const bool rightLeft = j < right.size();
  if (leftLeft != rightLeft) return leftLeft ? 1 : -1;
  return 0;
}

}  // namespace

bool naturalLess(std::string_view left, std::string_view right) {
  const int natural = compareNaturally(left, right);
  if (natural != 0) return natural < 0;
  return left < right;
}

void sortNaturally(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
}

}  // namespace morvek
