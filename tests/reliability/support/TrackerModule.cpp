#include "TrackerModule.h"

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

namespace morvek::e2e {

namespace {

constexpr int kSampleSlots = 31;
constexpr int kRows = 64;
constexpr int kChannels = 4;
constexpr int kOrderSlots = 128;
constexpr int kNoRepeatRestart = 127;

void putByte(std::string& out, int value) { out.push_back(static_cast<char>(value & 0xFF)); }

/// Big-endian, as the Amiga wrote it.
void putWord(std::string& out, int value) {
  putByte(out, value >> 8);
  putByte(out, value);
}

void putText(std::string& out, const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size);
  field.resize(size, '\0');
  out += field;
}

}  // namespace

void writeTrackerModule(const std::filesystem::path& path, const ModuleSample& sample) {
  const std::size_t samples = sample.data.size();
  if (samples == 0 || samples % 2 != 0 || samples > 2 * 0xFFFF) throw std::invalid_argument("bad sample length");
  const int words = static_cast<int>(samples / 2);  // lengths are counted in 16-bit words

  std::string out;
  putText(out, "morvek test", 20);
  for (int slot = 0; slot < kSampleSlots; ++slot) {
    putText(out, slot == 0 ? "tone" : "", 22);
    putWord(out, slot == 0 ? words : 0);
    putByte(out, 0);  // finetune
    putByte(out, slot == 0 ? sample.volume : 0);
    putWord(out, 0);                       // loop start
    putWord(out, slot == 0 ? words : 1);   // loop length; 1 means no loop
  }
  putByte(out, 1);  // song length: one position
  putByte(out, kNoRepeatRestart);
  for (int order = 0; order < kOrderSlots; ++order) putByte(out, 0);  // every position plays pattern 0
  out += "M.K.";

  constexpr int kFirstSample = 1;
  for (int row = 0; row < kRows; ++row) {
    for (int channel = 0; channel < kChannels; ++channel) {
      if (row == 0 && channel < sample.channels) {
        // Sample number's high nibble, period; sample number's low nibble, no effect.
        putByte(out, (kFirstSample & 0xF0) | (kModulePeriodC3 >> 8));
        putByte(out, kModulePeriodC3);
        putByte(out, (kFirstSample & 0x0F) << 4);
        putByte(out, 0);
      } else {
        putWord(out, 0);
        putWord(out, 0);
      }
    }
  }
  out.append(reinterpret_cast<const char*>(sample.data.data()), samples);

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::int8_t> sineSample(int cycles, int length) {
  std::vector<std::int8_t> data(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double phase = 2.0 * std::numbers::pi * cycles * i / length;
    data[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(std::lround(127.0 * std::sin(phase)));
  }
  return data;
}

std::vector<std::int8_t> noiseSample(int length) {
  std::mt19937 generator(1);
  std::uniform_int_distribution<int> value(-128, 127);
  std::vector<std::int8_t> data(static_cast<std::size_t>(length));
  for (std::int8_t& sample : data) sample = static_cast<std::int8_t>(value(generator));
  return data;
}

}  // namespace morvek::e2e
