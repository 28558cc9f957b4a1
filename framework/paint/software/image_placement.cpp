/*
 * Draws images into a pixel target. An image op is first fitted, then cut into cells, each pairing
 * a destination rectangle with a source rectangle in image pixels. For every pixel centre the
 * cell's mapping gives a position in the source, a read held to the cell's texel region gives a
 * premultiplied colour, and that colour is made straight again and written. A cell takes one of
 * three routes: integer taps for opaque untinted texels, float taps worked out per axis, or a full
 * mapping per pixel for turned or nearest draws. The bilinear rule is written out in each route,
 * so a change to one must be carried to the others. Triangles skip the cells and read nearest
 * texels through barycentric weights.
 */
#include "framework/paint/software/image_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "framework/base/saturating.h"
#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/software_canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk_paint::software {
namespace {

constexpr float kQuarterTurn = 1.5707964f;

// The comparison is false for NaN, so NaN comes out as 0 along with negative values.
float non_negative(float v) { return v > 0.0f ? v : 0.0f; }
bool positive(const FloatRect& r) { return r.w > 0.0f && r.h > 0.0f; }

// Needs lo <= hi, as std::clamp does. A coordinate of -0.5 floors to -1 and is then held to lo.
std::int32_t floor_index(float v, std::int32_t lo, std::int32_t hi) {
  return std::clamp(vesk::saturating_cast<std::int32_t>(std::floor(v)), lo, hi);
}

// A straight colour from a premultiplied sample, at the op's opacity and tint, onto one pixel:
// stored when opaque, blended otherwise.
// round(v) for v >= 0 (half away from zero) without a libm call; NaN stays NaN.
float round_non_negative(float v) {
  // From 2^23 upward a float has no fraction bits left, so v is already whole. The negated test
  // also sends NaN out here, before the integer cast below, which is undefined for it.
  if (!(v < 8388608.0f)) return v;
  const float whole = static_cast<float>(static_cast<std::uint32_t>(v));
  // Testing the remainder avoids adding 0.5 to v first: 0.49999997 + 0.5 rounds to 1.0 in float
  // and would come out as 1 instead of 0.
  return v - whole >= 0.5f ? whole + 1.0f : whole;
}

void write_sample(std::uint8_t* pixel, const vesk_math::LinearRgba& s, float opacity, const vesk_math::Srgba& tint) {
  const float alpha = round_non_negative(opacity * s.a * 255.0f);
  // An alpha that rounds to 0 draws nothing, and NaN leaves here too. With the positive opacity
  // the callers pass, this also means s.a is above zero for the division below.
  if (!(alpha >= 1.0f)) return;
  const auto channel = [&](float c, float t) {
    // Rounding in the division can push a channel slightly above 1. The clamp keeps it within 255,
    // so it cannot spill into the next channel's bits when packed.
    return static_cast<std::uint32_t>(round_non_negative(clamp_unit(c / s.a * clamp_unit(t)) * 255.0f));
  };
  const std::uint32_t packed = channel(s.r, tint.r) | (channel(s.g, tint.g) << 8) | (channel(s.b, tint.b) << 16) |
                               (static_cast<std::uint32_t>(std::min(alpha, 255.0f)) << 24);
  write_pixel(pixel, packed);
}

}  // namespace

// The texel reads below index the pixel bytes without a bounds check, so both draw functions test
// this before reading. The byte count must match exactly, and a size for which no count is
// returned is refused.
bool well_formed(const CanvasImage& image) {
  const auto bytes = rgba_byte_count(image.width, image.height);
  return image.width > 0 && image.height > 0 && bytes && *bytes == image.pixels.size();
}

// Gives inclusive texel bounds, counting partly covered texels. A source from 1.5 with width 2
// ends at 3.5, so it spans texels 1 to ceil(3.5) - 1 = 3, while one from 2 with width 2 spans 2 to
// 3. The far bound is clamped to no less than the near one, so the region holds at least one texel
// even for an empty source.
TexelRegion texel_region(std::uint32_t width, std::uint32_t height, FloatRect source) {
  // Holding the size between 1 and INT32_MAX keeps w - 1 and h - 1 valid as signed upper bounds.
  const auto w = static_cast<std::int32_t>(std::min<std::uint32_t>(std::max<std::uint32_t>(width, 1), INT32_MAX));
  const auto h = static_cast<std::int32_t>(std::min<std::uint32_t>(std::max<std::uint32_t>(height, 1), INT32_MAX));
  TexelRegion r;
  r.x0 = floor_index(source.x, 0, w - 1);
  r.y0 = floor_index(source.y, 0, h - 1);
  r.x1 = std::clamp(vesk::saturating_cast<std::int32_t>(std::ceil(source.x + source.w)) - 1, r.x0, w - 1);
  r.y1 = std::clamp(vesk::saturating_cast<std::int32_t>(std::ceil(source.y + source.h)) - 1, r.y0, h - 1);
  return r;
}

