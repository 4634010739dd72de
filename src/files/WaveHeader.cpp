/// @file WaveHeader.cpp
/// @brief A walk over a WAV file's first chunks to its format chunk.
#include "files/WaveHeader.h"

#include <string_view>

#include "files/PlayableMusic.h"

namespace morvek {

namespace {

std::string_view fourCc(std::span<const std::uint8_t> bytes, std::size_t at) {
  return {reinterpret_cast<const char*>(bytes.data() + at), 4};
}

std::uint32_t word(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size, bool bigEndian) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t byte = bytes[at + (bigEndian ? i : size - 1 - i)];
    value = value << 8 | byte;
  }
  return value;
}

}  // namespace

std::optional<WaveShape> waveHeaderShape(std::span<const std::uint8_t> head) {
  if (head.size() < 12) return std::nullopt;
  const std::string_view riff = fourCc(head, 0);
  if ((riff != "RIFF" && riff != "RIFX" && riff != "RF64") || fourCc(head, 8) != "WAVE") return std::nullopt;
  const bool bigEndian = riff == "RIFX";
  // Chunks follow one another, each padded to an even size; the format chunk holds the
  // format tag, then the channels (16 bits) and the rate (32 bits).
  for (std::size_t at = 12; head.size() - at >= 8;) {
    const std::uint32_t size = word(head, at + 4, 4, bigEndian);
    if (fourCc(head, at) == "fmt ") {
      if (size < 8 || head.size() - at - 8 < 8) return std::nullopt;
      return WaveShape{word(head, at + 12, 4, bigEndian), word(head, at + 10, 2, bigEndian)};
    }
    const std::uint64_t next = static_cast<std::uint64_t>(at) + 8 + size + (size & 1);
    if (next > head.size()) return std::nullopt;
    at = static_cast<std::size_t>(next);
  }
  return std::nullopt;
}

std::optional<MusicStatus> waveHeaderRefusal(std::span<const std::uint8_t> head) {
  const std::optional<WaveShape> shape = waveHeaderShape(head);
  if (!shape) return std::nullopt;
  MusicStatus judged = judgeStreamShape(shape->sampleRate, shape->channels);
  if (judged.playable) return std::nullopt;
  return judged;
}

}  // namespace morvek
