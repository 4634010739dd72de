/*
 * Looks for a track's cover in its tags first and in its folder second, and decodes the first one
 * found. trackCover records where the picture came from, which coverRefusal needs to name the
 * right place when decoding fails.
 */
#include "backdrop/TrackCover.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "files/QuotedName.h"
#include "taglib/TagReader.h"

namespace morvek {

namespace {

bool sameNameAnyCase(const std::string& name, std::string_view wanted) {
  return name.size() == wanted.size() &&
         std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::optional<std::string> coverFileBeside(const std::string& trackPath) {
  std::filesystem::path folder = std::filesystem::path(trackPath).parent_path();
  // A bare name such as song.mp3 has an empty parent path, which cannot be opened as a folder.
  if (folder.empty()) folder = ".";
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  // The folder is read once, its names compared with each wanted one in turn.
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::directory_entry& entry : entries) {
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());  // the same choice whatever order the disk gives
  // The wanted names form the outer loop, so their order outranks the sorted order of the files:
  // with Front.jpg and folder.jpg both there, folder.jpg is chosen.
  for (const char* wanted : kCoverFileNames) {
    for (const std::filesystem::path& file : files) {
      if (sameNameAnyCase(file.filename().string(), wanted)) return file.string();
    }
  }
  return std::nullopt;
}

TrackCoverReading trackCover(const std::string& trackPath) {
  // A picture in the tags settles the matter: if it cannot be decoded, its problem is returned and
  // the folder is not searched.
  if (const std::optional<CoverPicture> embedded = readCoverPicture(trackPath)) {
    return {decodePictureFile(embedded->bytes), trackPath, true};
  }
  if (const std::optional<std::string> file = coverFileBeside(trackPath)) return {readPictureFile(*file), *file};
  return {};
}

std::string coverRefusal(const TrackCoverReading& cover) {
  if (!cover.inTags) return pictureRefusal(cover.source, cover.reading.problem);
  return "cannot use the cover in the tags of " + quotedName(cover.source) + ": " + cover.reading.problem;
}

}  // namespace morvek
