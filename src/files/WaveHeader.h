/// @file WaveHeader.h
/// @brief What a WAV file's header says of its sound, read from its first bytes: for the reason
/// a decoder that refuses the file does not give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "files/MusicStatus.h"

namespace morvek {

/// The sample rate and channel count a WAV header claims, whatever they are.
struct WaveShape {
  std::int64_t sampleRate = 0;
  std::int64_t channels = 0;
  friend bool operator==(const WaveShape&, const WaveShape&) = default;
};

/// How much of a file's start waveHeaderShape() looks through for the format chunk: past the
/// JUNK and LIST chunks that real files carry in front of it.
constexpr std::size_t kWaveHeaderBytes = 64 << 10;

/// The shape from the format chunk of a RIFF, RIFX or RF64 WAVE file starting with `head`;
/// nullopt when `head` is not the start of one or holds no whole format chunk.
std::optional<WaveShape> waveHeaderShape(std::span<const std::uint8_t> head);

/// For a file its decoder refused: the rule's own reason (PlayableMusic.h) when `head` is a WAV
/// header whose rate or channels break it; nullopt when the header is none or claims nothing wrong.
std::optional<MusicStatus> waveHeaderRefusal(std::span<const std::uint8_t> head);

}  // namespace morvek
