/*
 * Computes on the CPU, one pixel at a time, the colour a post stack shader is expected to write.
 * twin_resolve is a chain whose order matters: exposure, tone curve, vignette, sRGB encoding,
 * grain, then dither. The bloom and FXAA twins instead read a whole TwinImage through its bilinear
 * sample(), so they see the same blended texels as a linear sampler. Nothing here keeps state
 * between calls, so results depend on the arguments alone.
 */
#pragma once
// CPU twins of the post stack's shaders, written from the same rules: the sRGB transfer, the four
// tone curves, the grain hash, bilinear sampling with clamp-to-edge, the bloom prefilter and
// FXAA's edge walk. The GPU tests compare texel by texel against them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesk_render_testing {

using Rgb = std::array<float, 3>;
using Rgba = std::array<float, 4>;

// Values at or below the cut take the linear part, which also keeps a negative input out of the
// power. twin_resolve clamps to 0..1 before it calls this.
inline float twin_srgb_encode(float c) {
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
inline float twin_srgb_decode(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float twin_clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Takes exposed linear colour without negative channels and returns linear colour, since the
// encoding follows later in twin_resolve.
inline Rgb twin_tone(std::uint8_t curve, Rgb c) {
  Rgb out{};
  switch (curve) {
    case 1:
      for (int k = 0; k < 3; ++k) {
        const float x = c[k];
        // For x = 1 this is 2.54 / 3.16 = 0.804.
        out[k] = twin_clamp01(x * (2.51f * x + 0.03f) / (x * (2.43f * x + 0.59f) + 0.14f));
      }
      return out;
    case 2: {
      // The first index is the column, so each inner brace is one input channel's share in the
      // three outputs. The shares of one output sum to about 1 (0.842 + 0.078 + 0.079 for the
      // first), which keeps greys grey; a transposed read would tint them.
      const double inset[3][3] = {{0.842479062253094, 0.0423282422610123, 0.0423756549057051},
                                  {0.0784335999999992, 0.878468636469772, 0.0784336},
                                  {0.0792237451477643, 0.0791661274605434, 0.879142973793104}};
      const double outset[3][3] = {{1.19687900512017, -0.0528968517574562, -0.0529716355144438},
                                   {-0.0980208811401368, 1.15190312990417, -0.0980434501171241},
                                   {-0.0990297440797205, -0.0989611768448433, 1.15107367264116}};
      double v[3] = {0, 0, 0};
      for (int col = 0; col < 3; ++col) {
        // The floor of 1e-10 keeps the logarithm below finite for black.
        for (int row = 0; row < 3; ++row) v[row] += inset[col][row] * std::max(static_cast<double>(c[col]), 1e-10);
      }
      double p[3];
      for (int k = 0; k < 3; ++k) {
        double x = std::clamp(std::log2(v[k]), -12.47393, 4.026069);
        // Maps the 16.5 stops of the range to 0..1. For 0.18 the logarithm is -2.474, which gives
        // 10 / 16.5 = 0.606.
        x = (x + 12.47393) / (4.026069 + 12.47393);
        p[k] = 15.5 * std::pow(x, 6) - 40.14 * std::pow(x, 5) + 31.96 * std::pow(x, 4) - 6.868 * std::pow(x, 3) +
               0.4298 * x * x + 0.1191 * x - 0.00232;
      }
      double o[3] = {0, 0, 0};
      for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) o[row] += outset[col][row] * p[col];
      }
      // The polynomial and the matrix can go slightly below 0, where a power of 2.2 would be NaN.
      // The power brings the curve's display value back to linear.
      for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(std::pow(std::max(o[k], 0.0), 2.2));
      return out;
    }
    case 3: {
      const float x = std::min({c[0], c[1], c[2]});
      // Both branches meet at 0.08, where 0.08 - 6.25 * 0.0064 = 0.04, so the offset has no jump.
      const float offset = x < 0.08f ? x - 6.25f * x * x : 0.04f;
      for (int k = 0; k < 3; ++k) out[k] = c[k] - offset;
      const float peak = std::max({out[0], out[1], out[2]});
      if (peak < 0.76f) return out;
      const float d = 0.24f;
      // At a peak of 0.76 this gives 1 - 0.0576 / 0.24 = 0.76, so compression starts smoothly, and
      // it approaches 1 as the peak grows.
      const float new_peak = 1.0f - d * d / (peak + d - 0.76f);
      // The share by which a compressed colour moves towards grey at new_peak. For a peak of 1.96
      // and a new peak of 0.96 it is 1 - 1 / 1.15 = 0.13.
      const float g = 1.0f - 1.0f / (0.15f * (peak - new_peak) + 1.0f);
      for (int k = 0; k < 3; ++k) {
        const float scaled = out[k] * new_peak / peak;
        out[k] = scaled + (new_peak - scaled) * g;
      }
      return out;
    }
    default:
      for (int k = 0; k < 3; ++k) out[k] = twin_clamp01(c[k]);
      return out;
  }
}

