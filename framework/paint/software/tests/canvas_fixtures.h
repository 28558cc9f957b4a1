#pragma once
// Small canvases the painter tests draw into.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/paint/software/software_canvas.h"

namespace vesk_paint::software::testing {

inline constexpr vesk_math::Srgba kBlack{0, 0, 0, 1};
inline constexpr vesk_math::Srgba kRed{1, 0, 0, 1};
inline constexpr vesk_math::Srgba kBlue{0, 0, 1, 1};

// Every byte 0, so each painted pixel shows in its alpha.
inline SoftwareCanvas transparent_canvas(std::uint32_t w, std::uint32_t h) {
  SoftwareCanvas canvas = SoftwareCanvas::make(w, h);
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
  return canvas;
}

using Pixel = std::array<std::uint8_t, 4>;
inline constexpr Pixel kRedPixel{255, 0, 0, 255};
inline constexpr Pixel kBluePixel{0, 0, 255, 255};

inline Pixel pixel_at(const SoftwareCanvas& canvas, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * canvas.width + x) * 4;
  return {canvas.pixels[i], canvas.pixels[i + 1], canvas.pixels[i + 2], canvas.pixels[i + 3]};
}

inline SoftwareCanvas filled(std::uint32_t w, std::uint32_t h, Pixel p) {
  SoftwareCanvas canvas = SoftwareCanvas::make(w, h);
  for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) std::copy(p.begin(), p.end(), canvas.pixels.begin() + i);
  return canvas;
}

// The painted pixels as a picture, one string per row: '#' for alpha 255, '+' for other
// non-zero alpha, '.' for transparent.
inline std::vector<std::string> picture(const SoftwareCanvas& canvas) {
  std::vector<std::string> rows;
  for (std::uint32_t y = 0; y < canvas.height; ++y) {
    std::string row;
    for (std::uint32_t x = 0; x < canvas.width; ++x) {
      const std::uint8_t a = canvas.pixels[(y * canvas.width + x) * 4 + 3];
      row += a == 255 ? '#' : a > 0 ? '+' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// An image whose texel (x, y) is (10 x, 10 y, 7, 255), so each texel says where it came from.
inline CanvasImage coordinate_image(std::uint32_t w, std::uint32_t h) {
  CanvasImage image{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = image.pixels.data() + (std::size_t{y} * w + x) * 4;
      p[0] = static_cast<std::uint8_t>(10 * x), p[1] = static_cast<std::uint8_t>(10 * y), p[2] = 7, p[3] = 255;
    }
  }
  return image;
}

}  // namespace vesk_paint::software::testing
