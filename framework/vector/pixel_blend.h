#pragma once
// The one source-over rule for straight-alpha RGBA8 pixels, inline so that every span loop of the
// painters runs it without a call. A colour at a coverage is prepared once (`SolidSource`) and
// then blended into as many pixels as it covers; over an opaque destination the alpha arithmetic
// is the same for every pixel, so it is done once too and only the three channel products remain.
// Every form gives the bytes the per-pixel formula gives.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/math/colour.h"

namespace vesk_vector {

// Rounded half away from zero, then clamped to 0..255 (NaN gives 0).
inline std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v + 0.5f);
}

inline float clamp_unit_interval(float v) { return std::clamp(v, 0.0f, 1.0f); }

inline constexpr float kInverseByte = 1.0f / 255.0f;

// A straight colour at a coverage, ready to be blended source-over into many pixels.
struct SolidSource {
  float alpha = 0.0f;     // the colour's alpha times the coverage, 0..1
  float keep = 1.0f;      // 1 - alpha: the share of the destination left
  float r = 0.0f, g = 0.0f, b = 0.0f;  // channels times alpha
  // Over an opaque destination: the kept share, the scale back to straight and the result alpha.
  float opaque_kept = 0.0f, opaque_scale = 0.0f;
  std::uint8_t opaque_alpha = 0;

  static SolidSource make(vesk_math::Srgba colour, float coverage) {
    SolidSource s;
    s.alpha = clamp_unit_interval(clamp_unit_interval(colour.a) * coverage);
    s.keep = 1.0f - s.alpha;
    s.r = clamp_unit_interval(colour.r) * s.alpha;
    s.g = clamp_unit_interval(colour.g) * s.alpha;
    s.b = clamp_unit_interval(colour.b) * s.alpha;
    const float e = 255 * kInverseByte;
    s.opaque_kept = e * s.keep;
    const float o = s.opaque_kept + s.alpha;
    s.opaque_scale = o > 0.0f ? 255.0f / o : 0.0f;
    s.opaque_alpha = to_byte(o * 255.0f);
    return s;
  }
  // Nothing to draw: NaN is not skipped, as the per-pixel rule never skipped it.
  bool skipped() const { return alpha <= 0.0f; }

  // The pixel `in` (its four bytes as they lie in memory, red first) with the colour over it. The
  // result is built in a register: span loops that compare it with the next pixels then need no
  // read-back of bytes just stored one at a time, which the processor cannot forward.
  std::uint32_t over_bytes(std::uint32_t in) const {
    const auto channel = [in](int at) { return static_cast<float>((in >> (8 * at)) & 0xffu); };
    const auto packed = [](std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3) {
      return std::uint32_t{c0} | std::uint32_t{c1} << 8 | std::uint32_t{c2} << 16 | std::uint32_t{c3} << 24;
    };
    if ((in >> 24) == 255) {
      return packed(to_byte((channel(0) * kInverseByte * opaque_kept + r) * opaque_scale),
                    to_byte((channel(1) * kInverseByte * opaque_kept + g) * opaque_scale),
                    to_byte((channel(2) * kInverseByte * opaque_kept + b) * opaque_scale), opaque_alpha);
    }
    const float e = channel(3) * kInverseByte;
    const float kept = e * keep;
    const float o = kept + alpha;
    if (o <= 0.0f) return in;
    // One division a pixel, not one a channel.
    const float scale = 255.0f / o;
    return packed(to_byte((channel(0) * kInverseByte * kept + r) * scale),
                  to_byte((channel(1) * kInverseByte * kept + g) * scale),
                  to_byte((channel(2) * kInverseByte * kept + b) * scale), to_byte(o * 255.0f));
  }

#if defined(__SSE2__)
  // over_bytes with the three colour channels in one register, each lane computing as the
  // one-channel form does (to_byte included: held to 0..255, NaN to 0, plus a half, truncated),
  // so the bytes are the same, without a branch per channel.
  std::uint32_t over_lanes(std::uint32_t in) const {
    float kept_share = opaque_kept, to_straight = opaque_scale;
    std::uint32_t alpha_byte = opaque_alpha;
    if ((in >> 24) != 255) {
      const float e = static_cast<float>(in >> 24) * kInverseByte;
      kept_share = e * keep;
      const float o = kept_share + alpha;
      if (o <= 0.0f) return in;
      to_straight = 255.0f / o;
      alpha_byte = to_byte(o * 255.0f);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i channels = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(in)), zero), zero);
    const __m128 units = _mm_mul_ps(_mm_cvtepi32_ps(channels), _mm_set1_ps(kInverseByte));
    const __m128 sum = _mm_add_ps(_mm_mul_ps(units, _mm_set1_ps(kept_share)), _mm_setr_ps(r, g, b, 0.0f));
    const __m128 v = _mm_mul_ps(sum, _mm_set1_ps(to_straight));
    const __m128 held = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(held, _mm_set1_ps(0.5f)));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, zero), zero);
    return (static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed)) & 0xffffffu) | alpha_byte << 24;
  }
