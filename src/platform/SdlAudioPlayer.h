/// @file SdlAudioPlayer.h
/// @brief The audio player on SDL2_mixer: looped music, a muting post-mix hook and the live spectrum.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>

#include <SDL2/SDL_mixer.h>

#include "analysis/SampleHistory.h"
#include "analysis/FrequencyAnalyzer.h"
#include "analysis/VisibleDelay.h"
#include "app/AudioPlayer.h"

namespace morvek {

class SdlAudioPlayer final : public AudioPlayer {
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
  void playLooped() override;
  bool captureSpectrum(SpectrumBuffer& spectrum) override;
  void frameShown() override;
  void stop() override;
  void free() override;

 private:
  /// Runs on SDL's audio thread after every mix: records the block, then mutes it.
  static void SDLCALL postMix(void* self, Uint8* stream, int bytes);
  static std::uint64_t nowMicros();
  /// Says once on standard error why the show is silent; later failures follow from it.
  void reportNoSound(const char* reason);

  bool mixerInitialised_ = false;  //!< Mix_Init succeeded; balanced by Mix_Quit
  bool audioSubsystem_ = false;    //!< SDL audio subsystem is up
  bool deviceOpen_ = false;
  bool noSoundReported_ = false;
  Mix_Music* music_ = nullptr;
  std::atomic<bool> muted_{false};  //!< read on the audio thread
  SampleHistory history_;           //!< locks internally: shared with the audio thread
  std::size_t blockFrames_ = 0;     //!< audio thread only: the block size the device last asked for
  VisibleDelay visibleDelay_;       //!< main thread only
  const std::uint64_t delayMicros_;  //!< how far before the moment seen each window lies
  FrequencyAnalyzer analyzer_;
  std::array<float, 2 * kFftSize> stereoWindow_{};
};

}  // namespace morvek
