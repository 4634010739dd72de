/// @file PictureBuffer.h
/// @brief The decoded picture that picture mode shows: one grey level per pixel.
#pragma once

#include <array>
#include <cstdint>

namespace morvek {

constexpr std::int32_t kPictureWidth = 1024;
constexpr std::int32_t kPictureHeight = 768;

/// Row-major, top row first; each value a grey level 0..255.
using PictureBuffer = std::array<std::uint32_t, static_cast<std::size_t>(kPictureWidth) * kPictureHeight>;

}  // namespace morvek
