/*
 * Makes input files in two ways: shell recipes whose results are cached in a per-user directory
 * under the system's temporary one, and byte edits done in memory. The edits hold the whole file
 * in a vector and write it out in one go. Noise comes from fixed seeds, and a failed read, write
 * or recipe throws std::runtime_error.
 */
#include "Fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

#include "Desktop.h"

namespace morvek::e2e {

namespace {

std::vector<char> randomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<char> bytes(count);
  for (char& value : bytes) value = static_cast<char>(byte(generator));
  return bytes;
}

std::vector<char> readAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeAll(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

/// Big-endian 32-bit value, with `bitsPerByte` 7 for ID3's "synchsafe" sizes.
void appendSize(std::vector<char>& bytes, std::size_t value, int bitsPerByte) {
  // Seven bits a byte keep the top bit clear: 300 becomes 0, 0, 2, 44, while eight bits give 0, 0,
  // 1, 44. Bits above the fourth byte are dropped.
  for (int shift = 3 * bitsPerByte; shift >= 0; shift -= bitsPerByte) {
    bytes.push_back(static_cast<char>((value >> shift) & ((1u << bitsPerByte) - 1)));
  }
}

}  // namespace

std::filesystem::path cachedFixture(const std::string& recipe) {
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("morvek-fixtures-" + std::to_string(getuid()));
  std::filesystem::create_directories(cache);
  // The name depends on the recipe's text alone, so an edited recipe is built anew, but an edit to
  // a script it calls keeps the cached result.
  const std::filesystem::path out = cache / ("recipe-" + std::to_string(std::hash<std::string>{}(recipe)));
  if (std::filesystem::exists(out)) return out;

  // Made in a private scratch directory and moved into place, so parallel tests never see half a file.
  const std::filesystem::path work = cache / ("work-" + std::to_string(getpid()) + "-" + out.filename().string());
  std::filesystem::create_directories(work);
  // The subshell keeps an exit or cd in the recipe from affecting the mv, which runs only on
  // success. Both paths lie in the cache directory, so it is a plain rename.
  const std::string command = "work=" + shellQuote(work.string()) + " out=" + shellQuote((work / "out").string()) +
                              "; export work out; ( " + recipe + " ) >/dev/null 2>&1 && mv \"$out\" " +
                              shellQuote(out.string());
  const CommandResult result = runCommand(command);
  // Comes before the check, so a failed recipe leaves no scratch files.
  std::filesystem::remove_all(work);
  if (result.exitCode != 0 || !std::filesystem::exists(out)) throw std::runtime_error("cannot make fixture: " + recipe);
  return out;
}

void writeRandomBytes(const std::filesystem::path& path, std::size_t count, std::uint32_t seed) {
  writeAll(path, randomBytes(count, seed));
}

void copyPrefix(const std::filesystem::path& from, const std::filesystem::path& to, std::size_t count) {
  std::vector<char> bytes = readAll(from);
  // Without the min, a count beyond the file's end would pad the copy with zeros.
  bytes.resize(std::min(count, bytes.size()));
  writeAll(to, bytes);
}

void overwriteStart(const std::filesystem::path& path, std::size_t count) {
  std::vector<char> bytes = readAll(path);
  const std::vector<char> noise = randomBytes(std::min(count, bytes.size()), 7);
  std::copy(noise.begin(), noise.end(), bytes.begin());
  writeAll(path, bytes);
}

void writeBehindId3Tag(const std::filesystem::path& mp3, const std::filesystem::path& to, std::size_t tagBytes) {
  constexpr std::size_t kHeaderBytes = 10;  // the same for the tag and for each frame
  const std::string owner = "morvek";
  // For tagBytes 1000 the body is 980, the tag's size field says 990 as it leaves out its own
  // header, and 973 random bytes follow the owner and its zero. Below 27 the unsigned subtractions
  // wrap.
  const std::size_t frameBody = tagBytes - 2 * kHeaderBytes;
  std::vector<char> bytes{'I', 'D', '3', 3, 0, 0};
  appendSize(bytes, kHeaderBytes + frameBody, 7);
  bytes.insert(bytes.end(), {'P', 'R', 'I', 'V'});
  appendSize(bytes, frameBody, 8);
  bytes.insert(bytes.end(), {0, 0});
  bytes.insert(bytes.end(), owner.begin(), owner.end());
  bytes.push_back(0);
  // Random content is full of false frame starts that a reader must skip with the tag.
  const std::vector<char> content = randomBytes(frameBody - owner.size() - 1, 3);
  bytes.insert(bytes.end(), content.begin(), content.end());
  const std::vector<char> music = readAll(mp3);
  bytes.insert(bytes.end(), music.begin(), music.end());
  writeAll(to, bytes);
}

}  // namespace morvek::e2e
