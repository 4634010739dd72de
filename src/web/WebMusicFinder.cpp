/*
 * Expands the names one by one, so tracks keep the order of the names given, and a folder without
 * sound files adds a problem line while the rest go on.
 */
#include "web/WebMusicFinder.h"

#include "tracks/FolderOrder.h"
#include "files/QuotedName.h"
#include "web/WebServices.h"

namespace morvek {

ExpandedMusic WebMusicFinder::expand(const std::vector<std::string>& names) {
  ExpandedMusic music;
  for (const std::string& name : names) {
    if (!name.ends_with('/')) {
      music.tracks.push_back({name});
      continue;
    }
    std::vector<std::string> inside = chosenFolderFiles(name);
    // The order is worked out on paths inside the folder: "Album/Disc 2/01.mp3" becomes "Disc
    // 2/01.mp3", and the folder's name goes back on below.
    for (std::string& path : inside) path.erase(0, name.size());
    const std::vector<std::string> ordered = soundFilesInFolderOrder(std::move(inside));
    if (ordered.empty()) {
      music.problems.push_back("cannot play " + quotedName(name.substr(0, name.size() - 1)) +
                               ": it is a folder without sound files");
    }
    for (const std::string& path : ordered) music.tracks.push_back({name + path});
  }
  return music;
}

}  // namespace morvek
