#include "web/PageMusicReason.h"

#include "files/PlayableMusic.h"
#include "files/QuotedName.h"
#include "tracks/MusicNames.h"

namespace morvek {

std::string musicReason(MusicProblem problem, const std::string& fileName, const std::string& subject,
                        const std::string& folder) {
  switch (problem) {
    case MusicProblem::None:
      return {};
    case MusicProblem::Missing:
      return quotedName(fileName) + " is not in " + folder;
    case MusicProblem::Folder:
      return quotedName(subject) + " is a folder";
    case MusicProblem::Empty:
      return quotedName(subject) + " is empty";
    case MusicProblem::NotSound:
      // The desktop plays a module: its line says where, rather than that it is no sound.
      if (isTrackerModuleName(fileName)) return kTrackerModulesElsewhere;
      // After "cannot play NAME: " in the desktop's words.
      return subject == "it" ? std::string(kNotPlayable) : quotedName(subject) + " is " + kNotPlayable;
    case MusicProblem::Refused:
      return "the server would not send " + quotedName(subject == "it" ? fileName : subject);
  }
  return {};
}

}  // namespace morvek
