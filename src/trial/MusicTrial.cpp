/// @file MusicTrial.cpp
/// @brief The desktop's trial decode: libsndfile for what it reads, mpg123 for an MP3 behind junk,
/// SDL2_mixer's own word for modules, and a window on the file that starts where the sound does.
#include "trial/MusicTrial.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "files/PlayableMusic.h"
#include "files/WaveHeader.h"
#include "files/FileHead.h"
#include "quiet/QuietStandardError.h"

namespace morvek {

namespace {

/// How far into a file the start of an MP3 is looked for: what FFmpeg, behind the capture and
/// the page, finds as well.
constexpr std::size_t kMp3SearchBytes = kSoundSearchBytes;
/// Modules and MIDI files are small; SDL2_mixer reads a file it does not recognise whole as a
/// module, so a larger one is not offered to it.
constexpr std::int64_t kLargestModuleBytes = 64 << 20;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
struct Mpg123Deleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

/// What a trial decode found, and from which byte the sound starts.
struct Trial {
  MusicStatus status;
  std::int64_t soundStart = 0;
  bool mpeg = false;  //!< MPEG audio, which SDL_mixer's loader by content misses behind damage or junk
};

/// libsndfile's reading of the start of the file; nullopt when it does not know the format.
std::optional<Trial> trySndfile(const std::string& fileName) {
  SF_INFO info{};
  const std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(fileName.c_str(), SFM_READ, &info));
  if (!file) return std::nullopt;
  const bool mpeg = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  if (MusicStatus shape = judgeStreamShape(info.samplerate, info.channels); !shape.playable) return Trial{shape};
  std::vector<float> samples(static_cast<std::size_t>(kTrialFrames * info.channels));
  const sf_count_t frames = sf_readf_float(file.get(), samples.data(), kTrialFrames);
  return Trial{judgeDecodedStart({info.samplerate, info.channels, frames}), 0, mpeg};
}

/// mpg123's search of the first MiB for MPEG audio frames; nullopt when it finds none.
std::optional<Trial> tryMp3(const std::string& fileName) {
  std::vector<std::uint8_t> head = readFileHead(fileName, kMp3SearchBytes + (64 << 10));
  if (head.empty()) return std::nullopt;
  const std::unique_ptr<mpg123_handle, Mpg123Deleter> decoder(mpg123_new(nullptr, nullptr));
  if (!decoder) return std::nullopt;
  mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_param(decoder.get(), MPG123_RESYNC_LIMIT, static_cast<long>(kMp3SearchBytes), 0);
  // Fed from memory: reading the file a byte at a time while it searches is a hundred times slower.
  if (mpg123_open_feed(decoder.get()) != MPG123_OK || mpg123_feed(decoder.get(), head.data(), head.size()) != MPG123_OK) {
    return std::nullopt;
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK) return std::nullopt;
  const off_t soundStart = mpg123_framepos(decoder.get());
  if (soundStart < 0) return std::nullopt;
  if (MusicStatus shape = judgeStreamShape(rate, channels); !shape.playable) return Trial{shape, soundStart};
  std::vector<unsigned char> pcm(static_cast<std::size_t>(kTrialFrames) * static_cast<std::size_t>(channels) * 4);
  std::int64_t frames = 0;
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(mpg123_encsize(encoding));
  for (int result = MPG123_OK; frames < kTrialFrames && (result == MPG123_OK || result == MPG123_NEW_FORMAT);) {
    std::size_t done = 0;
    result = mpg123_read(decoder.get(), pcm.data(), pcm.size(), &done);
    frames += frameBytes > 0 ? static_cast<std::int64_t>(done / frameBytes) : 0;
  }
  return Trial{judgeDecodedStart({rate, channels, frames}), soundStart};
}

/// The file from byte `start` on, as if that were its beginning; closes the file with itself.
SDL_RWops* openFrom(const std::string& fileName, std::int64_t start) {
  SDL_RWops* file = SDL_RWFromFile(fileName.c_str(), "rb");
  if (file == nullptr || start == 0) return file;
  if (SDL_RWseek(file, start, RW_SEEK_SET) != start) {
    SDL_RWclose(file);
    return nullptr;
  }
  SDL_RWops* window = SDL_AllocRW();
  if (window == nullptr) {
    SDL_RWclose(file);
    return nullptr;
  }
  window->type = SDL_RWOPS_UNKNOWN;
  window->hidden.unknown.data1 = file;
  window->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(start));
  static const auto inner = [](SDL_RWops* self) { return static_cast<SDL_RWops*>(self->hidden.unknown.data1); };
  static const auto offset = [](SDL_RWops* self) {
    return static_cast<Sint64>(reinterpret_cast<std::intptr_t>(self->hidden.unknown.data2));
  };
  window->size = [](SDL_RWops* self) -> Sint64 {
    const Sint64 size = SDL_RWsize(inner(self));
    return size < 0 ? size : size - offset(self);
  };
  window->seek = [](SDL_RWops* self, Sint64 position, int whence) -> Sint64 {
    const Sint64 reached = SDL_RWseek(inner(self), whence == RW_SEEK_SET ? position + offset(self) : position, whence);
    if (reached < 0) return reached;
    if (reached < offset(self)) return SDL_RWseek(inner(self), offset(self), RW_SEEK_SET) - offset(self);
    return reached - offset(self);
  };
  window->read = [](SDL_RWops* self, void* data, std::size_t size, std::size_t count) {
    return SDL_RWread(inner(self), data, size, count);
  };
  window->write = [](SDL_RWops*, const void*, std::size_t, std::size_t) -> std::size_t { return 0; };
  window->close = [](SDL_RWops* self) {
    const int closed = SDL_RWclose(inner(self));
    SDL_FreeRW(self);
    return closed;
  };
  return window;
}

