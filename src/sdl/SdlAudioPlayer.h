/// @file SdlAudioPlayer.h
/// @brief The audio player on SDL2_mixer: looped music or tracks back to back, a muting post-mix hook and the live spectrum.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <SDL2/SDL_mixer.h>

#include "analysis/SampleHistory.h"
#include "analysis/FrequencyAnalyzer.h"
#include "analysis/VisibleDelay.h"
#include "app/AudioPlayer.h"
#include "app/AudioSource.h"
#include "trial/BackgroundTrial.h"
#include "trial/MusicTrial.h"

namespace morvek {

/// A list's tracks follow each other without a gap: the next one is tried on a thread of its own
/// and opened while the current one plays, and SDL_mixer's music-finished hook, which runs on the audio thread in the middle of
/// the block where the music ends, starts it there. The rest of that block is silence, so the
/// gap is at most one device block and half of one on average. One player at a time: the hook
/// takes no user data.
class SdlAudioPlayer final : public AudioPlayer, public AudioSource {
 public:
  static constexpr int kDeviceFrames = 1024;  //!< device buffer asked for, frames of 44,100 Hz stereo float

  /// Each frame shows the music `delay` before the moment it is seen: for outputs that
  /// sound later than the device says, such as Bluetooth headphones.
  explicit SdlAudioPlayer(std::chrono::milliseconds delay = {});
  ~SdlAudioPlayer() override;  //!< releases whatever free() has not
  SdlAudioPlayer(const SdlAudioPlayer&) = delete;
  SdlAudioPlayer& operator=(const SdlAudioPlayer&) = delete;

  bool isExpectedEngine() override;
  void initialise() override;
  MusicStatus openStream(const std::string& fileName) override;
  MusicStatus replaceMusic(const std::string& fileName) override;
  void mute() override;
  void startOutput() override;
  MusicStatus playTrack(const std::string& fileName) override;
  std::optional<MusicStatus> startTrack(const std::string& fileName) override;
  std::optional<MusicStatus> startReplacing(const std::string& fileName) override;
  std::optional<MusicStatus> startedTrackStatus() override;
  MusicStatus queueTrack(const std::string& fileName) override;
  std::optional<MusicStatus> queuedTrackStatus() override;
  TrackProgress trackProgress() override;
  void pause() override;
  void resume() override;
  TrackTags trackTags() override;
  void playLooped() override;
  void playOnce() override;
  bool captureSpectrum(SpectrumBuffer& spectrum) override;
  void frameShown() override;
  void stop() override;
  void free() override;

 private:
  /// Runs on SDL's audio thread after every mix: records the block, then mutes it.
  static void SDLCALL postMix(void* self, Uint8* stream, int bytes);
  static std::uint64_t nowMicros();
  /// Runs where the music ends, with the mixer's lock held: on the audio thread, or inside
  /// Mix_HaltMusic. Starts the queued track.
  static void SDLCALL musicFinished();
  /// Frees the music the hook has put aside; main thread, without the track lock.
  void freeRetired();
  /// Says once on standard error why the show is silent; later failures follow from it.
  void reportNoSound(const char* reason);
  /// `fileName` checked and tried, ready to play. Without a device nothing can be tried: the
  /// music is null and the answer is playable, so that the show runs silent, as it has said.
  TriedMusic tryMusic(const std::string& fileName) const;
  /// Queues the music of the background trial's answer when it has come; main thread.
  void collectTrial();
  /// Puts `next` in the queue's place, freeing what it replaces; main thread.
  void setQueued(Mix_Music* next, TrackTags tags);
  /// loadTriedMusic's music with its tags read by TagLib, on whichever thread tries it.
  static TriedMusic loadTaggedMusic(const std::string& fileName);
  /// Plays `tried`'s music, owned from now on, in place of whatever plays; a queued track is forgotten.
  MusicStatus switchTo(TriedMusic tried);
  /// Plays `tried`'s music, owned from now on, looped in place of the music of the cycle.
  MusicStatus replaceWith(TriedMusic tried);

  bool mixerInitialised_ = false;  //!< Mix_Init succeeded; balanced by Mix_Quit
  bool audioSubsystem_ = false;    //!< SDL audio subsystem is up
  bool deviceOpen_ = false;
  bool noSoundReported_ = false;
  Mix_Music* music_ = nullptr;
  TrackTags musicTags_;  //!< main thread: music_'s, from its file
  std::atomic<bool> muted_{false};  //!< read on the audio thread
  /// Read on the audio thread: while paused the history takes no blocks, so that the sound
  /// analysed goes on after the pause from where it stopped.
  std::atomic<bool> paused_{false};
  bool startOnResume_ = false;  //!< music_ was made the track while paused and waits to start
  SampleHistory history_;           //!< locks internally: shared with the audio thread
  std::atomic<std::size_t> blockFrames_{0};  //!< written on the audio thread: the block size the device last asked for
  // A list's next track and what the hook did with it. Guarded by trackMutex_, which the hook
  // takes inside the mixer's lock; the main thread never calls SDL_mixer while holding it.
  std::mutex trackMutex_;
  Mix_Music* queued_ = nullptr;         //!< opened, to start when the current music ends
  Mix_Music* startedByHook_ = nullptr;  //!< the queued music, started: music_'s successor
  TrackTags queuedTags_;                //!< queued_'s
  TrackTags startedTags_;               //!< startedByHook_'s
  std::vector<Mix_Music*> retired_;     //!< for the main thread to free
  std::optional<std::uint64_t> silentSince_;  //!< main thread: when the list's music was seen ended
  VisibleDelay visibleDelay_;       //!< main thread only
  std::unique_ptr<BackgroundTrial> trial_;      //!< while the device is open: tries the next track
  std::optional<MusicStatus> queuedVerdict_;   //!< main thread: the verdict on the file queued last, once known
  bool startWanted_ = false;  //!< main thread: the trial under way is for startTrack, whose file plays at its verdict
  bool startReplaces_ = false;  //!< main thread: that trial is startReplacing's, whose file loops in the cycle
  const std::uint64_t delayMicros_;  //!< how far before the moment seen each window lies
  FrequencyAnalyzer analyzer_;
  std::array<float, 2 * kFftSize> stereoWindow_{};

  static inline std::atomic<SdlAudioPlayer*> hookOwner_{nullptr};  //!< the player whose hook is set
};

}  // namespace morvek
