/// @file MemorySurface.h
/// @brief The pixel surface every front end draws into: a plain tightly packed frame in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/DisplayConsole.h"

namespace morvek {

class MemorySurface final : public PixelSurface {
 public:
  MemorySurface(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}
  std::uint32_t* lock() override { return pixels_.data(); }
  void unlock() override {}
  void copyTo(DisplayConsole& console) override { console.load(pixels_.data(), width_, height_); }

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

/// What every toolkit's createSurface gives: DynamicError for a format other than the
/// show's 0x00RRGGBB or a size that is not positive.
inline std::unique_ptr<PixelSurface> makeMemorySurface(int width, int height, const PixelFormat& format) {
  if (format != PixelFormat{}) throw DynamicError("only 32-bit 0x00RRGGBB pixels are supported");
  if (width <= 0 || height <= 0) throw DynamicError("a surface needs a positive size");
  return std::make_unique<MemorySurface>(width, height);
}

}  // namespace morvek
