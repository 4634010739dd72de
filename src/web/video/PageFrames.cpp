/// @file PageFrames.cpp
/// @brief The page's video frames: the FrameMaker of morvek-capture, fed with the sound the page decodes, and
/// each frame scaled into the video's size as the capture scales it.
#include "web/video/PageFrames.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <deque>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/AnalysisWindow.h"
#include "backdrop/Backdrop.h"
#include "backdrop/PictureFile.h"
#include "effect/FrequencyBins.h"
#include "effect/LightRule.h"
#include "frames/FrameMaker.h"
#include "frames/FramesError.h"
#include "frames/ShowScaler.h"
#include "frames/StreamedMusic.h"
#include "picture/EmbeddedPicture.h"
#include "picture/PictureDecoder.h"

namespace morvek {
namespace {

/// The sound the page has pushed and the frames have not read yet, at kSampleRate, stereo.
class PushedMusic : public MusicSource {
 public:
  std::size_t read(std::span<float> stereo) override {
    const std::size_t frames = std::min(stereo.size() / 2, heldFrames());
    // The page pushes what a frame hears before it is made: a gap before the end is our bug.
    assert(frames > 0 || ended_);
    std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(readAt_), frames * 2, stereo.begin());
    readAt_ += frames * 2;
    return frames;
  }

  /// A track heard once is never read again.
  void rewind() override { assert(false); }

  /// Room for `frames` more stereo frames at the end, valid until the next call.
  float* space(std::size_t frames) {
    // What has been read goes once it is as much as what is still held.
    if (readAt_ > 0 && readAt_ >= held_.size() - readAt_) {
      held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(readAt_));
      readAt_ = 0;
    }
    reserved_ = held_.size();
    held_.resize(held_.size() + frames * 2);
    return held_.data() + reserved_;
  }

  /// `frames` of the room given by space() are filled.
  void pushed(std::size_t frames) {
    held_.resize(reserved_ + frames * 2);
    pushedFrames_ += static_cast<std::int64_t>(frames);
  }

  void end() { ended_ = true; }
  bool ended() const { return ended_; }
  std::int64_t pushedFrames() const { return pushedFrames_; }

 private:
  std::size_t heldFrames() const { return (held_.size() - readAt_) / 2; }

  std::vector<float> held_;
  std::size_t readAt_ = 0;    //!< floats of held_ already read
  std::size_t reserved_ = 0;  //!< floats of held_ before the room last given
  std::int64_t pushedFrames_ = 0;
  bool ended_ = false;
};

/// A picture behind the band from the frame whose sound starts at `from` on; none is black.
struct PictureFrom {
  std::int64_t from = 0;
  std::optional<Picture> picture;
};

}  // namespace

/// One video's frames, from the first to the last that carries the music.
struct PageFrames {
  PageFrames(FrameSize size, bool fill, const FrameSettings& settings, const PictureBuffer& picture)
      : size(size),
        rate(settings.rate),
        maker(music, settings, picture),
        scaler(size, fill),
        scaled(size == maker.frameSize() ? 0 : static_cast<std::size_t>(size.width) * size.height, 0) {}

  /// Sound frames pushed before the next frame can be made: what it and the test for the one
  /// after it hear.
  std::int64_t soundNeeded() const {
    const std::int64_t next = maker.nextFrame();
    return std::max(frameWindowStart(next, rate) + kFftSize, frameStartSample(next + 1, rate) + 1);
  }

  /// The show's frame as the video has it, laid over the picture or turned into light with alpha, into `layered`.
  void layer(std::span<const std::uint32_t> video, std::int64_t frame) {
    levels.resize(video.size());
    for (std::size_t i = 0; i < video.size(); ++i) levels[i] = static_cast<std::uint8_t>(video[i] & 0xFFu);
    layered.resize(video.size());
    if (withAlpha) {
      for (std::size_t i = 0; i < video.size(); ++i) layered[i] = std::uint32_t{alphaOfGrey(levels[i])} << 24 | 0xFFFFFFu;
      return;
    }
    const std::int64_t start = frameStartSample(frame, rate);
    while (!pictures.empty() && pictures.front().from <= start) {
      backdrop.setPicture(std::move(pictures.front().picture));
      pictures.pop_front();
    }
    lightLevelsOver(levels, backdrop.at(size.width, size.height), layered);
  }

  bool isLayered() const { return withAlpha || overPicture; }