namespace {

// The filtered read over any texel source: `texel(tx, ty)` gives a texel premultiplied on the unit scale.
template <class Texel>
vesk_math::LinearRgba sample_texels(const Texel& texel, const TexelRegion& region, bool nearest, float x, float y) {
  // Texel n covers coordinates n up to n + 1, so a nearest read is a floor, held to the region.
  if (nearest) return texel(floor_index(x, region.x0, region.x1), floor_index(y, region.y0, region.y1));
  const auto clamped = [](float v, std::int32_t lo, std::int32_t hi) {
    // std::clamp would pass NaN through to the integer cast below, so NaN takes the low bound.
    return std::isnan(v) ? static_cast<float>(lo) : std::clamp(v, static_cast<float>(lo), static_cast<float>(hi));
  };
  // Texel centres lie at half coordinates, hence the shift: x = 2.5 gives 2 with no weight on the
  // neighbour, and x = 3.0 gives 2.5, an even mix of texels 2 and 3. Clamping to the region rather
  // than the image keeps texels of a neighbouring slice out of the mix.
  const float gx = clamped(x - 0.5f, region.x0, region.x1), gy = clamped(y - 0.5f, region.y0, region.y1);
  const auto ix = static_cast<std::int32_t>(std::floor(gx)), iy = static_cast<std::int32_t>(std::floor(gy));
  const float wx = gx - static_cast<float>(ix), wy = gy - static_cast<float>(iy);
  // On the region's last texel the weight is 0, but the index must still stay inside the region.
  const std::int32_t nx = std::min(ix + 1, region.x1), ny = std::min(iy + 1, region.y1);
  const std::array<std::pair<std::array<std::int32_t, 2>, float>, 4> taps{{
      {{ix, iy}, (1 - wx) * (1 - wy)},
      {{nx, iy}, wx * (1 - wy)},
      {{ix, ny}, (1 - wx) * wy},
      {{nx, ny}, wx * wy},
  }};
  vesk_math::LinearRgba sum;
  for (const auto& [at, weight] : taps) {
    if (!(weight > 0.0f)) continue;
    add_weighted(sum, texel(at[0], at[1]), weight);
  }
  return sum;
}

// One axis of a bilinear read, as sample_texels works it out: the texel below, the one after it
// (held inside the region) and the weight of the one after.
struct BilinearAxis {
  std::int32_t first = 0, second = 0;
  float weight = 0.0f;
};

// Must give the same taps as sample_texels. With v = 3.25 in a region 0 to 3, g is 2.75: texels 2
// and 3, weight 0.75 on the second. If the region ends at 2, g is clamped to 2 and both indices
// are 2 with weight 0.
BilinearAxis bilinear_axis(float v, std::int32_t lo, std::int32_t hi) {
  const float g = std::isnan(v - 0.5f) ? static_cast<float>(lo)
                                       : std::clamp(v - 0.5f, static_cast<float>(lo), static_cast<float>(hi));
  const auto i = static_cast<std::int32_t>(std::floor(g));
  return {i, std::min(i + 1, hi), g - static_cast<float>(i)};
}

// The region's texels converted once, for a filtered draw that reads each of them several times.
struct PremultipliedRegion {
  TexelRegion region;
  // Texels per row of this copy, not of the image.
  std::int32_t stride = 0;
  // Stored premultiplied, so that in a weighted sum a transparent texel adds no colour of its own.
  std::vector<vesk_math::LinearRgba> texels;
  PremultipliedRegion(const CanvasImage& image, const TexelRegion& r)
      : region(r), stride(r.x1 - r.x0 + 1) {
    texels.reserve(static_cast<std::size_t>(stride) * static_cast<std::size_t>(r.y1 - r.y0 + 1));
    for (std::int32_t ty = r.y0; ty <= r.y1; ++ty) {
      const std::uint8_t* row = image.pixels.data() + std::size_t(ty) * image.width * 4;
      for (std::int32_t tx = r.x0; tx <= r.x1; ++tx) texels.push_back(premultiplied_unit(row + std::size_t(tx) * 4));
    }
  }
  // Takes image coordinates, as the texel callback of sample_texels does, and they must lie in the
  // region. For a region starting at (10, 4) with stride 3, texel (11, 5) is entry 1 * 3 + 1 = 4.
  const vesk_math::LinearRgba& operator()(std::int32_t tx, std::int32_t ty) const {
    return texels[static_cast<std::size_t>(ty - region.y0) * static_cast<std::size_t>(stride) +
                  static_cast<std::size_t>(tx - region.x0)];
  }
};

// Converting ahead pays when a filtered draw reads more taps than the region has texels; the
// limit keeps the converted copy of a huge image from taking its own large allocation.
constexpr std::uint64_t kMaxConvertedTexels = std::uint64_t{1} << 20;

// An opaque region drawn without a tint: the filtered colour needs no division by its alpha,
// which is 1, so the taps can be summed in integers.
bool opaque_untinted_draw(const CanvasImage& image, const TexelRegion& region, const vesk_ui::PaintOp::ImageRect& op) {
  // A tint above 1 counts as none because write_sample clamps it to 1. A NaN tint fails the test
  // and goes to the float route.
  if (!(op.tint.r >= 1.0f && op.tint.g >= 1.0f && op.tint.b >= 1.0f)) return false;
  const auto count = static_cast<std::size_t>(region.x1 - region.x0 + 1);
  for (std::int32_t ty = region.y0; ty <= region.y1; ++ty) {
    const std::uint8_t* row = image.pixels.data() + (std::size_t(ty) * image.width + std::size_t(region.x0)) * 4;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four texels at a time: their alpha bytes all 255 when the alpha lanes of the AND stay set.
    const __m128i alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xff000000u));
    // Whole groups of four only, so no load reads past the region's row. Ten texels make two
    // groups and leave two for the loop below.
    for (; i + 4 <= count; i += 4) {
      const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i * 4));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(texels, alpha), alpha)) != 0xffff) return false;
    }
