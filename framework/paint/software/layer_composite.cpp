#include "framework/paint/software/layer_composite.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk_paint::software {
namespace layer_composite_detail {

// The largest alpha value a blurred layer holds, 255 x 128.
constexpr std::int16_t kOpaqueSteps = 255 * 128;

#if defined(VESK_LAYER_COMPOSITE_AVX2)
// The destination pair as premultiplied unit floats, premultiplied_lanes on each pixel.
__attribute__((target("avx2"))) inline __m256 premultiplied_pair(std::uint64_t under) {
  const __m256i destination = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(under)));
  const __m256 units = _mm256_div_ps(_mm256_cvtepi32_ps(destination), _mm256_set1_ps(255.0f));
  const __m256 by = _mm256_blend_ps(_mm256_permute_ps(units, _MM_SHUFFLE(3, 3, 3, 3)), _mm256_set1_ps(1.0f), 0x88);
  return _mm256_mul_ps(units, by);
}

// Over an opaque destination the composite's alpha is a function of the source's alpha value
// alone: s.a + (1 - s.a) x 1, held to 0..1, times 255. The unpremultiplying factor 255 over it
// for every alpha value (every 16-bit pattern, indexed as unsigned, so no value needs a range
// check), each computed by the operations the composite does, for the unit the canvas's blurred
// layers use.
constexpr float kCanvasUnitPerStep = 1.0f / (kLayerBlurSteps * 255.0f);
const std::vector<float>& opaque_unpremultiply() {
  static const std::vector<float> table = [] {
    std::vector<float> factors(65536);
    for (std::size_t i = 0; i < factors.size(); ++i) {
      const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(i));
      const float source = static_cast<float>(static_cast<std::int32_t>(value)) * kCanvasUnitPerStep;
      const float keep = 1.0f - source;
      const float sum = 1.0f * keep + source;
      const float alpha_255 = std::min(std::max(sum, 0.0f), 1.0f) * 255.0f;
      factors[i] = 255.0f / alpha_255;
    }
    return factors;
  }();
  return table;
}

// Two pixels of SourceOverRun::composite: over_scaled of the premultiplied destination, the
// alpha rounded, the colour times 255 over the alpha rounded, clear where the alpha rounds to 0;
// the same operations on each lane in the same order. A pixel whose source alpha value is 0 keeps
// its destination. `under` and the result's low half are the two pixels' eight bytes; `loaded`
// holds `values`; `factors` is opaque_unpremultiply's table where it applies (else null).
__attribute__((target("avx2"))) inline __m128i source_over_two(std::uint64_t under, __m256 premultiplied,
                                                              const std::int16_t* values, __m128i loaded,
                                                              __m256 unit_per_step, const float* factors) {
  const __m256i steps = _mm256_cvtepi16_epi32(loaded);
  const __m256 source = _mm256_mul_ps(_mm256_cvtepi32_ps(steps), unit_per_step);
  const __m256 keep = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_permute_ps(source, _MM_SHUFFLE(3, 3, 3, 3)));
  const __m256 sum = _mm256_add_ps(_mm256_mul_ps(premultiplied, keep), source);
  const __m256 out = _mm256_min_ps(_mm256_max_ps(sum, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  const __m256 scaled = _mm256_mul_ps(out, _mm256_set1_ps(255.0f));
  const __m256 alpha_255 = _mm256_permute_ps(scaled, _MM_SHUFFLE(3, 3, 3, 3));
  constexpr std::uint64_t kAlphas = 0xff000000ff000000u;
  const auto factor = [&](int at) { return factors[static_cast<std::uint16_t>(values[at])]; };
  const __m256 unpremultiply = (under & kAlphas) == kAlphas && factors != nullptr
                                   ? _mm256_set_m128(_mm_set1_ps(factor(7)), _mm_set1_ps(factor(3)))
                                   : _mm256_div_ps(_mm256_set1_ps(255.0f), alpha_255);
  // The colour lanes and the alpha lane round alike, so one rounding takes both.
  __m256i result = rounded_lanes(_mm256_blend_ps(_mm256_mul_ps(scaled, unpremultiply), alpha_255, 0x88));
  const __m256i alpha = _mm256_shuffle_epi32(result, _MM_SHUFFLE(3, 3, 3, 3));
  result = _mm256_andnot_si256(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()), result);
  // (Where both pixels have a source, which is nearly everywhere the pair is not skipped, the
  // blend would keep the result as it is.)
  if (values[3] == 0 || values[7] == 0) {
    const __m256i no_source =
        _mm256_cmpeq_epi32(_mm256_shuffle_epi32(steps, _MM_SHUFFLE(3, 3, 3, 3)), _mm256_setzero_si256());
    const __m256i destination = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(under)));
    result = _mm256_blendv_epi8(result, destination, no_source);
  }
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(result, result), _mm256_setzero_si256());
  return _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
}

