// A blur asked for a wanted rectangle leaves rows that repeat the row above unwritten and points
// them at that row, and the composite reuses a repeated row's result; both against the plain
// paths over random layers made of stretches of equal rows, with the reused buffers left holding
// the previous case's values (or a value no blur makes), so that an unwritten row read by mistake
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "framework/paint/software/layer_blur.h"
#include "framework/paint/software/layer_composite.h"

namespace vesk_paint::software {
namespace {

class Draws {
 public:
  explicit Draws(std::uint32_t seed) : rng_(seed) {}
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng_); }
  bool one_in(std::uint32_t n) { return between(0, n - 1) == 0; }

 private:
  std::mt19937 rng_;
};

// Stretches of equal rows, short and long, each of one of five kinds: transparent, flat, noise,
// half noise and half flat, thin bright stripes.
std::vector<std::uint8_t> layer_of_stretches(Draws& draw, std::uint32_t stride, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{stride} * height * 4, 0);
  std::vector<std::uint8_t> row(std::size_t{stride} * 4);
  for (std::uint32_t y = 0; y < height;) {
    const std::uint32_t n = std::min(height - y, draw.one_in(3) ? draw.between(1, 4) : draw.between(1, 200));
    const std::uint32_t kind = draw.between(0, 4);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const auto noise = static_cast<std::uint8_t>(draw.between(0, 255));
      const std::size_t column = i / 4;
      row[i] = kind == 0 ? 0 : kind == 1 ? 200 : kind == 2 ? noise : kind == 3 ? (column < stride / 2 ? noise : 77)
                                                                              : (column % 37 < 3 ? 255 : 10);
    }
    for (std::uint32_t i = 0; i < n; ++i, ++y) std::memcpy(rgba.data() + std::size_t{y} * stride * 4, row.data(), row.size());
  }
  return rgba;
}

TEST(SharedRows, AWantedBlurReadsAsThePlainBlurWithinItsRectangle) {
  if (!layer_blur_has_wide_lanes()) GTEST_SKIP() << "the wanted rectangle is honoured by the wide lanes only";
  Draws draw(1234);
  const float sigmas[] = {0.7f, 1.0f, 1.15f, 2.5f, 4.0f, 6.0f, 11.0f, 20.0f, 60.0f, 150.0f, 300.0f};
  LayerBlurBuffers buffers;
  std::size_t shared_rows = 0;
  for (int round = 0; round < 400; ++round) {
    const std::uint32_t stride = draw.between(1, 260);
    const std::uint32_t height = draw.between(1, 500);
    const std::vector<std::uint8_t> rgba = layer_of_stretches(draw, stride, height);
    PixelRect rect{draw.between(0, stride), draw.between(0, height), draw.between(0, stride + 5), draw.between(0, height + 5)};
    PixelRect wanted{draw.between(0, stride + 3), draw.between(0, height + 3), draw.between(0, stride + 5),
                     draw.between(0, height + 5)};
    if (draw.one_in(4)) wanted = {0, 0, stride, height};
    if (draw.one_in(4)) rect = {0, 0, stride, height};
    const float sigma = sigmas[draw.between(0, std::size(sigmas) - 1)];
    if (draw.one_in(3)) buffers.values.assign(buffers.values.size(), -777);

    auto plain = layer_blur_extract(rgba, stride, rect);
    std::vector<std::uint8_t> cleared = rgba;
    auto blurred = layer_blur_extract_blurred_clearing(cleared, stride, rect, sigma, buffers, LayerBlurLanes::widest, wanted);
    ASSERT_EQ(plain.has_value(), blurred.has_value()) << "round " << round;
    if (!plain) continue;
    std::vector<std::int16_t> other;
    layer_blur(*plain, sigma, other, LayerBlurLanes::narrow);
    for (std::uint32_t r = 0; r < blurred->rows.size(); ++r) shared_rows += blurred->rows[r] != r;

    const std::uint64_t x0 = std::max(wanted.x, blurred->x0), y0 = std::max(wanted.y, blurred->y0);
    const std::uint64_t x1 = std::min<std::uint64_t>(std::uint64_t{wanted.x} + wanted.w, blurred->x0 + blurred->w);
    const std::uint64_t y1 = std::min<std::uint64_t>(std::uint64_t{wanted.y} + wanted.h, blurred->y0 + blurred->h);
    std::size_t wrong = 0;
    for (std::uint64_t y = y0; y < y1; ++y) {
      const std::int16_t* got = blurred->row_values(y - blurred->y0);
      const std::int16_t* want = plain->values.data() + (y - plain->y0) * plain->w * 4;
      for (std::uint64_t x = x0; x < x1; ++x) {
        const std::size_t c = (x - blurred->x0) * 4;
        wrong += !std::equal(got + c, got + c + 4, want + c);
      }
    }
    for (std::uint32_t y = blurred->y0; y < blurred->y0 + blurred->h; ++y) {
      for (std::uint32_t x = blurred->x0; x < blurred->x0 + blurred->w; ++x) {
        for (int c = 0; c < 4; ++c) wrong += cleared[(std::size_t{y} * stride + x) * 4 + c] != 0;
      }
    }
    ASSERT_EQ(wrong, 0u) << "round " << round << ": stride " << stride << ", height " << height << ", rect " << rect.x << ","
                         << rect.y << " " << rect.w << "x" << rect.h << ", wanted " << wanted.x << "," << wanted.y << " "
                         << wanted.w << "x" << wanted.h << ", sigma " << sigma;
    // The next round starts from this one's values, as the canvas's next frame does.
    buffers.values = std::move(blurred->values);
  }
  EXPECT_GT(shared_rows, 0u) << "no round shared a row: the fast path went untested";
}

