#include "backdrop/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include "files/QuotedName.h"

namespace morvek {

namespace {

enum class PictureFormat { Jpeg, Png, Webp, Unknown };

PictureFormat formatOf(std::span<const std::uint8_t> bytes) {
  const auto startsWith = [&](std::size_t at, std::string_view magic) {
    return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
  };
  if (startsWith(0, "\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  if (startsWith(0, "\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
  if (startsWith(0, "RIFF") && startsWith(8, "WEBP")) return PictureFormat::Webp;
  return PictureFormat::Unknown;
}

std::string sizeProblem(std::int64_t width, std::int64_t height) {
  if (width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
      width * height <= kMaxPicturePixels) {
    return {};
  }
  if (width <= 0 || height <= 0) return "it has no pixels";
  return "it is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
         std::to_string(kMaxPictureSide) + " a side and " + std::to_string(kMaxPicturePixels / 1'000'000) +
         " million in all)";
}

/// A picture whose pixels a decoder writes as straight RGBA bytes, four to a pixel, into the very
/// memory they are kept in: the decoded picture costs its size once, not twice.
Picture emptyPicture(int width, int height) {
  return Picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
}
std::uint8_t* rgbaBytesOf(Picture& picture) { return reinterpret_cast<std::uint8_t*>(picture.pixels.data()); }

/// The RGBA bytes that rgbaBytesOf received become 0x00RRGGBB in place, each channel laid over
/// black by its alpha. Each pixel is read whole before it is written.
Picture& laidOverBlack(Picture& picture) {
  for (std::uint32_t& pixel : picture.pixels) {
    std::uint8_t p[4];
    std::memcpy(p, &pixel, sizeof p);
    const auto overBlack = [alpha = std::uint32_t{p[3]}](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
    pixel = overBlack(p[0]) << 16 | overBlack(p[1]) << 8 | overBlack(p[2]);
  }
  return picture;
}

/// libjpeg-turbo through its TurboJPEG interface. A warning is taken as the fault it is (a file cut
/// short decodes without a word otherwise, its missing rows grey), and a progressive picture's scans
/// are limited, so that a small file cannot take minutes.
PictureReading decodeJpeg(std::span<const std::uint8_t> bytes) {
  const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
  if (!decoder) throw std::bad_alloc();
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = 0;
  const auto length = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(decoder.get(), bytes.data(), length, &width, &height, &subsampling, &colourspace) != 0) {
    return {std::nullopt, std::string("it is damaged (") + tjGetErrorStr2(decoder.get()) + ")"};
  }
  if (std::string problem = sizeProblem(width, height); !problem.empty()) return {std::nullopt, problem};
  Picture picture = emptyPicture(width, height);
  if (tjDecompress2(decoder.get(), bytes.data(), length, rgbaBytesOf(picture), width, width * 4, height, TJPF_RGBA,
                    TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    return {std::nullopt, std::string("it is damaged or cut short (") + tjGetErrorStr2(decoder.get()) + ")"};
  }
  return {std::move(laidOverBlack(picture)), {}};
}

/// libpng's simplified interface, which turns any PNG (palette, grey, 16 bits, interlaced) into RGBA.
PictureReading decodePng(std::span<const std::uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::unique_ptr<png_image, void (*)(png_imagep)> freed(&image, png_image_free);
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    return {std::nullopt, std::string("it is damaged (") + image.message + ")"};
  }
  if (std::string problem = sizeProblem(image.width, image.height); !problem.empty()) return {std::nullopt, problem};
  image.format = PNG_FORMAT_RGBA;
  Picture picture = emptyPicture(static_cast<int>(image.width), static_cast<int>(image.height));
  if (png_image_finish_read(&image, nullptr, rgbaBytesOf(picture), 0, nullptr) == 0) {
    return {std::nullopt, std::string("it is damaged or cut short (") + image.message + ")"};
  }
  return {std::move(laidOverBlack(picture)), {}};
}

/// libwebp, lossy and lossless alike; an animation is refused.
PictureReading decodeWebp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    return {std::nullopt, "it is damaged or cut short"};
  }
  if (features.has_animation != 0) return {std::nullopt, "it is an animated WebP"};
  if (std::string problem = sizeProblem(features.width, features.height); !problem.empty()) {
    return {std::nullopt, problem};
  }
  const int stride = features.width * 4;
  Picture picture = emptyPicture(features.width, features.height);
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), rgbaBytesOf(picture), picture.pixels.size() * 4, stride) ==
      nullptr) {
    return {std::nullopt, "it is damaged or cut short"};
  }
  return {std::move(laidOverBlack(picture)), {}};
}

/// Closes the descriptor it holds when it goes.
struct OpenDescriptor {
  int descriptor;
  ~OpenDescriptor() { ::close(descriptor); }
};

}  // namespace

PictureReading decodePictureFile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(kMaxPictureFileBytes)) return {std::nullopt, "the file is too large"};
  switch (formatOf(bytes)) {
    case PictureFormat::Jpeg:
      return decodeJpeg(bytes);
    case PictureFormat::Png:
      return decodePng(bytes);
    case PictureFormat::Webp:
      return decodeWebp(bytes);
    case PictureFormat::Unknown:
      break;
  }
  return {std::nullopt, "it is not a JPEG, PNG or WebP picture"};
}

PictureReading readPictureFile(const std::string& path) {
  // Opened without blocking, so that a FIFO is refused instead of waited on.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return {std::nullopt, std::strerror(errno)};
  const OpenDescriptor open{descriptor};
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return {std::nullopt, std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) return {std::nullopt, "it is a folder"};
  if (!S_ISREG(info.st_mode)) return {std::nullopt, "it is not a regular file"};
  if (info.st_size > kMaxPictureFileBytes) return {std::nullopt, "the file is too large"};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {std::nullopt, std::strerror(errno)};
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  if (bytes.empty()) return {std::nullopt, "it is empty"};
  return decodePictureFile(bytes);
}

std::string pictureRefusal(const std::string& path, const std::string& problem) {
  return "cannot use the picture " + quotedName(path) + ": " + problem;
}

}  // namespace morvek
