// The run sequence against fakes: the order of start-up, the frame loop's ends, keys and display errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "app/RunSequence.h"
#include "effect/FlashMeasure.h"

namespace morvek {
namespace {

using ::testing::ElementsAre;
using ::testing::IsSubsetOf;

using Log = std::vector<std::string>;

// Time moves only as the script says, so a test must know how often the show reads the clock. The
// script needs at least one value, because the front is read without a check.
struct FakeClock final : Clock {
  std::deque<std::uint32_t> script;  //!< values handed out one per call; the last one repeats
  std::uint32_t milliseconds() override {
    const std::uint32_t now = script.front();
    if (script.size() > 1) script.pop_front();
    return now;
  }
};

// Player and sound source in one object, so that playback steps and captures land in the same log
// and their order can be compared. A refusal at once is chosen by the ending ".txt", one at a
// later verdict by ".bad".
struct FakeAudio final : AudioPlayer, AudioSource {
  explicit FakeAudio(Log& log) : log(log) {}
  // The comma operator logs the call and then yields the scripted answer, which keeps such fakes
  // to one line.
  bool isExpectedEngine() override { return log.push_back("version"), expected; }
  void initialise() override { log.push_back("initialise"); }
  MusicStatus openStream(const std::string& name) override {
    log.push_back("open " + name);
    return playable(name);
  }
  MusicStatus replaceMusic(const std::string& name) override {
    log.push_back("replace " + name);
    return playable(name);
  }
  MusicStatus playTrack(const std::string& name) override {
    log.push_back("play track " + name);
    return playable(name);
  }
  /// With `backgroundStarts`, the files named there are tried off the frame loop as starts.
  std::optional<MusicStatus> startTrack(const std::string& name) override {
    // A file with no scripted wait is answered at once through playTrack, so the log reads "play
    // track" and there is no verdict to wait for.
    if (!backgroundStarts.contains(name)) return playTrack(name);
    log.push_back("start track " + name);
    // The entry is copied with its number of looks, so counting down here leaves the script intact
    // for a second run.
    starting = {name, backgroundStarts.at(name)};
    return std::nullopt;
  }
  std::optional<MusicStatus> startReplacing(const std::string& name) override {
    if (!backgroundStarts.contains(name)) return replaceMusic(name);
    log.push_back("start replacing " + name);
    starting = {name, backgroundStarts.at(name)};
    // Remembered until the verdict, which then logs "replace" where a plain start logs "play
    // track". The log so tells when the music really changed, not just when the attempt began.
    startReplaces = true;
    return std::nullopt;
  }
  std::optional<MusicStatus> startedTrackStatus() override {
    // With no start under way the answer is a plain success, so a show may ask in any frame.
    if (!starting) return MusicStatus{true, {}};
    // The count is tested before it is lowered: a file given 2 looks answers "not yet" twice and
    // gives its verdict at the third look.
    if (starting->looksLeft-- > 0) return std::nullopt;
    // Copied first, because the reset on the next line destroys the stored name that the log
    // entries still need.
    const std::string name = starting->name;
    starting.reset();
    if (name.ends_with(".bad")) {
      log.push_back("start refused " + name);
      return MusicStatus{false, "not a sound file the show can play"};
    }
    // The exchange reads the flag and clears it in one step, so a later plain start is not logged
    // as a replacement.
    log.push_back((std::exchange(startReplaces, false) ? "replace " : "play track ") + name);
    return MusicStatus{true, {}};
  }
  bool startReplaces = false;
  /// Files whose start is tried off the frame loop's thread, and how many looks each takes to answer.
  std::map<std::string, int> backgroundStarts;
  // Queueing has two stages: a name ending in ".txt" is refused here, while one listed in
  // backgroundTrials is accepted for now and judged later through queuedTrackStatus.
  MusicStatus queueTrack(const std::string& name) override {
    log.push_back("queue " + name);
    const MusicStatus status = playable(name);
    // A newly queued track takes the place of the one being tried, whose verdict is then never
    // given. This is what happens when the listener skips ahead during a trial.
    trying.reset();
    if (status.playable && backgroundTrials.contains(name)) trying = {name, backgroundTrials.at(name)};
    return status;
  }
  /// Files the player tries off the frame loop's thread, and how many looks each takes to answer;
  /// those named ".bad" are refused when the answer comes.
  std::map<std::string, int> backgroundTrials;
  // One file under trial and the number of looks that still answer "not yet". The same type serves
  // queued tracks and tracks being started.
  struct Trying {
    std::string name;
    int looksLeft = 0;
  };
  std::optional<Trying> trying;
  std::optional<Trying> starting;
  std::optional<MusicStatus> queuedTrackStatus() override {
    if (!trying) return MusicStatus{true, {}};
    // As with starts, n looks go unanswered and the next one brings the verdict. A test can
    // therefore count the frames drawn in between.
    if (trying->looksLeft-- > 0) return std::nullopt;
    log.push_back("verdict " + trying->name);
    const bool bad = trying->name.ends_with(".bad");
    trying.reset();
    if (bad) return MusicStatus{false, "not a sound file the show can play"};
    return MusicStatus{true, {}};
  }
  /// Each look takes the next entry; Playing once they are used up.
  TrackProgress trackProgress() override {
    // An unscripted show plays on without end, so such a test needs a key, a Stop or the cycle to
    // finish.
    if (progress.empty()) return TrackProgress::Playing;
    const TrackProgress next = progress.front();
    progress.pop_front();
    // Plain playing is left out of the log, which would otherwise gain an entry for each look and
    // hide the changes of track.
    if (next != TrackProgress::Playing) log.push_back(next == TrackProgress::Ended ? "ended" : "next started");
    return next;
  }
  std::deque<TrackProgress> progress;
  // The answer that is known at once. A name ending in ".bad" passes here on purpose, since its
  // refusal belongs to the later verdict.
  MusicStatus playable(const std::string& name) const {
    if (name.ends_with(".txt")) return {false, "not a sound file the show can play"};
    return {true, {}};
  }
  void pause() override { log.push_back("pause"); }
  void resume() override { log.push_back("resume"); }
  TrackTags trackTags() override { return tags; }
  TrackTags tags;
  void mute() override { log.push_back("mute"); }
  void startOutput() override { log.push_back("start"); }
  void playLooped() override { log.push_back("play"); }
  void playOnce() override { log.push_back("play once"); }
  /// Each capture takes the next entry: a loudness put on bin 10, or a failed capture.
  bool captureSpectrum(SpectrumBuffer& spectrum) override {
    log.push_back("capture");
    // With nothing scripted the capture succeeds but leaves the buffer as the show handed it over,
    // which suits tests that look at the order of steps and not at the picture.
    if (loudness.empty()) return true;
    const std::optional<float> next = loudness.front();
    // The last entry stays and repeats, so a single value stands for steady sound.
    if (loudness.size() > 1) loudness.pop_front();
    // A failed capture returns before the buffer is touched. The gain test relies on this to see
    // whether old, already scaled values get scaled a second time.
    if (!next) return false;
    // The remaining bins are cleared so that the loudness sum comes from bin 10 alone and not from
    // what an earlier capture left.
    spectrum.fill(0.0f);
    spectrum[10] = *next;
    return true;
  }
  std::deque<std::optional<float>> loudness;
  void frameShown() override { log.push_back("shown"); }
  void stop() override { log.push_back("stop"); }
  void free() override { log.push_back("free"); }
  Log& log;
  bool expected = true;
};

/// Keys arrive at chosen frames; `lateKeyFrame` delivers one just after that frame's drain.
struct Script {
  // Frames are numbered from 1: the console raises its count in update and then delivers the keys
  // listed for that count.
  std::map<int, std::vector<int>> keysAtFrame;
  // The default of -1 matches no frame, since the console counts up from 0.
  int lateKeyFrame = -1;
  std::string throwIn;  //!< name of the display operation that raises DynamicError
  std::map<int, std::string> dropAfterFrame;  //!< a file dropped on the display after that frame
  std::map<int, std::vector<std::string>> dropsAfterFrame;  //!< files dropped together after that frame
  std::map<int, ViewSize> viewFromFrame;  //!< the window takes this size after that frame (0: from the start)
  bool fillChanges = true;  //!< the console can change "fill output" while open
};

// The console takes its keys, drops, sizes and failures from the Script. Its frame count rises in
// update, and what it answers between two updates belongs to the frame just shown.
struct FakeConsole final : DisplayConsole {
  FakeConsole(Log& log, Script& script) : log(log), script(script) {}
  ~FakeConsole() override { log.push_back("release console"); }
  // Called after the operation has been logged, so the log holds the step that failed. An empty
  // throwIn matches no operation name and nothing is thrown.
  void maybeThrow(const std::string& operation) {
    if (script.throwIn == operation) throw DynamicError("display broke in " + operation);
  }
  // The option is accepted whatever its name; a test checks the choice by the logged text.
  bool option(const std::string& name) override { return log.push_back("option " + name), true; }
  void open(const std::string& title, int width, int height, const PixelFormat& format) override {
    log.push_back("open console " + title + " " + std::to_string(width) + "x" + std::to_string(height));
    // The show must ask for the default pixel format. A different one fails the test here, even
    // where the log would look right.
    EXPECT_EQ(format, PixelFormat{});
    maybeThrow("open");
  }
  int width() const override { return 1024; }
  int height() const override { return 768; }
  void load(const std::uint32_t*, int width, int height) override {
    log.push_back("load");
    loaded.push_back(ViewSize{width, height});
  }
  // The map is walked in rising frame order, so the last entry not after the current frame wins.
  // With entries for frames 2 and 4, frame 3 still has the size given at 2.
  ViewSize viewSize() const override {
    ViewSize view{1024, 768};
    for (const auto& [frame, size] : script.viewFromFrame) {
      if (frame <= frames) view = size;
    }
    return view;
  }
  void update() override {
    log.push_back("update");
    // Thrown before the frame is counted and its keys are delivered, so a failed update brings no
    // input.
    maybeThrow("update");
    ++frames;
    // Indexing the map adds an empty list for a frame with no keys, which the loop passes over.
    for (int code : script.keysAtFrame[frames]) keys.push_back(code);
    // A new frame opens a new drain of the keys, so the late key's search for an empty answer
    // starts over.
    drainEnded = false;
  }
  // Besides reporting waiting keys, this stages a key that arrives between the end of the drain
  // and the loop's own test. The first empty answer in the chosen frame is given truthfully; the
  // next question in that frame finds the key there.
  bool key() override {
    if (keys.empty() && frames == script.lateKeyFrame && !lateDelivered) {
      // The first empty answer ends the drain; the key lands before the loop test.
      if (drainEnded) {
        keys.push_back('x');
        // Marks the late key as used, so it comes once even if the show keeps asking in the same
        // frame.
        lateDelivered = true;
      }
      drainEnded = true;
    }
    return !keys.empty();
  }
  // Must follow a key() that answered true, because the queue's front is taken without a check.
  Key read() override {
    const int code = keys.front();
    keys.pop_front();
    log.push_back("read " + std::to_string(code));
    return Key{code};
  }
  void close() override { log.push_back("close"); }
  // The request is logged even when the console cannot carry it out; the returned value tells the
  // show whether to change the shape of its frames.
  bool setFill(bool on) override {
    log.push_back(on ? "set fill on" : "set fill off");
    return script.fillChanges;
  }
  std::optional<std::string> droppedFile() override {
    const auto drop = script.dropAfterFrame.find(frames);
    if (drop == script.dropAfterFrame.end()) return std::nullopt;
    // Copied before the erase, which destroys the stored text. Erasing makes a drop arrive once,
    // however often the show asks during this frame.
    std::string file = drop->second;
    script.dropAfterFrame.erase(drop);
    return file;
  }
  std::vector<std::string> droppedFiles() override {
    const auto drop = script.dropsAfterFrame.find(frames);
    // With no group scripted for this frame the base class gives the answer, so its default
    // handling of drops stays part of what is tested.
    if (drop == script.dropsAfterFrame.end()) return DisplayConsole::droppedFiles();
    std::vector<std::string> files = drop->second;
    script.dropsAfterFrame.erase(drop);
    return files;
  }

