#include "app/RunSequence.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "files/QuotedName.h"
#include "app/RunSettings.h"
#include "files/RefusalLine.h"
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

/// What a show without a player, whose sound is live, answers for every file it is given.
MusicStatus notPlaying() { return {false, kNotPlayingFiles}; }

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
        gainSetting_(request.gain),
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

  /// A setting a desk changed; the frames show it from the next one.
  void change(const SettingChange& change) {
    switch (change.setting) {
      case SettingChange::Setting::Gain:
        // The same setting again keeps the automatic rule's level where it has got to.
        if (change.gain == gainSetting_) return;
        gainSetting_ = change.gain;
        gain_ = SpectrumGain(change.gain);
        return;
      case SettingChange::Setting::FlashLimit:
        effect_.setFlashLimit(change.on, 1000);
        return;
      case SettingChange::Setting::Picture:
        painMode_ = change.on;
        if (painMode_ && shaped_) picture_ = framedPicture(buffers_.picture, width_);
        effect_.setPainMode(painMode_, shapedPicture());
        return;
      case SettingChange::Setting::Fill:
        if (change.on == fill_ || !console_.setFill(change.on)) return;
        fill_ = change.on;
        if (!fill_ && width_ != kShowWidth) {
          surface_ = toolkit_.createSurface(kShowWidth, kShowHeight, PixelFormat{});
          width_ = kShowWidth;
          shaped_ = false;
          effect_.setWidth(width_, shapedPicture());
        }
        return;
    }
  }

  const GainSetting& gain() const { return gainSetting_; }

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
  /// The picture laid out at the frames' width: the picture itself at the classic width; with
  /// fill in another shape, the one laid out for it, or none outside picture mode.
  const std::uint32_t* shapedPicture() const {
    if (!shaped_) return buffers_.picture.data();
    return painMode_ ? picture_.data() : nullptr;
  }

  /// The frame takes the shape the view has now; a view with no area (a window minimised) leaves
  /// it. Whether the shape changed.
  bool followViewShape() {
    const ViewSize view = console_.viewSize();
    if (view.width <= 0 || view.height <= 0) return false;
    const std::int32_t width = fillWidthFor(view.width, view.height);
    if (width == width_) return false;
    surface_ = toolkit_.createSurface(width, kShowHeight, PixelFormat{});
    if (painMode_) picture_ = framedPicture(buffers_.picture, width);
    width_ = width;
    shaped_ = true;
    effect_.setWidth(width, shapedPicture());
    return true;
  }

  AudioSource& sound_;
  DisplayConsole& console_;
  DisplayToolkit& toolkit_;
  std::unique_ptr<PixelSurface>& surface_;
  ShowBuffers& buffers_;
  NoiseEffect effect_;
  GainSetting gainSetting_;  //!< what gain_ follows
  SpectrumGain gain_;
  bool fill_;
  bool painMode_;
  std::int32_t width_ = kShowWidth;     //!< of the frames drawn now
  bool shaped_ = false;                 //!< the frames' width was set by the view's shape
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

/// A desk's setting changes go to the frames; its actions are handed back, oldest first.
std::vector<PlayerAction> takeDeskRequests(ShowDesk& desk, FrameDrawer& drawer) {
  std::vector<PlayerAction> actions;
  for (const DeskRequest& request : desk.takeRequests()) {
    if (const auto* action = std::get_if<PlayerAction>(&request)) {
      actions.push_back(*action);
    } else {
      drawer.change(std::get<SettingChange>(request));
    }
  }
  return actions;
}

