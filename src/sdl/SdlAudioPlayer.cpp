/// @file SdlAudioPlayer.cpp
/// @brief SDL2_mixer behind the audio player: the device, the music, the post-mix hook and the window it feeds.
#include "sdl/SdlAudioPlayer.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "files/PlayableMusic.h"
#include "files/MusicFileCheck.h"
#include "trial/MusicTrial.h"
#include "quiet/QuietAlsa.h"
#include "taglib/TagReader.h"

namespace morvek {

// The buffer asked for stands as the allowance until the device asks for its first block.
SdlAudioPlayer::SdlAudioPlayer(std::chrono::milliseconds delay)
    : history_(kSampleRate, kDeviceFrames),
      delayMicros_(static_cast<std::uint64_t>(std::chrono::microseconds(delay).count())) {}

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
  // SDL's reason is the one line said when there is no sound; ALSA's own lines would bury it.
  const QuietAlsa quiet;
  if (!audioSubsystem_) {
    audioSubsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audioSubsystem_) return reportNoSound(SDL_GetError());
  }
  if (deviceOpen_) return;
  // Only the buffer size may change: SDL converts to whatever rate and format the
  // device really takes, so the hook always sees 44,100 Hz stereo float, while its
  // blocks are as large as the device's buffer, which is what delays each of them.
  deviceOpen_ = Mix_OpenAudioDevice(kSampleRate, AUDIO_F32SYS, 2, kDeviceFrames, nullptr,
                                    SDL_AUDIO_ALLOW_SAMPLES_CHANGE) == 0;
  if (!deviceOpen_) return reportNoSound(Mix_GetError());
  Mix_SetPostMix(&SdlAudioPlayer::postMix, this);
  // The file was looked at when it was queued: the worker runs the decoders' trial alone.
  trial_ = std::make_unique<BackgroundTrial>([](const std::string& fileName) { return loadTaggedMusic(fileName); },
                                             [](TriedMusic& tried) { Mix_FreeMusic(tried.music); });
  hookOwner_ = this;
  Mix_HookMusicFinished(&SdlAudioPlayer::musicFinished);
}

void SdlAudioPlayer::reportNoSound(const char* reason) {
  if (noSoundReported_) return;
  noSoundReported_ = true;
  std::fprintf(stderr, "morvek: no sound: %s\n", reason);
}

MusicStatus SdlAudioPlayer::openStream(const std::string& fileName) {
  if (music_ != nullptr) return {true, {}};
  TriedMusic tried = tryMusic(fileName);
  music_ = tried.music;
  musicTags_ = std::move(tried.tags);
  return tried.status;
}

TriedMusic SdlAudioPlayer::tryMusic(const std::string& fileName) const {
  // A file that is not there or cannot be read is refused even when nothing could play it.
  if (MusicStatus file = checkMusicFile(fileName); !file.playable) return {nullptr, file};
  if (!deviceOpen_) return {nullptr, {true, {}}};
  return loadTaggedMusic(fileName);
}

TriedMusic SdlAudioPlayer::loadTaggedMusic(const std::string& fileName) {
  TriedMusic tried = loadTriedMusic(fileName);
  // SDL_mixer's own tags are cut at about 1 KiB and read UTF-16 wrongly; TagLib's are the capture's too.
  if (tried.music != nullptr) tried.tags = readTrackTags(fileName);
  return tried;
}

MusicStatus SdlAudioPlayer::replaceMusic(const std::string& fileName) {
  if (MusicStatus file = checkMusicFile(fileName); !file.playable) return file;
  if (!deviceOpen_) return {false, "there is no sound device"};
  // The default show's music is no player's track: its tags are never shown.
  TriedMusic tried = loadTriedMusic(fileName);
  if (tried.music == nullptr) return tried.status;
  return replaceWith(std::move(tried));
}

std::optional<MusicStatus> SdlAudioPlayer::startReplacing(const std::string& fileName) {
  if (MusicStatus file = checkMusicFile(fileName); !file.playable) return file;
  if (!trial_) return replaceMusic(fileName);
  trial_->tryFile(fileName);
  startWanted_ = true;
  startReplaces_ = true;
  return std::nullopt;
}

