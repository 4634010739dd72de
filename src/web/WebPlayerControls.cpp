/// @file WebPlayerControls.cpp
/// @brief Actions and what plays, passed between the show and page/morvek-media-session.js.
#include "web/WebPlayerControls.h"

#include <emscripten.h>

#include <string>

namespace morvek {

namespace {
// The page's side lives in page/morvek-media-session.js (morvekMediaSession).
EM_JS(int, webTakePlayerAction, (), { return morvekMediaSession.takeAction(); });
EM_JS(void, webShowPlayer, (int playback, double serial, const char* title, const char* artist, const char* album), {
  morvekMediaSession.show(playback, serial, UTF8ToString(title), UTF8ToString(artist), UTF8ToString(album));
});
EM_JS(void, webEndPlayer, (), { morvekMediaSession.end(); });

// Has to be the action with the highest value, since takeActions() drops every number above it.
constexpr int kLastAction = static_cast<int>(PlayerAction::Stop);
}  // namespace

WebPlayerControls::~WebPlayerControls() {
  // A show that never called show() leaves the page's session alone.
  if (used_) webEndPlayer();
}

std::vector<PlayerAction> WebPlayerControls::takeActions() {
  std::vector<PlayerAction> actions;
  // A negative number means nothing is waiting. One call empties the queue in the order the page
  // gives it; an unknown number is skipped without ending the loop.
  for (int action = webTakePlayerAction(); action >= 0; action = webTakePlayerAction()) {
    if (action <= kLastAction) actions.push_back(static_cast<PlayerAction>(action));
  }
  return actions;
}

void WebPlayerControls::show(const PlayerStatus& status) {
  used_ = true;
  const std::string& title = status.tags.title.empty() ? status.fileName : status.tags.title;
  // The serial crosses as a double, JavaScript's own number type, which is exact for whole numbers
  // up to 2^53.
  webShowPlayer(static_cast<int>(status.playback), static_cast<double>(status.trackSerial), title.c_str(),
                status.tags.artist.c_str(), status.tags.album.c_str());
}

}  // namespace morvek
