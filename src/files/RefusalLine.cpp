/// @file RefusalLine.cpp
/// @brief The refusal's words, in one place.
#include "files/RefusalLine.h"

#include "files/QuotedName.h"

namespace morvek {

std::string cannotPlayLine(const std::string& file, std::string_view placeInList, std::string_view reason) {
  std::string line = "cannot play " + quotedName(file);
  if (!placeInList.empty()) line.append(" (").append(placeInList).append(")");
  return line.append(": ").append(reason);
}

}  // namespace morvek
