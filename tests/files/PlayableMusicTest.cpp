// The rule every front end applies to the start of a decoded file: its limits and its words.
#include <gtest/gtest.h>

#include <string>

#include "files/PlayableMusic.h"

namespace morvek {
namespace {

struct StartCase {
  DecodedStart start;
  bool playable;
  std::string reason;
};

TEST(PlayableMusic, TakesRealRecordingsAndSaysWhyOfTheRest) {
  const StartCase cases[] = {
      {{44100, 2, 4096}, true, ""},
      {{8000, 1, 1}, true, ""},  // one sample is music too
      {{1000, 8, 10}, true, ""},
      {{768000, 6, 4096}, true, ""},
      {{999, 2, 4096}, false, "its sample rate, 999 Hz, is outside the 1 kHz to 768 kHz of real recordings"},
      {{1, 1, 4096}, false, "its sample rate, 1 Hz, is outside the 1 kHz to 768 kHz of real recordings"},
      {{768001, 2, 4096}, false, "its sample rate, 768001 Hz, is outside the 1 kHz to 768 kHz of real recordings"},
      {{4000000000, 1, 4096}, false,
       "its sample rate, 4000000 kHz, is outside the 1 kHz to 768 kHz of real recordings"},
      {{44100, 9, 4096}, false, "it has 9 channels; morvek plays at most 8"},
      {{1, 65535, 0}, false, "it has 65535 channels; morvek plays at most 8"},  // the first thing a decoder knows
      {{44100, 2, 0}, false, "not a sound file the show can play"},
      {{44100, 0, 4096}, false, "not a sound file the show can play"},
      {{0, 2, 4096}, false, "not a sound file the show can play"},
  };
  for (const StartCase& c : cases) {
    const MusicStatus status = judgeDecodedStart(c.start);
    EXPECT_EQ(status.playable, c.playable) << c.start.sampleRate << " Hz, " << c.start.channels << " channels";
    EXPECT_EQ(status.reason, c.reason);
  }
}

}  // namespace
}  // namespace morvek
