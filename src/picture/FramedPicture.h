/// @file FramedPicture.h
/// @brief The picture as a frame of another width shows it: at its own scale, centred, cut or with black beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/PictureBuffer.h"

namespace morvek {

/// The picture laid out in a frame `width` columns by kPictureHeight rows, row-major, as grey
/// levels: the picture keeps its scale and is centred. A narrower frame cuts it equally at both
/// sides, a wider one has black (0) beside it; an odd column left over falls on the right.
/// At kPictureWidth it is the picture itself.
std::vector<std::uint32_t> framedPicture(const PictureBuffer& picture, std::int32_t width);

}  // namespace morvek