MusicStatus SdlAudioPlayer::replaceWith(TriedMusic tried) {
  // The history keeps the old music's last blocks: they are still in the device and are
  // heard before the new music, so the frames go on showing what sounds.
  if (music_ != nullptr) Mix_FreeMusic(music_);  // halts it first
  music_ = tried.music;
  // The default show's music is no player's track: its tags are never shown.
  musicTags_ = {};
  Mix_PlayMusic(music_, -1);
  return {true, {}};
}

MusicStatus SdlAudioPlayer::playTrack(const std::string& fileName) {
  // Without a device the show runs silent through the list, as it does for one file.
  // The track being tried for the queue, wanted now: its trial is already under way.
  std::optional<TriedMusic> answer;
  if (trial_ && trial_->awaits(fileName)) answer = trial_->waitForAnswer();
  if (trial_) trial_->forget();
  startWanted_ = false;
  TriedMusic tried = answer ? std::move(*answer) : tryMusic(fileName);
  if (tried.music == nullptr) return tried.status;
  return switchTo(std::move(tried));
}

std::optional<MusicStatus> SdlAudioPlayer::startTrack(const std::string& fileName) {
  if (MusicStatus file = checkMusicFile(fileName); !file.playable) return file;
  if (!trial_) return playTrack(fileName);
  // The track being tried for the queue, wanted now: its trial goes on, its answer now the start's.
  if (!trial_->awaits(fileName)) trial_->tryFile(fileName);
  queuedVerdict_.reset();
  startWanted_ = true;
  startReplaces_ = false;
  return std::nullopt;
}

std::optional<MusicStatus> SdlAudioPlayer::startedTrackStatus() {
  if (!startWanted_) return MusicStatus{true, {}};
  std::optional<TriedMusic> answer = trial_->takeAnswer();
  if (!answer) return std::nullopt;
  startWanted_ = false;
  if (answer->music == nullptr) return answer->status;
  return startReplaces_ ? replaceWith(std::move(*answer)) : switchTo(std::move(*answer));
}

MusicStatus SdlAudioPlayer::switchTo(TriedMusic tried) {
  Mix_Music* next = tried.music;
  queuedVerdict_.reset();
  Mix_Music* forgotten = nullptr;
  {
    const std::lock_guard lock(trackMutex_);
    forgotten = std::exchange(queued_, nullptr);
    if (startedByHook_ != nullptr) retired_.push_back(std::exchange(startedByHook_, nullptr));
  }
  // Halts what plays without calling the hook, and the hook has nothing queued now. A track
  // chosen during a pause starts when the pause ends, from its first sample.
  startOnResume_ = paused_.load();
  bool playing = true;
  if (startOnResume_) {
    Mix_HaltMusic();
  } else {
    playing = Mix_PlayMusic(next, 1) == 0;
  }
  // The old music's last blocks are still in the device, but the listener asked for this one:
  // the frames follow it from the next capture on.
  history_.forgetSamples();
  if (forgotten != nullptr) Mix_FreeMusic(forgotten);
  if (music_ != nullptr) Mix_FreeMusic(music_);
  freeRetired();
  silentSince_.reset();
  if (!playing) {
    Mix_FreeMusic(next);
    music_ = nullptr;
    return {false, kNotPlayable};
  }
  music_ = next;
  musicTags_ = std::move(tried.tags);
  return {true, {}};
}

MusicStatus SdlAudioPlayer::queueTrack(const std::string& fileName) {
  // What a look at the file tells is told at once; only the decoders' trial, which a large
  // file can make last a second, waits for the worker. A track queued before stays queued
  // until this one is found playable.
  if (MusicStatus file = checkMusicFile(fileName); !file.playable) return file;
  startWanted_ = false;  // the list has moved on from a start still being tried
  if (!trial_) {
    queuedVerdict_ = MusicStatus{true, {}};
    return *queuedVerdict_;
  }
  queuedVerdict_.reset();
  trial_->tryFile(fileName);
  return {true, {}};
}