  Log& log;
  Script& script;
  std::deque<int> keys;
  int frames = 0;
  bool drainEnded = false;
  bool lateDelivered = false;
  // Static because the show owns its console and has destroyed it by the time the test looks. The
  // values outlive a run, so tests that run the show twice clear them in between.
  static inline std::vector<ViewSize> loaded;  //!< the size of every frame loaded
};

// Holds real pixels, since the show draws into them through lock(). What a test wants to see later
// is copied out in copyTo, as the surface goes when the show ends or the frame takes another
// shape.
struct FakeSurface final : PixelSurface {
  FakeSurface(Log& log, int width, int height)
      : log(log), width(width), height(height), pixels(static_cast<std::size_t>(width) * height) {}
  ~FakeSurface() override { log.push_back("release surface"); }
  std::uint32_t* lock() override { return log.push_back("lock"), pixels.data(); }
  void unlock() override { log.push_back("unlock"); }
  void copyTo(DisplayConsole& console) override {
    // The surface hands its pixels to the console, which puts the "load" entry in the log and
    // records the frame's size.
    console.load(pixels.data(), width, height);
    // The middle row is inside the band of a LOUD frame and only there is it noise.
    const auto middle = pixels.begin() + 384 * width;
    // One lit pixel in row 384, the middle of 768, is enough to count the frame as loud. The row's
    // length follows the surface's width, so this also works for filled frames.
    loudFrames.push_back(std::any_of(middle, middle + width, [](std::uint32_t pixel) { return pixel != 0; }));
    middleRows.emplace_back(middle, middle + width);
  }
  Log& log;
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  static inline std::vector<std::vector<std::uint32_t>> middleRows;  //!< one per frame shown
  static inline std::vector<bool> loudFrames;  //!< one entry per frame shown: the band was there
};

// The show makes its console and surfaces here and owns them. Both get the test's log, and the
// console its script as well, so they can still be steered and watched from outside.
struct FakeToolkit final : DisplayToolkit {
  FakeToolkit(Log& log, Script& script) : log(log), script(script) {}
  std::unique_ptr<DisplayConsole> createConsole() override {
    log.push_back("create console");
    return std::make_unique<FakeConsole>(log, script);
  }
  std::unique_ptr<PixelSurface> createSurface(int width, int height, const PixelFormat&) override {
    log.push_back("create surface " + std::to_string(width) + "x" + std::to_string(height));
    return std::make_unique<FakeSurface>(log, width, height);
  }
  Log& log;
  Script& script;
};

// Stands for the settings window: it runs what the user does beside it, hands back the chosen
// settings and returns 1 to go on or 0 to cancel.
struct FakeDialog final : SettingsDialog {
  explicit FakeDialog(Log& log) : log(log) {}
  int run(RunSettings& settings) override {
    log.push_back("dialog");
    // Thrown before the settings are written, so a window that fails to open leaves them as they
    // were.
    if (throws) throw DynamicError("no display");
    // Runs while the dialog is still open, which means after the show was given its request and
    // before it acts on the result.
    if (whileOpen) whileOpen();
    settings = chosen;
    return result;
  }
  Log& log;
  std::function<void()> whileOpen;  //!< what the user does beside the window, as the page's choices
  RunSettings chosen;
  int result = 1;
  bool throws = false;
};

// Three kinds of message get three prefixes: "message" for a box that interrupts, "note" for a
// line printed beside the show and "now" for the line of the track playing. Tests tell them apart
// by these.
struct FakeMessageBox final : MessageBox {
  explicit FakeMessageBox(Log& log) : log(log) {}
  void show(const std::string& text, const std::string& caption) override {
    log.push_back("message [" + caption + "] " + text);
  }
  void note(const std::string& line) override { log.push_back("note " + line); }
  void nowPlaying(const std::string& line) override { log.push_back("now " + line); }
  Log& log;
};

/// Player controls outside the window: actions handed over at chosen calls, one call a frame.
struct FakeControls final : PlayerControls {
  std::vector<PlayerAction> takeActions() override {
    // Raised before the lookup, so the first call is number 1. The counter carries on over a
    // second run of the same fixture unless a test resets it.
    ++calls;
    return actionsAtCall[calls];
  }
  // Each status is kept as a copy, so a test can compare the states of successive frames after the
  // show has ended.
  void show(const PlayerStatus& status) override { shown.push_back(status); }
  std::map<int, std::vector<PlayerAction>> actionsAtCall;
  int calls = 0;
  std::vector<PlayerStatus> shown;
};

/// A desk outside the show (OSC): requests handed over at chosen calls, one call a frame.
struct FakeDesk final : ShowDesk {
  std::vector<DeskRequest> takeRequests() override {
    // Numbered from 1 like the player controls. A test that runs the show again sets the counter
    // back to 0 to have the same requests delivered anew.
    ++calls;
    return requestsAtCall[calls];
  }
  void show(const DeskStatus& status) override { shown.push_back(status); }
  std::map<int, std::vector<DeskRequest>> requestsAtCall;
  int calls = 0;
  std::vector<DeskStatus> shown;
};

/// Music found a batch at a time: each batch can be taken once `take` has been asked `after` times.
struct FakeFeed final : MusicFeed {
  struct Batch {
    int after;
    std::vector<std::string> tracks;
  };
  bool take(ExpandedMusic& music) override {
    // Counted before the comparison, so a batch marked 3 comes with the third call. Batches due at
    // the same call are handed over together, in their order.
    ++asked;
    while (!batches.empty() && batches.front().after <= asked) handOver(music);
    // True tells the show that nothing more will come, which is when the number of tracks is
    // final.
    return batches.empty();
  }
  // Stands for blocking until something is found: the next batch comes at once, whatever its
  // `after` says, and `asked` is not raised.
  bool waitAndTake(ExpandedMusic& music) override {
    if (!batches.empty()) handOver(music);
    return batches.empty();
  }
  // Needs a batch to be there; both callers test for that first. The batch is removed afterwards,
  // so its tracks are given once.
  void handOver(ExpandedMusic& music) {
    for (const std::string& track : batches.front().tracks) {
      music.tracks.push_back({track});
    }
    batches.erase(batches.begin());
  }
  std::vector<Batch> batches;
  int asked = 0;
};

/// A folder is any name ending in "/", holding the tracks given for it; other names stand as they are.
struct FakeFinder final : MusicFinder {
  ExpandedMusic expand(const std::vector<std::string>& names) override {
    ExpandedMusic music;
    for (const std::string& name : names) {
      // A name is a folder only if the test listed it, and its tracks get the folder's name in
      // front: "album/" holding "1.ogg" gives "album/1.ogg". An empty folder adds no track.
      if (const auto folder = folders.find(name); folder != folders.end()) {
        for (const std::string& track : folder->second) music.tracks.push_back({name + track});
      } else {
        music.tracks.push_back({name});
      }
    }
    // The scripted problems come with each expansion, whichever names were asked for.
    music.problems = problems;
    return music;
  }
  /// Folders found off the frame loop: their tracks come once `take` has been asked so many times.
  std::unique_ptr<MusicFeed> find(const std::vector<std::string>& names) override {
    // Slow finding is staged for a single name only. Several names, or one not listed as slow, go
    // to the base class.
    if (names.size() == 1) {
      if (const auto folder = slowFolders.find(names.front()); folder != slowFolders.end()) {
        auto feed = std::make_unique<FakeFeed>();
        std::vector<std::string> tracks;
        for (const std::string& track : folder->second.second) tracks.push_back(names.front() + track);
        // One batch carries the whole folder, so its tracks become known in a single step after
        // the scripted number of calls.
        feed->batches = {{folder->second.first, tracks}};
        return feed;
      }
    }
    return MusicFinder::find(names);
  }
  std::map<std::string, std::vector<std::string>> folders;
  // The first number is the call to `take` at which the folder's tracks arrive; the list holds
  // their names without the folder.
  std::map<std::string, std::pair<int, std::vector<std::string>>> slowFolders;
  std::vector<std::string> problems;
};

struct FakeObserver final : TrackObserver {
  explicit FakeObserver(Log& log) : log(log) {}
  void trackStarted(const std::string& path) override { log.push_back("started " + path); }
  Log& log;
};

/// Whether `expected` appears in `log` in this order, other entries between them.
bool inOrder(const Log& log, const Log& expected) {
  // The search moves on past each match, so an entry listed twice must occur twice: two "update"
  // entries ask for two separate frames between their neighbours.
  auto at = log.begin();
  for (const std::string& entry : expected) {
    at = std::find(at, log.end(), entry);
    if (at == log.end()) return false;
    ++at;
  }
  return true;
}

// Runs the whole show against the fakes and leaves the log to be read. The defaults give the plain
// show: a clock that stands still, unscripted sound, a dialog that is accepted and no named music.
// A test must script its end.
class RunSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These records are static and would otherwise still hold the frames of the test that ran
    // before.
    FakeSurface::loudFrames.clear();
    FakeSurface::middleRows.clear();
    FakeConsole::loaded.clear();
  }
  int run() {
    // The same FakeAudio is passed twice, as the player and as the source of the captures. The
    // platform is built anew for each run, so a track observer set later in a test is seen.
    ShowPlatform platform{&audio, audio, toolkit, clock, dialog, messageBox, &finder, &controls, trackObserver, &desk};
    return runShow(platform, {}, request);
  }
  // Compares whole entries: counting "play" does not include "play once" or "play track b.ogg".
  std::size_t count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }

  // Declared before the fakes that hold a reference to it, so it is built before them and
  // destroyed after them.
  Log log;
  Script script;
  // The clock stands at 1000, so no cycle runs out, no track gets older and the frames all fall in
  // the same second unless a test scripts the time.
  FakeClock clock = [] {
    FakeClock fake;
    fake.script = {1000};
    return fake;
  }();
  FakeAudio audio{log};
  FakeToolkit toolkit{log, script};
  FakeDialog dialog{log};
  FakeMessageBox messageBox{log};
  FakeFinder finder;
  FakeControls controls;
  FakeDesk desk;
  TrackObserver* trackObserver = nullptr;  //!< none unless a test watches the tracks
  ShowRequest request;
};