TEST(SharedRows, TheCompositeOfSharedRowsIsEachRowCompositedAlone) {
  Draws draw(99);
  const float unit = 1.0f / (kLayerBlurSteps * 255.0f);
  for (int round = 0; round < 1500; ++round) {
    const std::uint32_t w = draw.between(1, 40), h = draw.between(1, 40);
    LayerBlurImage image{draw.between(0, 5), draw.between(0, 5), w, h, std::vector<std::int16_t>(std::size_t{w} * h * 4), {}};
    for (std::size_t i = 0; i < image.values.size(); i += 4) {
      const auto alpha = static_cast<std::int16_t>(draw.one_in(4) ? 0 : draw.between(0, 32640));
      image.values[i + 3] = alpha;
      for (int c = 0; c < 3; ++c) image.values[i + c] = static_cast<std::int16_t>(draw.between(0, alpha));
    }
    image.rows.resize(h);
    for (std::uint32_t y = 0; y < h; ++y) image.rows[y] = y > 0 && !draw.one_in(3) ? image.rows[y - 1] : y;
    // Destination rows that repeat the row above, some of them but for one byte, and some that
    // equal the composite of the row above (so that comparing with that result, not with the
    // bytes that were under it, would copy a row it should not).
    const std::uint32_t stride = image.x0 + w + draw.between(0, 5), target_height = image.y0 + h + draw.between(0, 3);
    const std::size_t row_bytes = std::size_t{stride} * 4;
    std::vector<std::uint8_t> dest(row_bytes * target_height);
    for (std::uint32_t y = 0; y < target_height; ++y) {
      const bool repeats = y > 0 && !draw.one_in(3);
      std::uint8_t* row = dest.data() + y * row_bytes;
      for (std::size_t i = 0; i < row_bytes; ++i) {
        row[i] = repeats ? row[i - row_bytes] : static_cast<std::uint8_t>(draw.one_in(4) ? 255 : draw.between(0, 255));
      }
      if (repeats && draw.one_in(4)) row[draw.between(0, static_cast<std::uint32_t>(row_bytes) - 1)] ^= 1;
    }
    const std::uint32_t rx = image.x0 + draw.between(0, w), ry = image.y0 + draw.between(0, h);
    const PixelRect rect{rx, ry, draw.between(0, image.x0 + w - rx), draw.between(0, image.y0 + h - ry)};
    if (rect.h >= 2 && draw.one_in(2)) {
      // The row below the first is what the first becomes once composited.
      std::vector<std::uint8_t> first(dest.begin() + rect.y * row_bytes, dest.begin() + (rect.y + 1) * row_bytes);
      BlurredSourceOver once;
      const std::int16_t* v = image.row_values(rect.y - image.y0) + std::size_t{rect.x - image.x0} * 4;
      once.row(first.data() + std::size_t{rect.x} * 4, v, rect.w, unit);
      std::copy(first.begin(), first.end(), dest.begin() + (rect.y + 1) * row_bytes);
    }

    std::vector<std::uint8_t> together = dest, alone = dest;
    BlurredSourceOver over;
    blurred_source_over_rows(together.data(), stride, image, rect, unit, over);
    BlurredSourceOver narrow;
    narrow.lanes = LayerBlurLanes::narrow;
    for (std::uint32_t y = rect.y; y < rect.y + rect.h; ++y) {
      const std::int16_t* own = image.values.data() + (std::size_t{image.rows[y - image.y0]} * w + rect.x - image.x0) * 4;
      const std::vector<std::int16_t> values(own, own + std::size_t{rect.w} * 4);
      narrow.row(alone.data() + (std::size_t{y} * stride + rect.x) * 4, values.data(), rect.w, unit);
    }
    ASSERT_EQ(together, alone) << "round " << round;
  }
}

}  // namespace
}  // namespace vesk_paint::software
