/*
 * Plays a music file in a loop through SDL2_mixer and turns its sound into spectra. After each mix
 * the audio thread enters postMix(), which stores the block with its time in history_;
 * captureSpectrum() takes a window from there by the current time and analyses it. initialise()
 * must come before openStream(), which loads nothing while the device is closed. free() releases
 * everything in reverse order.
 */
#include "platform/SdlAudioPlayer.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace morvek {

SdlAudioPlayer::SdlAudioPlayer() : history_(kSampleRate, kDeviceFrames) {}

SdlAudioPlayer::~SdlAudioPlayer() { free(); }

bool SdlAudioPlayer::isExpectedEngine() {
  // SDL's own rule: same major version as built against, and not older.
  SDL_version built;
  SDL_MIXER_VERSION(&built);
  const SDL_version* linked = Mix_Linked_Version();
  const bool compatible = linked->major == built.major &&
                          SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >=
                              SDL_VERSIONNUM(built.major, built.minor, built.patch);
  if (!compatible) return false;
  if (!mixerInitialised_) mixerInitialised_ = (Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) != 0;
  return mixerInitialised_;
}

void SdlAudioPlayer::initialise() {
  if (!audioSubsystem_) audioSubsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // A repeated call does only what has not succeeded yet.
  if (!audioSubsystem_ || deviceOpen_) return;
  // No changes allowed: SDL converts to whatever the device really takes, so
  // the hook always sees 44,100 Hz stereo float.
  deviceOpen_ = Mix_OpenAudioDevice(kSampleRate, AUDIO_F32SYS, 2, kDeviceFrames, nullptr, 0) == 0;
  if (deviceOpen_) Mix_SetPostMix(&SdlAudioPlayer::postMix, this);
}

void SdlAudioPlayer::openStream(const std::string& fileName) {
  if (!deviceOpen_ || music_ != nullptr) return;
  music_ = Mix_LoadMUS(fileName.c_str());
}

void SdlAudioPlayer::mute() { muted_ = true; }

void SdlAudioPlayer::startOutput() {
  // The device runs from the moment it opens; this only undoes a pause.
  if (deviceOpen_) Mix_ResumeMusic();
}

void SdlAudioPlayer::playLooped() {
  if (music_ != nullptr) Mix_PlayMusic(music_, -1);
}

bool SdlAudioPlayer::captureSpectrum(SpectrumBuffer& spectrum) {
  if (!deviceOpen_ || music_ == nullptr) return false;
  // Must use the same clock that postMix() stamps the blocks with.
  history_.copyAudibleWindow(nowMicros(), stereoWindow_);
  analyzer_.analyzeStereo(stereoWindow_, spectrum);
  return true;
}

void SdlAudioPlayer::stop() {
  if (deviceOpen_) Mix_HaltMusic();
}

void SdlAudioPlayer::free() {
  if (music_ != nullptr) {
    Mix_FreeMusic(music_);  // halts it first
    music_ = nullptr;
  }
  if (deviceOpen_) {
    // The hook holds a pointer to this player, so it is removed before the device closes.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    deviceOpen_ = false;
  }
  if (mixerInitialised_) {
    Mix_Quit();
    mixerInitialised_ = false;
  }
  if (audioSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem_ = false;
  }
}

void SDLCALL SdlAudioPlayer::postMix(void* self, Uint8* stream, int bytes) {
  auto& player = *static_cast<SdlAudioPlayer*>(self);
  const std::span<const float> block(reinterpret_cast<const float*>(stream),
                                     static_cast<std::size_t>(bytes) / sizeof(float));
  // Recorded before the muting below, so a muted show still follows the music.
  player.history_.append(block, nowMicros());
  if (player.muted_.load(std::memory_order_relaxed)) std::memset(stream, 0, static_cast<std::size_t>(bytes));
}

std::uint64_t SdlAudioPlayer::nowMicros() {
  static const std::uint64_t frequency = SDL_GetPerformanceFrequency();
  const std::uint64_t counter = SDL_GetPerformanceCounter();
  // Whole seconds and the rest are converted apart, because counter * 1000000 would overflow 64
  // bits after about five hours at 1 GHz. At that rate 2,500,000,000 ticks give 2,000,000 +
  // 500,000 microseconds.
  return counter / frequency * 1000000u + counter % frequency * 1000000u / frequency;
}

}  // namespace morvek