// The complete log of the shortest show. The music is opened before the settings window, so a file
// that cannot play is known early. At the end the console is closed and the audio stopped and
// freed before the surface and then the console are released, the reverse of their creation.
TEST_F(RunSequenceTest, StartsInOrderRendersAFrameAndEndsOnEscape) {
  script.keysAtFrame[1] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(log, ElementsAre("version", "initialise", "open noise004_040930_.mp3", "dialog", "create console",
                               "option fullscreen output", "option hide cursor", "open console morvek 1024x768",
                               "create surface 1024x768", "start", "play", "capture", "lock", "unlock", "load",
                               "update", "shown", "read 27", "close", "stop", "free", "release surface",
                               "release console"));
}

TEST_F(RunSequenceTest, EveryFrameIsReportedShownAfterItsUpdateAndBeforeTheNextCapture) {
  script.keysAtFrame[3] = {'a', kEscapeKey};
  run();
  Log frameSteps;
  std::copy_if(log.begin(), log.end(), std::back_inserter(frameSteps),
               [](const std::string& entry) { return entry == "capture" || entry == "update" || entry == "shown"; });
  EXPECT_THAT(frameSteps, ElementsAre("capture", "update", "shown", "capture", "update", "shown", "capture", "update",
                                      "shown"));
  // Starts at 1 because each entry is compared with the one before it.
  for (std::size_t i = 1; i < log.size(); ++i) {
    if (log[i] == "shown") {
      EXPECT_EQ(log[i - 1], "update") << "nothing comes between the present and the report";
    }
  }
}

// Cancelling returns 1, apart from 0 for a finished show and 2 for a failure. The log stops at the
// dialog: no console is made, and the player is neither started, stopped nor freed.
TEST_F(RunSequenceTest, CancelReturns1BeforeAnyDisplayOrPlayback) {
  dialog.result = 0;
  EXPECT_EQ(run(), 1);
  EXPECT_THAT(log, ElementsAre("version", "initialise", "open noise004_040930_.mp3", "dialog"));
}

TEST_F(RunSequenceTest, SettingsChooseWindowedOutputAndMuteBeforeTheDisplayOpens) {
  dialog.chosen.fullscreen = false;
  dialog.chosen.sound = false;
  script.keysAtFrame[1] = {kEscapeKey};
  run();
  EXPECT_THAT((Log{"dialog", "mute", "create console", "option windowed output", "option hide cursor"}),
              IsSubsetOf(log));
  const auto mute = std::find(log.begin(), log.end(), "mute");
  // The neighbours on both sides are checked, since IsSubsetOf above says nothing about order: the
  // mute must come straight after the dialog and before the console is made.
  EXPECT_EQ(*(mute - 1), "dialog");
  EXPECT_EQ(*(mute + 1), "create console");
  EXPECT_EQ(count("play"), 1u) << "a muted show still plays";
}

// The engine is checked before it is initialised. With the wrong one the show gives its box,
// returns 2 and touches neither the dialog nor the display.
TEST_F(RunSequenceTest, WrongAudioEngineShowsTheMessageAndFails) {
  audio.expected = false;
  EXPECT_EQ(run(), 2);
  EXPECT_THAT(log, ElementsAre("version", "message [Incorrect BASS.DLL] BASS version 1.8 was not loaded"));
}

// The keys of a frame are all read before the next frame is drawn, and the unknown ones change
// nothing: 97, 32 and 13 after frame 1, then 113 ahead of Escape after frame 3.
TEST_F(RunSequenceTest, OtherKeysAreReadAndIgnored) {
  script.keysAtFrame[1] = {'a', ' ', 13};
  script.keysAtFrame[3] = {'q', kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("update"), 3u);
  EXPECT_EQ(count("read 97") + count("read 32") + count("read 13") + count("read 113"), 4u);
  EXPECT_EQ(count("close"), 1u);
}

// The clock list must match the show's reads: one when the cycle starts, one per frame, and one
// more where a cycle is restarted.
struct CycleCase {
  const char* name;
  std::vector<std::uint32_t> clock;  // cycle start, then one reading per frame
  bool loop;
  std::size_t framesUntilEnd;        // frames shown before the show ends by itself (0: it does not)
};

class CycleEndTest : public RunSequenceTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CycleEndTest, EndsOrRestartsTheCycleAfter120000Ms) {
  const CycleCase& c = GetParam();
  // Replaces the fixture's single value of 1000, which would otherwise be read as the start of the
  // cycle.
  clock.script.assign(c.clock.begin(), c.clock.end());
  dialog.chosen.loop = c.loop;
  script.keysAtFrame[6] = {kEscapeKey};  // ends a show that goes on
  EXPECT_EQ(run(), 0);
  // A case with 0 runs until the Escape after frame 6, so it shows 6 frames and reads one key. A
  // case that ends by itself stops at its own count with no key read.
  EXPECT_EQ(count("update"), c.framesUntilEnd == 0 ? 6u : c.framesUntilEnd);
  EXPECT_EQ(count("read 27"), c.framesUntilEnd == 0 ? 1u : 0u);
  EXPECT_EQ(count("close"), 1u);
  EXPECT_EQ(count("stop"), 1u);
  EXPECT_EQ(count("play"), 1u) << "the music is never restarted";
}

// The limit is passed, not reached: 121000 - 1000 = 120000 goes on and 121001 ends the show at
// frame 3. The wrapped clock gives 0x10 - 0xFFFFFF00 = 0x110, which is 272 ms, but only in
// unsigned 32-bit arithmetic; in wider or signed types the difference would come out negative.
INSTANTIATE_TEST_SUITE_P(
    Cycle, CycleEndTest,
    ::testing::Values(
        CycleCase{"exactly_120000_goes_on", {1000, 1000, 121000, 121000}, false, 0},
        CycleCase{"from_120001_ends", {1000, 1000, 121000, 121001}, false, 3},
        CycleCase{"clock_wrap_goes_on", {0xFFFFFF00u, 0xFFFFFF00u, 0x10u}, false, 0},
        // With loop the cycle restarts at 121001, so 241001 is exactly one cycle later and goes on.
        CycleCase{"loop_restarts_the_clock", {1000, 121001, 121001, 241001, 241001, 241001}, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunSequenceTest, LoopEndsAgainOnlyAfterTheRestartedCycle) {
  // Frame 1 ends the first cycle and restarts it at 200000; frame 3 is 120001 ms after that.
  clock.script = {1000, 121001, 200000, 300000, 320001};
  // The restart takes a fresh reading, 200000, and not the 121001 that ended the cycle. Counted
  // from 121001, frame 2 at 300000 would already be 178999 ms in and shift the readings of the
  // later frames.
  dialog.chosen.loop = true;
  script.keysAtFrame[4] = {kEscapeKey};
  run();
  EXPECT_EQ(count("update"), 4u);
  EXPECT_EQ(count("read 27"), 1u) << "the restarted cycle must not have ended by itself";
}

// A key that lands after the drain ends the show by another path than Escape: the frame loop
// stops, but neither the console nor the player is closed. The surface and the console are still
// released by their owners.
TEST_F(RunSequenceTest, KeyArrivingAfterTheDrainEndsWithoutClosingAnything) {
  script.lateKeyFrame = 2;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("update"), 2u);
  EXPECT_EQ(count("close") + count("stop") + count("free"), 0u);
  EXPECT_THAT(Log(log.end() - 2, log.end()), ElementsAre("release surface", "release console"));
}

// The tail is the exact end of the log after the failure, from the operation that threw up to the
// message.
struct FailureCase {
  const char* name;
  std::string throwIn;
  Log tail;  // the log's end
};

class DisplayErrorTest : public RunSequenceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DisplayErrorTest, IsReportedOnceReleasesInReverseAndLeavesAudioAlone) {
  script.throwIn = GetParam().throwIn;
  // Would end the show after one frame if the display failed to throw, so a broken test fails and
  // does not run on.
  script.keysAtFrame[1] = {kEscapeKey};
  EXPECT_EQ(run(), 2);
  const Log& tail = GetParam().tail;
  // Asserted first, because the next check steps back from the log's end by the length of the
  // tail.
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(Log(log.end() - static_cast<long>(tail.size()), log.end()), tail);
  EXPECT_EQ(count("stop") + count("free"), 0u);
}

