/// @file PlayableMusic.cpp
/// @brief The limits of playable music and the words that give each reason.
#include "files/PlayableMusic.h"

#include <string>

namespace morvek {

std::string sampleRateText(std::int64_t rate) {
  if (rate >= 1000 && rate % 1000 == 0) return std::to_string(rate / 1000) + " kHz";
  return std::to_string(rate) + " Hz";
}

MusicStatus judgeStreamShape(std::int64_t sampleRate, std::int64_t channels) {
  if (channels <= 0 || sampleRate <= 0) return {false, kNotPlayable};
  if (channels > kMostChannels) {
    return {false, "it has " + std::to_string(channels) + " channels; morvek plays at most " +
                       std::to_string(kMostChannels)};
  }
  if (sampleRate < kLowestSampleRate || sampleRate > kHighestSampleRate) {
    return {false, "its sample rate, " + sampleRateText(sampleRate) + ", is outside the " +
                       sampleRateText(kLowestSampleRate) + " to " + sampleRateText(kHighestSampleRate) +
                       " of real recordings"};
  }
  return {true, {}};
}

MusicStatus judgeDecodedStart(const DecodedStart& start) {
  if (MusicStatus shape = judgeStreamShape(start.sampleRate, start.channels); !shape.playable) return shape;
  if (start.frames <= 0) return {false, kNotPlayable};
  return {true, {}};
}

}  // namespace morvek