/// The title a desk shows: the tags' title, or the file's name.
std::string deskTitle(const TrackTags& tags, const std::string& fileName) {
  TrackTags titleOnly;
  titleOnly.title = tags.title;
  return trackLabel(titleOnly, fileName);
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
  /// `feed`, when given, brings the list's tracks still being found; `ownedFeed` is kept as long as the player.
  ListPlayer(ShowPlatform& platform, AudioPlayer& player, TrackList list, MusicFeed* feed = nullptr,
             std::unique_ptr<MusicFeed> ownedFeed = {})
      : platform_(platform),
        player_(player),
        list_(std::move(list)),
        ownedFeed_(std::move(ownedFeed)),
        feed_(feed ? feed : ownedFeed_.get()) {}

  /// The current track is playing now (opened and started by the caller): queues the next and
  /// says so once the next is known.
  void started() {
    trackStart_ = playMs();
    // A track left before its line was said has still been heard: its line comes first, once
    // the count is known.
    if (feed_ == nullptr) sayPendingLine();
    // Queued first, so that the count said already leaves out a next track that cannot play;
    // with that track still on trial, the line is said on the frame its verdict comes.
    queueUpcoming();
    tags_ = platform_.sound.trackTags();
    // A file without tags goes by the title its playlist gives it.
    if (tags_.title.empty()) tags_.title = list_.current()->title;
    ++trackSerial_;
    if (platform_.trackObserver != nullptr) platform_.trackObserver->trackStarted(list_.current()->path);
    pendingLines_.push_back(PendingLine{list_.currentNumber(), list_.current()->name(), tags_});
    if (!trying_ && feed_ == nullptr) sayPendingLine();
  }

  /// Plays the current track, or the first after it that can play, each that cannot said in
  /// one line. A track the player tries off the frame loop starts when its verdict comes
  /// (`followStart`), the music that sounds going on meanwhile. False when none is left: the
  /// current music then goes on untouched.
  bool playCurrent() {
    while (!list_.ended()) {
      const Track& track = *list_.current();
      const std::optional<MusicStatus> status = player_.startTrack(track.path);
      if (!status) {
        starting_ = true;
        return true;
      }
      if (status->playable) {
        started();
        return true;
      }
      refuseCurrent(*status);
    }
    return false;
  }

  /// Whether the current track waits for its verdict.
  bool starting() const { return starting_; }

  /// Once a frame while the current track waits for its verdict: it starts when the verdict
  /// says it can, or the next one is tried. False when none is left.
  bool followStart() {
    if (!starting_) return true;
    const std::optional<MusicStatus> verdict = player_.startedTrackStatus();
    if (!verdict) return true;
    starting_ = false;
    if (verdict->playable) {
      started();
      return true;
    }
    refuseCurrent(*verdict);
    return playCurrent();
  }

  /// A drop that was to replace this list could not play: the upcoming track, whose trial the
  /// drop's took the place of, is queued again.
  void resumeAfterDrop() {
    if (!starting_) queueUpcoming();
  }

  /// Follows the audio player once a frame. False when the show is over.
  bool followMusic() {
    followFeed();
    // While a chosen track is tried the music that sounds goes on; what it does is of no account.
    if (starting_) return followStart();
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
        // The last track found so far has ended: the search is waited for before the show is.
        if (list_.upcoming() == nullptr) waitForTracks();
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

  /// What a desk is told of the list.
  DeskStatus deskStatus(const GainSetting& gain) const {
    const Track* track = list_.current();
    return DeskStatus{state_.playback(), list_.currentNumber(), list_.count(),
                      deskTitle(tags_, track != nullptr ? track->name() : std::string()), gain};
  }

  /// The clock's milliseconds with the pauses left out; held still during a pause.
  std::uint32_t playMs() { return (pausedAt_ ? *pausedAt_ : platform_.clock.milliseconds()) - heldMs_; }

  /// What the player controls show, at play time `now`.
  PlayerStatus status(std::uint32_t now) const {
    PlayerStatus status;
    status.playback = state_.playback();
    status.abilities = state_.abilities();
    status.trackSerial = trackSerial_;
    if (const Track* track = list_.current()) {
      status.fileName = track->name();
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
  void refuseCurrent(const MusicStatus& status) {
    platform_.messageBox.note(cannotPlay(*list_.current(), status));
    list_.dropCurrent();
    if (list_.ended()) waitForTracks();
  }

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
      platform_.messageBox.note(cannotPlay(*upcoming, status));
      list_.dropUpcoming();
    }
    queued_ = list_.upcoming() != nullptr;
  }

  /// Once a frame while the list's tracks are still being found: the new ones join it, what
  /// could not become a track is said, and the line waits for the count to be known.
  void followFeed() {
    if (feed_ == nullptr) return;
    ExpandedMusic found;
    const bool ended = feed_->take(found);
    joinList(std::move(found));
    if (ended) endFeed();
  }

  /// Waits for more tracks, or the end of the search: the list has run out of those found.
  /// Rare: the search runs ahead of the music on any disk.
  void waitForTracks() {
    const bool forCurrent = list_.ended();
    while (feed_ != nullptr && (forCurrent ? list_.ended() : list_.upcoming() == nullptr)) {
      ExpandedMusic found;
      const bool ended = feed_->waitAndTake(found);
      joinList(std::move(found));
      if (ended) endFeed();
    }
  }

  void joinList(ExpandedMusic found) {
    for (const std::string& problem : found.problems) platform_.messageBox.note(problem);
    if (found.tracks.empty()) return;
    list_.append(std::move(found.tracks));
    if (!queued_ && !trying_ && !starting_ && !list_.ended()) queueUpcoming();
  }

  void endFeed() {
    feed_ = nullptr;
    ownedFeed_.reset();
    if (!trying_) sayPendingLine();
  }

  /// Once a frame while the player tries the upcoming track off this thread: its verdict, and
  /// the trial of the one after it when it cannot play. The frames go on meanwhile.
  void followTrial() {
    if (!trying_) return;
    const std::optional<MusicStatus> verdict = player_.queuedTrackStatus();
    if (!verdict) return;
    trying_ = false;
    if (!verdict->playable) {
      if (const Track* upcoming = list_.upcoming()) platform_.messageBox.note(cannotPlay(*upcoming, *verdict));
      list_.dropUpcoming();
      queueUpcoming();
    }
    if (!trying_ && feed_ == nullptr) sayPendingLine();
  }

  void sayPendingLine() {
    for (const PendingLine& line : pendingLines_) {
      platform_.messageBox.nowPlaying(trackLine(line.number, list_.count(), line.name, line.tags));
    }
    pendingLines_.clear();
  }

  ShowPlatform& platform_;
  AudioPlayer& player_;
  TrackList list_;
  std::unique_ptr<MusicFeed> ownedFeed_;
  MusicFeed* feed_;  //!< the tracks still being found; null once all are in the list
  bool queued_ = false;  //!< a track is queued after the current one
  bool starting_ = false;  //!< the current track waits for the player's verdict before it plays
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
  std::vector<PendingLine> pendingLines_;  //!< more than one only while the list is still being found
};

/// Names dropped on the show, found off the frame loop where the finder can: the frames go on
/// while a large folder or list is read, and the drop is acted on once its first track is known.
class DropSearch {
 public:
  DropSearch(ShowPlatform& platform, std::vector<std::string> names, bool shuffle)
      : platform_(platform), names_(std::move(names)), shuffle_(shuffle) {
    if (platform.musicFinder != nullptr) {
      feed_ = platform.musicFinder->find(names_);
    } else {
      ExpandedMusic music;
      for (const std::string& name : names_) music.tracks.push_back({name});
      feed_ = std::make_unique<FoundMusic>(std::move(music));
    }
  }

  /// Once a frame: whether enough is known to act on the drop. What cannot become a track is
  /// said as it is found.
  bool ready() {
    if (!ended_) {
      ExpandedMusic more;
      ended_ = feed_->take(more);
      for (const std::string& problem : more.problems) platform_.messageBox.note(problem);
      for (Track& track : more.tracks) found_.tracks.push_back(std::move(track));
    }
    if (ended_) return true;
    // A single file may be music for the cycle, which only the whole answer tells; a shuffled
    // list may start anywhere.
    return !found_.tracks.empty() && !shuffle_ && !mayBeOneFile();
  }

  /// One sound file dropped alone, which takes the place of the music in the cycle.
  bool isOneFile() const { return ended_ && mayBeOneFile() && found_.tracks.size() == 1; }
  const std::vector<std::string>& names() const { return names_; }
  std::vector<Track>& tracks() { return found_.tracks; }
  /// The search for the rest of the tracks; null when all are found.
  std::unique_ptr<MusicFeed> rest() { return ended_ ? nullptr : std::move(feed_); }

 private:
  bool mayBeOneFile() const {
    return names_.size() == 1 && !found_.tracks.empty() && found_.tracks.front().path == names_.front();
  }

  ShowPlatform& platform_;
  std::vector<std::string> names_;
  bool shuffle_;
  std::unique_ptr<MusicFeed> feed_;
  ExpandedMusic found_;  //!< the tracks so far; the problems are said as they come
  bool ended_ = false;
};

/// The drop as a new list that already plays; null when none of it can play, which leaves the
/// music as it was.
std::unique_ptr<ListPlayer> listFromDrop(ShowPlatform& platform, const RunSettings& settings,
                                         const ShowRequest& request, DropSearch& drop, std::uint64_t dropNumber) {
  if (drop.tracks().empty()) return nullptr;
  TrackList list(std::move(drop.tracks()), {request.shuffle, settings.loop, request.shuffleSeed + dropNumber});
  if (platform.player == nullptr) {
    // Each is refused in the order a list would have tried them, the search waited for to its end.
    std::unique_ptr<MusicFeed> rest = drop.rest();
    while (true) {
      for (; !list.ended(); list.dropCurrent()) platform.messageBox.note(cannotPlay(*list.current(), notPlaying()));
      if (rest == nullptr) return nullptr;
      ExpandedMusic found;
      if (rest->waitAndTake(found)) rest.reset();
      for (const std::string& problem : found.problems) platform.messageBox.note(problem);
      list.append(std::move(found.tracks));
    }
  }
  auto player = std::make_unique<ListPlayer>(platform, *platform.player, std::move(list), nullptr, drop.rest());
  if (!player->playCurrent()) return nullptr;
  return player;
}

/// Frames of a list until Escape, the end of the music, or a key that arrives after the drain.
/// While paused the last frame stays on screen: nothing is captured or drawn, and the console
/// only shows it again and gathers keys and drops.
void runListFrames(ShowPlatform& platform, const RunSettings& settings, const ShowRequest& request,
                   DisplayConsole& console, FrameDrawer& drawer, std::unique_ptr<ListPlayer> player) {
  AudioPlayer* audio = platform.player;
  std::uint64_t drops = 1;  // the drop that may have made this list was the first
  std::unique_ptr<DropSearch> drop;
  // A dropped list whose first track waits for its verdict; the list before it plays on till then.
  std::unique_ptr<ListPlayer> incoming;
  while (!console.key()) {
    const std::uint32_t now = player->playMs();
    if (player->paused()) {
      drawer.holdFrame();
      console.update();
      // A track chosen during the pause is tried meanwhile, and starts when the pause ends.
      if (!player->followStart()) return endShow(console, audio);
    } else {
      drawer.draw(now);
      if (incoming) {
        if (!incoming->followStart()) {
          incoming.reset();
          player->resumeAfterDrop();
        } else if (!incoming->starting()) {
          player = std::move(incoming);
        }
      } else if (!player->followMusic()) {
        return endShow(console, audio);
      }
    }

    // The listener's actions are for the list that is about to play, once dropped.
    ListPlayer& acting = incoming ? *incoming : *player;
    while (console.key()) {
      const std::optional<PlayerAction> action = actionForKey(console.read().code);
      if (action && !acting.act(*action)) return endShow(console, audio);
    }
    if (PlayerControls* controls = platform.playerControls) {
      for (const PlayerAction action : controls->takeActions()) {
        if (!acting.act(action)) return endShow(console, audio);
      }
      controls->show(player->status(now));
    }
    if (ShowDesk* desk = platform.desk) {
      for (const PlayerAction action : takeDeskRequests(*desk, drawer)) {
        if (!player->act(action)) return endShow(console, audio);
      }
      desk->show(player->deskStatus(drawer.gain()));
    }

    // A drop made while another is still being found takes its place.
    if (std::vector<std::string> dropped = console.droppedFiles(); !dropped.empty()) {
      drop = std::make_unique<DropSearch>(platform, std::move(dropped), request.shuffle);
    }
    if (drop && drop->ready()) {
      // A new list plays at once: a pause under way ends with the music it held.
      if (!drop->tracks().empty() && player->paused()) player->act(PlayerAction::Play);
      if (auto dropList = listFromDrop(platform, settings, request, *drop, ++drops)) {
        (dropList->starting() ? incoming : player) = std::move(dropList);
      }
      drop.reset();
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
  // The name of the music the cycle plays, for a desk; live sound is named by its source.
  std::string cycleTitle = request.musicFile.substr(request.musicFile.find_last_of('/') + 1);
  std::unique_ptr<DropSearch> drop;
  // A dropped list whose first track waits for its verdict; the cycle goes on till then.
  std::unique_ptr<ListPlayer> incoming;
  // A dropped file that is to be the cycle's music, and the verdict on it once it has come.
  std::optional<std::string> replacing;
  std::optional<MusicStatus> replacingVerdict;

  while (!console.key()) {
    // Unsigned difference read as signed, so the clock's wrap-around is harmless.
    const std::uint32_t now = clock.milliseconds();
    const auto elapsed = static_cast<std::int32_t>(now - cycleStart);

    drawer.draw(now);
    if (incoming) {
      if (!incoming->followStart()) {
        incoming.reset();
      } else if (!incoming->starting()) {
        return incoming;
      }
    }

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
    if (ShowDesk* desk = platform.desk) {
      // As the keys: only Stop does anything here, for the cycle and for live sound alike.
      for (const PlayerAction action : takeDeskRequests(*desk, drawer)) {
        if (endsLive(action)) {
          endShow(console, audio);
          return nullptr;
        }
      }
      const std::string title = request.endless ? platform.sound.trackTags().title : cycleTitle;
      desk->show(DeskStatus{Playback::Playing, 1, 1, title, drawer.gain()});
    }

    if (std::vector<std::string> dropped = console.droppedFiles(); !dropped.empty()) {
      drop = std::make_unique<DropSearch>(platform, std::move(dropped), request.shuffle);
    }
    if (drop && drop->ready()) {
      const std::unique_ptr<DropSearch> ready = std::move(drop);
      // One sound file takes the place of the music in the cycle; a folder, a playlist or
      // several files are a list that lasts the music.
      if (!ready->isOneFile()) {
        replacing.reset();  // its trial gives way to the list's
        replacingVerdict.reset();
        if (auto list = listFromDrop(platform, settings, request, *ready, 0)) {
          if (!list->starting()) return list;
          incoming = std::move(list);
        }
      } else {
        // Tried off the frame loop: the music there is plays on until the verdict.
        incoming.reset();
        replacing = ready->names().front();
        replacingVerdict = audio ? audio->startReplacing(*replacing) : notPlaying();
      }
    }
    if (replacing) {
      if (!replacingVerdict) replacingVerdict = audio->startedTrackStatus();
      if (replacingVerdict) {
        const bool replaced = replacingVerdict->playable;
        if (!replaced) platform.messageBox.note(cannotPlay(*replacing, *replacingVerdict));
        if (replaced && platform.trackObserver != nullptr) platform.trackObserver->trackStarted(*replacing);
        if (replaced) cycleTitle = replacing->substr(replacing->find_last_of('/') + 1);
        replacing.reset();
        replacingVerdict.reset();
        if (replaced) {
          cycleStart = clock.milliseconds();  // the new music starts a new cycle
          continue;
        }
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
/// With `feed`, more tracks come from it while none of those so far can play; `feedEnded` says
/// whether it has handed over everything.
TrackList openFirstPlayable(ShowPlatform& platform, const ShowRequest& request, std::vector<Track> tracks,
                            std::vector<std::string>& refusals, MusicFeed* feed = nullptr, bool* feedEnded = nullptr) {
  TrackList list(std::move(tracks), {request.shuffle, false, request.shuffleSeed});
  while (true) {
    while (!list.ended()) {
      const Track& track = *list.current();
      const MusicStatus status = platform.player ? platform.player->openStream(track.path) : notPlaying();
      if (status.playable) return list;
      refusals.push_back(cannotPlay(track, status));
      list.dropCurrent();
    }
    if (feed == nullptr || *feedEnded) return list;
    ExpandedMusic found;
    *feedEnded = feed->waitAndTake(found);
    for (std::string& problem : found.problems) refusals.push_back(std::move(problem));
    list.append(std::move(found.tracks));
  }
}

/// The named music as a list whose current track is open and ready to play; nullopt after the
/// refusal box when none of it can be played.
/// With the request's feed, only the tracks found before the first that plays are waited for
/// (all of them when shuffled, since any may come first); `feedEnded` says whether that was all.
std::optional<TrackList> openNamedMusic(ShowPlatform& platform, const ShowRequest& request, bool& feedEnded) {
  std::vector<Track> tracks = request.tracks;
  std::vector<std::string> refusals = request.problems;
  feedEnded = true;
  if (MusicFeed* feed = request.namedFeed) {
    ExpandedMusic found;
    do {
      feedEnded = feed->waitAndTake(found);
    } while (!feedEnded && (found.tracks.empty() || request.shuffle));
    for (Track& track : found.tracks) tracks.push_back(std::move(track));
    for (std::string& problem : found.problems) refusals.push_back(std::move(problem));
  } else if (tracks.empty() && request.problems.empty()) {
    tracks.push_back({request.musicFile});
  }
  TrackList list = openFirstPlayable(platform, request, std::move(tracks), refusals, request.namedFeed, &feedEnded);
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

std::string cannotPlay(const std::string& file, const MusicStatus& status) { return cannotPlayLine(file, {}, status.reason); }

std::string cannotPlay(const Track& track, const MusicStatus& status) {
  return cannotPlayLine(track.path, placeInList(track.origin), status.reason);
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
  bool namedFeedEnded = true;
  if (request.musicNamed) {
    namedMusic = openNamedMusic(platform, request, namedFeedEnded);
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
      // Loop is chosen in the settings window, after the list was opened; a list opens only on a player.
      TrackList named = std::move(*namedMusic);
      named.setLoop(settings.loop);
      audio->playOnce();
      list = std::make_unique<ListPlayer>(platform, *audio, std::move(named),
                                          namedFeedEnded ? nullptr : request.namedFeed);
      list->started();
    } else {
      if (audio) audio->playLooped();
      if (platform.trackObserver != nullptr && !request.endless) platform.trackObserver->trackStarted(request.musicFile);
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
