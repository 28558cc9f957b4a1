#pragma once
// Where a CPU presenter shows its pixels: a platform image on the window, given whole frames of
// 32-bit words (0xAARRGGBB as a little-endian word, one per pixel, rows top to bottom).
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vesk_app {

class SoftwareSurface {
 public:
  virtual ~SoftwareSurface() = default;
  // Gives the surface a new size in physical pixels; the next show is at that size.
  virtual std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) = 0;
  // `words` holds exactly width x height words at the size last given.
  virtual std::expected<void, std::string> show(std::span<const std::uint32_t> words) = 0;
  // The alpha byte every word carries: 0 where the window ignores alpha, 0xFF where the window's
  // visual has an alpha channel, so that "alpha ignored" stays opaque there.
  virtual std::uint32_t alpha_bits() const = 0;
};

}  // namespace vesk_app
