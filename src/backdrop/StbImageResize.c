// stb_image_resize, compiled here from Debian's header: the cover scaling's resampler.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