  PushedMusic source;
  StreamedMusic music{source, AfterTheTrack::Silence};
  FrameSize size;
  FrameRate rate;
  FrameMaker maker;
  ShowScaler scaler;
  std::vector<std::uint32_t> scaled;  //!< the video's frame, bars black once and for all; empty at the show's size
  const std::uint32_t* pixels = nullptr;
  std::string error;
  bool withAlpha = false;
  bool overPicture = false;
  std::deque<PictureFrom> pictures;  //!< given, still to come, in the order of their sound
  Backdrop backdrop;                 //!< the picture behind the frames being made
  std::vector<std::uint8_t> levels;
  std::vector<std::uint32_t> layered;
  std::string pictureProblem;
};

}  // namespace morvek

using morvek::PageFrames;

extern "C" {

EMSCRIPTEN_KEEPALIVE PageFrames* morvekFramesOpen(int width, int height, int fpsNumerator, int fpsDenominator,
                                                  int painMode, int flashLimit, int fill, const char* gain) {
  using namespace morvek;
  const std::optional<GainSetting> gainSetting = parseGain(gain);
  if (!gainSetting || width < 2 || height < 2 || fpsNumerator <= 0 || fpsDenominator <= 0) return nullptr;
  auto picture = std::make_unique<PictureBuffer>();
  if (painMode != 0 && !loadPicture(embeddedPicture(), *picture)) return nullptr;
  const FrameSize size{width, height};
  FrameSettings settings{FrameRate{fpsNumerator, fpsDenominator}, painMode != 0, *gainSetting, flashLimit != 0};
  settings.frameWidth = showFrameFor(size, fill != 0).width;
  return new PageFrames(size, fill != 0, settings, *picture);
}

EMSCRIPTEN_KEEPALIVE void morvekFramesClose(PageFrames* frames) { delete frames; }

EMSCRIPTEN_KEEPALIVE float* morvekFramesSoundSpace(PageFrames* frames, int count) {
  return frames->source.space(static_cast<std::size_t>(count));
}

EMSCRIPTEN_KEEPALIVE void morvekFramesSoundPushed(PageFrames* frames, int count) {
  frames->source.pushed(static_cast<std::size_t>(count));
}

EMSCRIPTEN_KEEPALIVE void morvekFramesSoundEnded(PageFrames* frames) { frames->source.end(); }

EMSCRIPTEN_KEEPALIVE int morvekFramesNext(PageFrames* frames) {
  using namespace morvek;
  try {
    if (!frames->source.ended() && frames->source.pushedFrames() < frames->soundNeeded()) return kSoundNeeded;
    if (!frames->maker.carriesMusic(frames->maker.nextFrame())) return kNoMoreFrames;
    const std::int64_t frame = frames->maker.nextFrame();
    const std::span<const std::uint32_t> show = frames->maker.makeNextFrame();
    frames->music.forgetBefore(frameWindowStart(frame + 1, frames->rate));
    if (frames->scaled.empty()) {
      frames->pixels = show.data();
    } else {
      frames->scaler.scale(show.data(), frames->scaled.data(), frames->size.width);
      frames->pixels = frames->scaled.data();
    }
    if (frames->isLayered()) {
      const std::size_t count = static_cast<std::size_t>(frames->size.width) * frames->size.height;
      frames->layer(std::span(frames->pixels, count), frame);
      frames->pixels = frames->layered.data();
    }
    return kFrameMade;
  } catch (const FramesError& error) {
    frames->error = error.what();
    return kFramesFailed;
  }
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* morvekFramesPixels(PageFrames* frames) { return frames->pixels; }

EMSCRIPTEN_KEEPALIVE void morvekFramesWithAlpha(PageFrames* frames) { frames->withAlpha = true; }

EMSCRIPTEN_KEEPALIVE const char* morvekFramesPictureFrom(PageFrames* frames, double fromSoundFrame,
                                                         const std::uint8_t* bytes, int size) {
  using namespace morvek;
  PictureFrom next{static_cast<std::int64_t>(fromSoundFrame), std::nullopt};
  frames->pictureProblem.clear();
  if (size > 0) {
    PictureReading reading = decodePictureFile(std::span(bytes, static_cast<std::size_t>(size)));
    if (!reading.picture) {
      frames->pictureProblem = reading.problem;
      return frames->pictureProblem.c_str();
    }
    next.picture = std::move(reading.picture);
  }
  frames->overPicture = true;
  frames->pictures.push_back(std::move(next));
  return frames->pictureProblem.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* morvekFramesError(PageFrames* frames) { return frames->error.c_str(); }

}  // extern "C"