// The unsigned products wrap on purpose, and the shader has to use the same constants for the
// noise to agree. The shift v >> 28 plus 4 lies between 4 and 19, so it never reaches the word
// size.
inline float twin_grain_noise(std::uint32_t px, std::uint32_t py, std::uint32_t seed) {
  std::uint32_t v = px * 1664525u + py * 1013904223u + seed * 747796405u;
  v = v * 747796405u + 2891336453u;
  const std::uint32_t w = ((v >> ((v >> 28u) + 4u)) ^ v) * 277803737u;
  return static_cast<float>((w >> 22u) ^ w) / 4294967296.0f;
}

// The resolve of one pixel with no lens, bloom, table or water: the encoded value with film grain
// and the display dither (what an ENCODE_SRGB target stores) of pixel (px, py) in a w × h target.
struct TwinLook {
  float vignette = 0;
  float grain = 0;
  std::uint32_t seed = 0;
  // The size is read only for the vignette, and it must then be the real target size.
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};
inline Rgb twin_resolve(std::uint8_t curve, Rgb hdr, float exposure, std::uint32_t px, std::uint32_t py,
                        const TwinLook& look = {}) {
  Rgb c{};
  for (int k = 0; k < 3; ++k) c[k] = std::max(hdr[k] * exposure, 0.0f);
  Rgb toned = twin_tone(curve, c);
  if (look.vignette > 0) {
    const float u = (px + 0.5f) / look.width - 0.5f, v = (py + 0.5f) / look.height - 0.5f;
    const float d = std::sqrt(u * u + v * v);
    const float t = std::clamp((d - 0.35f) / (0.95f - 0.35f), 0.0f, 1.0f);
    // For corner pixel (0,0) of 16 by 16, d is 0.663, t is 0.52 and the smoothstep 0.53, so full
    // vignette leaves a factor of 0.47.
    const float fade = 1 - t * t * (3 - 2 * t) * twin_clamp01(look.vignette);
    for (float& x : toned) x *= fade;
  }
  Rgb out{};
  for (int k = 0; k < 3; ++k) out[k] = twin_clamp01(twin_srgb_encode(twin_clamp01(toned[k])));
  if (look.grain > 0) {
    // Applied to the encoded value, so the grain is equally strong in dark and bright areas. A
    // grain of 0.4 shifts a channel by up to 0.2 either way.
    const float n = twin_grain_noise(px, py, look.seed) - 0.5f;
    for (float& x : out) x = twin_clamp01(x + n * twin_clamp01(look.grain));
  }
  // Always seed 0, so the dither is a fixed pattern per pixel, at most half an 8-bit step up or
  // down.
  const float dither = (twin_grain_noise(px, py, 0) - 0.5f) / 255.0f;
  for (float& x : out) x = twin_clamp01(x + dither);
  return out;
}