// BlurredSourceOver::row two pixels at a time; returns the pixels done (an odd last one is left).
// The kept values and result stay in vector registers: moving them to general ones and back for
// the comparison and the store cost more than the comparison itself.
__attribute__((target("avx2"))) std::uint32_t wide_row(BlurredSourceOver& state, std::uint8_t* p, const std::int16_t* v,
                                                       std::uint32_t count, float unit_per_step) {
  const __m256 unit = _mm256_set1_ps(unit_per_step);
  const float* factors = unit_per_step == kCanvasUnitPerStep ? opaque_unpremultiply().data() : nullptr;
  // The last destination pair's premultiplied form: a flat destination repeats it.
  std::uint64_t premultiplied_of = 0;
  __m256 premultiplied = _mm256_setzero_ps();
  bool have = state.have_pair;
  __m128i kept_values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.pair_values));
  std::uint64_t kept_under = state.pair_under;
  __m128i kept_result = _mm_cvtsi64_si128(static_cast<long long>(state.pair_result));
  std::uint32_t i = 0;
  for (; i + 2 <= count; i += 2, v += 8, p += 8) {
    if (v[3] == 0 && v[7] == 0) continue;
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    std::uint64_t under;
    std::memcpy(&under, p, 8);
    if (have && under == kept_under && _mm_movemask_epi8(_mm_cmpeq_epi8(values, kept_values)) == 0xffff) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), kept_result);
      continue;
    }
    if (under != premultiplied_of) {
      premultiplied_of = under;
      premultiplied = premultiplied_pair(under);
    }
    kept_result = source_over_two(under, premultiplied, v, values, unit, factors);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), kept_result);
    have = true;
    kept_values = values, kept_under = under;
  }
  state.have_pair = have;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.pair_values), kept_values);
  state.pair_under = kept_under;
  state.pair_result = static_cast<std::uint64_t>(_mm_cvtsi128_si64(kept_result));
  return i;
}

// store_blurred_row two pixels at a time: the values times 1/128 (the quotient by kLayerBlurSteps,
// exact for a power of two), the alpha rounded, 255 over the alpha, the colour times that
// rounded, clear where the alpha rounds to 0: unpremultiply_pack's operations on every lane.
// Returns the pixels done (an odd last one is left).
__attribute__((target("avx2"))) std::uint32_t wide_store_row(std::uint8_t* p, const std::int16_t* v,
                                                             std::uint32_t count) {
  static_assert(kLayerBlurSteps == 128.0f);
  std::uint32_t i = 0;
  for (; i + 2 <= count; i += 2, v += 8, p += 8) {
    // Both alphas under half a level round to 0, which stores transparent black: a clear stretch
    // of a backdrop needs no division.
    if (v[3] < kLayerBlurSteps / 2 && v[7] < kLayerBlurSteps / 2) {
      std::memset(p, 0, 8);
      continue;
    }
    const __m256i steps = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
    const __m256 channels = _mm256_mul_ps(_mm256_cvtepi32_ps(steps), _mm256_set1_ps(1.0f / 128.0f));
    const __m256 alpha_255 = _mm256_permute_ps(channels, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 colour = _mm256_mul_ps(channels, _mm256_div_ps(_mm256_set1_ps(255.0f), alpha_255));
    // The colour lanes and the alpha lane round alike, so one rounding takes both.
    __m256i result = rounded_lanes(_mm256_blend_ps(colour, alpha_255, 0x88));
    const __m256i alpha = _mm256_shuffle_epi32(result, _MM_SHUFFLE(3, 3, 3, 3));
    result = _mm256_andnot_si256(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()), result);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(result, result), _mm256_setzero_si256());
    const __m128i both = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), both);
  }
  return i;
}
#endif