#endif
    for (; i < count; ++i) {
      if (row[i * 4 + 3] != 255) return false;
    }
  }
  return true;
}

// Bilinear weights in 1/4096ths, the float sampler's weights rounded. The horizontal taps give a
// channel in 1/4096ths of a level, kept in 1/128ths (so it fits 16 bits for the vertical taps,
// which sum to below 2^27). A colour differs from the float read by at most 255 / 8192 of a
// level for the weights and 1/128 for the narrowing, before its own rounding.
constexpr std::uint32_t kWeightOne = 4096;
// Expects w from 0 to 1. A weight of 0.3 becomes 1229, and one close to 1 can round to the full
// 4096. Callers get the other weight by subtracting from kWeightOne, so a pair sums to exactly
// 4096.
std::uint32_t fixed_weight(float w) { return static_cast<std::uint32_t>(w * static_cast<float>(kWeightOne) + 0.5f); }

// A draw column's two texels (byte offsets in a row) and its horizontal weights, packed as the
// pair (kWeightOne - wx, wx) one multiply-add takes.
struct ColumnTaps {
  std::uint32_t first = 0, second = 0;
  std::uint32_t weights = kWeightOne;
};

// One texel row filtered across for every draw column: each channel in 1/128ths of a level.
void filter_across(const std::uint8_t* row, std::span<const ColumnTaps> taps, std::int16_t* out) {
  // Channels 200 and 100 with wx = 1024 give 200 * 3072 + 100 * 1024 = 716800, and (716800 + 16)
  // >> 5 = 22400, which is 175 levels in 1/128ths. The largest result is 255 * 128 = 32640, which
  // fits a signed 16-bit value.
  const std::size_t count = taps.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // 16 is half of the 32 that the shift by 5 divides by, so the shift rounds to nearest.
  const __m128i zero = _mm_setzero_si128(), half_step = _mm_set1_epi32(16);
  const auto two_texels = [row](std::uint32_t first, std::uint32_t second) {
    std::int32_t u, v;
    // Copies exactly one texel's four bytes, which needs no alignment and does not read past the
    // last texel of the row.
    std::memcpy(&u, row + first, 4);
    std::memcpy(&v, row + second, 4);
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(u), _mm_cvtsi32_si128(v));
  };
  // Two columns at a time, their pairs interleaved channel by channel, the first in the low half.
  for (; i + 2 <= count; i += 2) {
    const ColumnTaps& c0 = taps[i];
    const ColumnTaps& c1 = taps[i + 1];
    const __m128i bytes = _mm_unpacklo_epi8(two_texels(c0.first, c1.first), two_texels(c0.second, c1.second));
    // The multiply-add pairs neighbouring 16-bit values. The first texel's channel is in the low
    // place, so it meets the low half of the weights, kWeightOne - wx.
    const __m128i w0 = _mm_set1_epi32(static_cast<std::int32_t>(c0.weights));
    const __m128i w1 = _mm_set1_epi32(static_cast<std::int32_t>(c1.weights));
    const __m128i p0 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), w0), half_step), 5);
    const __m128i p1 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), w1), half_step), 5);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_packs_epi32(p0, p1));
  }
#endif
  // Takes the odd last column, or all columns without SSE2. Its arithmetic must stay equal to the
  // vector loop's, or the last column would differ from the rest.
  for (; i < count; ++i) {
    const std::uint8_t* a = row + taps[i].first;
    const std::uint8_t* b = row + taps[i].second;
    const std::uint32_t wx = taps[i].weights >> 16, rest = taps[i].weights & 0xffffu;
    for (std::size_t ch = 0; ch < 4; ++ch) {
      out[i * 4 + ch] = static_cast<std::int16_t>((a[ch] * rest + b[ch] * wx + 16) >> 5);
    }
  }
}

// Two rows filtered across blended down at weight wy into `count` RGBA pixels, each alpha byte set.
void filter_down(const std::int16_t* upper, const std::int16_t* lower, std::uint32_t wy, std::size_t count,
                 std::uint8_t* out) {
  // The shift by 19 removes the 7 bits of the 1/128ths and the 12 bits of the weight, and 1 << 18
  // is the half that rounds it. Inputs 22400 and 12800 (175 and 100 levels) at wy = 2048 sum to
  // 72089600, and adding the half and shifting gives 138, the rounded 137.5.
  std::size_t i = 0;
#if defined(__SSE2__)
  // The upper row's values are interleaved into the low places, so its weight sits in the low
  // half.
  const __m128i down = _mm_set1_epi32(static_cast<std::int32_t>((wy << 16) | (kWeightOne - wy)));
  const __m128i half_level = _mm_set1_epi32(1 << 18), alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xff000000u));
  // Two pixels' channels (eight 16-bit values) of each row at once.
  const auto two_pixels = [&](std::size_t at) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + at * 4));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + at * 4));
    const __m128i v0 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, l), down), half_level), 19);
    const __m128i v1 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, l), down), half_level), 19);
    return _mm_packs_epi32(v0, v1);
  };
  for (; i + 4 <= count; i += 4) {
    const __m128i bytes = _mm_packus_epi16(two_pixels(i), two_pixels(i + 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_or_si128(bytes, alpha));
  }
#endif
  for (; i < count; ++i) {
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const std::uint32_t u = static_cast<std::uint16_t>(upper[i * 4 + ch]);
      const std::uint32_t l = static_cast<std::uint16_t>(lower[i * 4 + ch]);
      out[i * 4 + ch] = static_cast<std::uint8_t>((u * (kWeightOne - wy) + l * wy + (1u << 18)) >> 19);
    }
    out[i * 4 + 3] = 255;
  }
}