inline float twin_luminance(const Rgb& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

// A width × height image, row by row, sampled like a linear clamp-to-edge sampler.
struct TwinImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgba> texels;
  // Repeats the border texels for positions outside the image. Both sizes must be at least 1, and
  // texels must hold width * height entries.
  const Rgba& at(int x, int y) const {
    x = std::clamp(x, 0, static_cast<int>(width) - 1);
    y = std::clamp(y, 0, static_cast<int>(height) - 1);
    return texels[static_cast<std::size_t>(y) * width + x];
  }
  Rgba sample(float u, float v) const {
    // Texel centres lie at half positions: with width 8, u = 3.5 / 8 gives x = 3 and returns texel
    // 3 unmixed.
    const float x = u * width - 0.5f;
    const float y = v * height - 0.5f;
    // floor and not a plain cast: -0.25 has to give texel -1 with a fraction of 0.75, where a cast
    // would give 0 and a negative fraction.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0;
    const float fy = y - y0;
    Rgba out{};
    for (int k = 0; k < 4; ++k) {
      const float top = at(x0, y0)[k] * (1 - fx) + at(x0 + 1, y0)[k] * fx;
      const float bottom = at(x0, y0 + 1)[k] * (1 - fx) + at(x0 + 1, y0 + 1)[k] * fx;
      out[k] = top * (1 - fy) + bottom * fy;
    }
    return out;
  }
};

// The bloom prefilter at uv: the Karis-weighted 13-tap downsample, then the soft-knee threshold.
inline Rgb twin_bloom_prefilter(const TwinImage& src, float u, float v, float threshold, float knee,
                                bool karis = true) {
  const float tx = 1.0f / src.width;
  const float ty = 1.0f / src.height;
  const auto tap = [&](float dx, float dy) {
    const Rgba s = src.sample(u + dx * tx, v + dy * ty);
    return Rgb{s[0], s[1], s[2]};
  };
  const auto avg4 = [](Rgb a, Rgb b, Rgb c, Rgb d) {
    return Rgb{(a[0] + b[0] + c[0] + d[0]) / 4, (a[1] + b[1] + c[1] + d[1]) / 4, (a[2] + b[2] + c[2] + d[2]) / 4};
  };
  const Rgb a = tap(-2, -2), b = tap(0, -2), c = tap(2, -2), d = tap(-2, 0), e = tap(0, 0), f = tap(2, 0);
  const Rgb g = tap(-2, 2), h = tap(0, 2), i = tap(2, 2);
  const Rgb boxes[5] = {avg4(tap(-1, -1), tap(1, -1), tap(-1, 1), tap(1, 1)), avg4(a, b, d, e), avg4(b, c, e, f),
                        avg4(d, e, g, h), avg4(e, f, h, i)};
  const float shares[5] = {0.5f, 0.125f, 0.125f, 0.125f, 0.125f};
  Rgb sum{};
  float weights = 0;
  for (int n = 0; n < 5; ++n) {
    // A bright box counts for less: one with luminance 6.25 gets 0.5 / 7.25 = 0.069 instead of
    // 0.5. Dividing by the summed weights afterwards lets a flat image keep its colour.
    const float w = karis ? shares[n] / (1.0f + twin_luminance(boxes[n])) : shares[n];
    for (int k = 0; k < 3; ++k) sum[k] += boxes[n][k] * w;
    weights += w;
  }
  for (float& s : sum) s /= weights;
  const float k = std::max(knee, 1e-4f);
  const float brightness = std::max({sum[0], sum[1], sum[2]});
  float soft = std::clamp(brightness - threshold + k, 0.0f, 2 * k);
  // With threshold 1, knee 0.25 and brightness 1, the clamped value is 0.25 and the ramp gives
  // 0.0625 / 1.0001, so about 6% passes right at the threshold.
  soft = soft * soft / (4 * k + 1e-4f);
  const float w = std::max(soft, brightness - threshold) / std::max(brightness, 1e-4f);
  for (float& s : sum) s *= std::max(w, 0.0f);
  return sum;
}

struct TwinFxaa {
  Rgba colour{};
  bool edge = false;  // the contrast passed the threshold
  bool horizontal = false;
  int steps = 0;  // search steps taken after the first sample
};

inline float twin_fxaa_luma(const Rgba& c) { return std::sqrt(0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]); }