// What exists at the time of the failure decides what is released: when open fails there is no
// surface yet, while a failing update releases the surface and then the console. The message comes
// last in both, after the display is gone.
INSTANTIATE_TEST_SUITE_P(
    Display, DisplayErrorTest,
    ::testing::Values(FailureCase{"on_open",
                                  "open",
                                  {"open console morvek 1024x768", "release console",
                                   "message [morvek] display broke in open"}},
                      FailureCase{"in_the_frame_loop",
                                  "update",
                                  {"update", "release surface", "release console",
                                   "message [morvek] display broke in update"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same result as a display that breaks later: a box and the value 2. No console may be created
// once the dialog has failed.
TEST_F(RunSequenceTest, SettingsWindowThatCannotOpenIsReportedAndFails) {
  dialog.throws = true;
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(log.back(), "message [morvek] no display");
  EXPECT_EQ(count("create console"), 0u);
}

// Music the user asked for by name must play. When it cannot, the show ends with a box and 2
// before the settings window, so nobody makes choices for a show that will not start.
TEST_F(RunSequenceTest, NamedMusicThatCannotPlayIsRefusedBeforeTheSettingsWindow) {
  request.musicFile = "notes.txt";
  request.musicNamed = true;
  EXPECT_EQ(run(), 2);
  EXPECT_THAT(log, ElementsAre("version", "initialise", "open notes.txt",
                               "message [morvek] cannot play notes.txt: not a sound file the show can play"));
}

// The same file without musicNamed is the show's own music, and its failure costs a note only: the
// dialog opens and "play" is still called.
TEST_F(RunSequenceTest, DefaultMusicThatCannotPlayIsNotedAndTheShowGoesOn) {
  request.musicFile = "notes.txt";
  script.keysAtFrame[1] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT((Log{"open notes.txt", "note no music: not a sound file the show can play", "dialog", "play"}),
              IsSubsetOf(log));
}

// With the restart, frame 2 at 121001 is 21001 ms into the new cycle and frames 3 and 4 at 220000
// are exactly 120000 ms in, which still goes on.
TEST_F(RunSequenceTest, DroppedMusicReplacesTheMusicAndRestartsTheCycle) {
  // The drop after frame 1 restarts the cycle at 100000; without it frame 3 would end the show.
  clock.script = {1000, 1000, 100000, 121001, 220000};
  script.dropAfterFrame[1] = "song.ogg";
  script.keysAtFrame[4] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("replace song.ogg"), 1u);
  EXPECT_EQ(count("update"), 4u);
  EXPECT_EQ(count("read 27"), 1u) << "the cycle must have restarted at the drop";
}

// The file is tried off the frame loop: the frames go on with the music there is, and the cycle
// starts again when the file plays.
TEST_F(RunSequenceTest, ADroppedFileTriedOffTheFrameLoopReplacesTheMusicAtItsVerdict) {
  // Counted from the first start at 1000, the reading 121001 would be 120001 ms in and end the
  // show ahead of frame 6. Six frames therefore show that the cycle began again at the verdict.
  clock.script = {1000, 1000, 1000, 1000, 100000, 121001, 220000};
  audio.backgroundStarts = {{"song.ogg", 2}};
  script.dropAfterFrame[1] = "song.ogg";
  script.keysAtFrame[6] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(inOrder(log, {"start replacing song.ogg", "update", "update", "replace song.ogg"}))
      << ::testing::PrintToString(log);
  EXPECT_EQ(count("replace song.ogg"), 1u);
  EXPECT_EQ(count("update"), 6u) << "the cycle must have restarted at the verdict";
}

// Once the show runs, a bad file gives a note and no box, unlike a named file at the start. The
// music there is stays, and all 3 frames are drawn.
TEST_F(RunSequenceTest, DroppedFileThatCannotPlayIsNotedAndTheShowGoesOn) {
  script.dropAfterFrame[1] = "notes.txt";
  script.keysAtFrame[3] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("note cannot play notes.txt: not a sound file the show can play"), 1u);
  EXPECT_EQ(count("update"), 3u);
  EXPECT_EQ(count("message [morvek] cannot play notes.txt: not a sound file the show can play"), 0u)
      << "no box interrupts the show";
}

TEST_F(RunSequenceTest, GainScalesEachFreshCaptureOnce) {
  // 0.008 is below the loud threshold; twice that is above it. A failed capture keeps the
  // scaled buffer as it is and must not scale it again.
  request.gain = GainSetting{false, 0.5f};
  // 0.03 is scaled to 0.015, which is loud, and the two failed captures keep that value. Scaled
  // again each time it would fall to 0.0075 and 0.00375, both under the threshold, and frames 2
  // and 3 would go dark.
  audio.loudness = {0.03f, std::nullopt, std::nullopt, 0.008f};
  script.keysAtFrame[4] = {kEscapeKey};
  run();
  EXPECT_EQ(FakeSurface::loudFrames, (std::vector<bool>{true, true, true, false}));

  log.clear();
  FakeSurface::loudFrames.clear();
  request.gain = GainSetting{false, 2.0f};
  // Doubled, 0.008 becomes 0.016 and lights the band, while 0.004 becomes 0.008 and stays below
  // the threshold.
  audio.loudness = {0.008f, 0.004f};
  script.keysAtFrame[2] = {kEscapeKey};
  run();
  EXPECT_EQ(FakeSurface::loudFrames, (std::vector<bool>{true, false}));
}

TEST_F(RunSequenceTest, FlashLimitHoldsBackTheSwingsBeyondSixInASecond) {
  // Loud and silent in turn, every frame within the same millisecond: all in one second.
  const auto changes = [&](bool limit) {
    FakeSurface::loudFrames.clear();
    request.flashLimit = limit;
    audio.loudness = {};
    // One entry for each of the 20 frames, so the repeating last value does not come into play.
    for (int frame = 0; frame < 20; ++frame) audio.loudness.push_back(frame % 2 == 0 ? 5.0f : 0.0f);
    script.keysAtFrame[20] = {kEscapeKey};
    run();
    const std::vector<bool>& lit = FakeSurface::loudFrames;
    // Compares each frame with the one before it and counts the pairs that differ; 20 alternating
    // frames have 19 such pairs.
    return std::inner_product(lit.begin() + 1, lit.end(), lit.begin(), 0, std::plus<>(), std::not_equal_to<>());
  };
  EXPECT_EQ(changes(false), 19);
  const int limited = changes(true);
  // The limit may hold swings back but must not freeze the picture from the start, so some change
  // has to be left.
  EXPECT_GT(limited, 0);
  EXPECT_LE(limited, kFlashLimit);
}

/// The sizes of the frames loaded, in order.
std::vector<std::string> loadedSizes() {
  std::vector<std::string> sizes;
  for (const ViewSize& size : FakeConsole::loaded) sizes.push_back(std::to_string(size.width) + "x" + std::to_string(size.height));
  return sizes;
}

TEST_F(RunSequenceTest, FillFollowsTheWindowsShapeFromTheNextFrame) {
  request.fill = true;
  audio.loudness = {5.0f};
  // A size seen after frame 2 is used from frame 3. The height stays 768: 768 x 1920 / 1080 is
  // 1365.3 and gives 1366, and 768 x 1080 / 1920 gives 432. The 0 x 0 window would leave nothing
  // to compute a shape from.
  script.viewFromFrame = {{2, {1920, 1080}}, {4, {1080, 1920}}, {5, {0, 0}}};
  script.keysAtFrame[7] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT((Log{"option hide cursor", "option fill output", "open console morvek 1024x768", "create surface 1024x768",
                   "create surface 1366x768", "create surface 432x768"}),
              IsSubsetOf(log));
  // A window with no area (minimised) leaves the frame as it was.
  EXPECT_THAT(loadedSizes(), ElementsAre("1024x768", "1024x768", "1366x768", "1366x768", "432x768", "432x768", "432x768"));
  // One surface for each of the three widths: the old one is released when the shape changes, the
  // last one at the end.
  EXPECT_EQ(count("release surface"), 3u);
  // The band runs across every new width.
  for (const std::vector<std::uint32_t>& row : FakeSurface::middleRows) {
    const auto lit = std::count_if(row.begin(), row.end(), [](std::uint32_t pixel) { return pixel != 0; });
    // Nine tenths, not the whole row, since noise may hold black pixels by chance.
    EXPECT_GT(lit, static_cast<std::ptrdiff_t>(row.size() * 9 / 10)) << row.size();
    // Three pixels are joined at each edge for the same reason: one black pixel of noise must not
    // fail the test, but a band that stops short of the edge must.
    EXPECT_NE(row.front() | row[1] | row[2], 0u);
    EXPECT_NE(row.back() | row[row.size() - 2] | row[row.size() - 3], 0u);
  }
}

TEST_F(RunSequenceTest, FillTakesTheScreensShapeForTheFirstFrame) {
  request.fill = true;
  dialog.chosen.painMode = true;  // the picture, laid out anew at the screen's width
  // An entry for frame 0 is in force before the first update, so frame 1 must already have this
  // shape: 768 x 2560 / 1600 is 1228.8 and gives 1228.
  script.viewFromFrame = {{0, {2560, 1600}}};
  script.keysAtFrame[2] = {kEscapeKey};
  run();
  EXPECT_THAT(loadedSizes(), ElementsAre("1228x768", "1228x768"));
}

// The same kind of window changes as with fill on, but the one surface made at the start serves to
// the end and the option is never asked for.
TEST_F(RunSequenceTest, WithoutFillTheWindowsShapeChangesNothing) {
  audio.loudness = {5.0f};
  script.viewFromFrame = {{0, {1920, 1080}}, {2, {1080, 1920}}};
  script.keysAtFrame[4] = {kEscapeKey};
  run();
  EXPECT_EQ(count("option fill output"), 0u);
  EXPECT_EQ(count("create surface 1024x768"), 1u);
  EXPECT_THAT(loadedSizes(), ElementsAre("1024x768", "1024x768", "1024x768", "1024x768"));
}

/// The show of a list of named tracks.
class RunSequenceListTest : public RunSequenceTest {
 protected:
  // Sets up the request as for music named by the user. The old tracks are cleared because several
  // tests call this in a loop on one fixture; the list must not be empty, since its first file is
  // read.
  void name(const std::vector<std::string>& files) {
    request.musicNamed = true;
    request.musicFile = files.front();
    request.tracks.clear();
    for (const std::string& file : files) request.tracks.push_back({file});
  }
  /// The entries that start with `prefix`, in order.
  Log entries(const std::string& prefix) const {
    // Prefixes are given with their trailing space, so "play track " does not match "play once"
    // and "now " matches the track lines alone.
    Log found;
    std::copy_if(log.begin(), log.end(), std::back_inserter(found),
                 [&](const std::string& entry) { return entry.starts_with(prefix); });
    return found;
  }
};

TEST_F(RunSequenceListTest, EachTrackPlaysOnceInOrderAndTheShowEndsAfterTheLastWasHeard) {
  name({"a.ogg", "b.ogg", "c.ogg"});
  // One entry is taken per frame, so five entries make five frames. The show goes on through the
  // fourth, although c has nothing after it, and ends when the player reports that c was heard to
  // its end.
  audio.progress = {TrackProgress::Playing, TrackProgress::NextStarted, TrackProgress::NextStarted,
                    TrackProgress::Playing, TrackProgress::Ended};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 3: a.ogg", "now track 2 of 3: b.ogg", "now track 3 of 3: c.ogg"));
  EXPECT_THAT(entries("queue "), ElementsAre("queue b.ogg", "queue c.ogg")) << "nothing follows the last track";
  EXPECT_EQ(count("play once"), 1u);
  EXPECT_EQ(count("play"), 0u) << "a list is not looped";
  EXPECT_EQ(count("update"), 5u);
  EXPECT_THAT(Log(log.end() - 6, log.end()),
              ElementsAre("ended", "close", "stop", "free", "release surface", "release console"));
  // The first track is opened before the settings window, and plays once the display is there.
  EXPECT_THAT((Log{"open a.ogg", "dialog", "start", "play once", "queue b.ogg", "now track 1 of 3: a.ogg", "capture"}),
              IsSubsetOf(log));
  // IsSubsetOf does not look at order, so the position is checked here: the output is started
  // directly before the music.
  const auto play = std::find(log.begin(), log.end(), "play once");
  EXPECT_EQ(*(play - 1), "start");
}

TEST_F(RunSequenceListTest, AnObserverIsToldOfEachTrackAsItStartsAndOfMusicDroppedInItsPlace) {
  FakeObserver observer{log};
  trackObserver = &observer;
  name({"a.ogg", "b.ogg", "c.ogg"});
  audio.progress = {TrackProgress::Playing, TrackProgress::NextStarted, TrackProgress::NextStarted,
                    TrackProgress::Playing, TrackProgress::Ended};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("started "), ElementsAre("started a.ogg", "started b.ogg", "started c.ogg"));

  // The default show: its own music, then a file dropped to take its place.
  log.clear();
  // A fresh request takes away the named list, and the show runs with its own music. The observer
  // is told of that music and of the file that replaces it, although neither is part of a list.
  request = ShowRequest{};
  script.dropAfterFrame[1] = "x.ogg";
  script.keysAtFrame[3] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("started "), ElementsAre("started noise004_040930_.mp3", "started x.ogg"));
}

