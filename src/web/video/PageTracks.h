/// @file PageTracks.h
/// @brief What the page's video makes of the chosen music, in the core's words: the tracks in the show's order,
/// whether a track's sound may be played, and names as messages show them. A C interface for morvek-video-worker.js.
#pragma once

namespace morvek {
struct PageTracks;
}

extern "C" {

/// An empty group of names; names are added one by one, as the page keeps a choice ("Album/" for a dropped folder).
morvek::PageTracks* morvekTracksOpen();
void morvekTracksClose(morvek::PageTracks* tracks);
void morvekTracksAdd(morvek::PageTracks* tracks, const char* name);

/// The names added, as the show's list has them (WebMusicFinder): how many tracks they stand for.
int morvekTracksExpand(morvek::PageTracks* tracks);
/// Track `index` of the last expansion: what to open, and its file name for people.
const char* morvekTracksPath(morvek::PageTracks* tracks, int index);
const char* morvekTracksName(morvek::PageTracks* tracks, int index);
/// Lines for the names that became no track ("… is a folder without sound files").
int morvekTracksProblemCount(morvek::PageTracks* tracks);
const char* morvekTracksProblem(morvek::PageTracks* tracks, int index);

/// "" when sound of this rate and channel count may be played, else the line that says why not, naming `path`.
/// The texts returned here are valid until the next call on `tracks`.
/// Rate and channels come as JavaScript has them, so that a header's 4 GHz arrives whole.
const char* morvekTracksRefusal(morvek::PageTracks* tracks, const char* path, double sampleRate, double channels);
/// `name` as one line of a message shows it (quotedName).
const char* morvekTracksQuoted(morvek::PageTracks* tracks, const char* name);

}  // extern "C"