inline TwinFxaa twin_fxaa(const TwinImage& src, std::uint32_t px, std::uint32_t py) {
  const float tx = 1.0f / src.width, ty = 1.0f / src.height;
  const float u = (px + 0.5f) * tx, v = (py + 0.5f) * ty;
  const auto luma_at = [&](float x, float y) { return twin_fxaa_luma(src.sample(x, y)); };
  TwinFxaa out;
  const Rgba centre = src.sample(u, v);
  const float m = twin_fxaa_luma(centre);
  const float n = luma_at(u, v - ty), s = luma_at(u, v + ty), e = luma_at(u + tx, v), w = luma_at(u - tx, v);
  const float hi = std::max({m, n, s, e, w}), lo = std::min({m, n, s, e, w});
  const float contrast = hi - lo;
  out.colour = centre;
  // A pixel returned here keeps the centre colour, with horizontal false and steps 0.
  if (contrast < std::max(0.0312f, hi * 0.125f)) return out;
  out.edge = true;
  const float ne = luma_at(u + tx, v - ty), nw = luma_at(u - tx, v - ty), se = luma_at(u + tx, v + ty),
              sw = luma_at(u - tx, v + ty);
  const float average = (2 * (n + s + e + w) + ne + nw + se + sw) / 12;
  const float sub = std::clamp(std::fabs(average - m) / contrast, 0.0f, 1.0f);
  const float smooth = (3 - 2 * sub) * sub * sub;
  // Strength for lone pixels: a white dot on black differs fully from its surroundings and gets
  // the maximum of 0.75.
  const float subpixel = smooth * smooth * 0.75f;
  const float hz = 2 * std::fabs(n + s - 2 * m) + std::fabs(ne + se - 2 * e) + std::fabs(nw + sw - 2 * w);
  const float vt = 2 * std::fabs(e + w - 2 * m) + std::fabs(ne + nw - 2 * n) + std::fabs(se + sw - 2 * s);
  out.horizontal = hz >= vt;
  const float positive = out.horizontal ? s : e, negative = out.horizontal ? n : w;
  float step = out.horizontal ? ty : tx;
  float opposite = positive, gradient = std::fabs(positive - m);
  // Picks the side with the larger luma jump; on a tie the positive side stays.
  if (std::fabs(positive - m) < std::fabs(negative - m)) {
    step = -step;
    opposite = negative;
    gradient = std::fabs(negative - m);
  }
  const float ax = out.horizontal ? 0 : step, ay = out.horizontal ? step : 0;
  const float lx = out.horizontal ? tx : 0, ly = out.horizontal ? 0 : ty;
  // The walk runs on the border between the two rows or columns, so one sample blends both sides.
  // On a black and white edge that blend has luma 0.707 against an edge_luma of 0.5; the gap of
  // 0.207 is under the threshold of 0.25, so the search goes on.
  const float eu = u + ax * 0.5f, ev = v + ay * 0.5f;
  const float edge_luma = (m + opposite) * 0.5f, threshold = gradient * 0.25f;
  float pu = eu + lx, pv = ev + ly, qu = eu - lx, qv = ev - ly;
  float dp_l = luma_at(pu, pv) - edge_luma, dq_l = luma_at(qu, qv) - edge_luma;
  bool done_p = std::fabs(dp_l) >= threshold, done_q = std::fabs(dq_l) >= threshold;
  const float steps[10] = {1, 1, 1, 1, 1.5f, 2, 2, 2, 4, 8};
  for (int k = 0; k < 10; ++k) {
    if (done_p && done_q) break;
    out.steps = k + 1;
    if (!done_p) {
      pu += lx * steps[k];
      pv += ly * steps[k];
      dp_l = luma_at(pu, pv) - edge_luma;
      done_p = std::fabs(dp_l) >= threshold;
    }
    if (!done_q) {
      qu -= lx * steps[k];
      qv -= ly * steps[k];
      dq_l = luma_at(qu, qv) - edge_luma;
      done_q = std::fabs(dq_l) >= threshold;
    }
  }
  const float dp = out.horizontal ? pu - u : pv - v;
  const float dq = out.horizontal ? u - qu : v - qv;
  const float nearest = std::min(dp, dq);
  const bool end_positive = dp <= dq ? dp_l >= 0 : dq_l >= 0;
  // The shift grows towards the nearer end: distances of 2 and 6 texels give 0.5 - 2 / 8 = 0.25.
  // It is 0 if the luma at that end departs to the same side as the pixel itself.
  const float edge_blend = end_positive != (m - edge_luma >= 0) ? 0.5f - nearest / (dp + dq) : 0.0f;
  const float blend = std::max(edge_blend, subpixel);
  out.colour = src.sample(u + ax * blend, v + ay * blend);
  return out;
}

}  // namespace vesk_render_testing
