// The embedded picture as a span, for callers that should not see the raw symbols.
#include "picture/EmbeddedPicture.h"

namespace morvek {

std::span<const std::uint8_t> embeddedPicture() { return {EMBEDDED_PICTURE, EMBEDDED_PICTURE_SIZE}; }

}  // namespace morvek
