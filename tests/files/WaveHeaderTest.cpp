// What a WAV header claims, read past the chunks in front of its format chunk; nothing read from
// what is not one.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/WaveHeader.h"

namespace morvek {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Shifts out one byte per step, lowest first for little-endian and highest first for big-endian.
// The value 1000 (0x3E8) in 4 bytes becomes E8 03 00 00, or 00 00 03 E8 when `bigEndian` is set,
// where the first shift is 24.
void append(Bytes& bytes, std::uint32_t value, int size, bool bigEndian) {
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (bigEndian ? size - 1 - i : i);
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void appendText(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

/// A WAV start: `riff`, an optional chunk of `junkBytes` before the format chunk, then the
/// format chunk cut to `formatBytes` of its 16.
Bytes waveStart(const std::string& riff, std::uint32_t rate, std::uint16_t channels, std::uint32_t junkBytes = 0,
                std::size_t formatBytes = 16) {
  // RF64 keeps the little-endian order of RIFF; RIFX alone turns the numbers round. The
  // four-letter tags are text and read the same in each.
  const bool big = riff == "RIFX";
  Bytes bytes;
  appendText(bytes, riff);
  append(bytes, 1000, 4, big);
  appendText(bytes, "WAVE");
  if (junkBytes > 0) {
    appendText(bytes, "JUNK");
    append(bytes, junkBytes, 4, big);
    // An odd chunk is followed by a padding byte that its size field doesn't count: 3 bytes of
    // junk take up 4, so the format chunk starts at 12 + 8 + 4 = 24.
    bytes.resize(bytes.size() + junkBytes + (junkBytes & 1), 0);
  }
  appendText(bytes, "fmt ");
  append(bytes, 16, 4, big);
  Bytes format;
  append(format, 1, 2, big);
  append(format, channels, 2, big);
  append(format, rate, 4, big);
  // This product may pass 32 bits and wraps, which is defined for unsigned values: 4000000000 * 2
  // * 1 is stored as 3705032704. The expected shapes still hold the full rate and channel count.
  append(format, rate * 2u * channels, 4, big);
  append(format, 2u * channels, 2, big);
  append(format, 16, 2, big);
  // The chunk's size field still says 16 when its data is cut. With 6 bytes the channels are whole
  // but just half of the rate is there. `formatBytes` must not exceed 16, or the range runs past
  // `format`.
  bytes.insert(bytes.end(), format.begin(), format.begin() + static_cast<std::ptrdiff_t>(formatBytes));
  return bytes;
}

struct HeaderCase {
  const char* name;
  Bytes head;
  std::optional<WaveShape> shape;
};

TEST(WaveHeader, ReadsTheFormatChunkOfEveryKindOfWav) {
  const HeaderCase cases[] = {
      {"plain", waveStart("RIFF", 44100, 2), WaveShape{44100, 2}},
      {"big-endian", waveStart("RIFX", 48000, 6), WaveShape{48000, 6}},
      {"RF64", waveStart("RF64", 96000, 1), WaveShape{96000, 1}},
      {"behind an odd-sized chunk", waveStart("RIFF", 8000, 1, 3), WaveShape{8000, 1}},
      {"4 GHz", waveStart("RIFF", 4000000000u, 1), WaveShape{4000000000, 1}},
      {"65535 channels", waveStart("RIFF", 44100, 65535), WaveShape{44100, 65535}},
      {"rate cut off", waveStart("RIFF", 44100, 2, 0, 6), std::nullopt},
      {"format chunk past the start", waveStart("RIFF", 44100, 2, 70000), std::nullopt},
      {"not WAVE", [] { Bytes b = waveStart("RIFF", 44100, 2); b[8] = 'A'; return b; }(), std::nullopt},
      {"AIFF", [] { Bytes b; appendText(b, "FORM....AIFF"); return b; }(), std::nullopt},
      {"too short", Bytes{'R', 'I', 'F', 'F'}, std::nullopt},
      {"empty", Bytes{}, std::nullopt},
  };
  for (const HeaderCase& c : cases) {
    Bytes head = c.head;
    // Longer starts are cut to the reader's limit, while short ones keep their length so that
    // truncation is tested. With 70000 bytes of junk the format chunk lies at offset 70020, past
    // the cut.
    if (head.size() > kWaveHeaderBytes) head.resize(kWaveHeaderBytes);
    EXPECT_EQ(waveHeaderShape(head), c.shape) << c.name;
  }
}

TEST(WaveHeader, AChunkSizeNearFourGigabytesEndsTheWalk) {
  Bytes head = waveStart("RIFF", 44100, 2, 2);
  // Bytes 16 to 19 follow the 12-byte RIFF header and the tag JUNK. The size becomes 0xFFFFFFFF,
  // which is odd; adding its padding byte in 32 bits would wrap to 0 and keep the walk inside the
  // head.
  head[16] = head[17] = head[18] = head[19] = 0xff;  // the JUNK chunk's size
  EXPECT_EQ(waveHeaderShape(head), std::nullopt);
}

}  // namespace
}  // namespace morvek