TEST_F(RunSequenceListTest, WithLoopTheListStartsAgainUntilEscape) {
  name({"a.ogg", "b.ogg"});
  dialog.chosen.loop = true;
  // Three changes carry the list from a to b, round to a and on to b. After the last track the
  // first is queued, so the wrap needs no gap; frame 4 has no entry left and just plays on until
  // Escape.
  audio.progress = {TrackProgress::NextStarted, TrackProgress::NextStarted, TrackProgress::NextStarted};
  script.keysAtFrame[4] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: a.ogg", "now track 2 of 2: b.ogg",
                                          "now track 1 of 2: a.ogg", "now track 2 of 2: b.ogg"));
  EXPECT_THAT(entries("queue "), ElementsAre("queue b.ogg", "queue a.ogg", "queue b.ogg", "queue a.ogg"));
  EXPECT_EQ(count("read 27"), 1u);
}

TEST_F(RunSequenceListTest, RightAndNPlayTheNextTrackAtOnceAndAfterTheLastTheShowEnds) {
  // The braces turn the characters into int, so that the list has one element type together with
  // the arrow key's constant.
  for (const int key : {kRightArrowKey, int{'n'}, int{'N'}}) {
    log.clear();
    name({"a.ogg", "b.ogg"});
    script.keysAtFrame[1] = {key};
    script.keysAtFrame[2] = {key};
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(entries("play track "), ElementsAre("play track b.ogg")) << key;
    EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: a.ogg", "now track 2 of 2: b.ogg")) << key;
    // The key after frame 1 starts b and the same key after frame 2 finds no track left, which
    // ends the show in the orderly way, with a close.
    EXPECT_EQ(count("update"), 2u) << key;
    EXPECT_EQ(count("close"), 1u) << key;
  }
}

TEST_F(RunSequenceListTest, LeftGoesBackWithinThreeSecondsOfATrackAndRestartsItLater) {
  struct Case {
    std::uint32_t pressedAt;  //!< b started at 10000
    const char* played;
  };
  // The boundary lies at 3000 ms: 12999 - 10000 = 2999 goes back to a, while 13000 is already 3000
  // ms into b and starts b again.
  for (const Case& c : {Case{10000, "play track a.ogg"}, Case{12999, "play track a.ogg"},
                        Case{13000, "play track b.ogg"}, Case{40000, "play track b.ogg"}}) {
    log.clear();
    name({"a.ogg", "b.ogg", "c.ogg"});
    // a starts, frame 1, b starts after Right, frame 2 and then the Left it brings.
    clock.script = {1000, 1000, 10000, c.pressedAt, c.pressedAt};
    script.keysAtFrame[1] = {kRightArrowKey};
    script.keysAtFrame[2] = {kLeftArrowKey};
    script.keysAtFrame[3] = {kEscapeKey};
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(entries("play track "), ElementsAre("play track b.ogg", c.played)) << c.pressedAt;
  }
}

// P acts as Left. There is no track before the first, so even within the first three seconds it is
// the first that starts again.
TEST_F(RunSequenceListTest, POnTheFirstTrackRestartsIt) {
  name({"a.ogg", "b.ogg"});
  script.keysAtFrame[1] = {'p'};
  script.keysAtFrame[2] = {kEscapeKey};
  run();
  EXPECT_THAT(entries("play track "), ElementsAre("play track a.ogg"));
}

// Checked is that no track is changed and that the frames go on to the Escape after frame 3. The
// space pauses a list, but held frames are updated too, so the count stays at 3.
TEST_F(RunSequenceListTest, OtherKeysStillDoNothing) {
  name({"a.ogg", "b.ogg"});
  script.keysAtFrame[1] = {'a', ' ', 13, 'q'};
  script.keysAtFrame[3] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("update"), 3u);
  EXPECT_THAT(entries("play track "), ElementsAre());
}

TEST_F(RunSequenceListTest, ShuffleLeftRetracesWhatWasPlayed) {
  name({"1.ogg", "2.ogg", "3.ogg", "4.ogg", "5.ogg"});
  request.shuffle = true;
  request.shuffleSeed = 12345;
  // All six keys come after one frame and the clock stands still, so each Left falls within the
  // first three seconds of its track and goes back. The fixed seed makes the order the same on
  // each run.
  script.keysAtFrame[1] = {kRightArrowKey, kRightArrowKey, kRightArrowKey, kLeftArrowKey, kLeftArrowKey,
                           kLeftArrowKey};
  script.keysAtFrame[2] = {kEscapeKey};
  run();
  const Log played = entries("now ");
  // One line for the first track, three for the skips ahead and three for the way back. The checks
  // below index into these, hence the assertion.
  ASSERT_EQ(played.size(), 7u);
  // Back through the three skipped to, in reverse, to the first.
  EXPECT_EQ(played[4], played[2]);
  EXPECT_EQ(played[5], played[1]);
  EXPECT_EQ(played[6], played[0]);
  std::vector<std::string> firstFour(played.begin(), played.begin() + 4);
  std::sort(firstFour.begin(), firstFour.end());
  // After sorting, equal lines would be neighbours; unique then finds none if the four tracks all
  // differ.
  EXPECT_EQ(std::unique(firstFour.begin(), firstFour.end()), firstFour.end()) << "a track came twice in one pass";
}

// Both refusals shrink the list from 4 to 2 before the first line is printed: a is refused at the
// start and c when it is tried as b's follower. The line for b therefore waits until d is queued,
// and says "1 of 2" although b was named second.
TEST_F(RunSequenceListTest, TracksThatCannotPlayAreSkippedWithOneLineEachAndLeaveTheCount) {
  name({"a.txt", "b.ogg", "c.txt", "d.ogg"});
  request.problems = {"skipped gone.ogg (line 2 of list.m3u): there is no such file"};
  audio.progress = {TrackProgress::NextStarted, TrackProgress::Ended};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT((Log{"open a.txt", "open b.ogg", "note skipped gone.ogg (line 2 of list.m3u): there is no such file",
                   "note cannot play a.txt: not a sound file the show can play", "dialog", "queue c.txt",
                   "note cannot play c.txt: not a sound file the show can play", "queue d.ogg",
                   "now track 1 of 2: b.ogg", "next started", "now track 2 of 2: d.ogg", "ended"}),
              IsSubsetOf(log));
  EXPECT_EQ(entries("message ").size(), 0u) << "no box stops a show that goes on";
}


TEST_F(RunSequenceListTest, TracksTriedOffTheFrameLoopAreFollowedFrameByFrameAndTheLineWaitsForTheVerdicts) {
  name({"a.ogg", "b.ogg", "x.bad", "y.bad", "c.ogg"});
  // A file given n looks is drawn past for at least n frames: two for x, three for y and one for
  // c. b is not listed, so it is accepted at once and the line for a comes out with the full count
  // of 5.
  audio.backgroundTrials = {{"x.bad", 2}, {"y.bad", 3}, {"c.ogg", 1}};
  audio.progress = {TrackProgress::Playing, TrackProgress::NextStarted};
  script.keysAtFrame[12] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  // A frame is drawn between each trial's start and its verdict: nothing waits for a decoder.
  EXPECT_TRUE(inOrder(log, {"now track 1 of 5: a.ogg", "next started", "queue x.bad", "update", "update",
                            "verdict x.bad", "note cannot play x.bad: not a sound file the show can play",
                            "queue y.bad", "update", "update", "update", "verdict y.bad",
                            "note cannot play y.bad: not a sound file the show can play", "queue c.ogg", "update",
                            "verdict c.ogg", "now track 2 of 3: b.ogg"}))
      << ::testing::PrintToString(log);
  // The line for b is held back until c is accepted, when the two refusals have brought the count
  // from 5 to 3. One line per track means that no wrong count was printed before.
  EXPECT_EQ(entries("now ").size(), 2u);
  EXPECT_EQ(count("update"), 12u);
}

// The line for a waits for the verdict on b, but Right starts b before the trial is over. The line
// must then still come out, ahead of the one for b, or the track heard first would be missing from
// the output.
TEST_F(RunSequenceListTest, ATrackLeftWhileTheOneAfterItIsTriedStillHasItsLine) {
  name({"a.ogg", "b.ogg", "c.ogg"});
  audio.backgroundTrials = {{"b.ogg", 5}};
  script.keysAtFrame[2] = {kRightArrowKey};
  script.keysAtFrame[4] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 3: a.ogg", "now track 2 of 3: b.ogg"));
  EXPECT_TRUE(inOrder(log, {"queue b.ogg", "update", "play track b.ogg", "now track 1 of 3: a.ogg", "queue c.ogg",
                            "now track 2 of 3: b.ogg"}))
      << ::testing::PrintToString(log);
}

// Right to a track whose trial takes long: the frames go on with the sound there is, and the
// track starts at its verdict; one refused then gives way to the next, tried the same way.
TEST_F(RunSequenceListTest, ATrackChosenWithRightIsTriedOffTheFrameLoopAndStartsAtItsVerdict) {
  name({"a.ogg", "b.bad", "c.ogg"});
  // Being listed here sends a start off the frame loop. b.bad is refused at its fourth look and
  // c.ogg accepted at its third.
  audio.backgroundStarts = {{"b.bad", 3}, {"c.ogg", 2}};
  script.keysAtFrame[1] = {kRightArrowKey};
  script.keysAtFrame[12] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  const auto right = std::find(log.begin(), log.end(), "start track b.bad");
  const auto started = std::find(log.begin(), log.end(), "play track c.ogg");
  ASSERT_NE(right, log.end()) << ::testing::PrintToString(log);
  ASSERT_NE(started, log.end()) << ::testing::PrintToString(log);
  // One more frame than the scripted looks in each case, as the look that brings the verdict has
  // its frame too: 3 + 1 and 2 + 1.
  EXPECT_EQ(std::count(right, started, "update"), 4 + 3) << "a frame for each look at the two verdicts";
  EXPECT_TRUE(inOrder(log, {"start track b.bad", "start refused b.bad",
                            "note cannot play b.bad: not a sound file the show can play", "start track c.ogg",
                            "play track c.ogg", "now track 2 of 2: c.ogg"}))
      << ::testing::PrintToString(log);
}

