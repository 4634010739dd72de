#include "app/RunSequence.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/QuotedName.h"
#include "app/RunSettings.h"
#include "effect/FrameGeometry.h"
#include "effect/NoiseEffect.h"
#include "picture/FramedPicture.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {

namespace {

/// The buffers that live for the whole run; the effect only points at them.
struct ShowBuffers {
  SpectrumBuffer spectrum{};  //!< refilled every frame, all zero until the first capture
  PictureBuffer picture{};    //!< filled once at start
};

void endShow(DisplayConsole& console, AudioPlayer* player) {
  console.close();
  if (player == nullptr) return;
  player->stop();
  player->free();
}

/// What draws each frame, in one place for every kind of show: capture, gain, effect, present.
class FrameDrawer {
 public:
  /// `surface` is the one runShow owns; with fill it is replaced by one of the view's shape.
  FrameDrawer(AudioSource& sound, const RunSettings& settings, const ShowRequest& request, DisplayConsole& console,
              DisplayToolkit& toolkit, std::unique_ptr<PixelSurface>& surface, ShowBuffers& buffers)
      : sound_(sound),
        console_(console),
        toolkit_(toolkit),
        surface_(surface),
        buffers_(buffers),
        gain_(request.gain),
        fill_(request.fill),
        painMode_(settings.painMode) {
    effect_.init(kShowWidth, kShowHeight, settings.painMode, buffers.spectrum.data(), buffers.picture.data());
    if (request.flashLimit) effect_.limitFlashes(1000);  // the frames are dated in milliseconds
  }

  /// One frame, drawn from the sound heard at `now` (the clock's milliseconds).
  void draw(std::uint32_t now) {
    if (fill_) followViewShape();
    if (sound_.captureSpectrum(buffers_.spectrum)) {
      // A failed capture leaves the buffer as it was, already scaled: only fresh ones are.
      const auto sinceLast = lastCapture_ ? static_cast<std::int32_t>(now - *lastCapture_) : 0;
      gain_.apply(buffers_.spectrum, std::max(sinceLast, 0) / 1000.0);
      lastCapture_ = now;
    }
    if (lastFrame_) showTime_ += static_cast<std::uint32_t>(now - *lastFrame_);
    lastFrame_ = now;
    effect_.renderAt(surface_->lock(), showTime_);
    surface_->unlock();
    surface_->copyTo(console_);
    console_.update();
    sound_.frameShown();
  }

  /// While paused: with fill, the frame held on screen re-made at the view's new shape, the
  /// same band and the same noise, so that a window resized, maximised or made full screen
  /// during a pause shows no old shape.
  void holdFrame() {
    if (!fill_ || !lastFrame_ || !followViewShape()) return;
    effect_.repaint(surface_->lock());
    surface_->unlock();
    surface_->copyTo(console_);
  }

 private:
  /// The frame takes the shape the view has now; a view with no area (a window minimised) leaves
  /// it. Whether the shape changed.
  bool followViewShape() {
    const ViewSize view = console_.viewSize();
    if (view.width <= 0 || view.height <= 0) return false;
    const std::int32_t width = fillWidthFor(view.width, view.height);
    if (width == width_) return false;
    surface_ = toolkit_.createSurface(width, kShowHeight, PixelFormat{});
    if (painMode_) picture_ = framedPicture(buffers_.picture, width);
    effect_.setWidth(width, painMode_ ? picture_.data() : nullptr);
    width_ = width;
    return true;
  }

