#pragma once
// A blurred layer's rows composited source-over onto the target's straight RGBA8 pixels.
#include <cstdint>

#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/layer_blur.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VESK_LAYER_COMPOSITE_AVX2 1
#endif

namespace vesk_paint::software {

#if defined(VESK_LAYER_COMPOSITE_AVX2)
// rounded_bytes' rounding on eight lanes (clamped to 0..255, NaN to 0, the whole part plus one
// from a half up), as 32-bit lanes: the composites that take two pixels a register round with it.
// Only for code built for AVX2 (layer_blur_has_wide_lanes says where it may run).
// For every float from 0 to 255, v + 0.5 is either exact or rounded within the same whole number
// (where it crosses a power of two its whole part is that power either way), except for the
// float just below a half, whose sum rounds up to 1; truncating the sum is then the rounding,
// one step shorter in the composites' chains than comparing the fraction.
__attribute__((target("avx2"))) inline __m256i rounded_lanes(__m256 v) {
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  const __m256i whole = _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
  constexpr int kJustBelowHalf = 0x3effffff;
  const __m256i below_half = _mm256_cmpeq_epi32(_mm256_castps_si256(v), _mm256_set1_epi32(kJustBelowHalf));
  return _mm256_add_epi32(whole, below_half);  // the mask is -1 there
}
#endif

// composite_source_over_steps along rows, each pixel's four values `unit_per_step` apart on the
// unit scale; a pixel whose alpha value is 0 is left as it is. The layer is flat wherever its
// content was (a fill, a clear area far from any shape): pixels whose values and destination
// repeat the last ones take their result. With `widest` lanes, where the processor has AVX2, two
// pixels go through one register, every lane computing as the one-pixel form does, so the bytes
// are the same; `narrow` keeps the one-pixel form, so the two can be compared.
struct BlurredSourceOver {
  LayerBlurLanes lanes = LayerBlurLanes::widest;
  bool have_last = false;
  std::uint64_t last_value = 0;
  std::uint32_t last_under = 0, last_result = 0;
  bool have_pair = false;
  std::uint64_t pair_values[2] = {0, 0};
  std::uint64_t pair_under = 0, pair_result = 0;
#if defined(__SSE2__)
  SourceOverRun over;
#endif

  void row(std::uint8_t* pixels, const std::int16_t* values, std::uint32_t count, float unit_per_step);

 private:
  void narrow_row(std::uint8_t* pixels, const std::int16_t* values, std::uint32_t count, float unit_per_step);
};

// BlurredSourceOver::row along every row of `rect` (a rectangle of the target, within the
// image's) of `pixels`, `stride` pixels a row, from the image's values there. A row sharing the
// row above's values (LayerBlurImage::rows) over the bytes that row had takes its result, the
// composite being a function of the two alone.
void blurred_source_over_rows(std::uint8_t* pixels, std::size_t stride, const LayerBlurImage& image, PixelRect rect,
                              float unit_per_step, BlurredSourceOver& over);

// A blurred backdrop's values stored back as straight bytes along a row: each pixel's values over
// kLayerBlurSteps through unpremultiply_pack. With `widest` lanes, where the processor has AVX2,
// two pixels go through one register, every lane computing as the one-pixel form does.
void store_blurred_row(std::uint8_t* pixels, const std::int16_t* values, std::uint32_t count,
                       LayerBlurLanes lanes = LayerBlurLanes::widest);

}  // namespace vesk_paint::software