// The separable filtered draw of an opaque untinted region in integers, at the alpha the float
// path gives an opaque read at this opacity. Each texel row is filtered across once and kept
// while the draw rows that read it last, which an enlarging draw reads for several rows running.
void draw_opaque_bilinear(const PixelTarget& target, PixelRect rect, const CanvasImage& image,
                          const std::vector<std::optional<float>>& xs, const std::vector<std::optional<float>>& ys,
                          const std::vector<BilinearAxis>& x_axes, const std::vector<BilinearAxis>& y_axes,
                          std::int32_t first_column, float opacity) {
  const float alpha = round_non_negative(opacity * 255.0f);
  if (!(alpha >= 1.0f)) return;
  const std::uint32_t alpha_bits = static_cast<std::uint32_t>(std::min(alpha, 255.0f)) << 24;
  // Offsets from the region's first column, which fit 32 bits as the region is held to 2^20 texels;
  // a column left uncovered reads that first texel, to be dropped.
  std::vector<ColumnTaps> taps(rect.w);
  for (std::uint32_t i = 0; i < rect.w; ++i) {
    if (!xs[i]) continue;
    const std::uint32_t wx = fixed_weight(x_axes[i].weight);
    // Offsets count from first_column because the row pointer handed to filter_across already
    // starts at that column.
    taps[i] = {static_cast<std::uint32_t>(x_axes[i].first - first_column) * 4,
               static_cast<std::uint32_t>(x_axes[i].second - first_column) * 4, (wx << 16) | (kWeightOne - wx)};
  }
  // Every column is stored straight into the target when the draw is opaque and covers them all.
  const bool stored = alpha_bits == 0xff000000u && std::all_of(xs.begin(), xs.end(), [](const auto& x) { return x.has_value(); });
  const std::size_t channels = std::size_t{rect.w} * 4;
  // Two halves, each holding one texel row filtered across.
  std::vector<std::int16_t> across(2 * channels);
  // -1 matches no texel row, so both halves start out empty.
  std::array<std::int32_t, 2> held{-1, -1};  // the texel row each half of `across` holds
  // Scratch row for draws that must blend or skip columns. A stored draw writes to the target
  // directly and leaves it empty.
  std::vector<std::uint8_t> filtered(stored ? 0 : channels);
  // The row filtered across, kept in the half that does not hold `keep`.
  const auto row_across = [&](std::int32_t ty, std::int32_t keep) -> const std::int16_t* {
    for (std::size_t h = 0; h < 2; ++h) {
      if (held[h] == ty) return across.data() + h * channels;
    }
    // The row named by `keep` must survive, since the caller needs both at once. After rows 2 and
    // 3, a draw row reading 3 and 4 finds 3 in the second half and puts 4 over 2 in the first.
    const std::size_t h = held[0] == keep ? 1 : 0;
    held[h] = ty;
    filter_across(image.pixels.data() + (std::size_t(ty) * image.width + std::size_t(first_column)) * 4, taps,
                  across.data() + h * channels);
    return across.data() + h * channels;
  };
  for (std::uint32_t j = 0; j < rect.h; ++j) {
    if (!ys[j]) continue;
    const std::int32_t top = y_axes[j].first, bottom = y_axes[j].second;
    // Each call names the other row as the one to keep, so `upper` still points at row `top` after
    // the second call. When both are the same texel row, the two pointers are equal.
    const std::int16_t* upper = row_across(top, bottom);
    const std::int16_t* lower = row_across(bottom, top);
    // Indexes the target directly instead of through target.at, relying on the caller's check that
    // the rectangle lies within the target's width and height.
    std::uint8_t* out = target.pixels.data() + ((std::size_t{rect.y} + j) * target.width + rect.x) * 4;
    if (stored) {
      filter_down(upper, lower, fixed_weight(y_axes[j].weight), rect.w, out);
      continue;
    }
    filter_down(upper, lower, fixed_weight(y_axes[j].weight), rect.w, filtered.data());
    for (std::uint32_t i = 0; i < rect.w; ++i, out += 4) {
      // The loop header moves `out` on, so a skipped column still advances the output position.
      if (!xs[i]) continue;
      std::uint32_t packed;
      std::memcpy(&packed, filtered.data() + std::size_t{i} * 4, 4);
      // filter_down set the alpha byte to 255, and the draw's own alpha replaces it here. The
      // colour stays straight and is not scaled by it.
      packed = (packed & 0x00ffffffu) | alpha_bits;
      if (alpha_bits == 0xff000000u) {
        std::memcpy(out, &packed, 4);
      } else {
        write_pixel(out, packed);
      }
    }
  }
}

}  // namespace