  AudioSource& sound_;
  DisplayConsole& console_;
  DisplayToolkit& toolkit_;
  std::unique_ptr<PixelSurface>& surface_;
  ShowBuffers& buffers_;
  NoiseEffect effect_;
  SpectrumGain gain_;
  bool fill_;
  bool painMode_;
  std::int32_t width_ = kShowWidth;     //!< of the frames drawn now
  std::vector<std::uint32_t> picture_;  //!< with fill in picture mode: the picture at width_
  std::optional<std::uint32_t> lastCapture_;  //!< when the last fresh capture was taken
  std::optional<std::uint32_t> lastFrame_;    //!< when the last frame was drawn
  std::int64_t showTime_ = 0;  //!< milliseconds since the first frame, past the clock's wrap-around
};

bool isNextKey(int code) { return code == kRightArrowKey || code == 'n' || code == 'N'; }
bool isPreviousKey(int code) { return code == kLeftArrowKey || code == 'p' || code == 'P'; }

/// What a key asks of a list or of live sound; the default show reads only Escape.
std::optional<PlayerAction> actionForKey(int code) {
  if (code == kEscapeKey || code == kMediaStopKey) return PlayerAction::Stop;
  if (code == ' ' || code == 'k' || code == 'K' || code == kMediaPlayKey) return PlayerAction::PlayPause;
  if (isNextKey(code) || code == kMediaNextKey) return PlayerAction::Next;
  if (isPreviousKey(code) || code == kMediaPreviousKey) return PlayerAction::Previous;
  return std::nullopt;
}

/// The text of the box that refuses the named music: the one reason, or each of them.
std::string refusalText(const std::vector<std::string>& reasons) {
  if (reasons.size() == 1) return reasons.front();
  constexpr std::size_t kLinesShown = 8;  // a box taller than this would leave the screen
  std::string text = "none of the named music can be played";
  for (std::size_t i = 0; i < reasons.size() && i < kLinesShown; ++i) text += "\n" + reasons[i];
  if (reasons.size() > kLinesShown) text += "\nand " + std::to_string(reasons.size() - kLinesShown) + " more";
  return text;
}

/// A list of tracks on the audio player: which one plays, since when, the next one queued, and
/// whether it is paused. Its times are play time: the clock with every pause left out, so that
/// neither a track's heard time nor the frames' clock moves while the picture holds still.
class ListPlayer {
 public:
  ListPlayer(ShowPlatform& platform, AudioPlayer& player, TrackList list)
      : platform_(platform), player_(player), list_(std::move(list)) {}

  /// The current track is playing now (opened and started by the caller): queues the next and
  /// says so once the next is known.
  void started() {
    trackStart_ = playMs();
    // A track left before its line was said has still been heard: its line comes first.
    sayPendingLine();
    // Queued first, so that the count said already leaves out a next track that cannot play;
    // with that track still on trial, the line is said on the frame its verdict comes.
    queueUpcoming();
    tags_ = platform_.sound.trackTags();
    ++trackSerial_;
    pendingLine_ = PendingLine{list_.currentNumber(), list_.current()->name, tags_};
    if (!trying_) sayPendingLine();
  }

  /// Plays the current track, or the first after it that can play, each that cannot said in
  /// one line. False when none is left: the current music then goes on untouched.
  bool playCurrent() {
    while (!list_.ended()) {
      const Track& track = *list_.current();
      const MusicStatus status = player_.playTrack(track.path);
      if (status.playable) {
        started();
        return true;
      }
      platform_.messageBox.note(cannotPlay(track.path, status));
      list_.dropCurrent();
    }
    return false;
  }

  /// Follows the audio player once a frame. False when the show is over.
  bool followMusic() {
    followTrial();
    switch (player_.trackProgress()) {
      case TrackProgress::Playing:
        return true;
      case TrackProgress::NextStarted:
        // The queued track was the upcoming one; the list moves on to it as the player did.
        if (!list_.next()) return false;
        started();
        return true;
      case TrackProgress::Ended:
        return list_.next() && playCurrent();
    }
    return true;
  }

