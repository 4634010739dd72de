/// @file Fixtures.h
/// @brief Music files for the tests, good and bad, made with sox, lame and plain bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace morvek::e2e {

/// Runs a shell `recipe` that writes the file "$out" (scratch space in "$work") once per
/// test run of this user, and returns where the result is kept.
std::filesystem::path cachedFixture(const std::string& recipe);

/// Writes `count` bytes of a fixed pseudo-random sequence to `path` (the same bytes every run).
void writeRandomBytes(const std::filesystem::path& path, std::size_t count, std::uint32_t seed = 1);

/// Copies the first `count` bytes of `from` to `to`.
void copyPrefix(const std::filesystem::path& from, const std::filesystem::path& to, std::size_t count);

/// Overwrites `count` bytes of `path` from its start with pseudo-random bytes.
void overwriteStart(const std::filesystem::path& path, std::size_t count);

/// Writes an ID3v2.3 tag of about `tagBytes` bytes (one private frame of random content) and
/// then the whole of `mp3` to `to`.
void writeBehindId3Tag(const std::filesystem::path& mp3, const std::filesystem::path& to, std::size_t tagBytes);

}  // namespace morvek::e2e
