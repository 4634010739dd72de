/// @file PictureDecoder.h
/// @brief Unpacks an 8-bit run-length PCX picture into grey levels.
#pragma once

#include <cstdint>
#include <span>

#include "picture/MemoryStream.h"
#include "picture/PictureBuffer.h"

namespace morvek {

/// Skips the 128-byte header and decodes width * height pixels as one continuous
/// run-length sequence into `out`, each pixel byte taken as its grey level; the
/// header's values and the palette are not used. Never writes outside
/// out[0 .. width * height - 1]: a run is cut at the end of `out`, and when the
/// data ends early the pixels not reached are set to 0. A width or height <= 0
/// writes nothing. Closes the stream at the end.
void decodePicture(MemoryStream& stream, std::int32_t width, std::int32_t height, std::uint32_t* out);

/// Decodes a whole PCX file held in memory into the show's picture. Returns false,
/// leaving `picture` as it was, when there is no file to read (an empty block).
bool loadPicture(std::span<const std::uint8_t> pcxFile, PictureBuffer& picture);

}  // namespace morvek