  /// Takes the step the player's rule gives `action`. False when the show is over.
  bool act(PlayerAction action) {
    switch (state_.act(action)) {
      case PlayerStep::Nothing:
        return true;
      case PlayerStep::Pause:
        pausedAt_ = platform_.clock.milliseconds();
        player_.pause();
        return true;
      case PlayerStep::Resume:
        heldMs_ += platform_.clock.milliseconds() - *pausedAt_;
        pausedAt_.reset();
        player_.resume();
        return true;
      case PlayerStep::Next:
        return skipForward();
      case PlayerStep::Previous:
        return skipBack();
      case PlayerStep::End:
        return false;
    }
    return true;
  }

  bool paused() const { return state_.playback() == Playback::Paused; }

  /// The clock's milliseconds with the pauses left out; held still during a pause.
  std::uint32_t playMs() { return (pausedAt_ ? *pausedAt_ : platform_.clock.milliseconds()) - heldMs_; }

  /// What the player controls show, at play time `now`.
  PlayerStatus status(std::uint32_t now) const {
    PlayerStatus status;
    status.playback = state_.playback();
    status.abilities = state_.abilities();
    status.trackSerial = trackSerial_;
    if (const Track* track = list_.current()) {
      status.fileName = track->name;
      status.trackPlace = list_.currentIndex() + 1;
    }
    status.tags = tags_;
    status.positionMicros = 1000 * static_cast<std::int64_t>(std::max(static_cast<std::int32_t>(now - trackStart_), 0));
    // Between the end of the sound and the next track's start, the play clock runs past the
    // track's length, which no player's position does.
    if (tags_.lengthMicros >= 0) status.positionMicros = std::min(status.positionMicros, tags_.lengthMicros);
    return status;
  }

 private:
  /// Right or N. False when that was the last track and the show is over.
  bool skipForward() { return list_.next() && playCurrent(); }

  /// Left or P: the track before, or this one again, by how long this one has played.
  bool skipBack() {
    const auto heard = static_cast<std::int32_t>(playMs() - trackStart_);
    list_.previous(static_cast<std::uint32_t>(std::max(heard, 0)));
    return playCurrent();
  }

 private:
  /// Queues the upcoming track, or the first after it that can play, each that cannot said in
  /// one line. Stops at a track the player is still trying: followTrial goes on from there.
  void queueUpcoming() {
    trying_ = false;
    while (const Track* upcoming = list_.upcoming()) {
      MusicStatus status = player_.queueTrack(upcoming->path);
      if (status.playable) {
        const std::optional<MusicStatus> verdict = player_.queuedTrackStatus();
        if (!verdict) {
          trying_ = true;
          return;
        }
        if (verdict->playable) return;
        status = *verdict;
      }
      platform_.messageBox.note(cannotPlay(upcoming->path, status));
      list_.dropUpcoming();
    }
  }

  /// Once a frame while the player tries the upcoming track off this thread: its verdict, and
  /// the trial of the one after it when it cannot play. The frames go on meanwhile.
  void followTrial() {
    if (!trying_) return;
    const std::optional<MusicStatus> verdict = player_.queuedTrackStatus();
    if (!verdict) return;
    trying_ = false;
    if (!verdict->playable) {
      if (const Track* upcoming = list_.upcoming()) platform_.messageBox.note(cannotPlay(upcoming->path, *verdict));
      list_.dropUpcoming();
      queueUpcoming();
    }
    if (!trying_) sayPendingLine();
  }

  void sayPendingLine() {
    if (!pendingLine_) return;
    platform_.messageBox.nowPlaying(
        trackLine(pendingLine_->number, list_.count(), pendingLine_->name, pendingLine_->tags));
    pendingLine_.reset();
  }

