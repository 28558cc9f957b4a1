#pragma once
// Where a CPU presenter shows its pixels: a platform image on the window, given whole frames of
// 32-bit words (0xAARRGGBB as a little-endian word, one per pixel, rows top to bottom).
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vesk_app {

// A rectangle of a surface's pixels; x1 and y1 exclusive.
struct SurfaceArea {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const SurfaceArea&) const = default;
};

class SoftwareSurface {
 public:
  virtual ~SoftwareSurface() = default;
  // Gives the surface a new size in physical pixels; the next show is at that size.
  virtual std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) = 0;
  // `words` holds exactly width x height words at the size last given.
  virtual std::expected<void, std::string> show(std::span<const std::uint32_t> words) = 0;
  // Only `area` of `words` is new since the last show: the window already shows the rest, so only
  // the area need be put on it. A surface that cannot put part of an image shows the whole.
  virtual std::expected<void, std::string> show_area(std::span<const std::uint32_t> words, SurfaceArea area) {
    (void)area;
    return show(words);
  }
  // The alpha byte every word carries: 0 where the window ignores alpha, 0xFF where the window's
  // visual has an alpha channel, so that "alpha ignored" stays opaque there.
  virtual std::uint32_t alpha_bits() const = 0;
};

}  // namespace vesk_app
