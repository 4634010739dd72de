// libFuzzer target: the desktop show's check of a music file on any bytes: the file check, the
// trial decode through libsndfile and mpg123, and SDL2_mixer's loading of what passes.
//
// What must hold for every input, besides AddressSanitizer and UndefinedBehaviorSanitizer
// finding nothing and no leak: the answer is music exactly when it says playable, and a
// refusal always gives a reason. (The trial quiets standard error while it decodes: a report
// made in that moment is lost, but the crash still fails the run and its input is kept.)
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdint>
#include <cstdlib>

#include "MemoryFile.h"
#include "files/MusicFileCheck.h"
#include "trial/MusicTrial.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No sound is heard, but SDL2_mixer decodes only for an open device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) std::abort();
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_OPUS | MIX_INIT_MOD);
  if (Mix_OpenAudioDevice(44100, AUDIO_F32SYS, 2, 1024, nullptr, SDL_AUDIO_ALLOW_SAMPLES_CHANGE) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const morvek::fuzz::MemoryFile file(data, size);
  const morvek::MusicStatus there = morvek::checkMusicFile(file.path());
  if (!there.playable) {
    check(!there.reason.empty());
    return 0;
  }
  const morvek::TriedMusic tried = morvek::loadTriedMusic(file.path());
  check(tried.status.playable == (tried.music != nullptr));
  check(tried.status.playable || !tried.status.reason.empty());
  if (tried.music != nullptr) Mix_FreeMusic(tried.music);
  return 0;
}