  ShowPlatform& platform_;
  AudioPlayer& player_;
  TrackList list_;
  PlayerState state_{PlayerSource::List};
  std::uint32_t trackStart_ = 0;           //!< play time when the current track started
  std::uint32_t heldMs_ = 0;               //!< clock milliseconds spent paused so far
  std::optional<std::uint32_t> pausedAt_;  //!< clock milliseconds when the pause under way began
  std::uint64_t trackSerial_ = 0;
  TrackTags tags_;
  bool trying_ = false;  //!< the player is still trying the upcoming track
  /// A started track whose line is not said yet; the count is the list's when it is said.
  struct PendingLine {
    std::size_t number = 0;
    std::string name;
    TrackTags tags;
  };
  std::optional<PendingLine> pendingLine_;
};

/// Names dropped on the show as a new list that already plays; null when none of it can play,
/// which leaves the music as it was. Every name that cannot become a track is said in one line.
std::unique_ptr<ListPlayer> listFromDrop(ShowPlatform& platform, const RunSettings& settings,
                                         const ShowRequest& request, const ExpandedMusic& music,
                                         std::uint64_t dropNumber) {
  for (const std::string& problem : music.problems) platform.messageBox.note(problem);
  if (music.tracks.empty()) return nullptr;
  TrackList list(music.tracks, {request.shuffle, settings.loop, request.shuffleSeed + dropNumber});
  if (platform.player == nullptr) {
    // Each is refused in the order a list would have tried them.
    for (; !list.ended(); list.dropCurrent()) {
      platform.messageBox.note(cannotPlay(list.current()->path, {false, kNotPlayingFiles}));
    }
    return nullptr;
  }
  auto player = std::make_unique<ListPlayer>(platform, *platform.player, std::move(list));
  if (!player->playCurrent()) return nullptr;
  return player;
}

ExpandedMusic expandDropped(ShowPlatform& platform, const std::vector<std::string>& names) {
  if (platform.musicFinder != nullptr) return platform.musicFinder->expand(names);
  ExpandedMusic music;
  for (const std::string& name : names) music.tracks.push_back({name, name.substr(name.find_last_of('/') + 1)});
  return music;
}

/// Frames of a list until Escape, the end of the music, or a key that arrives after the drain.
/// While paused the last frame stays on screen: nothing is captured or drawn, and the console
/// only shows it again and gathers keys and drops.
void runListFrames(ShowPlatform& platform, const RunSettings& settings, const ShowRequest& request,
                   DisplayConsole& console, FrameDrawer& drawer, std::unique_ptr<ListPlayer> player) {
  AudioPlayer* audio = platform.player;
  std::uint64_t drops = 1;  // the drop that may have made this list was the first
  while (!console.key()) {
    const std::uint32_t now = player->playMs();
    if (player->paused()) {
      drawer.holdFrame();
      console.update();
    } else {
      drawer.draw(now);
      if (!player->followMusic()) return endShow(console, audio);
    }

    while (console.key()) {
      const std::optional<PlayerAction> action = actionForKey(console.read().code);
      if (action && !player->act(*action)) return endShow(console, audio);
    }
    if (PlayerControls* controls = platform.playerControls) {
      for (const PlayerAction action : controls->takeActions()) {
        if (!player->act(action)) return endShow(console, audio);
      }
      controls->show(player->status(now));
    }

    if (const std::vector<std::string> dropped = console.droppedFiles(); !dropped.empty()) {
      ExpandedMusic music = expandDropped(platform, dropped);
      // A new list plays at once: a pause under way ends with the music it held.
      if (!music.tracks.empty() && player->paused()) player->act(PlayerAction::Play);
      if (auto dropList = listFromDrop(platform, settings, request, music, ++drops)) {
        player = std::move(dropList);
      }
    }
  }
}

bool endsLive(PlayerAction action) { return stepFor(PlayerSource::Live, Playback::Playing, action) == PlayerStep::End; }

/// What the player controls show of live sound: the source, always playing.
PlayerStatus liveStatus(AudioSource& sound) {
  PlayerStatus status;
  status.abilities = PlayerState(PlayerSource::Live).abilities();
  status.source = PlayerSource::Live;
  status.trackSerial = 1;
  status.trackPlace = 1;
  status.tags = sound.trackTags();
  return status;
}

/// Frames until Escape, the end of a cycle without loop, or a key that arrives after the drain
/// (which ends without closing anything here). Returns the list that a drop of a folder, a
/// playlist or several files made, which now plays and goes on in `runListFrames`.
std::unique_ptr<ListPlayer> runFrames(ShowPlatform& platform, const RunSettings& settings, const ShowRequest& request,
                                      DisplayConsole& console, FrameDrawer& drawer) {
  AudioPlayer* audio = platform.player;
  Clock& clock = platform.clock;

  std::uint32_t cycleStart = clock.milliseconds();

  while (!console.key()) {
    // Unsigned difference read as signed, so the clock's wrap-around is harmless.
    const std::uint32_t now = clock.milliseconds();
    const auto elapsed = static_cast<std::int32_t>(now - cycleStart);

    drawer.draw(now);

    while (console.key()) {
      const int code = console.read().code;
      // Live sound takes the player's actions (of which only Stop does anything); the cycle only Escape.
      const std::optional<PlayerAction> action = request.endless ? actionForKey(code) : std::nullopt;
      if (action ? endsLive(*action) : code == kEscapeKey) {
        endShow(console, audio);
        return nullptr;
      }
    }
    if (PlayerControls* controls = request.endless ? platform.playerControls : nullptr) {
      for (const PlayerAction action : controls->takeActions()) {
        if (endsLive(action)) {
          endShow(console, audio);
          return nullptr;
        }
      }
      controls->show(liveStatus(platform.sound));
    }

    if (const std::vector<std::string> dropped = console.droppedFiles(); !dropped.empty()) {
      ExpandedMusic music = expandDropped(platform, dropped);
      // One sound file takes the place of the music in the cycle; a folder, a playlist or
      // several files are a list that lasts the music.
      const bool oneFile = dropped.size() == 1 && music.problems.empty() && music.tracks.size() == 1 &&
                           music.tracks.front().path == dropped.front();
      if (!oneFile) {
        if (auto list = listFromDrop(platform, settings, request, music, 0)) return list;
      } else {
        const MusicStatus status = audio ? audio->replaceMusic(dropped.front()) : MusicStatus{false, kNotPlayingFiles};
        if (status.playable) {
          cycleStart = clock.milliseconds();  // the new music starts a new cycle
          continue;
        }
        platform.messageBox.note(cannotPlay(dropped.front(), status));
      }
    }

    if (!request.endless && elapsed > static_cast<std::int32_t>(kCycleMs)) {
      if (!settings.loop) {
        endShow(console, audio);
        return nullptr;
      }
      cycleStart = clock.milliseconds();  // the music keeps playing and repeating by itself
    }
  }
  return nullptr;
}

/// `tracks` as a list in the request's order whose current track is open and ready to play;
/// each track that cannot be played is added to `refusals` and left out. Ended when none can.
TrackList openFirstPlayable(ShowPlatform& platform, const ShowRequest& request, std::vector<Track> tracks,
                            std::vector<std::string>& refusals) {
  TrackList list(std::move(tracks), {request.shuffle, false, request.shuffleSeed});
  while (!list.ended()) {
    const Track& track = *list.current();
    const MusicStatus status =
        platform.player ? platform.player->openStream(track.path) : MusicStatus{false, kNotPlayingFiles};
    if (status.playable) break;
    refusals.push_back(cannotPlay(track.path, status));
    list.dropCurrent();
  }
  return list;
}

/// The named music as a list whose current track is open and ready to play; nullopt after the
/// refusal box when none of it can be played.
std::optional<TrackList> openNamedMusic(ShowPlatform& platform, const ShowRequest& request) {
  std::vector<Track> tracks = request.tracks;
  if (tracks.empty() && request.problems.empty()) {
    tracks.push_back({request.musicFile, request.musicFile.substr(request.musicFile.find_last_of('/') + 1)});
  }
  std::vector<std::string> refusals = request.problems;
  TrackList list = openFirstPlayable(platform, request, std::move(tracks), refusals);
  // A file the user named is what they came for; silence would look like a broken show.
  if (list.ended()) {
    platform.messageBox.show(refusalText(refusals), kErrorCaption);
    return std::nullopt;
  }
  for (const std::string& refusal : refusals) platform.messageBox.note(refusal);
  return list;
}

/// The music chosen beside the settings window as a list ready to play, each track that cannot
/// be played said in one line; nullopt when none can, and the music opened before plays on.
std::optional<TrackList> openChosenMusic(ShowPlatform& platform, const ShowRequest& request) {
  std::vector<std::string> refusals;
  TrackList list = openFirstPlayable(platform, request, request.tracks, refusals);
  for (const std::string& refusal : refusals) platform.messageBox.note(refusal);
  if (list.ended()) return std::nullopt;
  return list;
}

}  // namespace