/// Whether the file starts as WAV, AIFF, FLAC or Ogg do. libsndfile reads every such file that
/// holds sound; SDL_mixer's own readers of them divide by a header's zero rate or trust its
/// thousand channels, so what libsndfile refuses of these goes no further.
bool looksLikeSndfileFormat(std::span<const std::uint8_t> head) {
  const std::string_view start(reinterpret_cast<const char*>(head.data()), std::min<std::size_t>(head.size(), 4));
  return start == "RIFF" || start == "RIFX" || start == "RF64" || start == "FORM" || start == "fLaC" ||
         start == "OggS";
}

std::int64_t fileSize(const std::string& fileName) {
  struct stat info {};
  return ::stat(fileName.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

TriedMusic loaded(Mix_Music* music) {
  if (music == nullptr) return {nullptr, {false, kNotPlayable}};
  return {music, {true, {}}};
}

}  // namespace

TriedMusic loadTriedMusic(const std::string& fileName) {
  // The decoders print their complaints about a file they reject themselves; the show says it once.
  const QuietStandardError quiet;
  const std::optional<Trial> known = trySndfile(fileName);
  if (known && !known->status.playable) return {nullptr, known->status};
  if (known && !known->mpeg) {
    // By content: SDL_mixer's loader by name takes ".mp3" at its word and hands a WAV or an Ogg
    // under that name to the MP3 decoder, which rejects it.
    return loaded(Mix_LoadMUS_RW(SDL_RWFromFile(fileName.c_str(), "rb"), SDL_TRUE));
  }
  if (!known) {
    const std::vector<std::uint8_t> head = readFileHead(fileName, kWaveHeaderBytes);
    if (looksLikeSndfileFormat(head)) {
      // libsndfile does not say why; a WAV header's impossible rate or channels are the reason.
      return {nullptr, waveHeaderRefusal(head).value_or(MusicStatus{false, kNotPlayable})};
    }
  }
  // What SDL_mixer does not recognise by its first bytes it reads whole as a module: only a
  // file of a module's size is offered. libsndfile's MPEG is taken only as MPEG, not as a module
  // made of the junk in front of it.
  if (fileSize(fileName) <= kLargestModuleBytes) {
    if (Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromFile(fileName.c_str(), "rb"), SDL_TRUE)) {
      if (!known || Mix_GetMusicType(music) == MUS_MP3) return loaded(music);
      Mix_FreeMusic(music);
    }
  }
  // An MP3 behind junk, a damaged start or a tag libsndfile does not skip: mpg123 finds its
  // frames, and SDL_mixer's MP3 decoder is handed the file from the first of them.
  if (const std::optional<Trial> trial = tryMp3(fileName)) {
    if (!trial->status.playable) return {nullptr, trial->status};
    return loaded(Mix_LoadMUSType_RW(openFrom(fileName, trial->soundStart), MUS_MP3, SDL_TRUE));
  }
  return {nullptr, {false, kNotPlayable}};
}

}  // namespace morvek