// Converts each texel as it is read, without a bounds check: the image must be well formed and the
// region must lie inside it.
vesk_math::LinearRgba sample_image(const CanvasImage& image, const TexelRegion& region, bool nearest, float x, float y) {
  const auto texel = [&](std::int32_t tx, std::int32_t ty) {
    return premultiplied_unit(image.pixels.data() + (std::size_t(ty) * image.width + std::size_t(tx)) * 4);
  };
  return sample_texels(texel, region, nearest, x, y);
}

// The test is exact, with no tolerance. The 90 degrees that image_cells converts to radians
// divides to exactly 1 here, while 45 degrees gives 0.5 and no value, so it goes through sine and
// cosine. Infinite and NaN angles also give no value.
std::optional<float> quarter_turns(float rotation) {
  const float q = rotation / kQuarterTurn;
  if (!std::isfinite(q) || q != std::floor(q)) return std::nullopt;
  return q;
}

// The upright box around the cell, turned about the centre of its destination, with the scale
// applied to the width only. A 40 by 20 cell becomes 20 by 40 after one quarter turn, and about
// 42.4 by 42.4 at 45 degrees.
FloatRect ImageCell::bounds() const {
  const float bw = std::fabs(scale) * dest.w, bh = dest.h;
  const float cx = dest.x + dest.w / 2.0f, cy = dest.y + dest.h / 2.0f;
  float w = bw, h = bh;
  if (const auto q = quarter_turns(rotation)) {
    // The remainder is 1 or -1 for an odd number of turns, so comparing with 0 catches both
    // directions.
    if (std::fmod(*q, 2.0f) != 0.0f) std::swap(w, h);
  } else {
    const float c = std::fabs(std::cos(rotation)), s = std::fabs(std::sin(rotation));
    w = c * bw + s * bh;
    h = s * bw + c * bh;
  }
  return {cx - w / 2.0f, cy - h / 2.0f, w, h};
}

// Builds a mapping for one point. A loop over many pixels should keep a CellMapping, as
// draw_image_rect does, to work out the angle once.
std::optional<std::array<float, 2>> ImageCell::local_uv(float x, float y) const { return CellMapping(*this).uv(x, y); }

// Sets the box for quarter turns or the sine and cosine for other angles, not both. u and v read
// the box, so they depend on the quarter-turn branch having run.
CellMapping::CellMapping(const ImageCell& cell) : cell_(cell) {
  if (const auto q = quarter_turns(cell.rotation)) {
    quarter_ = true;
    box_ = cell.bounds();
    // std::fmod keeps the sign, so adding 4 before the final remainder brings the count into 0 to
    // 3: -1 turn becomes 3.
    turns_ = (static_cast<int>(std::fmod(*q, 4.0f)) + 4) % 4;
  } else {
    cos_ = std::cos(cell.rotation);
    sin_ = std::sin(cell.rotation);
  }
}

// Together with v this equals the unturned case of uv, one axis at a time. The range is half open,
// so a pixel centre on the edge between two cells belongs to only one of them. In a box from 10
// with width 4, x = 13.5 gives 0.875, or 0.125 when mirrored, and x = 14 gives no value.
std::optional<float> CellMapping::u(float x) const {
  if (!(box_.x <= x && x < box_.x + box_.w)) return std::nullopt;
  const float px = (x - box_.x) / box_.w;
  return cell_.scale < 0.0f ? 1.0f - px : px;
}

// No mirroring here, since a negative scale flips the horizontal axis only.
std::optional<float> CellMapping::v(float y) const {
  if (!(box_.y <= y && y < box_.y + box_.h)) return std::nullopt;
  return (y - box_.y) / box_.h;
}

std::optional<std::array<float, 2>> CellMapping::uv(float x, float y) const {
  const ImageCell& c = cell_;
  std::array<float, 2> uv{};
  if (quarter_) {
    const FloatRect& box = box_;
    if (!(box.x <= x && x < box.x + box.w && box.y <= y && y < box.y + box.h)) return std::nullopt;
    const float px = (x - box.x) / box.w, py = (y - box.y) / box.h;
    // Each case undoes the turn. With y down, one turn is clockwise: the box's top right corner
    // (px = 1, py = 0) reads the image's top left, (0, 0).
    switch (turns_) {
      case 0: uv = {px, py}; break;
      case 1: uv = {py, 1 - px}; break;
      case 2: uv = {1 - px, 1 - py}; break;
      default: uv = {1 - py, px}; break;
    }
  } else {
    // Turns the offset from the centre back by the cell's angle, then divides by the drawn size.
    // Adding 0.5 moves the origin from the centre to the corner, so the centre itself gives (0.5,
    // 0.5).
    const float dx = x - (c.dest.x + c.dest.w / 2.0f), dy = y - (c.dest.y + c.dest.h / 2.0f);
    uv = {(cos_ * dx + sin_ * dy) / std::fabs(c.scale) / c.dest.w + 0.5f, (-sin_ * dx + cos_ * dy) / c.dest.h + 0.5f};
    // The bounding box is larger than a turned cell, so pixels in its corners are rejected here.
    if (!(uv[0] >= 0.0f && uv[0] < 1.0f && uv[1] >= 0.0f && uv[1] < 1.0f)) return std::nullopt;
  }
  // Mirroring after the range test turns an exact 0 into 1, the source's far edge. The sampler's
  // clamp to the region brings that back to the last texel.
  if (c.scale < 0.0f) uv[0] = 1.0f - uv[0];
  return uv;
}

