#pragma once
// Conversions between the canvas's straight RGBA8 pixels and premultiplied floats, and the
// composite that draws one op under add, multiply or screen.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/math/colour.h"
#include "framework/paint/software/rasterizer.h"

namespace vesk_paint::software {

// Half away from zero, clamped to a byte (NaN gives 0), without a libm call: the whole part plus
// one when the remainder (exact in floats below 2^23) reaches a half, as std::round gives it.
inline std::uint32_t rounded_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  const auto whole = static_cast<std::uint32_t>(v);
  return whole + (v - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

// A premultiplied pixel on the byte scale (colour = byte x alpha / 255, alpha 0..255) back to a
// packed straight colour; alpha rounding to 0 gives transparent black.
// Inline: every composite of a layer, backdrop and scene calls it per pixel.
inline std::uint32_t unpremultiply_pack(float r, float g, float b, float a) {
  const std::uint32_t alpha = rounded_byte(a);
  if (alpha == 0) return 0;
  const float scale = 255.0f / a;
  return rounded_byte(r * scale) | (rounded_byte(g * scale) << 8) | (rounded_byte(b * scale) << 16) | (alpha << 24);
}

// byte / 255 for every byte, each the quotient the division gives.
inline constexpr std::array<float, 256> kByteUnits = [] {
  std::array<float, 256> units{};
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<float>(i) / 255.0f;
  return units;
}();

// The pixel as premultiplied floats on the unit scale (held in the maths library's four-channel
// record, which is only a container here: no linearisation happens).
// Inline: the per-pixel reads of layers and images call it for every tap.
inline vesk_math::LinearRgba premultiplied_unit(const std::uint8_t* pixel) {
  const float a = kByteUnits[pixel[3]];
  return {kByteUnits[pixel[0]] * a, kByteUnits[pixel[1]] * a, kByteUnits[pixel[2]] * a, a};
}

// The source (premultiplied, unit scale) composited onto one straight pixel under the mode, the
// result stored straight: blend_premultiplied and unpremultiply_pack, with source-over inline.
inline void composite_premultiplied(std::uint8_t* pixel, vesk_math::BlendMode mode, const vesk_math::LinearRgba& s) {
  const vesk_math::LinearRgba d = premultiplied_unit(pixel);
  vesk_math::LinearRgba out;
  if (mode == vesk_math::BlendMode::normal) {
    const float keep = 1.0f - s.a;
    const auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
    out = {unit(d.r * keep + s.r), unit(d.g * keep + s.g), unit(d.b * keep + s.b), unit(s.a + keep * d.a)};
  } else {
    out = vesk_math::blend_premultiplied(mode, s, d);
  }
  const std::uint32_t packed = unpremultiply_pack(out.r * 255.0f, out.g * 255.0f, out.b * 255.0f, out.a * 255.0f);
  std::memcpy(pixel, &packed, 4);
}

// v clamped to 0..1, NaN taken as 0.
inline float clamp_unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
// sum += v x weight on all four channels: one tap of a filtered read.
inline void add_weighted(vesk_math::LinearRgba& sum, const vesk_math::LinearRgba& v, float weight) {
  sum.r += v.r * weight;
  sum.g += v.g * weight;
  sum.b += v.b * weight;
  sum.a += v.a * weight;
}

#if defined(__SSE2__)
// The halves of composite_source_over, so a run of pixels can keep what repeats between them.
namespace source_over_detail {

// The straight texel as premultiplied unit floats, (r, g, b) x a and a, as premultiplied_unit gives them.
inline __m128 premultiplied_lanes(std::int32_t texel) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i widened = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(texel), zero), zero);
  // byte / 255 on every lane: the quotients kByteUnits holds.
  const __m128 units = _mm_div_ps(_mm_cvtepi32_ps(widened), _mm_set1_ps(255.0f));
  // a x 1 is a.
  const __m128 alpha_lanes = _mm_shuffle_ps(units, units, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 rgb_mask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 by = _mm_or_ps(_mm_and_ps(rgb_mask, alpha_lanes), _mm_andnot_ps(rgb_mask, _mm_set1_ps(1.0f)));
  return _mm_mul_ps(units, by);
}

// source over d, clamped to 0..1, on the byte scale.
inline __m128 over_scaled(__m128 d, __m128 source) {
  const __m128 keep = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(source, source, _MM_SHUFFLE(3, 3, 3, 3)));
  // d x keep + s on every channel: the alpha's s.a + keep x d.a is the same sum.
  const __m128 sum = _mm_add_ps(_mm_mul_ps(d, keep), source);
  const __m128 out = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  return _mm_mul_ps(out, _mm_set1_ps(255.0f));
}

inline float alpha_lane(__m128 scaled) { return _mm_cvtss_f32(_mm_shuffle_ps(scaled, scaled, _MM_SHUFFLE(3, 3, 3, 3))); }

}  // namespace source_over_detail

// rounded_byte on each lane (clamped to 0..255, NaN to 0, the whole part plus one from a half
// up), packed from the lowest lane up.
inline std::uint32_t rounded_bytes(__m128 v) {
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128i whole = _mm_cvttps_epi32(v);
  const __m128 up = _mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
  const __m128i bytes = _mm_sub_epi32(whole, _mm_castps_si128(up));  // the mask is -1 where it rounds up
  const __m128i packed16 = _mm_packs_epi32(bytes, bytes);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed16, packed16)));
}

