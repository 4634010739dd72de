// stb_image's decoders, compiled here from Debian's header with this program's limits: JPEG and
// PNG only (WebP is libwebp's), no stdio, and no side longer than the largest picture taken.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