std::optional<MusicStatus> SdlAudioPlayer::queuedTrackStatus() {
  collectTrial();
  return queuedVerdict_;
}

void SdlAudioPlayer::collectTrial() {
  // The answer under way is the start's, not the queue's.
  if (!trial_ || startWanted_) return;
  std::optional<TriedMusic> answer = trial_->takeAnswer();
  if (!answer) return;
  queuedVerdict_ = answer->status;
  if (answer->music != nullptr) setQueued(answer->music, std::move(answer->tags));
}

void SdlAudioPlayer::setQueued(Mix_Music* next, TrackTags tags) {
  Mix_Music* forgotten = nullptr;
  {
    const std::lock_guard lock(trackMutex_);
    forgotten = std::exchange(queued_, next);
    std::swap(queuedTags_, tags);
  }
  if (forgotten != nullptr) Mix_FreeMusic(forgotten);
}

TrackProgress SdlAudioPlayer::trackProgress() {
  // Paused music does not end, and music waiting for the pause to end has not started.
  if (!deviceOpen_ || music_ == nullptr || paused_.load()) return TrackProgress::Playing;
  // A trial that has just ended queues its music before the end of the current one is judged.
  collectTrial();
  Mix_Music* started = nullptr;
  {
    const std::lock_guard lock(trackMutex_);
    started = std::exchange(startedByHook_, nullptr);
    if (started != nullptr) std::swap(musicTags_, startedTags_);
  }
  freeRetired();
  if (started != nullptr) {
    Mix_FreeMusic(music_);
    music_ = started;
    return TrackProgress::NextStarted;
  }
  // The hook starts the queued music inside the same lock that this takes, so no music
  // playing means the hook has run and found nothing queued.
  if (Mix_PlayingMusic() != 0) return TrackProgress::Playing;
  Mix_Music* queued = nullptr;
  {
    const std::lock_guard lock(trackMutex_);
    queued = std::exchange(queued_, nullptr);
    if (queued != nullptr) std::swap(musicTags_, queuedTags_);
  }
  if (queued != nullptr) {
    // Queued after the music had already ended, a track shorter than a frame: late, not lost.
    Mix_FreeMusic(music_);
    music_ = queued;
    if (Mix_PlayMusic(music_, 1) == 0) return TrackProgress::NextStarted;
  }
  // The last block mixed waits behind the one the device holds, and then takes its own time.
  const std::uint64_t now = nowMicros();
  if (!silentSince_) silentSince_ = now;
  const std::uint64_t heardMicros = 2u * blockFrames_.load() * 1000000u / kSampleRate;
  return now - *silentSince_ >= heardMicros ? TrackProgress::Ended : TrackProgress::Playing;
}

void SDLCALL SdlAudioPlayer::musicFinished() {
  SdlAudioPlayer* player = hookOwner_.load();
  if (player == nullptr) return;
  const std::lock_guard lock(player->trackMutex_);
  Mix_Music* next = std::exchange(player->queued_, nullptr);
  if (next == nullptr) return;
  // SDL_mixer asks hooks not to call it, for its lock; but its lock is SDL's recursive mutex,
  // already held by this thread, and starting here is what leaves no block of silence between.
  if (Mix_PlayMusic(next, 1) == 0) {
    player->startedByHook_ = next;
    // A swap, so that the audio thread neither allocates nor frees.
    std::swap(player->startedTags_, player->queuedTags_);
  } else {
    player->retired_.push_back(next);
  }
}

void SdlAudioPlayer::freeRetired() {
  std::vector<Mix_Music*> retired;
  {
    const std::lock_guard lock(trackMutex_);
    retired.swap(retired_);
  }
  for (Mix_Music* music : retired) Mix_FreeMusic(music);
}

