/// @file WebAudioPlayer.h
/// @brief The audio player on Web Audio: streamed music or a microphone, a tap before the mute and the live spectrum.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/FrequencyAnalyzer.h"
#include "analysis/SampleHistory.h"
#include "analysis/VisibleDelay.h"
#include "app/AudioPlayer.h"
#include "app/AudioSource.h"
#include "effect/FrequencyBins.h"

namespace morvek {

/// The page's audio graph is music (an <audio> element: looped, or a list's track played
/// once, with the next one loaded to follow it) or a microphone -> tap worklet -> mute gain
/// -> speakers.
/// The worklet posts what it passes on to the main thread, where the page keeps it
/// until the next capture moves it into the sample history. Blocks are timed on the
/// audio context's own clock and the moment heard comes from the browser's output
/// timestamp, so the history needs no device allowance of its own. The window is
/// placed for the moment the frame will be on the canvas, as on the desktop; for a
/// microphone it ends at the newest frame, since nothing newer has been heard. The context runs
/// at the analysis rate (kSampleRate); the browser resamples.
class WebAudioPlayer final : public AudioPlayer, public AudioSource {
 public:
  WebAudioPlayer();
  ~WebAudioPlayer() override;  //!< releases whatever free() has not
  WebAudioPlayer(const WebAudioPlayer&) = delete;
  WebAudioPlayer& operator=(const WebAudioPlayer&) = delete;

  bool isExpectedEngine() override;
  void initialise() override;
  MusicStatus openStream(const std::string& fileName) override;
  MusicStatus replaceMusic(const std::string& fileName) override;
  /// Plays `fileName` from its start at once, once, in place of what plays.
  MusicStatus playTrack(const std::string& fileName) override;
  /// Loads `fileName`, to follow the music the moment the page's <audio> element says it ended.
  MusicStatus queueTrack(const std::string& fileName) override;
  TrackProgress trackProgress() override;
  /// The microphone in place of the music, until a file replaces it; nothing of it is
  /// played. When it cannot be had, whatever fed the show goes on.
  MusicStatus listenToMicrophone();
  void pause() override;
  void resume() override;
  /// As mediabunny read them when the file was checked, and the element's length.
  TrackTags trackTags() override;
  void mute() override;
  void startOutput() override;
  void playLooped() override;
  void playOnce() override;
  bool captureSpectrum(SpectrumBuffer& spectrum) override;
  void frameShown() override;
  void stop() override;
  void free() override;

 private:
  /// Checks `fileName` (there, not empty, a header that the core's rule allows), then has
  /// `loadElement` (the page's open or queue, returning a MusicProblem) load it; a reason starts
  /// with `subject` ("it", or the file's name).
  MusicStatus load(const std::string& fileName, const std::string& subject, const std::function<int()>& loadElement);
  /// Makes `fileName` the music, looped or `once`; a reason starts with `subject` ("it", or the file's name).
  MusicStatus open(const std::string& fileName, const std::string& subject, bool once = false);
  /// Moves the blocks the tap has posted since the last capture into the history.
  void takeTappedBlocks();
  static std::uint64_t pageMicros();

  bool contextOpen_ = false;
  bool inputOpen_ = false;  //!< music or a microphone feeds the tap
  bool listening_ = false;  //!< the microphone, not music
  SampleHistory history_;  //!< fed and read on the main thread: the page hands blocks over between frames
  VisibleDelay visibleDelay_;  //!< capture to canvas, timed on the page's clock
  FrequencyAnalyzer analyzer_;
  std::array<float, 2 * kFftSize> stereoWindow_{};
  std::vector<float> block_;  //!< scratch for one tapped block, interleaved stereo
};

}  // namespace morvek
