/// @file EmbeddedPicture.h
/// @brief The PCX picture compiled into the program's read-only data.
#pragma once

#include <cstdint>
#include <span>

/// The whole PCX file (assets/cincinnati-bridge.pcx), written out as an array by EmbedAsArray.cmake.
extern "C" const std::uint8_t EMBEDDED_PICTURE[];
extern "C" const std::uint32_t EMBEDDED_PICTURE_SIZE;  //!< bytes in EMBEDDED_PICTURE

namespace morvek {

/// EMBEDDED_PICTURE with its size.
std::span<const std::uint8_t> embeddedPicture();

}  // namespace morvek
