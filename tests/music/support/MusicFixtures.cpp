#include "MusicFixtures.h"

#include <stdexcept>

#include "Fixtures.h"
#include "ShowProcess.h"
#include "TrackerModule.h"

namespace morvek::e2e {

namespace {

namespace fs = std::filesystem;

/// What follows `sox -n -r 44100 -c 2 out` for each loudness.
std::string soxSynth(Loudness loudness) {
  return loudness == Loudness::kLoud ? "synth 30 whitenoise vol 0.8" : "synth 30 sine 5383 vol 0.02";
}

void copyFixture(const fs::path& fixture, const fs::path& path) {
  fs::copy_file(fixture, path, fs::copy_options::overwrite_existing);
}

/// Formats that sox writes by itself, chosen by the extension.
void writeWithSox(Loudness loudness, const fs::path& path, const std::string& extension) {
  copyFixture(cachedFixture("sox -n -r 44100 -c 2 \"$work/music." + extension + "\" " + soxSynth(loudness) +
                            " && mv \"$work/music." + extension + "\" \"$out\""),
              path);
}

void writeMp3(Loudness loudness, const fs::path& path) { copyFixture(makeMp3(soxSynth(loudness)), path); }
void writeOgg(Loudness loudness, const fs::path& path) { writeWithSox(loudness, path, "ogg"); }
void writeFlac(Loudness loudness, const fs::path& path) { writeWithSox(loudness, path, "flac"); }
void writeWav(Loudness loudness, const fs::path& path) { writeWithSox(loudness, path, "wav"); }

void writeOpus(Loudness loudness, const fs::path& path) {
  copyFixture(cachedFixture("sox -n -r 44100 -c 2 \"$work/music.wav\" " + soxSynth(loudness) +
                            " && ffmpeg -nostdin -loglevel error -i \"$work/music.wav\" -c:a libopus -b:a 96k"
                            " -f opus \"$out\""),
              path);
}

// The loop of 1000 samples holds 325 whole periods: 16,574 * 325 / 1000 = 5387 Hz, on bin 250.
constexpr int kModuleToneCycles = 325;
// At the 16,726 samples a second of the other trackers' C-5, 322 periods: 5386 Hz.
constexpr int kExtendedModuleToneCycles = 322;
constexpr int kToneLength = 1000;
constexpr int kNoiseLength = 20000;
constexpr int kFullVolume = 64;

void writeProTracker(Loudness loudness, const fs::path& path) {
  // One channel at volume 4 of 64 comes out near the 0.02 of the other formats' tone.
  constexpr int kQuietVolume = 4;
  if (loudness == Loudness::kLoud) {
    writeProTrackerModule(path, ModuleSample{noiseSample(kNoiseLength), kFullVolume, 4});
  } else {
    writeProTrackerModule(path, ModuleSample{sineSample(kModuleToneCycles, kToneLength), kQuietVolume, 1});
  }
}

void writeFastTracker(Loudness loudness, const fs::path& path) {
  // FastTracker 2's mix is softer than ProTracker's: volume 6 comes near the same 0.02.
  constexpr int kQuietVolume = 6;
  if (loudness == Loudness::kLoud) {
    writeExtendedModule(path, ModuleSample{noiseSample(kNoiseLength), kFullVolume, 4});
  } else {
    writeExtendedModule(path,
                             ModuleSample{sineSample(kExtendedModuleToneCycles, kToneLength), kQuietVolume, 1});
  }
}

void writeScreamTracker(Loudness loudness, const fs::path& path) {
  // Scream Tracker 3 plays its samples louder: volume 4 of 64 comes near the same 0.02.
  constexpr int kQuietVolume = 4;
  if (loudness == Loudness::kLoud) {
    writeScreamTrackerModule(path, ModuleSample{noiseSample(kNoiseLength), kFullVolume, 4});
  } else {
    writeScreamTrackerModule(path,
                             ModuleSample{sineSample(kExtendedModuleToneCycles, kToneLength), kQuietVolume, 1});
  }
}

void writeImpulseTracker(Loudness loudness, const fs::path& path) {
  // Volume 6 of 64 comes near the same 0.02 in Impulse Tracker's mix.
  constexpr int kQuietVolume = 6;
  if (loudness == Loudness::kLoud) {
    writeImpulseTrackerModule(path, ModuleSample{noiseSample(kNoiseLength), kFullVolume, 4});
  } else {
    writeImpulseTrackerModule(path,
                              ModuleSample{sineSample(kExtendedModuleToneCycles, kToneLength), kQuietVolume, 1});
  }
}

const MusicFormat kFormats[] = {
    {"Mp3", "mp3", writeMp3},   {"OggVorbis", "ogg", writeOgg}, {"Opus", "opus", writeOpus},
    {"Flac", "flac", writeFlac}, {"Wav", "wav", writeWav},       {"ProTrackerModule", "mod", writeProTracker},
    {"FastTrackerModule", "xm", writeFastTracker}, {"ScreamTrackerModule", "s3m", writeScreamTracker},
    {"ImpulseTrackerModule", "it", writeImpulseTracker},
};

}  // namespace

std::string loudnessName(Loudness loudness) { return loudness == Loudness::kLoud ? "Loud" : "Soft"; }

void PrintTo(Loudness loudness, std::ostream* out) { *out << loudnessName(loudness); }

void PrintTo(const MusicFormat& format, std::ostream* out) { *out << format.name; }

std::span<const MusicFormat> musicFormats() { return kFormats; }

std::string missingDemoTrackLine(const fs::path& folder) {
  // The show names its current folder as the kernel gives it, links resolved.
  return "morvek: no music: " + std::string(kMusicFileName) + " is not in " + fs::canonical(folder).string() + "\n";
}

const MusicFormat& musicFormat(std::string_view name) {
  for (const MusicFormat& format : kFormats) {
    if (format.name == name) return format;
  }
  throw std::invalid_argument("no music format " + std::string(name));
}

}  // namespace morvek::e2e