// The one-pixel form of store_blurred_row.
void narrow_store_row(std::uint8_t* p, const std::int16_t* v, std::uint32_t count) {
  // An opaque blurred pixel's channels are its steps over kLayerBlurSteps rounded, which a table
  // of every step count gives without the division unpremultiply_pack does for any alpha.
  static const std::vector<std::uint8_t> opaque_bytes = [] {
    std::vector<std::uint8_t> table(kOpaqueSteps + 1);
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = static_cast<std::uint8_t>(rounded_byte(static_cast<float>(i) / kLayerBlurSteps));
    }
    return table;
  }();
  for (std::uint32_t i = 0; i < count; ++i, v += 4, p += 4) {
    // An alpha under half a level rounds to 0, which unpremultiply_pack gives as transparent black.
    if (v[3] < kLayerBlurSteps / 2) {
      std::memset(p, 0, 4);
      continue;
    }
    if (v[3] == kOpaqueSteps && v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && v[0] <= kOpaqueSteps && v[1] <= kOpaqueSteps &&
        v[2] <= kOpaqueSteps) {
      p[0] = opaque_bytes[static_cast<std::size_t>(v[0])];
      p[1] = opaque_bytes[static_cast<std::size_t>(v[1])];
      p[2] = opaque_bytes[static_cast<std::size_t>(v[2])];
      p[3] = 255;
      continue;
    }
    const std::uint32_t packed = unpremultiply_pack(v[0] / kLayerBlurSteps, v[1] / kLayerBlurSteps,
                                                    v[2] / kLayerBlurSteps, v[3] / kLayerBlurSteps);
    std::memcpy(p, &packed, 4);
  }
}

}  // namespace layer_composite_detail

void store_blurred_row(std::uint8_t* pixels, const std::int16_t* values, std::uint32_t count, LayerBlurLanes lanes) {
  std::uint32_t done = 0;
#if defined(VESK_LAYER_COMPOSITE_AVX2)
  if (lanes == LayerBlurLanes::widest && layer_blur_has_wide_lanes()) {
    done = layer_composite_detail::wide_store_row(pixels, values, count);
  }
#else
  (void)lanes;
#endif
  layer_composite_detail::narrow_store_row(pixels + std::size_t{done} * 4, values + std::size_t{done} * 4, count - done);
}

void blurred_source_over_rows(std::uint8_t* pixels, std::size_t stride, const LayerBlurImage& image, PixelRect rect,
                              float unit_per_step, BlurredSourceOver& over) {
  // Nothing to composite, and no bytes under it to compare with.
  if (rect.empty()) return;
  const std::size_t bytes = std::size_t{rect.w} * 4;
  const auto values_of = [&](std::uint64_t row) {
    return image.row_values(row - image.y0) + std::size_t{rect.x - image.x0} * 4;
  };
  // The destination bytes of the last row composited while the next shares its values.
  std::vector<std::uint8_t> under;
  const std::int16_t* shared = nullptr;
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    std::uint8_t* p = pixels + (row * stride + rect.x) * 4;
    const std::int16_t* v = values_of(row);
    if (v == shared && std::memcmp(p, under.data(), bytes) == 0) {
      std::memcpy(p, p - stride * 4, bytes);
      continue;
    }
    shared = row + 1 < rect.bottom() && values_of(row + 1) == v ? v : nullptr;
    if (shared != nullptr) under.assign(p, p + bytes);
    over.row(p, v, rect.w, unit_per_step);
  }
}

void BlurredSourceOver::row(std::uint8_t* pixels, const std::int16_t* values, std::uint32_t count, float unit_per_step) {
  std::uint32_t done = 0;
#if defined(VESK_LAYER_COMPOSITE_AVX2)
  if (lanes == LayerBlurLanes::widest && layer_blur_has_wide_lanes()) {
    done = layer_composite_detail::wide_row(*this, pixels, values, count, unit_per_step);
  }
#endif
  narrow_row(pixels + std::size_t{done} * 4, values + std::size_t{done} * 4, count - done, unit_per_step);
}

// What is kept between pixels is copied into locals, so that stays in registers rather than
// being reloaded after every pixel store.
void BlurredSourceOver::narrow_row(std::uint8_t* p, const std::int16_t* v, std::uint32_t count, float unit_per_step) {
  bool have = have_last;
  std::uint64_t kept_value = last_value;
  std::uint32_t kept_under = last_under, kept_result = last_result;
#if defined(__SSE2__)
  SourceOverRun run = over;
#endif
  for (std::uint32_t i = 0; i < count; ++i, v += 4, p += 4) {
    if (v[3] == 0) continue;
    std::uint64_t value;
    std::uint32_t under;
    std::memcpy(&value, v, 8);
    std::memcpy(&under, p, 4);
    if (have && value == kept_value && under == kept_under) {
      std::memcpy(p, &kept_result, 4);
      continue;
    }
#if defined(__SSE2__)
    run.composite(p, steps_lanes(v, unit_per_step));
#else
    composite_source_over_steps(p, v, unit_per_step);
#endif
    have = true;
    kept_value = value, kept_under = under;
    std::memcpy(&kept_result, p, 4);
  }
  have_last = have;
  last_value = kept_value, last_under = kept_under, last_result = kept_result;
#if defined(__SSE2__)
  over = run;
#endif
}

}  // namespace vesk_paint::software