void SdlAudioPlayer::pause() {
  if (paused_.load()) return;
  // The mixer's lock is taken and given back inside: no block of music is mixed after this,
  // and the blocks of silence that follow never reach the history.
  if (deviceOpen_) Mix_PauseMusic();
  paused_ = true;
}

void SdlAudioPlayer::resume() {
  if (!paused_.load()) return;
  paused_ = false;
  if (!deviceOpen_) return;
  if (std::exchange(startOnResume_, false)) {
    if (music_ != nullptr) Mix_PlayMusic(music_, 1);
  } else {
    Mix_ResumeMusic();
  }
}

TrackTags SdlAudioPlayer::trackTags() {
  if (music_ == nullptr) return {};
  TrackTags tags = musicTags_;
  const double seconds = Mix_MusicDuration(music_);
  if (seconds > 0.0) tags.lengthMicros = static_cast<std::int64_t>(seconds * 1e6);
  return tags;
}

void SdlAudioPlayer::mute() { muted_ = true; }

void SdlAudioPlayer::startOutput() {
  // The device runs from the moment it opens; this only undoes a pause.
  if (deviceOpen_) Mix_ResumeMusic();
}

void SdlAudioPlayer::playLooped() {
  if (music_ != nullptr) Mix_PlayMusic(music_, -1);
}

void SdlAudioPlayer::playOnce() {
  if (music_ != nullptr) Mix_PlayMusic(music_, 1);
}

bool SdlAudioPlayer::captureSpectrum(SpectrumBuffer& spectrum) {
  if (!deviceOpen_ || music_ == nullptr) return false;
  const std::uint64_t now = nowMicros();
  visibleDelay_.captured(now);
  history_.copyWindowSeenAt(now + visibleDelay_.micros() - delayMicros_, stereoWindow_);
  analyzer_.analyzeStereo(stereoWindow_, spectrum);
  return true;
}

void SdlAudioPlayer::frameShown() { visibleDelay_.shown(nowMicros()); }

void SdlAudioPlayer::stop() {
  if (trial_) trial_->forget();
  queuedVerdict_.reset();
  if (!deviceOpen_) return;
  // Halting calls the hook, which would start a queued track.
  Mix_Music* queued = nullptr;
  {
    const std::lock_guard lock(trackMutex_);
    queued = std::exchange(queued_, nullptr);
  }
  Mix_HaltMusic();
  if (queued != nullptr) Mix_FreeMusic(queued);
}

void SdlAudioPlayer::free() {
  // Before the mixer closes: the worker may be inside SDL_mixer, and music it has not handed over is freed.
  trial_.reset();
  queuedVerdict_.reset();
  stop();
  if (deviceOpen_) {
    Mix_HookMusicFinished(nullptr);
    SdlAudioPlayer* self = this;
    hookOwner_.compare_exchange_strong(self, nullptr);
  }
  {
    const std::lock_guard lock(trackMutex_);
    if (startedByHook_ != nullptr) retired_.push_back(std::exchange(startedByHook_, nullptr));
  }
  freeRetired();
  if (music_ != nullptr) {
    Mix_FreeMusic(music_);  // halts it first
    music_ = nullptr;
  }
  if (deviceOpen_) {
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
  // SDL hands over one device buffer at a time, and the device still holds the one
  // before it: that is how long this block waits before it sounds.
  const std::size_t frames = block.size() / 2;
  if (frames != player.blockFrames_.load(std::memory_order_relaxed)) {
    player.blockFrames_.store(frames, std::memory_order_relaxed);
    player.history_.setDeviceLatency(frames);
  }
  if (!player.paused_.load(std::memory_order_relaxed)) player.history_.append(block, nowMicros());
  if (player.muted_.load(std::memory_order_relaxed)) std::memset(stream, 0, static_cast<std::size_t>(bytes));
}

std::uint64_t SdlAudioPlayer::nowMicros() {
  static const std::uint64_t frequency = SDL_GetPerformanceFrequency();
  const std::uint64_t counter = SDL_GetPerformanceCounter();
  return counter / frequency * 1000000u + counter % frequency * 1000000u / frequency;
}

}  // namespace morvek
