/// @file MusicDecoder.h
/// @brief Reads a music file piece by piece into stereo float samples at the show's sample rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frames/MusicSource.h"

namespace morvek {

/// Decodes the first audio stream of the file at `path` (a file name, whatever it holds),
/// resampled to kSampleRate as interleaved stereo float (full scale -1..1); every part
/// plays at its own rate when rate, layout or sample format change midway. Packets that do
/// not decode are skipped, as players do. Only what has been decoded and not yet read is
/// held. Throws CaptureError when the file cannot be opened or has no audio, and from
/// read() when the track ends having yielded no sound at all.
class MusicFile final : public MusicSource {
 public:
  explicit MusicFile(std::string path);
  ~MusicFile() override;
  MusicFile(const MusicFile&) = delete;
  MusicFile& operator=(const MusicFile&) = delete;

  std::size_t read(std::span<float> stereo) override;
  /// Opens the file anew, so that the decoder starts from the state it had the first time.
  void rewind() override;

  /// The track's length in seconds as well as it is known now: what the headers announce
  /// until kLearningSeconds have been decoded, then what the sound decoded so far and the
  /// share of the file's sound bytes it came from make of it, and once the end has been
  /// decoded, the truth. Headers can be wrong (junk in front, chained parts, a damaged
  /// length), so the guess moves with the decoding.
  double expectedSeconds() const;

  static constexpr double kLearningSeconds = 1.0;

 private:
  class Reader;
  std::string path_;
  std::unique_ptr<Reader> reader_;
};

/// The whole track at once, at most `maxFrames` stereo frames of it.
std::vector<float> decodeMusic(const std::string& path, std::int64_t maxFrames);

}  // namespace morvek
