/// @file PageMusicReason.h
/// @brief Why the page cannot play a file, in the same words for the show and for the video.
#pragma once

#include <string>

namespace morvek {

/// Why the page could not play a file; morvek-audio.js reads the values from morvek-constants.js.
enum class MusicProblem { None = 0, Missing = 1, Folder = 2, Empty = 3, NotSound = 4, Refused = 5 };

/// Said of a tracker module, which the desktop programs play and the browser does not.
inline constexpr char kTrackerModulesElsewhere[] = "tracker modules play in the desktop morvek and morvek-capture";

/// For people, after "cannot play NAME: " when `subject` is "it", or with `subject` (the file's name) leading.
/// `folder` is where a missing file was looked for.
std::string musicReason(MusicProblem problem, const std::string& fileName, const std::string& subject,
                        const std::string& folder);

}  // namespace morvek
