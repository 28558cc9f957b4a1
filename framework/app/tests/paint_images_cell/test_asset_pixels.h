#pragma once
// The pixels of the images the build writes for the process-wide paint-image test, shared by the
// writer and the test that checks what reached the canvas.
#include <cstdint>
#include <vector>

namespace paint_images_cell {

// 4 x 4, every texel different, so a region shows where it was cut from.
inline std::vector<std::uint8_t> page_pixels() {
  std::vector<std::uint8_t> pixels;
  for (std::uint8_t i = 0; i < 16; ++i) {
    for (std::uint8_t c = 0; c < 4; ++c) pixels.push_back(static_cast<std::uint8_t>(i * 16 + c));
  }
  return pixels;
}

// 2 x 2.
inline std::vector<std::uint8_t> icon_pixels() {
  return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
}

}  // namespace paint_images_cell
