/// @file PlayableMusic.h
/// @brief The one rule for "can this be played", as every front end applies it to what its decoder
/// made of the start of a file: the limits and the words for people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/MusicStatus.h"

namespace morvek {

/// Sample rates outside these are no recording's: a header that says 1 Hz or 4 GHz is damaged
/// or made to hurt, and resampling it to the show's rate would cost memory and time that the
/// music's real length does not justify.
constexpr std::int64_t kLowestSampleRate = 1000;    //!< Hz
constexpr std::int64_t kHighestSampleRate = 768000;  //!< Hz
/// 7.1 sound: the most the desktop's audio engine mixes, and so the most every front end takes.
constexpr std::int64_t kMostChannels = 8;
/// How much of a file a front end decodes before it says yes: "a little", in frames at the
/// file's own rate.
constexpr std::int64_t kTrialFrames = 4096;

/// How far into a file the start of the sound is looked for: further than any tag or junk seen
/// in front of real music. A file whose first this many bytes are all zero is no music.
constexpr std::size_t kSoundSearchBytes = 1 << 20;

/// The reason for a file that no decoder takes, or from which no sound comes.
constexpr char kNotPlayable[] = "not a sound file the show can play";

/// What a front end's decoder made of the start of a file.
struct DecodedStart {
  std::int64_t sampleRate = 0;  //!< Hz, as the stream says
  std::int64_t channels = 0;
  std::int64_t frames = 0;      //!< decoded from the start, at most kTrialFrames are asked for
};

/// Whether music with this start can be played, and if not, why (reasons as in MusicStatus).
/// The checks come in the order a decoder learns their answers: channels and rate from the
/// stream's description, then whether sound came out.
MusicStatus judgeDecodedStart(const DecodedStart& start);

/// Whether a stream of this rate and channel count may be decoded at all; the same reasons.
MusicStatus judgeStreamShape(std::int64_t sampleRate, std::int64_t channels);

/// A sample rate as the reasons write it: "2 kHz", "44100 Hz".
std::string sampleRateText(std::int64_t rate);

}  // namespace morvek