namespace source_over_detail {

// The colour lanes times `unpremultiply` (255 / the alpha lane) rounded as rounded_byte rounds,
// stored straight under the rounded alpha.
inline void store_straight(std::uint8_t* pixel, __m128 scaled, float unpremultiply, std::uint32_t alpha) {
  const std::uint32_t packed = rounded_bytes(_mm_mul_ps(scaled, _mm_set1_ps(unpremultiply)));
  const std::uint32_t result = (packed & 0x00ffffffu) | (alpha << 24);
  std::memcpy(pixel, &result, 4);
}

}  // namespace source_over_detail

// composite_premultiplied under source-over with the four channels in one SSE2 register, the
// source's (r, g, b, a) from the lowest lane up: the same operations on each channel in the same
// order, so the same bytes.
inline void composite_source_over(std::uint8_t* pixel, __m128 source) {
  using namespace source_over_detail;
  std::int32_t texel;
  std::memcpy(&texel, pixel, 4);
  const __m128 scaled = over_scaled(premultiplied_lanes(texel), source);
  const float alpha_255 = alpha_lane(scaled);
  const std::uint32_t alpha = rounded_byte(alpha_255);
  if (alpha == 0) {
    std::memset(pixel, 0, 4);
    return;
  }
  store_straight(pixel, scaled, 255.0f / alpha_255, alpha);
}

// composite_source_over along a run of pixels, keeping the last destination's premultiplied form
// and the last alpha's unpremultiplying factor: a flat destination repeats the first and results
// over an opaque one repeat the second, so most pixels skip both divisions. The values kept are
// the ones the divisions would give again, so the bytes are composite_source_over's.
struct SourceOverRun {
  std::int32_t texel = 0;
  __m128 premultiplied = _mm_setzero_ps();  // of texel 0
  float alpha_255 = 255.0f, unpremultiply = 1.0f;

  void composite(std::uint8_t* pixel, __m128 source) {
    using namespace source_over_detail;
    std::int32_t under;
    std::memcpy(&under, pixel, 4);
    if (under != texel) {
      texel = under;
      premultiplied = premultiplied_lanes(under);
    }
    const __m128 scaled = over_scaled(premultiplied, source);
    const float a = alpha_lane(scaled);
    const std::uint32_t alpha = rounded_byte(a);
    if (alpha == 0) {
      std::memset(pixel, 0, 4);
      return;
    }
    if (a != alpha_255) {
      alpha_255 = a;
      unpremultiply = 255.0f / a;
    }
    store_straight(pixel, scaled, unpremultiply, alpha);
  }
};

// A premultiplied unit colour whose alpha (held to 0..1) is above 0, as straight bytes: each
// colour channel over alpha, held to 0..1, times 255, rounded as rounded_byte rounds. With SSE2
// the three divisions are one, each lane the same operations as the scalar form (a NaN quotient
// is held to 0 and gives 0 either way).
inline std::uint32_t straight_bytes(const vesk_math::LinearRgba& c, float alpha) {
  const __m128 quotient = _mm_div_ps(_mm_set_ps(alpha, c.b, c.g, c.r), _mm_set1_ps(alpha));
  const __m128 unit = _mm_min_ps(_mm_max_ps(quotient, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const std::uint32_t colour = rounded_bytes(_mm_mul_ps(unit, _mm_set1_ps(255.0f))) & 0x00ffffffu;
  return colour | (rounded_byte(alpha * 255.0f) << 24);
}

// A blurred layer's pixel (four 16-bit values, `unit_per_step` the unit value of one) composited so.
// The four values as unit-scale lanes.
inline __m128 steps_lanes(const std::int16_t* steps, float unit_per_step) {
  std::int64_t packed;
  std::memcpy(&packed, steps, 8);
  const __m128i widened = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_setzero_si128(), _mm_cvtsi64_si128(packed)), 16);
  return _mm_mul_ps(_mm_cvtepi32_ps(widened), _mm_set1_ps(unit_per_step));
}
inline void composite_source_over_steps(std::uint8_t* pixel, const std::int16_t* steps, float unit_per_step) {
  composite_source_over(pixel, steps_lanes(steps, unit_per_step));
}
#endif

// The same for a source in the maths library's record.
inline void composite_source_over(std::uint8_t* pixel, const vesk_math::LinearRgba& s) {
#if defined(__SSE2__)
  composite_source_over(pixel, _mm_set_ps(s.a, s.b, s.g, s.r));
#else
  composite_premultiplied(pixel, vesk_math::BlendMode::normal, s);
#endif
}

#if !defined(__SSE2__)
inline std::uint32_t straight_bytes(const vesk_math::LinearRgba& c, float alpha) {
  const auto channel = [&](float v) { return rounded_byte(std::clamp(v / alpha, 0.0f, 1.0f) * 255.0f); };
  return channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16) | (rounded_byte(alpha * 255.0f) << 24);
}
inline void composite_source_over_steps(std::uint8_t* pixel, const std::int16_t* steps, float unit_per_step) {
  const auto unit = [&](std::int16_t v) { return static_cast<float>(v) * unit_per_step; };
  composite_premultiplied(pixel, vesk_math::BlendMode::normal,
                          {unit(steps[0]), unit(steps[1]), unit(steps[2]), unit(steps[3])});
}
#endif

// Every pixel of `rect` whose scratch alpha is not 0 is blended onto the target by the mode and
// then zeroed in the scratch buffer, which ends fully transparent over the rectangle again.
void composite_blend_scratch(vesk_math::BlendMode mode, std::span<std::uint8_t> scratch, const PixelTarget& target,
                             PixelRect rect);

}  // namespace vesk_paint::software