// A dropped list whose first track is still tried leaves the list before it playing; when none
// of the drop can play, that list goes on, its next track queued again.
TEST_F(RunSequenceListTest, ADroppedListThatCannotPlayAtItsVerdictLeavesTheListPlaying) {
  name({"a.ogg", "b.ogg"});
  finder.folders["album/"] = {"1.bad"};
  // The dropped folder's one track is refused at its verdict, two unanswered looks later, so until
  // then the show cannot know that the drop is useless.
  audio.backgroundStarts = {{"album/1.bad", 2}};
  script.dropAfterFrame[1] = "album/";
  script.keysAtFrame[8] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  // The second "queue b.ogg" matters: trying the dropped track gave up the follower that was
  // queued, and without queueing it again a would end with nothing behind it.
  EXPECT_TRUE(inOrder(log, {"queue b.ogg", "start track album/1.bad", "update", "start refused album/1.bad",
                            "note cannot play album/1.bad: not a sound file the show can play", "queue b.ogg"}))
      << ::testing::PrintToString(log);
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: a.ogg"));
}

// One box collects the whole story: the problems found while reading the names come first, then a
// line for each file tried. The settings window is not opened and the result is 2.
TEST_F(RunSequenceListTest, WhenNoneCanPlayTheBoxNamesEachBeforeTheSettingsWindow) {
  name({"a.txt", "b.txt"});
  request.problems = {"skipped http://radio.example/ (line 1 of list.m3u): morvek plays files, not URLs"};
  EXPECT_EQ(run(), 2);
  EXPECT_THAT(log, ElementsAre("version", "initialise", "open a.txt", "open b.txt",
                               "message [morvek] none of the named music can be played\n"
                               "skipped http://radio.example/ (line 1 of list.m3u): morvek plays files, not URLs\n"
                               "cannot play a.txt: not a sound file the show can play\n"
                               "cannot play b.txt: not a sound file the show can play"));
}

// There are no tracks, as in the test with one named file, but here a problem is reported; the
// name is then not tried as a file, and the problem itself is the text of the box.
TEST_F(RunSequenceListTest, NamedMusicThatGaveNoTrackIsRefused) {
  request.musicNamed = true;
  request.musicFile = "empty/";
  request.problems = {"no sound files in empty/"};
  EXPECT_EQ(run(), 2);
  EXPECT_THAT(log, ElementsAre("version", "initialise", "message [morvek] no sound files in empty/"));
}

TEST_F(RunSequenceListTest, MusicThatEndsWithTracksLeftGoesOnWithTheNextThatPlays) {
  name({"a.ogg", "b.txt", "c.ogg"});
  // The player ended the music although c was queued (it could not start it in time).
  audio.progress = {TrackProgress::Ended};
  script.keysAtFrame[2] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: a.ogg", "now track 2 of 2: c.ogg"));
  EXPECT_THAT(entries("play track "), ElementsAre("play track c.ogg"));
}

// Two files dropped together turn the default show into a list. They are played as tracks and not
// through "replace", no cycle applies any more, and the show ends after the last one.
TEST_F(RunSequenceListTest, FilesDroppedTogetherOnTheDefaultShowBecomeTheListAndPlayOnce) {
  script.dropsAfterFrame[1] = {"x.ogg", "y.ogg"};
  audio.progress = {TrackProgress::Playing, TrackProgress::NextStarted, TrackProgress::Ended};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("replace x.ogg"), 0u);
  EXPECT_THAT(entries("play track "), ElementsAre("play track x.ogg"));
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: x.ogg", "now track 2 of 2: y.ogg"));
  EXPECT_EQ(log.back(), "release console");
  EXPECT_EQ(count("close"), 1u);
}

TEST_F(RunSequenceListTest, ADroppedFolderReplacesThePlayingList) {
  name({"a.ogg", "b.ogg"});
  finder.folders["album/"] = {"1.ogg", "2.ogg", "3.ogg"};
  script.dropAfterFrame[1] = "album/";
  script.keysAtFrame[2] = {kRightArrowKey};
  script.keysAtFrame[3] = {kEscapeKey};
  run();
  // The player gets the path with its folder, the printed line just the file's name. Right then
  // moves within the dropped list and no longer within the old one.
  EXPECT_THAT(entries("play track "), ElementsAre("play track album/1.ogg", "play track album/2.ogg"));
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: a.ogg", "now track 1 of 3: 1.ogg",
                                          "now track 2 of 3: 2.ogg"));
}

// A list of a million is still being read when its first track plays: the rest join it frame by
// frame, and the line waits until the count is known.
TEST_F(RunSequenceListTest, NamedMusicStillBeingFoundPlaysItsFirstTrackAndTheRestJoinAsTheyCome) {
  FakeFeed feed;
  // The tracks come in three batches, so a can be opened while the rest are unknown. No line may
  // say "1 of 1": it waits for the last batch and then says "1 of 4".
  feed.batches = {{0, {"a.ogg"}}, {2, {"b.ogg"}}, {4, {"c.ogg", "d.ogg"}}};
  request.musicNamed = true;
  request.namedFeed = &feed;
  // Four frames of plain playing give the feed time to deliver its batches before the first change
  // of track.
  audio.progress = {TrackProgress::Playing, TrackProgress::Playing, TrackProgress::Playing, TrackProgress::Playing,
                    TrackProgress::NextStarted, TrackProgress::NextStarted, TrackProgress::NextStarted,
                    TrackProgress::Ended};
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(inOrder(log, {"open a.ogg", "dialog", "play once", "queue b.ogg", "now track 1 of 4: a.ogg",
                            "next started", "queue c.ogg", "now track 2 of 4: b.ogg", "next started", "queue d.ogg",
                            "now track 3 of 4: c.ogg", "next started", "now track 4 of 4: d.ogg", "ended"}))
      << ::testing::PrintToString(log);
  EXPECT_EQ(entries("now ").size(), 4u);
}

TEST_F(RunSequenceListTest, ADropStillBeingFoundLeavesTheFramesGoingUntilItsFirstTrackIsKnown) {
  name({"a.ogg", "b.ogg"});
  // The folder's tracks come at the third call to `take`; until then a goes on playing and frames
  // are still drawn.
  finder.slowFolders["album/"] = {3, {"1.ogg", "2.ogg"}};
  script.dropAfterFrame[1] = "album/";
  script.keysAtFrame[6] = {kEscapeKey};
  run();
  const auto drop = std::find(log.begin(), log.end(), "play track album/1.ogg");
  ASSERT_NE(drop, log.end()) << ::testing::PrintToString(log);
  const auto firstUpdate = std::find(log.begin(), log.end(), "update");
  // Counted from the first frame up to the start of the dropped track. More than 3 would mean that
  // the show waited on after the track was known.
  EXPECT_EQ(std::count(firstUpdate, drop, "update"), 3) << "the frames went on while the drop was found, and no longer";
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: a.ogg", "now track 1 of 2: 1.ogg"));
}

// An empty folder gives no track but a problem, which is noted. Right after the drop still leads
// to b, so the old list and its place in it are untouched.
TEST_F(RunSequenceListTest, ADropOfNothingPlayableLeavesTheListPlaying) {
  name({"a.ogg", "b.ogg"});
  finder.problems = {"no sound files in pictures/"};
  finder.folders["pictures/"] = {};
  script.dropAfterFrame[1] = "pictures/";
  script.keysAtFrame[2] = {kRightArrowKey};
  script.keysAtFrame[3] = {kEscapeKey};
  run();
  EXPECT_EQ(count("note no sound files in pictures/"), 1u);
  EXPECT_THAT(entries("play track "), ElementsAre("play track b.ogg"));
}

TEST_F(RunSequenceListTest, SpaceKAndThePlayKeyPauseAndResumeWhileThePictureHoldsStill) {
  for (const int key : {int{' '}, int{'k'}, int{'K'}, kMediaPlayKey}) {
    log.clear();
    name({"a.ogg", "b.ogg"});
    script.keysAtFrame[1] = {key};
    script.keysAtFrame[3] = {key};
    script.keysAtFrame[5] = {kEscapeKey};
    EXPECT_EQ(run(), 0) << key;
    EXPECT_EQ(count("update"), 5u) << key;
    // Frame 1 is drawn, frames 2 and 3 are held, and frames 4 and 5 are drawn after the second
    // key: five updates but three captures.
    EXPECT_EQ(count("capture"), 3u) << key << ": nothing is captured or drawn while paused";
    EXPECT_EQ(count("shown"), 3u) << key;
    const auto pause = std::find(log.begin(), log.end(), "pause");
    const auto resume = std::find(log.begin(), log.end(), "resume");
    ASSERT_TRUE(pause < resume) << key;
    // These entries must be the only ones between pause and resume, which rules out captures,
    // drawing and "shown" reports for the held frames.
    EXPECT_THAT(Log(pause + 1, resume), ElementsAre("update", "update", "read " + std::to_string(key)))
        << key << ": the paused frames only show the last one again";
    EXPECT_EQ(count("play track b.ogg"), 0u) << key;
  }
}

// b has played 0.5 s before the pause and 0.6 s after it. By the clock alone it would be 98.6 s
// old and Left would start it again; with the pause taken out it is 1.1 s and Left goes back to a.
TEST_F(RunSequenceListTest, APauseIsLeftOutOfTheTimeATrackHasPlayed) {
  name({"a.ogg", "b.ogg"});
  // a starts, frame 1 and its Right start b at 2000; frame 2 and the pause at 2500; the pause
  // ends at 100000; frame 4 at 100100 and the Left it brings at 100600: b has played 1.1 s.
  clock.script = {1000, 1000, 2000, 2000, 2500, 100000, 100100, 100600};
  script.keysAtFrame[1] = {kRightArrowKey};
  script.keysAtFrame[2] = {' '};
  script.keysAtFrame[3] = {' '};
  script.keysAtFrame[4] = {kLeftArrowKey};
  script.keysAtFrame[5] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("play track "), ElementsAre("play track b.ogg", "play track a.ogg"))
      << "Left within 3 s of play goes back, however long the pause";
}