// Works in logical units; image_cells converts the source to pixels afterwards. The op's own
// source rectangle counts only when both its sides are positive, otherwise the whole image is the
// source.
FittedImage fit_image(const vesk_ui::PaintOp::ImageRect& op, std::array<float, 2> logical_size) {
  FittedImage fitted{{op.x, op.y, op.w, op.h},
                     op.sw > 0.0f && op.sh > 0.0f ? FloatRect{op.sx, op.sy, op.sw, op.sh}
                                                  : FloatRect{0.0f, 0.0f, logical_size[0], logical_size[1]}};
  const bool sliced = std::any_of(op.slice.begin(), op.slice.end(), [](float v) { return v > 0.0f; });
  // Tiled and sliced ops ignore the fit, and so does a fit other than 1 or 2: the source then
  // fills the op's rectangle as it is.
  if (op.slice_fill != 0 || sliced || (op.fit != 1 && op.fit != 2)) return fitted;
  const float sw = fitted.source.w, sh = fitted.source.h, dw = op.w, dh = op.h;
  // Guards the divisions below. An empty or NaN size comes back unfitted.
  if (!(sw > 0.0f && sh > 0.0f && dw > 0.0f && dh > 0.0f)) return fitted;
  const float sx = dw / sw, sy = dh / sh;
  const float px = clamp_unit(op.position[0]), py = clamp_unit(op.position[1]);
  if (op.fit == 2) {
    // The larger scale fills the destination and the excess source is cut. A 200 by 100 source in
    // a 100 by 100 rectangle gives s = 1 and a 100 by 100 source, starting at x = 50 for position
    // 0.5.
    const float s = std::max(sx, sy);
    fitted.source = {fitted.source.x + px * (sw - dw / s), fitted.source.y + py * (sh - dh / s), dw / s, dh / s};
  } else {
    // The smaller scale shows the whole source and shrinks the destination. The same sizes give s
    // = 0.5 and a 100 by 50 destination, placed 25 down for position 0.5.
    const float s = std::min(sx, sy);
    fitted.dest = {op.x + px * (dw - sw * s), op.y + py * (dh - sh * s), sw * s, sh * s};
  }
  return fitted;
}

std::vector<TilePiece> tile_axis(float length, float tile, float source_start, float source_length) {
  if (!(length > 0.0f) || !(source_length > 0.0f)) return {};
  // Raising the tile to at least 1/256 of the length bounds the number of pieces and rules out a
  // zero step. A length of 1000 with tile 1 is laid out in steps of 3.90625.
  const float t = std::max(tile, length / 256.0f);
  if (!(t > 0.0f)) return {};
  // The slack of 0.001 here and in the loop keeps a rounding error in the length from adding a
  // sliver of a tile.
  if (length <= t + 0.001f) return {{0.0f, length, source_start, source_length}};
  std::vector<TilePiece> pieces;
  for (std::uint32_t i = 0; i <= 256; ++i) {
    const float start = static_cast<float>(i) * t;
    if (!(start < length - 0.001f)) break;
    const float piece = std::min(t, length - start);
    // The last piece is cut in the source in proportion, not squeezed. Length 25 with tile 10 and
    // source length 40 gives pieces of 10, 10 and 5, the last reading 20 of the source.
    pieces.push_back({start, piece, source_start, source_length * (piece / t)});
  }
  return pieces;
}

