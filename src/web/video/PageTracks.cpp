/// @file PageTracks.cpp
/// @brief The page's video asks the core what its music is: the show's own finder, rule and quoting.
#include "web/video/PageTracks.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tracks/MusicFinder.h"
#include "files/PlayableMusic.h"
#include "files/QuotedName.h"
#include "app/RunSequence.h"
#include "web/PageMusicReason.h"
#include "web/WebMusicFinder.h"

namespace morvek {

struct PageTracks {
  std::vector<std::string> names;
  ExpandedMusic music;
  std::string text;  //!< the last text handed out
};

}  // namespace morvek

using morvek::PageTracks;

extern "C" {

EMSCRIPTEN_KEEPALIVE PageTracks* morvekTracksOpen() { return new PageTracks; }

EMSCRIPTEN_KEEPALIVE void morvekTracksClose(PageTracks* tracks) { delete tracks; }

EMSCRIPTEN_KEEPALIVE void morvekTracksAdd(PageTracks* tracks, const char* name) { tracks->names.emplace_back(name); }

EMSCRIPTEN_KEEPALIVE int morvekTracksExpand(PageTracks* tracks) {
  morvek::WebMusicFinder finder;
  tracks->music = finder.expand(tracks->names);
  return static_cast<int>(tracks->music.tracks.size());
}

EMSCRIPTEN_KEEPALIVE const char* morvekTracksPath(PageTracks* tracks, int index) {
  return tracks->music.tracks.at(static_cast<std::size_t>(index)).path.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* morvekTracksName(PageTracks* tracks, int index) {
  tracks->text = tracks->music.tracks.at(static_cast<std::size_t>(index)).name();
  return tracks->text.c_str();
}

EMSCRIPTEN_KEEPALIVE int morvekTracksProblemCount(PageTracks* tracks) {
  return static_cast<int>(tracks->music.problems.size());
}

EMSCRIPTEN_KEEPALIVE const char* morvekTracksProblem(PageTracks* tracks, int index) {
  return tracks->music.problems.at(static_cast<std::size_t>(index)).c_str();
}

EMSCRIPTEN_KEEPALIVE const char* morvekTracksRefusal(PageTracks* tracks, const char* path, double sampleRate,
                                                    double channels) {
  // A figure that is no count (NaN, negative, beyond any header's) says nothing: judged as none.
  const auto count = [](double figure) {
    return std::isfinite(figure) && figure > 0 && figure < 1e15 ? static_cast<std::int64_t>(figure) : 0;
  };
  const morvek::MusicStatus shape = morvek::judgeStreamShape(count(sampleRate), count(channels));
  tracks->text = shape.playable ? std::string() : morvek::cannotPlay(path, shape);
  return tracks->text.c_str();
}

/// The show's line for `path`, which the video cannot play for `problem` (a MusicProblem); `folder` is where a
/// missing file was looked for.
EMSCRIPTEN_KEEPALIVE const char* morvekTracksUnplayable(PageTracks* tracks, const char* path, int problem,
                                                       const char* folder) {
  const std::string reason = morvek::musicReason(static_cast<morvek::MusicProblem>(problem), path, "it", folder);
  tracks->text = morvek::cannotPlay(path, morvek::MusicStatus{false, reason});
  return tracks->text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* morvekTracksQuoted(PageTracks* tracks, const char* name) {
  tracks->text = morvek::quotedName(name);
  return tracks->text.c_str();
}

}  // extern "C"
