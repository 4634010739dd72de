/// @file FolderOrder.h
/// @brief A folder's sound files in the order a file manager shows its tree, for a front end that has the folder
/// as a list of paths (the page's dropped folder) rather than a file system to walk.
#pragma once

#include <string>
#include <vector>

namespace morvek {

/// Of `paths`, files inside one folder each given by its path from there ("Disc 2/01 Intro.mp3"),
/// the sound files in the order the disk's folder walk (src/files) gives them: the folder's own
/// files in natural order, then each subfolder's the same way, the subfolders in natural order
/// too. Hidden names (a part that starts with '.') and files that are not sound are left out
/// without a word.
std::vector<std::string> soundFilesInFolderOrder(std::vector<std::string> paths);

}  // namespace morvek