TEST_F(RunSequenceListTest, TheFlashLimitHoldsAcrossAPause) {
  // Loud and silent in turn, all within one millisecond of play time but for a pause of 10 s of
  // the clock: the frames after it fall in the same second as those before.
  const auto swings = [&](bool limit) {
    log.clear();
    FakeSurface::loudFrames.clear();
    name({"a.ogg"});
    request.flashLimit = limit;
    // Twelve readings at 1000 and then 11000 place the jump of 10 s at the pause. If that jump
    // counted as play time, the swings before it would drop out of the limit's second and a fresh
    // set would be allowed.
    clock.script = std::deque<std::uint32_t>(12, 1000);
    clock.script.push_back(11000);
    audio.loudness = {};
    for (int frame = 0; frame < 21; ++frame) audio.loudness.push_back(frame % 2 == 0 ? 5.0f : 0.0f);
    script.keysAtFrame[10] = {' '};
    script.keysAtFrame[11] = {' '};
    script.keysAtFrame[22] = {kEscapeKey};
    run();
    const std::vector<bool>& lit = FakeSurface::loudFrames;
    // Ten frames before the pause and eleven after it; held frame 11 draws nothing. One loudness
    // was scripted for each of these 21.
    EXPECT_EQ(lit.size(), 21u);
    return std::inner_product(lit.begin() + 1, lit.end(), lit.begin(), 0, std::plus<>(), std::not_equal_to<>());
  };
  EXPECT_EQ(swings(false), 20);
  EXPECT_LE(swings(true), kFlashLimit);
}

TEST_F(RunSequenceListTest, MediaKeysActAsRightLeftAndEscape) {
  struct Case {
    int key;
    Log played;
    std::size_t frames;
  };
  // Previous, pressed after the first track, starts a again as there is nothing before it. Stop
  // ends the show after its first frame, with a close like Escape.
  for (const Case& c : {Case{kMediaNextKey, {"play track b.ogg"}, 3}, Case{kMediaPreviousKey, {"play track a.ogg"}, 3},
                        Case{kMediaStopKey, {}, 1}}) {
    log.clear();
    name({"a.ogg", "b.ogg"});
    script.keysAtFrame[1] = {c.key};
    script.keysAtFrame[3] = {kEscapeKey};
    EXPECT_EQ(run(), 0) << c.key;
    EXPECT_EQ(entries("play track "), c.played) << c.key;
    EXPECT_EQ(count("update"), c.frames) << c.key;
    EXPECT_EQ(count("close"), 1u) << c.key;
  }
}

TEST_F(RunSequenceListTest, PlayerControlsPassActionsInAndSeeTheStateAndTheTrack) {
  name({"a.ogg", "b.ogg"});
  audio.tags = {"Title", "Artist", "Album", 5000000};
  controls.actionsAtCall[1] = {PlayerAction::Pause};
  controls.actionsAtCall[2] = {PlayerAction::Next};
  // The second Play meets a show that is already playing and must not resume again or act as a
  // toggle.
  controls.actionsAtCall[3] = {PlayerAction::Play, PlayerAction::Play};
  controls.actionsAtCall[5] = {PlayerAction::Stop};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: Title \u2014 Artist", "now track 2 of 2: Title \u2014 Artist"));
  EXPECT_EQ(count("pause"), 1u);
  EXPECT_EQ(count("resume"), 1u) << "Play while playing does nothing";
  EXPECT_EQ(count("update"), 5u);
  EXPECT_EQ(count("close"), 1u) << "Stop ends the show";
  // Calls 1 to 4 each lead to one status; the fifth brings Stop, after which the show ends without
  // another.
  ASSERT_EQ(controls.shown.size(), 4u) << "nothing is shown after Stop";
  // Next during a pause moves to b but stays paused, so the second status has the new serial with
  // the old playback state. Play then resumes b under the same serial.
  const std::vector<std::pair<Playback, std::uint64_t>> seen = {
      {Playback::Paused, 1}, {Playback::Paused, 2}, {Playback::Playing, 2}, {Playback::Playing, 2}};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(controls.shown[i].playback, seen[i].first) << i;
    EXPECT_EQ(controls.shown[i].trackSerial, seen[i].second) << i;
  }
  EXPECT_EQ(controls.shown[0].fileName, "a.ogg");
  EXPECT_EQ(controls.shown[1].fileName, "b.ogg");
  EXPECT_EQ(controls.shown[0].trackPlace, 1u);
  EXPECT_EQ(controls.shown[1].trackPlace, 2u) << "the track's place in the list, not its count of starts";
  EXPECT_EQ(controls.shown[1].tags, audio.tags);
  EXPECT_EQ(controls.shown[0].abilities, (PlayerAbilities{true, true, true, true}));
}

TEST_F(RunSequenceListTest, FillRemakesTheHeldFrameAtTheWindowsNewShapeWhilePaused) {
  name({"a.ogg"});
  request.fill = true;
  audio.loudness = {5.0f};
  script.keysAtFrame[2] = {' '};
  script.viewFromFrame = {{3, {1920, 1080}}};
  script.keysAtFrame[5] = {' '};
  script.keysAtFrame[6] = {kEscapeKey};
  // Expected are four loads for six updates: the held frame is remade once, at frame 4, when the
  // new shape is seen, and is otherwise just shown again.
  EXPECT_EQ(run(), 0);
  // Frames 1 and 2 drawn, the pause's frames 3 to 5 held, the one after it drawn anew.
  EXPECT_THAT(loadedSizes(), ElementsAre("1024x768", "1024x768", "1366x768", "1366x768"));
  EXPECT_EQ(count("capture"), 3u) << "a held frame is made from no new sound";
  // The third row recorded belongs to the held frame remade at 1366. It must be lit across the new
  // width without a new capture, not be the old picture with empty sides.
  const std::vector<std::uint32_t>& held = FakeSurface::middleRows[2];
  const auto lit = std::count_if(held.begin(), held.end(), [](std::uint32_t pixel) { return pixel != 0; });
  EXPECT_GT(lit, static_cast<std::ptrdiff_t>(held.size() * 9 / 10)) << "the band across the new width";
  EXPECT_NE(held.back() | held[held.size() - 2] | held[held.size() - 3], 0u);
}

TEST_F(RunSequenceListTest, ThePositionShownStopsAtTheTracksLengthWhileItsEndIsHeard) {
  name({"a.ogg", "b.ogg"});
  audio.tags = {"Title", "Artist", "Album", 2000000};
  // The sound has ended, the next track has not started yet, and the listener pauses there.
  clock.script = {1000, 1000, 1000, 1000, 9000};
  controls.actionsAtCall[3] = {PlayerAction::Pause};
  controls.actionsAtCall[5] = {PlayerAction::Stop};
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(controls.shown.size(), 4u);
  EXPECT_EQ(controls.shown.back().playback, Playback::Paused);
  EXPECT_EQ(controls.shown.back().positionMicros, 2000000);
  for (const PlayerStatus& status : controls.shown) EXPECT_LE(status.positionMicros, 2000000);
}

TEST_F(RunSequenceListTest, ListeningShowsTheSourceAsPlayingAndTakesOnlyStop) {
  request.endless = true;
  audio.tags.title = "Monitor of Lab";
  // Space, K and the two media keys would pause or skip in a list. A live source has no such
  // thing, so they are read and change nothing.
  script.keysAtFrame[1] = {' ', 'k', kMediaPlayKey, kMediaNextKey};
  controls.actionsAtCall[1] = {PlayerAction::Pause, PlayerAction::Next, PlayerAction::PlayPause};
  controls.actionsAtCall[3] = {PlayerAction::Stop};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("update"), 3u);
  EXPECT_EQ(count("pause"), 0u);
  EXPECT_EQ(count("close"), 1u);
  // Two statuses, since the Stop at call 3 ends the show. The abilities agree with what was
  // tested: the first is true, the other three false.
  ASSERT_EQ(controls.shown.size(), 2u);
  EXPECT_EQ(controls.shown[0].playback, Playback::Playing);
  EXPECT_EQ(controls.shown[0].tags.title, "Monitor of Lab");
  EXPECT_EQ(controls.shown[0].abilities, (PlayerAbilities{true, false, false, false}));

  log.clear();
  // The second run needs no script for the controls: their counter stands past the calls used
  // above, so the key alone must end the show.
  script.keysAtFrame[1] = {kMediaStopKey};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("update"), 1u) << "the stop key ends listening";
}

// For the default show the controls are not even asked, so the scripted Stop is not collected. Its
// keys, the media stop key among them, are ignored too, and Escape alone ends the show.
TEST_F(RunSequenceTest, TheDefaultShowLeavesThePlayerControlsAloneAndIgnoresTheirKeys) {
  controls.actionsAtCall[1] = {PlayerAction::Stop};
  script.keysAtFrame[1] = {' ', 'k', kMediaStopKey, kMediaPlayKey, kMediaNextKey};
  script.keysAtFrame[3] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("update"), 3u);
  EXPECT_EQ(count("pause"), 0u);
  EXPECT_EQ(controls.calls, 0);
  EXPECT_TRUE(controls.shown.empty());
}

TEST_F(RunSequenceListTest, ADeskTakesThePlayersStepsAndSeesTheTrackTheCountTheTitleAndTheGain) {
  name({"a.ogg", "b.ogg"});
  audio.tags.title = "Title";
  desk.requestsAtCall[1] = {PlayerAction::Pause};
  desk.requestsAtCall[2] = {PlayerAction::Next};
  desk.requestsAtCall[3] = {PlayerAction::Play, PlayerAction::Play};
  // The change of gain arrives at call 4 and is visible in the status of that same call, the last
  // one before Stop.
  desk.requestsAtCall[4] = {SettingChange::toGain({true, 1.0f})};
  desk.requestsAtCall[5] = {PlayerAction::Stop};
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(entries("now "), ElementsAre("now track 1 of 2: Title", "now track 2 of 2: Title"));
  EXPECT_EQ(count("pause"), 1u);
  EXPECT_EQ(count("resume"), 1u) << "Play while playing does nothing";
  EXPECT_EQ(count("close"), 1u) << "Stop ends the show";
  // The status names the track's place, the number of tracks and the title, and changes with each
  // request: paused on 1, paused on 2 after Next, playing after Play, and finally with the
  // automatic gain.
  EXPECT_THAT(desk.shown, ElementsAre(DeskStatus{Playback::Paused, 1, 2, "Title", {}},
                                      DeskStatus{Playback::Paused, 2, 2, "Title", {}},
                                      DeskStatus{Playback::Playing, 2, 2, "Title", {}},
                                      DeskStatus{Playback::Playing, 2, 2, "Title", {true, 1.0f}}));
}