std::vector<ImageCell> image_cells(const vesk_ui::PaintOp::ImageRect& op, std::array<float, 2> pixel_size,
                                   std::array<float, 2> logical_size) {
  // Image pixels per logical unit: 200 pixels shown as 100 units give 2. An unknown logical size
  // counts as one to one.
  const float dx = logical_size[0] > 0.0f ? pixel_size[0] / logical_size[0] : 1.0f;
  const float dy = logical_size[1] > 0.0f ? pixel_size[1] / logical_size[1] : 1.0f;
  // A scale of about zero counts as 1, which also keeps CellMapping::uv from dividing by zero.
  const float scale = std::fabs(op.scale_x) < 1e-6f ? 1.0f : op.scale_x;
  // Only an unturned, unmirrored image is tiled or sliced. Any other falls through to the single
  // cell at the end.
  const bool upright = op.rotation_deg == 0.0f && scale >= 0.0f;
  const bool sliced = std::any_of(op.slice.begin(), op.slice.end(), [](float v) { return v > 0.0f; });
  const bool tiled = op.slice_fill == 1;
  const FittedImage fitted = fit_image(op, logical_size);
  const FloatRect& dest = fitted.dest;
  const FloatRect source{fitted.source.x * dx, fitted.source.y * dy, fitted.source.w * dx, fitted.source.h * dy};
  std::vector<ImageCell> cells;
  // A piece tiled by source tiles of (tile_w, tile_h) units.
  const auto tile = [&](const FloatRect& into, const FloatRect& from, float tile_w, float tile_h) {
    const auto columns = tile_axis(into.w, tile_w, from.x, from.w);
    for (const TilePiece& row : tile_axis(into.h, tile_h, from.y, from.h)) {
      for (const TilePiece& column : columns) {
        cells.push_back({{into.x + column.start, into.y + row.start, column.length, row.length},
                         {column.source_start, row.source_start, column.source_length, row.source_length}});
      }
    }
  };
  if (upright && tiled && !sliced) {
    tile(dest, source, fitted.source.w, fitted.source.h);
    return cells;
  }
  if (upright && sliced) {
    // Slices come in the order left, top, right, bottom. Each is held to half the source, so
    // opposite borders cannot overlap.
    const float l = std::min(non_negative(op.slice[0]) * dx, source.w / 2.0f);
    const float t = std::min(non_negative(op.slice[1]) * dy, source.h / 2.0f);
    const float r = std::min(non_negative(op.slice[2]) * dx, source.w / 2.0f);
    const float b = std::min(non_negative(op.slice[3]) * dy, source.h / 2.0f);
    const std::array<float, 3> source_w{l, non_negative(source.w - l - r), r}, source_h{t, non_negative(source.h - t - b), b};
    // When the destination is too small for both borders, the left and top ones are served first.
    // With l = r = 10 and a width of 15, the left gets 10, the right 5 and the middle 0.
    const float dl = std::min(l, dest.w), dr = std::min(r, non_negative(dest.w - dl));
    const float dt = std::min(t, dest.h), db = std::min(b, non_negative(dest.h - dt));
    const std::array<float, 3> dest_w{dl, non_negative(dest.w - dl - dr), dr}, dest_h{dt, non_negative(dest.h - dt - db), db};
    float from_y = source.y, to_y = dest.y;
    for (std::size_t row = 0; row < 3; ++row) {
      float from_x = source.x, to_x = dest.x;
      for (std::size_t column = 0; column < 3; ++column) {
        const FloatRect into{to_x, to_y, dest_w[column], dest_h[row]};
        const FloatRect from{from_x, from_y, source_w[column], source_h[row]};
        if (tiled) {
          // The tile size goes back to logical units. Pieces of zero size give no cell here
          // either, because tile_axis returns nothing for them.
          tile(into, from, from.w / dx, from.h / dy);
        } else if (positive(into) && positive(from)) {
          cells.push_back({into, from});
        }
        // Both positions advance even when a piece was dropped, so the pieces after it stay in
        // place.
        from_x += source_w[column];
        to_x += dest_w[column];
      }
      from_y += source_h[row];
      to_y += dest_h[row];
    }
    return cells;
  }
  // The only cell built with a rotation and a scale. The factor turns degrees into radians.
  if (positive(dest) && positive(source)) cells.push_back({dest, source, op.rotation_deg * 0.017453292f, scale});
  return cells;
}

void draw_image_rect(const PixelTarget& target, std::optional<PixelRect> clip, const vesk_ui::PaintOp::ImageRect& op,
                     const CanvasImage& image, std::array<float, 2> logical_size) {
  const float opacity = clamp_unit(op.opacity);
  if (!(opacity > 0.0f) || !well_formed(image)) return;
  const std::array<float, 2> pixel_size{static_cast<float>(image.width), static_cast<float>(image.height)};
  for (const ImageCell& cell : image_cells(op, pixel_size, logical_size)) {
    const FloatRect b = cell.bounds();
    const PixelRect rect = clip_rect(snap_rect(b.x, b.y, b.w, b.h, target.width, target.height), clip);
    // Taken per cell, so filtering at a tile's or slice's edge does not mix in texels from outside
    // its own source.
    const TexelRegion region = texel_region(image.width, image.height, cell.source);
    const CellMapping mapping(cell);
    const std::uint64_t region_texels =
        std::uint64_t(region.x1 - region.x0 + 1) * std::uint64_t(region.y1 - region.y0 + 1);
    // A 100 by 100 region drawn into 50 by 50 pixels has 10000 texels against a limit of 5000, so
    // it is read straight from the image.
    const bool few_texels = region_texels <= kMaxConvertedTexels && region_texels <= 2 * std::uint64_t{rect.w} * rect.h;
    // An opaque untinted region read through a separable mapping takes integer taps instead.
    const bool integer_taps = few_texels && op.nearest == 0 && mapping.separable() && !rect.empty() &&
                              std::uint64_t{rect.x} + rect.w <= target.width && rect.bottom() <= target.height &&
                              opaque_untinted_draw(image, region, op);
    std::optional<PremultipliedRegion> converted;
    // A nearest draw reads one texel per pixel and gains nothing from the copy.
    if (op.nearest == 0 && few_texels && !integer_taps) converted.emplace(image, region);
    if (mapping.separable() && op.nearest == 0 && !rect.empty()) {
      // The source x of every column and y of every row, worked out once.
      std::vector<std::optional<float>> xs(rect.w), ys(rect.h);
      for (std::uint32_t i = 0; i < rect.w; ++i) {
        // Samples at the pixel's centre. The whole-pixel rectangle can include columns whose
        // centre lies outside the cell, and those stay empty and are skipped later.
        if (const auto u = mapping.u(static_cast<float>(std::uint64_t{rect.x} + i) + 0.5f)) {
          xs[i] = cell.source.x + *u * cell.source.w;
        }
      }
      for (std::uint32_t i = 0; i < rect.h; ++i) {
        if (const auto v = mapping.v(static_cast<float>(std::uint64_t{rect.y} + i) + 0.5f)) {
          ys[i] = cell.source.y + *v * cell.source.h;
        }
      }
      std::vector<BilinearAxis> x_axes(rect.w), y_axes(rect.h);
      for (std::uint32_t i = 0; i < rect.w; ++i) {
        if (xs[i]) x_axes[i] = bilinear_axis(*xs[i], region.x0, region.x1);
      }
      for (std::uint32_t j = 0; j < rect.h; ++j) {
        if (ys[j]) y_axes[j] = bilinear_axis(*ys[j], region.y0, region.y1);
      }
      if (integer_taps) {
        draw_opaque_bilinear(target, rect, image, xs, ys, x_axes, y_axes, region.x0, opacity);
        continue;
      }
      for (std::uint32_t j = 0; j < rect.h; ++j) {
        if (!ys[j]) continue;
        for (std::uint32_t i = 0; i < rect.w; ++i) {
          if (!xs[i]) continue;
          if (!converted) {
            const vesk_math::LinearRgba s = sample_image(image, region, false, *xs[i], *ys[j]);
            if (auto* p = target.at(rect.x + i, rect.y + j)) write_sample(p, s, opacity, op.tint);
            continue;
          }
          // The four taps of sample_texels, in its order, from the axes worked out per column and row.
          const BilinearAxis& ax = x_axes[i];
          const BilinearAxis& ay = y_axes[j];
          const float wx = ax.weight, wy = ay.weight;
          const std::array<std::pair<std::array<std::int32_t, 2>, float>, 4> taps{{
              {{ax.first, ay.first}, (1 - wx) * (1 - wy)},
              {{ax.second, ay.first}, wx * (1 - wy)},
              {{ax.first, ay.second}, (1 - wx) * wy},
              {{ax.second, ay.second}, wx * wy},
          }};
          vesk_math::LinearRgba s;
          for (const auto& [at, weight] : taps) {
            if (!(weight > 0.0f)) continue;
            add_weighted(s, (*converted)(at[0], at[1]), weight);
          }
          if (auto* p = target.at(rect.x + i, rect.y + j)) write_sample(p, s, opacity, op.tint);
        }
      }
      continue;
    }
    // Turned cells and nearest draws come here, where both source coordinates are worked out for
    // each pixel.
    for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
      for (std::uint64_t column = rect.x; column < rect.right(); ++column) {
        const auto uv = mapping.uv(static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f);
        if (!uv) continue;
        const float sx = cell.source.x + (*uv)[0] * cell.source.w, sy = cell.source.y + (*uv)[1] * cell.source.h;
        // The converted copy is made only for filtered draws, so passing false for `nearest`
        // agrees with the op.
        const vesk_math::LinearRgba s = converted ? sample_texels(*converted, region, false, sx, sy)
                                                  : sample_image(image, region, op.nearest != 0, sx, sy);
        if (auto* p = target.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row))) {
          write_sample(p, s, opacity, op.tint);
        }
      }
    }
  }
}

