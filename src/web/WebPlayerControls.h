/// @file WebPlayerControls.h
/// @brief The browser's media controls (the Media Session) and the page's own, as player controls of the show.
#pragma once

#include "app/PlayerControls.h"

namespace morvek {

/// Takes the actions page/morvek-media-session.js has queued and shows it what plays. The
/// browser's controls let go of the page when this goes.
class WebPlayerControls final : public PlayerControls {
 public:
  WebPlayerControls() = default;
  ~WebPlayerControls() override;
  WebPlayerControls(const WebPlayerControls&) = delete;
  WebPlayerControls& operator=(const WebPlayerControls&) = delete;

  std::vector<PlayerAction> takeActions() override;
  void show(const PlayerStatus& status) override;

 private:
  bool used_ = false;  //!< the show has shown something: there is a session to end
};

}  // namespace morvek
