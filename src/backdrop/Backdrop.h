/// @file Backdrop.h
/// @brief The picture behind the band, as --background names it, at whatever size the frames are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backdrop/PictureFile.h"

namespace morvek {

/// What --background names: nothing, one picture file, or each track's own cover.
struct BackdropChoice {
  enum class Kind { None, File, TrackCover };
  Kind kind = Kind::None;
  std::string file;  //!< for File

  friend bool operator==(const BackdropChoice&, const BackdropChoice&) = default;
};

/// The option's value: "cover" for the tracks' covers, anything else a picture file's name
/// (a file called cover is "./cover"). Empty is no choice at all.
std::optional<BackdropChoice> backdropChoiceOf(std::string_view value);

/// One picture, scaled to cover each frame size asked for; the scaled picture is kept until
/// another size or picture is asked for. Without a picture it is black.
class Backdrop {
 public:
  Backdrop() = default;
  explicit Backdrop(std::optional<Picture> picture) : source_(std::move(picture)) {}

  /// Another picture from the next frame on; none is black.
  void setPicture(std::optional<Picture> picture);

  /// width * height pixels 0x00RRGGBB, rows without gaps; valid until the next call.
  std::span<const std::uint32_t> at(int width, int height);

 private:
  std::optional<Picture> source_;
  std::vector<std::uint32_t> scaled_;
  int width_ = 0;   //!< of scaled_, 0 when it must be made anew
  int height_ = 0;
};

}  // namespace morvek