// Unlike the player controls, a desk is asked in the default show as well, but of its requests
// only Stop has an effect. The status gives the music as track 1 of 1 under its file name, and
// nothing is shown after Stop.
TEST_F(RunSequenceTest, TheDefaultShowTakesOnlyStopFromADeskAndNamesItsMusic) {
  desk.requestsAtCall[1] = {PlayerAction::Pause, PlayerAction::Next, PlayerAction::PlayPause};
  desk.requestsAtCall[3] = {PlayerAction::Stop};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("update"), 3u);
  EXPECT_EQ(count("pause"), 0u);
  EXPECT_EQ(count("close"), 1u);
  EXPECT_THAT(desk.shown, ElementsAre(DeskStatus{Playback::Playing, 1, 1, MUSIC_FILE, {}},
                                      DeskStatus{Playback::Playing, 1, 1, MUSIC_FILE, {}}));
}

TEST_F(RunSequenceTest, ADesksGainLightsTheFramesFromTheNextOne) {
  // 0.008 is below the loud threshold; twice that is above it.
  audio.loudness = {0.008f};
  // Requests are taken after a frame is drawn, so those of call 2 are first seen in frame 3 and
  // those of call 4 in frame 5: 0.008 becomes 0.016 and is lit, then 0.004 and is dark again.
  desk.requestsAtCall[2] = {SettingChange::toGain({false, 2.0f})};
  desk.requestsAtCall[4] = {SettingChange::toGain({false, 0.5f})};
  script.keysAtFrame[6] = {kEscapeKey};
  run();
  EXPECT_EQ(FakeSurface::loudFrames, (std::vector<bool>{false, false, true, true, false, false}));
}

TEST_F(RunSequenceTest, TheFlashLimitSwitchedOnByADeskHoldsTheLightBeforeItCounts) {
  // Loud and silent in turn, every frame within the same millisecond: all in one second, so the
  // second of steady light that starts the limit lasts to the end.
  const auto changesFrom = [&](bool limitAtStart, std::vector<DeskRequest> atFrameFive) {
    FakeSurface::loudFrames.clear();
    request.flashLimit = limitAtStart;
    // The lambda runs several shows on one fixture, so the desk's counter must start again for
    // call 5 to fall at the fifth frame.
    desk.calls = 0;
    desk.requestsAtCall = {{5, atFrameFive}};
    audio.loudness = {};
    for (int frame = 0; frame < 20; ++frame) audio.loudness.push_back(frame % 2 == 0 ? 5.0f : 0.0f);
    script.keysAtFrame[20] = {kEscapeKey};
    run();
    const std::vector<bool>& lit = FakeSurface::loudFrames;
    // Counts from the sixth frame on, the first drawn after the request. The 15 frames from there
    // to the twentieth have 14 pairs, which is the number of swings expected with no limit.
    return std::inner_product(lit.begin() + 6, lit.end(), lit.begin() + 5, 0, std::plus<>(), std::not_equal_to<>());
  };
  using Setting = SettingChange::Setting;
  EXPECT_EQ(changesFrom(false, {}), 14);
  // Zero swings, not just a few: the limit knows nothing of the flashes shown before it was
  // switched on, so it holds the light steady first. The clock stands still, so that second does
  // not pass.
  EXPECT_EQ(changesFrom(false, {SettingChange::turn(Setting::FlashLimit, true)}), 0);
  // Picture mode changed within the limit: steady before the change and after it.
  EXPECT_EQ(changesFrom(true, {SettingChange::turn(Setting::Picture, true)}), 0);
  EXPECT_EQ(changesFrom(true, {SettingChange::turn(Setting::FlashLimit, false)}), 14) << "off at once";
}

TEST_F(RunSequenceTest, ADeskTurnsFillOnAndOffWhereTheConsoleCan) {
  audio.loudness = {5.0f};
  script.viewFromFrame = {{0, {1920, 1080}}};
  // Asked for after frame 1 and 3, the change shows in frames 2 and 4. The window has its wide
  // shape from the beginning, which alone changes nothing while fill is off.
  desk.requestsAtCall[1] = {SettingChange::turn(SettingChange::Setting::Fill, true)};
  desk.requestsAtCall[3] = {SettingChange::turn(SettingChange::Setting::Fill, false)};
  script.keysAtFrame[5] = {kEscapeKey};
  run();
  EXPECT_THAT(loadedSizes(), ElementsAre("1024x768", "1366x768", "1366x768", "1024x768", "1024x768"));
  EXPECT_EQ(count("set fill on"), 1u);
  EXPECT_EQ(count("set fill off"), 1u);

  log.clear();
  FakeConsole::loaded.clear();
  // Sends the same requests once more; the console now answers false, and the show must then keep
  // the shape it has, or its frames would not suit the output.
  desk.calls = 0;
  script.fillChanges = false;
  run();
  EXPECT_THAT(loadedSizes(), ElementsAre("1024x768", "1024x768", "1024x768", "1024x768", "1024x768"))
      << "a console that cannot change it keeps the frames' shape";
}

TEST(TrackLine, CarriesTheTitleAndArtistWhenTheTagsHaveThem) {
  struct Case {
    const char* title;
    const char* artist;
    const char* line;
  };
  // A title that is empty or blank counts as missing, and the file name stands in even if there is
  // an artist. A title alone is used without the dash, and a line break is quoted so that the
  // entry stays on one line. The album does not appear.
  for (const Case& c : {Case{"", "", "track 2 of 10: 02 x.flac"}, Case{"Song", "Band", "track 2 of 10: Song \u2014 Band"},
                        Case{"Song", "", "track 2 of 10: Song"}, Case{" ", "Band", "track 2 of 10: 02 x.flac"},
                        Case{"Two\nlines", "", "track 2 of 10: 'Two'$'\\n''lines'"}}) {
    TrackTags tags;
    tags.title = c.title;
    tags.artist = c.artist;
    tags.album = "Album";
    EXPECT_EQ(trackLine(2, 10, "02 x.flac", tags), c.line) << c.title;
  }
}

TEST_F(RunSequenceListTest, LiveSoundWithoutAPlayerDrawsTheSourceAndRefusesEveryDroppedFile) {
  request.endless = true;
  finder.folders["dir/"] = {"a.ogg", "b.ogg"};
  script.dropAfterFrame[1] = "song.ogg";
  script.dropsAfterFrame[2] = {"dir/"};
  script.keysAtFrame[3] = {kEscapeKey};
  // The null pointer in the first place means that there is no player, while the audio fake still
  // serves as the source. Calls such as "version", "open" or "stop" would show up in the log.
  ShowPlatform platform{nullptr, audio, toolkit, clock, dialog, messageBox, &finder, &controls};
  EXPECT_EQ(runShow(platform, {}, request), 0);
  const Log frame{"capture", "lock", "unlock", "load", "update", "shown"};
  // Built entry by entry and compared whole, so an extra step fails as surely as a missing one. A
  // dropped folder is expanded first and refused file by file, with one note for each.
  Log expected{"dialog", "create console", "option fullscreen output", "option hide cursor",
               "open console morvek 1024x768", "create surface 1024x768"};
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.push_back("note cannot play song.ogg: the show is listening, not playing a file");
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.push_back("note cannot play dir/a.ogg: the show is listening, not playing a file");
  expected.push_back("note cannot play dir/b.ogg: the show is listening, not playing a file");
  expected.insert(expected.end(), frame.begin(), frame.end());
  for (const char* step : {"read 27", "close", "release surface", "release console"}) expected.push_back(step);
  EXPECT_EQ(log, expected) << "nothing is asked of a player";
}

TEST_F(RunSequenceListTest, ListeningHasNoCycle) {
  request.endless = true;
  // 121001 is more than a cycle after the start and 0x10 a wrapped clock; neither ends a show that
  // listens.
  clock.script = {1000, 1000, 121001, 500000, 0x10u};
  script.keysAtFrame[5] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(count("update"), 5u);
  EXPECT_EQ(count("read 27"), 1u);
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

/// Music the page's visitor chooses beside the settings window: the request's tracks, set while it is open.
class ChosenMusicTest : public RunSequenceTest {
 protected:
  void chooseWhileOpen(const std::vector<std::string>& files) {
    // The files are captured by copy, because the function runs later, inside run(). It adds to
    // the request after the show was given it, so these tests hold only while the show reads the
    // tracks after the dialog has closed.
    dialog.whileOpen = [this, files] {
      for (const std::string& file : files) request.tracks.push_back({file});
    };
  }
  /// The log's entries that are among `wanted`, in the order they came: equal to `wanted` when
  /// those steps happened in that order, once each.
  Log stepsAmong(const Log& wanted) const {
    // Unlike inOrder, this also notices a step that happens twice, since the copy would then be
    // longer than the wanted list.
    Log found;
    std::copy_if(log.begin(), log.end(), std::back_inserter(found),
                 [&](const std::string& entry) { return std::find(wanted.begin(), wanted.end(), entry) != wanted.end(); });
    return found;
  }
};

TEST_F(ChosenMusicTest, IsAListThatPlaysEachTrackOnceAndEndsTheShow) {
  chooseWhileOpen({"a.ogg", "notes.txt", "b.ogg"});
  audio.progress = {TrackProgress::Playing, TrackProgress::NextStarted, TrackProgress::Ended};
  EXPECT_EQ(run(), 0);
  // The show's own music is opened before the dialog, as the choice is not known then; a.ogg is
  // opened after it and played in its place. The refused file leaves the count at 2 before the
  // first line is printed.
  const Log steps{"open noise004_040930_.mp3", "dialog", "open a.ogg", "start", "play once", "queue notes.txt",
                  "note cannot play notes.txt: not a sound file the show can play", "queue b.ogg",
                  "now track 1 of 2: a.ogg", "next started", "now track 2 of 2: b.ogg", "ended", "close"};
  EXPECT_EQ(stepsAmong(steps), steps);
  EXPECT_EQ(count("play"), 0u) << "no cycle of the page's own music";
  EXPECT_EQ(count("update"), 3u);
}

// With the one chosen file refused, the show falls back on the music it opened at first: "play" is
// called, not "play once", and it runs until Escape. The refusal is a note, since musicNamed is
// not set.
TEST_F(ChosenMusicTest, ThatCannotPlayIsSaidAndThePagesOwnMusicPlaysInItsCycle) {
  chooseWhileOpen({"notes.txt"});
  script.keysAtFrame[2] = {kEscapeKey};
  EXPECT_EQ(run(), 0);
  const Log steps{"dialog", "open notes.txt", "note cannot play notes.txt: not a sound file the show can play",
                  "start", "play", "read 27"};
  EXPECT_EQ(stepsAmong(steps), steps);
  EXPECT_EQ(count("play once"), 0u);
  EXPECT_EQ(count("message [morvek] cannot play notes.txt: not a sound file the show can play"), 0u)
      << "no box: the visitor can choose again";
}

}  // namespace
}  // namespace morvek
