/// @file NaturalOrder.h
/// @brief Names in the order a file manager shows them: "2 x" before "10 y", case aside.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvek {

/// A strict total order on names: runs of digits compare by their value, other characters by
/// their ASCII letter ignoring case. Names equal that way (only in case or in leading zeros)
/// keep an order too, by their bytes, so a sort never depends on the order it was given.
bool naturalLess(std::string_view left, std::string_view right);

/// Sorts `names` by `naturalLess`.
void sortNaturally(std::vector<std::string>& names);

}  // namespace morvek
