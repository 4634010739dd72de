/// @file PackageFiles.h
/// @brief What an install or an unpacked package holds, as the package tests look at it.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace morvek::package {

/// The regular files below `root`, as paths relative to it ("bin/morvek").
std::set<std::string> regularFilesUnder(const std::filesystem::path& root);

/// Whether everyone may run the file.
bool isExecutableByAll(const std::filesystem::path& file);

/// The whole file, bytes as stored.
std::string readFile(const std::filesystem::path& file);

/// The source tree's copy of a file, such as "man/morvek.1".
std::filesystem::path sourceFile(const std::string& relative);

/// The packages that debian/control's Build-Depends names, alternatives included, without
/// versions, architectures and build profiles.
std::set<std::string> buildDepends();

/// The version the build gives the programs and the package.
inline constexpr char kProjectVersion[] = MORVEK_PROJECT_VERSION;

}  // namespace morvek::package
