/// @file DisplayConsole.h
/// @brief What the show needs of the display: a console window, an off-screen surface and keys.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace morvek {

/// Raised by any display operation that fails; carries the display library's message.
class DynamicError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PixelFormat {
  int bits = 32;
  std::uint32_t redMask = 0x00FF0000u;
  std::uint32_t greenMask = 0x0000FF00u;
  std::uint32_t blueMask = 0x000000FFu;
  std::uint32_t alphaMask = 0;
  bool operator==(const PixelFormat&) const = default;
};

/// A size in pixels.
struct ViewSize {
  int width = 0;
  int height = 0;

  friend bool operator==(const ViewSize&, const ViewSize&) = default;
};

struct Key {
  int code = 0;  //!< 27 for Escape
  bool alt = false;
  bool shift = false;
  bool control = false;
};

constexpr int kEscapeKey = 27;
// The arrow keys as every console reports them (the numbers SDL gives them); letters are
// reported as their character, either case.
constexpr int kRightArrowKey = 0x4000004F;
constexpr int kLeftArrowKey = 0x40000050;
// A keyboard's media keys, as SDL numbers them: play/pause, stop, next and previous track.
constexpr int kMediaPlayKey = 0x40000105;
constexpr int kMediaStopKey = 0x40000104;
constexpr int kMediaNextKey = 0x40000102;
constexpr int kMediaPreviousKey = 0x40000103;

class DisplayConsole {
 public:
  virtual ~DisplayConsole() = default;

  /// "fullscreen output", "windowed output", "hide cursor" or "fill output"; set before open.
  /// Returns whether the option is known. With "fill output" the frame is shown over the whole
  /// window or screen, a window can be resized and maximised, and load takes frames of any size.
  virtual bool option(const std::string& name) = 0;
  virtual void open(const std::string& title, int width, int height, const PixelFormat& format) = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Takes a whole frame of width() * height() tightly packed pixels; with "fill output", of any
  /// size, which width() and height() then give.
  virtual void load(const std::uint32_t* pixels, int width, int height) = 0;
  /// The size in pixels of what shows the frames now: a window's inside or the screen. Read once a
  /// frame; it changes as the window does. A console that cannot tell gives width() x height().
  virtual ViewSize viewSize() const { return {width(), height()}; }
  /// Shows the loaded frame.
  virtual void update() = 0;
  /// True when a key press is waiting; never blocks.
  virtual bool key() = 0;
  /// The oldest waiting key press; waits for one if none is there.
  virtual Key read() = 0;
  /// A file dropped on the display since the last call, if any; never blocks.
  virtual std::optional<std::string> droppedFile() { return std::nullopt; }
  /// The files dropped together since the last call, in the order they came; empty when none.
  /// Never blocks. A console that takes one file at a time need only give `droppedFile`.
  virtual std::vector<std::string> droppedFiles() {
    if (std::optional<std::string> file = droppedFile()) return {std::move(*file)};
    return {};
  }
  /// While open, "fill output" on or off, as a desk asks; the next frame loaded has the new
  /// shape. False from a console that cannot change it once open: the frames keep their shape.
  virtual bool setFill(bool) { return false; }
  virtual void close() = 0;
};

/// An off-screen frame whose locked pixels are width * height values, rows without gaps.
class PixelSurface {
 public:
  virtual ~PixelSurface() = default;
  virtual std::uint32_t* lock() = 0;
  virtual void unlock() = 0;
  virtual void copyTo(DisplayConsole& console) = 0;
};

/// Creates the display objects; the caller owns and releases them.
class DisplayToolkit {
 public:
  virtual ~DisplayToolkit() = default;
  virtual std::unique_ptr<DisplayConsole> createConsole() = 0;
  virtual std::unique_ptr<PixelSurface> createSurface(int width, int height, const PixelFormat& format) = 0;
};

}  // namespace morvek