std::string trackLine(std::size_t number, std::size_t count, const std::string& name, const TrackTags& tags) {
  return "track " + std::to_string(number) + " of " + std::to_string(count) + ": " + quotedName(trackLabel(tags, name));
}

std::string cannotPlay(const std::string& file, const MusicStatus& status) {
  return "cannot play " + quotedName(file) + ": " + status.reason;
}

int runShow(ShowPlatform& platform, std::span<const std::uint8_t> pictureFile, const ShowRequest& request) {
  RunSettings settings;
  auto buffers = std::make_unique<ShowBuffers>();

  // The picture comes first, before any audio or display work.
  loadPicture(pictureFile, buffers->picture);

  // Without a player the sound is live and there is no engine to check, nor music to open.
  AudioPlayer* audio = platform.player;
  if (audio && !audio->isExpectedEngine()) {
    platform.messageBox.show(kEngineMessage, kEngineCaption);
    return kExitFailed;
  }
  if (audio) audio->initialise();
  std::optional<TrackList> namedMusic;
  if (request.musicNamed) {
    namedMusic = openNamedMusic(platform, request);
    if (!namedMusic) return kExitFailed;
  } else if (audio) {
    if (const MusicStatus music = audio->openStream(request.musicFile); !music.playable) {
      platform.messageBox.note("no music: " + music.reason);
    }
  }

  try {
    if (platform.settingsDialog.run(settings) == 0) return kExitCancelled;
    // Music chosen beside the settings window (the page's file input, or a drop on it) lasts as
    // named music does: each track once, in order, and then the show ends.
    if (!namedMusic && !request.tracks.empty()) namedMusic = openChosenMusic(platform, request);
    if (audio && !settings.sound) audio->mute();

    // Created in this order and released in reverse as the scope ends, on every path.
    std::unique_ptr<DisplayConsole> console = platform.display.createConsole();
    const PixelFormat format;
    console->option(settings.fullscreen ? "fullscreen output" : "windowed output");
    console->option("hide cursor");
    if (request.fill) console->option("fill output");
    console->open(kWindowTitle, kShowWidth, kShowHeight, format);
    std::unique_ptr<PixelSurface> surface = platform.display.createSurface(console->width(), console->height(), format);

    if (audio) audio->startOutput();
    FrameDrawer drawer(platform.sound, settings, request, *console, platform.display, surface, *buffers);
    std::unique_ptr<ListPlayer> list;
    if (namedMusic) {
      // Loop is chosen in the settings window, after the list was opened; a list opened only on a player.
      TrackList named = std::move(*namedMusic);
      named.setLoop(settings.loop);
      audio->playOnce();
      list = std::make_unique<ListPlayer>(platform, *audio, std::move(named));
      list->started();
    } else {
      if (audio) audio->playLooped();
      list = runFrames(platform, settings, request, *console, drawer);
    }
    if (list) runListFrames(platform, settings, request, *console, drawer, std::move(list));
  } catch (const DynamicError& error) {
    // The audio engine is left as it is on this path; its owner releases it.
    platform.messageBox.show(error.what(), kErrorCaption);
    return kExitFailed;
  }
  return kExitShowEnded;
}

}  // namespace morvek
