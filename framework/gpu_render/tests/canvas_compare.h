#pragma once
// GPU pixels held to the software canvas's: how far two RGBA8 images of one list may part, with
// edges (where the vector layer's coverage, the analytic clips and the glyphs part from the
// canvas's) allowed more than flat areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vesk_render_testing {

// Edges (a pixel whose eight neighbours do not all equal it on the canvas) within `edge`, the rest
// within `flat`: how the vector layer's coverage is held to the canvas's.
inline void expect_within(const std::vector<std::uint8_t>& gpu, const std::vector<std::uint8_t>& cpu, std::uint32_t w,
                          std::uint32_t h, int flat, int edge, const std::string& name) {
  ASSERT_EQ(gpu.size(), cpu.size());
  const auto word = [&](std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, w - 1), y = std::clamp<std::int64_t>(y, 0, h - 1);
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= std::uint32_t{cpu[(y * w + x) * 4 + k]} << (8 * k);
    return v;
  };
  struct Worst {
    int d = 0;
    std::uint32_t x = 0, y = 0;
  } worst_flat, worst_edge;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      bool is_edge = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) is_edge = is_edge || word(x + dx, y + dy) != word(x, y);
      }
      for (int k = 0; k < 4; ++k) {
        const std::size_t i = (std::size_t{y} * w + x) * 4 + k;
        const int d = std::abs(int{gpu[i]} - int{cpu[i]});
        Worst& worst = is_edge ? worst_edge : worst_flat;
        if (d > worst.d) worst = {d, x, y};
      }
    }
  }
  EXPECT_LE(worst_flat.d, flat) << name << ": at " << worst_flat.x << "," << worst_flat.y;
  EXPECT_LE(worst_edge.d, edge) << name << ": edge at " << worst_edge.x << "," << worst_edge.y;
}

}  // namespace vesk_render_testing
