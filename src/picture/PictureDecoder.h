/// @file PictureDecoder.h
/// @brief Unpacks an 8-bit run-length PCX picture into grey levels.
#pragma once

#include <cstdint>

#include "picture/MemoryStream.h"

namespace morvek {

/// Skips the 128-byte header and decodes width * height pixels as one continuous
/// run-length sequence into `out`; header and palette are not used. A run is cut
/// at the end of `out`; when the data ends early the pixels not reached keep
/// what `out` held. Closes the stream at the end.
void decodePicture(MemoryStream& stream, std::int32_t width, std::int32_t height, std::uint32_t* out);

}  // namespace morvek
