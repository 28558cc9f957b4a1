/*
 * Shrinks an image that exceeds the device's texture limit by averaging blocks of texels. The
 * target size is computed first, then each target row and column is mapped back to a span of
 * source texels, and the texels in that block are summed and divided once. The work uses integers
 * throughout and touches no GPU state.
 */
#include "framework/gpu_render/image_fit.h"

#include <algorithm>
#include <array>
#include <vector>

#include "framework/gpu_render/image_atlas.h"

namespace vesk_render {

std::pair<std::uint32_t, std::uint32_t> fitted_size(std::uint32_t w, std::uint32_t h, std::uint32_t limit) {
  w = std::max(w, 1u), h = std::max(h, 1u), limit = std::max(limit, 1u);
  const std::uint64_t m = std::max(w, h);
  if (m <= limit) return {w, h};
  const auto scaled = [&](std::uint32_t side) {
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(std::uint64_t{limit} * side / m, 1));
  };
  // With a limit of 2048, 4096 x 1000 becomes 2048 x 500; 5000 x 1 would round down to height 0,
  // so the floor of 1 keeps it drawable.
  return {scaled(w), scaled(h)};
}

namespace {

// The source texels [first, end) along one axis that target texel i of `to` covers, out of `from`.
std::pair<std::uint32_t, std::uint32_t> covered_span(std::uint32_t i, std::uint32_t to, std::uint32_t from) {
  // Each span ends where the next begins, so no source texel is skipped or counted twice: 5 texels
  // onto 2 gives [0, 2) and [2, 5).
  const auto first = static_cast<std::uint32_t>(std::uint64_t{i} * from / to);
  const auto end = static_cast<std::uint32_t>(std::uint64_t{i + 1} * from / to);
  return {first, std::max(end, first + 1)};
}

}  // namespace

RasterImage scale_to_fit(RasterImage image, std::uint32_t limit) {
  const std::uint32_t w = std::max(image.width, 1u), h = std::max(image.height, 1u);
  const auto [fw, fh] = fitted_size(w, h, limit);
  if (fw == w && fh == h) return image;
  // A short buffer (which registration refuses) would be read past its end.
  RasterImage fitted{fw, fh, std::vector<std::uint8_t>(std::size_t{fw} * fh * 4), std::pair{w, h}};
  // The result is then fully transparent at the fitted size.
  if (image.rgba.size() < std::size_t{w} * h * 4) return fitted;
  for (std::uint32_t ty = 0; ty < fh; ++ty) {
    const auto [y0, y1] = covered_span(ty, fh, h);
    for (std::uint32_t tx = 0; tx < fw; ++tx) {
      const auto [x0, x1] = covered_span(tx, fw, w);
      std::array<std::uint64_t, 3> colour{};
      std::uint64_t alpha = 0;
      for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = image.rgba.data() + (std::size_t{y} * w) * 4;
        for (std::uint32_t x = x0; x < x1; ++x) {
          const std::uint8_t* p = row + std::size_t{x} * 4;
          for (int c = 0; c < 3; ++c) colour[c] += std::uint64_t{p[c]} * p[3];
          alpha += p[3];
        }
      }
      const std::uint64_t count = std::uint64_t{x1 - x0} * (y1 - y0);
      std::uint8_t* out = fitted.rgba.data() + (std::size_t{ty} * fw + tx) * 4;
      for (int c = 0; c < 3; ++c) {
        // Halves are added to round to nearest. Opaque red beside a clear texel gives red 65025 /
        // 255 = 255 and alpha (255 + 1) / 2 = 128; a wholly clear block has no weight to divide
        // by.
        out[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((colour[c] + alpha / 2) / alpha);
      }
      out[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
    }
  }
  return fitted;
}

}  // namespace vesk_render
