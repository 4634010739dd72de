#include "backdrop/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <stb_image.h>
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

/// stb_image decodes a JPEG cut short without a word, the missing rows grey. A whole one ends its
/// scans with the end-of-image marker: the segments up to the first scan are walked by their
/// lengths (an Exif thumbnail inside them has markers of its own), and after it the scan data
/// escapes every 0xFF, so the marker cannot appear there by chance.
bool jpegIsWhole(std::span<const std::uint8_t> bytes) {
  std::size_t at = 2;  // past the start-of-image marker
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return false;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill bytes before a marker
      ++at;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    at += 2 + length;
    if (marker == 0xDA) break;  // start of scan
  }
  for (std::size_t i = at; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return true;
  }
  return false;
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

/// Straight RGBA bytes to 0x00RRGGBB, each channel laid over black by its alpha.
Picture pictureOf(const std::uint8_t* rgba, int width, int height) {
  Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint8_t* p = rgba + 4 * i;
    const auto overBlack = [alpha = std::uint32_t{p[3]}](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
    picture.pixels[i] = overBlack(p[0]) << 16 | overBlack(p[1]) << 8 | overBlack(p[2]);
  }
  return picture;
}

PictureReading decodeWithStb(std::span<const std::uint8_t> bytes, PictureFormat format) {
  const auto length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
    return {std::nullopt, std::string("it is damaged (") + stbi_failure_reason() + ")"};
  }
  if (std::string problem = sizeProblem(width, height); !problem.empty()) return {std::nullopt, problem};
  if (format == PictureFormat::Jpeg && !jpegIsWhole(bytes)) return {std::nullopt, "it is cut short"};
  const std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
  if (!rgba) return {std::nullopt, std::string("it is damaged (") + stbi_failure_reason() + ")"};
  return {pictureOf(rgba.get(), width, height), {}};
}

PictureReading decodeWithWebp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    return {std::nullopt, "it is damaged or cut short"};
  }
  if (features.has_animation != 0) return {std::nullopt, "it is an animated WebP"};
  if (std::string problem = sizeProblem(features.width, features.height); !problem.empty()) {
    return {std::nullopt, problem};
  }
  const int stride = features.width * 4;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(stride) * features.height);
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), rgba.data(), rgba.size(), stride) == nullptr) {
    return {std::nullopt, "it is damaged or cut short"};
  }
  return {pictureOf(rgba.data(), features.width, features.height), {}};
}

/// Closes the descriptor it holds when it goes.
struct OpenDescriptor {
  int descriptor;
  ~OpenDescriptor() { ::close(descriptor); }
};

}  // namespace

PictureReading decodePictureFile(std::span<const std::uint8_t> bytes) {
  const PictureFormat format = formatOf(bytes);
  if (format == PictureFormat::Unknown) return {std::nullopt, "it is not a JPEG, PNG or WebP picture"};
  if (bytes.size() > static_cast<std::size_t>(kMaxPictureFileBytes)) return {std::nullopt, "the file is too large"};
  return format == PictureFormat::Webp ? decodeWithWebp(bytes) : decodeWithStb(bytes, format);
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