#endif

  // The source-over of `in` in the faster of the two forms this build has: the lanes where SSE2
  // is there (every x86-64), the bytes elsewhere. Both give the same bytes.
  std::uint32_t over_value(std::uint32_t in) const {
#if defined(__SSE2__)
    return over_lanes(in);
#else
    return over_bytes(in);
#endif
  }

  void over(std::uint8_t* dst) const {
    std::uint32_t in;
    std::memcpy(&in, dst, 4);
    const std::uint32_t out = over_bytes(in);
    std::memcpy(dst, &out, 4);
  }

  void destination_out(std::uint8_t* dst) const { dst[3] = to_byte(dst[3] * kInverseByte * keep * 255.0f); }
};

// A packed straight colour (red in the low byte) as the float colour the blend takes.
inline vesk_math::Srgba unpack_rgba8(std::uint32_t packed) {
  return {static_cast<float>(packed & 0xffu) * kInverseByte, static_cast<float>((packed >> 8) & 0xffu) * kInverseByte,
          static_cast<float>((packed >> 16) & 0xffu) * kInverseByte, static_cast<float>(packed >> 24) * kInverseByte};
}

// From `pixels` on, the run of up to `count` pixels equal to `in` set to `out`: the result a
// blend gave the first of them, four pixels at a time. The number of pixels in the run.
inline std::size_t replace_equal_run(std::uint8_t* pixels, std::size_t count, std::uint32_t in, std::uint32_t out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i match = _mm_set1_epi32(static_cast<int>(in)), value = _mm_set1_epi32(static_cast<int>(out));
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(pixels + i * 4);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(at), match)) != 0xffff) break;
    _mm_storeu_si128(at, value);
  }
#endif
  for (; i < count; ++i) {
    std::uint32_t v;
    std::memcpy(&v, pixels + i * 4, 4);
    if (v != in) break;
    std::memcpy(pixels + i * 4, &out, 4);
  }
  return i;
}

// `count` pixels from `row` on, source-over one packed colour at full coverage: stored as is when
// opaque; otherwise blended, with a run of equal destination pixels taking the first one's result.
inline void source_over_span(std::uint8_t* row, std::size_t count, std::uint32_t packed) {
  if ((packed >> 24) == 255) {
    for (std::size_t i = 0; i < count; ++i) std::memcpy(row + i * 4, &packed, 4);
    return;
  }
  const SolidSource source = SolidSource::make(unpack_rgba8(packed), 1.0f);
  if (source.skipped()) return;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = row + i * 4;
    std::uint32_t in;
    std::memcpy(&in, p, 4);
    const std::uint32_t out = source.over_value(in);
    std::memcpy(p, &out, 4);
    i += replace_equal_run(p + 4, count - i - 1, in, out);
  }
}

}  // namespace vesk_vector