void draw_image_tri(const PixelTarget& target, std::optional<PixelRect> clip, const vesk_ui::PaintOp::ImageTri& op,
                    const CanvasImage& image) {
  const float opacity = clamp_unit(op.opacity);
  if (!(opacity > 0.0f) || !well_formed(image)) return;
  const float x0 = op.p0.x, y0 = op.p0.y, x1 = op.p1.x, y1 = op.p1.y, x2 = op.p2.x, y2 = op.p2.y;
  // Twice the triangle's signed area. The weights are divided by it, so the sign cancels and
  // either winding draws.
  const float den = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
  // A triangle with almost no area would make the weights blow up; NaN corners are dropped here
  // too.
  if (!(std::fabs(den) >= 1e-6f)) return;
  const float left = std::min({x0, x1, x2}), top = std::min({y0, y1, y2});
  const PixelRect rect = clip_rect(
      snap_rect(left, top, std::max({x0, x1, x2}) - left, std::max({y0, y1, y2}) - top, target.width, target.height),
      clip);
  const TexelRegion whole = texel_region(image.width, image.height,
                                         {0.0f, 0.0f, static_cast<float>(image.width), static_cast<float>(image.height)});
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    const float cy = static_cast<float>(row) + 0.5f;
    for (std::uint64_t column = rect.x; column < rect.right(); ++column) {
      const float cx = static_cast<float>(column) + 0.5f;
      // Barycentric weights of the pixel centre. For corners (0, 0), (4, 0) and (0, 4), den is 16
      // and the point (1, 1) gets 0.5, 0.25 and 0.25.
      const float w0 = ((y1 - y2) * (cx - x2) + (x2 - x1) * (cy - y2)) / den;
      const float w1 = ((y2 - y0) * (cx - x2) + (x0 - x2) * (cy - y2)) / den;
      const float w2 = 1.0f - w0 - w1;
      // The small negative allowance keeps a pixel centre lying on an edge when rounding puts its
      // weight just below zero.
      if (!(w0 >= -0.0001f && w1 >= -0.0001f && w2 >= -0.0001f)) continue;
      // Texture coordinates are in image pixels, not 0 to 1, as they go to the sampler unscaled.
      // Values outside the image are clamped to its border texels.
      const float u = w0 * op.uv0.x + w1 * op.uv1.x + w2 * op.uv2.x;
      const float v = w0 * op.uv0.y + w1 * op.uv1.y + w2 * op.uv2.y;
      if (auto* p = target.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row))) {
        write_sample(p, sample_image(image, whole, true, u, v), opacity, op.tint);
      }
    }
  }
}

}  // namespace vesk_paint::software
