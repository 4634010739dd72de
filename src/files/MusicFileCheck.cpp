/// @file MusicFileCheck.cpp
/// @brief The reasons a music file cannot even be tried, in words for people.
#include "files/MusicFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/FileDescriptor.h"
#include "files/QuotedName.h"

namespace morvek {

namespace {

/// "NAME is not in FOLDER", with the folder absolute: a relative name alone does not say
/// where the program looked.
std::string notInFolder(const std::string& fileName) {
  const std::filesystem::path path(fileName);
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path().lexically_normal();
  if (error) folder = path.parent_path();
  std::string folderText = folder.string();
  // lexically_normal keeps the separator after a folder that ended in "." ("./song.ogg").
  if (folderText.size() > 1 && folderText.back() == '/') folderText.pop_back();
  return quotedName(path.filename().string()) + " is not in " + quotedName(folderText);
}

std::string cannotOpen(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "no permission to read it";
    case ENOTDIR:
      return "a part of its path is not a folder";
    case ELOOP:
      return "its symbolic links go round in a circle";
    case ENAMETOOLONG:
      return "its name is too long";
    default:
      return "it cannot be read";
  }
}

/// A pipe or a device could keep a reader waiting for ever, or give it bytes without end.
std::optional<MusicStatus> refusalOf(const struct stat& info) {
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return std::nullopt;
  return MusicStatus{false, "it is not a regular file"};
}

}  // namespace

std::optional<MusicStatus> refusalBeforeOpening(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) return std::nullopt;
  return refusalOf(info);
}

MusicStatus checkMusicFile(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    // A symbolic link to nothing is as missing as no file at all.
    if (errno == ENOENT) return {false, notInFolder(fileName)};
    return {false, cannotOpen(errno)};
  }
  if (S_ISDIR(info.st_mode)) return {false, "it is a folder"};
  if (const std::optional<MusicStatus> refusal = refusalOf(info)) return *refusal;
  if (info.st_size == 0) return {false, "it is empty"};
  const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return {false, cannotOpen(errno)};
  // Opening is not reading: a file on a failing disk, or one the kernel refuses to read, fails here.
  char first = 0;
  if (::read(file.get(), &first, 1) != 1) return {false, "it cannot be read"};
  return {true, {}};
}

}  // namespace morvek
