#include "framework/paint/software/transition_composite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "framework/base/overloaded.h"
#include "framework/base/saturating.h"
#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/image_placement.h"
#include "framework/paint/software/layer_composite.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_paint::software {
namespace {


std::array<float, 2> direction_vector(std::uint8_t direction) {
  switch (direction) {
    case 1: return {1.0f, 0.0f};
    case 2: return {0.0f, -1.0f};
    case 3: return {0.0f, 1.0f};
    default: return {-1.0f, 0.0f};
  }
}

std::int32_t rounded(float v) { return vesk::saturating_cast<std::int32_t>(std::round(v)); }

// A placement that only moves its layer by whole pixels. There placed_sample's arithmetic is
// exact (centres, the region's centre and the offsets are all multiples of a half far below
// 2^21), so the sample point lands on a texel centre: its one tap of weight 1 is the texel itself.
struct DirectPlacement {
  bool exact = false;
  std::int64_t dx = 0, dy = 0;  // the texel read for pixel (x, y) is (x - dx, y - dy)
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;  // the region's bounds within the layer

  vesk_math::LinearRgba sample(std::span<const std::uint8_t> layer, std::uint32_t width,
                               const LayerPlacement& placement, std::uint64_t column, std::uint64_t row) const {
    const std::int64_t tx = static_cast<std::int64_t>(column) - dx, ty = static_cast<std::int64_t>(row) - dy;
    if (tx < left || ty < top || tx >= right || ty >= bottom) return {};
    const std::uint8_t* texel =
        layer.data() + (static_cast<std::size_t>(ty) * width + static_cast<std::size_t>(tx)) * 4;
    if (texel[3] == 0) return {};
    vesk_math::LinearRgba v = premultiplied_unit(texel);
    return {v.r * placement.dim, v.g * placement.dim, v.b * placement.dim, v.a};
  }
};

DirectPlacement direct_placement(const TransitionParams& p, const LayerPlacement& placement, std::uint32_t width,
                                 std::uint32_t height) {
  constexpr float kExactBelow = 0x1p20f;
  const auto whole = [&](float v) { return std::fabs(v) < kExactBelow && std::floor(v) == v; };
  const auto small = [&](std::int64_t v) { return v > -(1 << 20) && v < (1 << 20); };
  DirectPlacement d;
  d.exact = placement.scale == 1.0f && whole(placement.offset_x) && whole(placement.offset_y) && small(p.x0) &&
            small(p.x1) && small(p.y0) && small(p.y1) && width < (1u << 20) && height < (1u << 20);
  if (!d.exact) return d;
  d.dx = static_cast<std::int64_t>(placement.offset_x);
  d.dy = static_cast<std::int64_t>(placement.offset_y);
  d.left = std::max<std::int64_t>(p.x0, 0), d.top = std::max<std::int64_t>(p.y0, 0);
  d.right = std::min<std::int64_t>(p.x1, width), d.bottom = std::min<std::int64_t>(p.y1, height);
  return d;
}

// The part of the region either scene can show: a whole-pixel placement shows its drawn bounds
// moved by its offset, one that scales or moves by a fraction may sample anywhere in the region.
// A scene that drew nothing shows nothing.
PixelRect transition_reach(PixelRect region, const std::optional<DrawnBounds>& drawn_out, const DirectPlacement& out,
                           const std::optional<DrawnBounds>& drawn_in, const DirectPlacement& in) {
  std::optional<std::array<std::int64_t, 4>> reach;
  const auto add = [&](const std::optional<DrawnBounds>& drawn, const DirectPlacement& direct) {
    if (!drawn) return;
    std::array<std::int64_t, 4> r{region.x, region.y, static_cast<std::int64_t>(region.right()),
                                  static_cast<std::int64_t>(region.bottom())};
    if (direct.exact) {
      r = {(*drawn)[0] + direct.dx, (*drawn)[1] + direct.dy, (*drawn)[2] + direct.dx, (*drawn)[3] + direct.dy};
    }
    if (!reach) {
      reach = r;
    } else {
      reach = {std::min((*reach)[0], r[0]), std::min((*reach)[1], r[1]), std::max((*reach)[2], r[2]),
               std::max((*reach)[3], r[3])};
    }
  };
  add(drawn_out, out);
  add(drawn_in, in);
  if (!reach) return {};
  const std::int64_t left = std::max<std::int64_t>((*reach)[0], region.x);
  const std::int64_t top = std::max<std::int64_t>((*reach)[1], region.y);
  const std::int64_t right = std::min<std::int64_t>((*reach)[2], static_cast<std::int64_t>(region.right()));
  const std::int64_t bottom = std::min<std::int64_t>((*reach)[3], static_cast<std::int64_t>(region.bottom()));
  if (right <= left || bottom <= top) return {};
  return {static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(right - left),
          static_cast<std::uint32_t>(bottom - top)};
}

// One pixel of a directly read transition: the two texels as the placements sample them, the
// mode's composite, the alpha held to 0..1 and the straight bytes where it is above 0.
TransitionPixel direct_pixel(const TransitionParams& params, std::uint32_t word_out, std::uint32_t word_in, float m) {
  const auto sample = [](std::uint32_t word, const LayerPlacement& placement) -> vesk_math::LinearRgba {
    if ((word >> 24) == 0) return {};
    std::uint8_t texel[4];
    std::memcpy(texel, &word, 4);
    const vesk_math::LinearRgba v = premultiplied_unit(texel);
    return {v.r * placement.dim, v.g * placement.dim, v.b * placement.dim, v.a};
  };
  const vesk_math::LinearRgba out = sample(word_out, params.outgoing), in = sample(word_in, params.incoming);
  // Both scenes clear here (premultiplied, so every channel is 0): every mode gives clear.
  if (out.a == 0.0f && in.a == 0.0f) return {};
  const vesk_math::LinearRgba c = params.composite(out, in, m);
  const float alpha = std::clamp(c.a, 0.0f, 1.0f);
  if (!(alpha > 0.0f)) return {};
  return {straight_bytes(c, alpha), true};
}

#if defined(VESK_LAYER_COMPOSITE_AVX2)
// Two words' texels as direct_pixel samples them: byte / 255 (the quotients kByteUnits holds),
// the colour times the alpha, then times the dim.
__attribute__((target("avx2"))) inline __m256 transition_samples(std::uint32_t first, std::uint32_t second, float dim) {
  const __m256i bytes = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(
      (static_cast<std::uint64_t>(second) << 32) | first)));
  const __m256 units = _mm256_div_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(255.0f));
  const __m256 ones = _mm256_set1_ps(1.0f);
  const __m256 by = _mm256_blend_ps(_mm256_permute_ps(units, _MM_SHUFFLE(3, 3, 3, 3)), ones, 0x88);
  return _mm256_mul_ps(_mm256_mul_ps(units, by), _mm256_blend_ps(_mm256_set1_ps(dim), ones, 0x88));
}

// direct_pixel for the crossfade, two pixels in one register: out (1 - w) + in w on every
// channel, the alpha held to 0..1, each channel over it held to 0..1, times 255, rounded. A clear
// texel's word is 0, which samples as 0 on every lane as direct_pixel's clear sample does; where
// both are clear the alpha is 0 and nothing draws, as there.
__attribute__((target("avx2"))) std::array<TransitionPixel, 2> crossfade_two(const TransitionParams& params,
                                                                             std::array<std::uint32_t, 2> outgoing,
                                                                             std::array<std::uint32_t, 2> incoming) {
  const __m256 out = transition_samples(outgoing[0], outgoing[1], params.outgoing.dim);
  const __m256 in = transition_samples(incoming[0], incoming[1], params.incoming.dim);
  const float w = params.weight(0.0f);
  const __m256 c = _mm256_add_ps(_mm256_mul_ps(out, _mm256_set1_ps(1 - w)), _mm256_mul_ps(in, _mm256_set1_ps(w)));
  const __m256 alpha = _mm256_min_ps(_mm256_max_ps(_mm256_permute_ps(c, _MM_SHUFFLE(3, 3, 3, 3)), _mm256_setzero_ps()),
                                     _mm256_set1_ps(1.0f));
  const __m256 quotient = _mm256_div_ps(_mm256_blend_ps(c, alpha, 0x88), alpha);
  const __m256 unit = _mm256_min_ps(_mm256_max_ps(quotient, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  // The colour lanes and the alpha lane round alike, so one rounding takes both.
  const __m256i lanes = rounded_lanes(_mm256_mul_ps(_mm256_blend_ps(unit, alpha, 0x88), _mm256_set1_ps(255.0f)));
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(lanes, lanes), _mm256_setzero_si256());
  const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
  const auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
  alignas(32) float alphas[8];
  _mm256_store_ps(alphas, alpha);
  std::array<TransitionPixel, 2> pixels{};
  if (alphas[0] > 0.0f) pixels[0] = {first, true};
  if (alphas[4] > 0.0f) pixels[1] = {second, true};
  return pixels;
}
#endif

// One row of a direct read's texel words for the columns x0 .. x0 + count of `row`, as
// composite_transition's per-pixel read gives them: 0 outside the region's bounds and where the
// alpha is 0.
void direct_texel_row(std::span<const std::uint8_t> layer, std::uint32_t width, const DirectPlacement& direct,
                      std::uint64_t x0, std::uint64_t row, std::uint32_t* words, std::size_t count) {
  const std::int64_t ty = static_cast<std::int64_t>(row) - direct.dy;
  const std::int64_t first_tx = static_cast<std::int64_t>(x0) - direct.dx;
  const std::int64_t from = std::max(first_tx, direct.left), to = std::min(first_tx + static_cast<std::int64_t>(count), direct.right);
  if (ty < direct.top || ty >= direct.bottom || to <= from) {
    std::fill(words, words + count, 0u);
    return;
  }
  std::fill(words, words + (from - first_tx), 0u);
  std::fill(words + (to - first_tx), words + count, 0u);
  const std::uint8_t* texels = layer.data() + (static_cast<std::size_t>(ty) * width + static_cast<std::size_t>(from)) * 4;
  std::uint32_t* into = words + (from - first_tx);
  for (std::int64_t i = 0; i < to - from; ++i) {
    std::uint32_t word;
    std::memcpy(&word, texels + 4 * i, 4);
    into[i] = (word >> 24) == 0 ? 0u : word;
  }
}

// A translucent pixel's blend kept for reuse: what was written over what, and where.
struct KeptBlend {
  std::uint32_t packed = 0, under = 0, result = 0;
  const std::uint8_t* at = nullptr;  // the pixel first blended; null while unused
  bool known = false;                // whether `result` holds its bytes yet
};
constexpr int kKeptBlendBits = 10;

// One pixel's crossfade kept for reuse: its two texel words and what they give.
struct KeptCrossfade {
  std::uint32_t out = 0, in = 0;
  TransitionPixel pixel;
};
constexpr int kKeptCrossfadeBits = 12;

// composite_transition's crossfade where both placements read texels directly and the registers
// hold two pixels: each row's texel words gathered once, then pixels taken two at a time. A
// pixel's result is a function of its two texels (and, translucent, of the pixel under it), so
// pairs where both scenes are clear are skipped, a pair repeating the last pair's texels takes
// its results, and a translucent result over a pixel value it was blended over before takes that
// blend.
void crossfade_direct_rows(const TransitionParams& params, const PixelTarget& target, PixelRect rect,
                           std::uint32_t width, std::span<const std::uint8_t> outgoing, const DirectPlacement& direct_out,
                           std::span<const std::uint8_t> incoming, const DirectPlacement& direct_in) {
  const std::size_t count = rect.w;
  std::vector<std::uint32_t> words_out(count + 1), words_in(count + 1);
  bool have_pair = false;
  std::uint64_t pair_out = 0, pair_in = 0;
  std::array<TransitionPixel, 2> pair_pixels{};
  // The translucent results met, over the pixel values they met, by a hash of the two: a shadow
  // or an edge repeats a few hundred of them over and over.
  std::vector<KeptBlend> blends(std::size_t{1} << kKeptBlendBits);
  // The pixels computed, by a hash of their two texels: a pixel's crossfade is a function of them
  // alone, and shadows and soft edges repeat theirs card after card. A slot never written holds
  // two clear texels, which draw nothing, as that slot says.
  std::vector<KeptCrossfade> crossfades(std::size_t{1} << kKeptCrossfadeBits);
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    std::uint8_t* line = target.at(rect.x, static_cast<std::uint32_t>(row));
    if (line == nullptr || target.at(static_cast<std::uint32_t>(rect.right() - 1), static_cast<std::uint32_t>(row)) == nullptr) {
      continue;
    }
    direct_texel_row(outgoing, width, direct_out, rect.x, row, words_out.data(), count);
    direct_texel_row(incoming, width, direct_in, rect.x, row, words_in.data(), count);
    // The word past the end is 0, so an odd last pixel pairs with a clear one, which draws nothing.
    words_out[count] = 0, words_in[count] = 0;
    for (std::size_t i = 0; i < count; i += 2) {
      std::uint64_t out, in;
      std::memcpy(&out, words_out.data() + i, 8);
      std::memcpy(&in, words_in.data() + i, 8);
      if (out == 0 && in == 0) continue;
      if (!have_pair || out != pair_out || in != pair_in) {
        const std::array<std::uint32_t, 2> outs{static_cast<std::uint32_t>(out), static_cast<std::uint32_t>(out >> 32)};
        const std::array<std::uint32_t, 2> ins{static_cast<std::uint32_t>(in), static_cast<std::uint32_t>(in >> 32)};
        KeptCrossfade* kept[2];
        for (int k = 0; k < 2; ++k) {
          kept[k] = &crossfades[((outs[k] * 0x9e3779b1u) ^ (ins[k] * 0x85ebca6bu)) * 0xc2b2ae35u >> (32 - kKeptCrossfadeBits)];
        }
        if (kept[0]->out == outs[0] && kept[0]->in == ins[0] && kept[1]->out == outs[1] && kept[1]->in == ins[1]) {
          pair_pixels = {kept[0]->pixel, kept[1]->pixel};
        } else {
          pair_pixels = crossfade_texel_pairs(params, outs, ins);
          // The second slot last: where both pixels hash alike, it holds the second's result.
          for (int k = 0; k < 2; ++k) *kept[k] = {outs[k], ins[k], pair_pixels[k]};
        }
        have_pair = true, pair_out = out, pair_in = in;
      }
      for (std::size_t k = 0; k < 2 && i + k < count; ++k) {
        const TransitionPixel& pixel = pair_pixels[k];
        if (!pixel.drawn) continue;
        std::uint8_t* p = line + (i + k) * 4;
        if ((pixel.packed >> 24) == 255) {
          std::memcpy(p, &pixel.packed, 4);
          continue;
        }
        std::uint32_t under;
        std::memcpy(&under, p, 4);
        KeptBlend& kept = blends[((pixel.packed ^ (under * 0x9e3779b1u)) * 0x85ebca6bu) >> (32 - kKeptBlendBits)];
        if (kept.at == nullptr || pixel.packed != kept.packed || under != kept.under) {
          write_pixel(p, pixel.packed);
          kept = {pixel.packed, under, 0, p, false};
          continue;
        }
        // A blend's bytes are read back once, when a pixel first repeats it: write_pixel stores
        // byte by byte, and a word read straight after waits for those stores to land. Every
        // pixel is written once, so the first one blended still holds them.
        if (!kept.known) std::memcpy(&kept.result, kept.at, 4), kept.known = true;
        std::memcpy(p, &kept.result, 4);
      }
    }
  }
}

}  // namespace

TransitionParams TransitionParams::from_op(const vesk_ui::TransitionOp& op) {
  TransitionParams p;
  p.progress = clamp_unit(op.progress);
  p.x0 = rounded(op.x);
  p.y0 = rounded(op.y);
  p.x1 = rounded(op.x + (op.w > 0.0f ? op.w : 0.0f));
  p.y1 = rounded(op.y + (op.h > 0.0f ? op.h : 0.0f));
  const float w = std::max(op.w, 1.0f), h = std::max(op.h, 1.0f);
  const auto soft = [&](float given) { p.softness = ramp_softness(given); };
  std::visit(vesk::Overloaded{
                 [&](const vesk_ui::TransitionMode::Crossfade&) { p.mode = 0; },
                 [&](const vesk_ui::TransitionMode::Wipe& m) {
                   p.mode = 1;
                   soft(m.softness);
                   static constexpr std::array<std::array<float, 3>, 4> ramps{
                       {{1, 0, 0}, {-1, 0, 1}, {0, 1, 0}, {0, -1, 1}}};
                   const auto& r = ramps[m.direction < 4 ? m.direction : 0];
                   p.ramp_a = r[0], p.ramp_b = r[1], p.ramp_c = r[2];
                 },
                 [&](const vesk_ui::TransitionMode::Iris& m) {
                   p.mode = 2;
                   soft(m.softness);
                   p.iris_x = op.x + w * m.center[0];
                   p.iris_y = op.y + h * m.center[1];
                   float radius = 1.0f;
                   for (const auto& [cx, cy] : std::array<std::array<float, 2>, 4>{
                            {{op.x, op.y}, {op.x + w, op.y}, {op.x, op.y + h}, {op.x + w, op.y + h}}}) {
                     radius = std::max(radius, std::hypot(cx - p.iris_x, cy - p.iris_y));
                   }
                   p.iris_radius = radius;
                 },
                 [&](const vesk_ui::TransitionMode::MaskWipe& m) {
                   p.mode = 3;
                   soft(m.softness);
                   p.mask = m.mask;
                 },
                 [&](const vesk_ui::TransitionMode::Push& m) {
                   p.mode = 4;
                   const float g = clamp_unit(m.recede) * p.progress;
                   p.outgoing.scale = 1.0f - 0.1f * g;
                   p.outgoing.dim = 1.0f - 0.5f * g;
                   const auto [dx, dy] = direction_vector(m.direction);
                   p.incoming.offset_x = w * dx * (1.0f - p.progress);
                   p.incoming.offset_y = h * dy * (1.0f - p.progress);
                 },
                 [&](const vesk_ui::TransitionMode::Pop& m) {
                   p.mode = 5;
                   const auto [dx, dy] = direction_vector(m.direction);
                   p.outgoing.offset_x = w * dx * p.progress;
                   p.outgoing.offset_y = h * dy * p.progress;
                   const float k = clamp_unit(1.0f - p.progress) * clamp_unit(m.recede);
                   p.incoming.scale = 1.0f - 0.1f * k;
                   p.incoming.dim = 1.0f - 0.5f * k;
                 },
             },
             op.mode.value);
  return p;
}

float mask_luminance(const CanvasImage& mask, float u, float v) {
  const float fx = u * static_cast<float>(mask.width) - 0.5f, fy = v * static_cast<float>(mask.height) - 0.5f;
  const float ix = std::floor(fx), iy = std::floor(fy);
  const float wx = fx - ix, wy = fy - iy;
  const auto luminance = [&](float tx, float ty) {
    const auto x = static_cast<std::size_t>(std::clamp(vesk::saturating_cast<std::int64_t>(tx), std::int64_t{0},
                                                       std::int64_t{mask.width} - 1));
    const auto y = static_cast<std::size_t>(std::clamp(vesk::saturating_cast<std::int64_t>(ty), std::int64_t{0},
                                                       std::int64_t{mask.height} - 1));
    const std::uint8_t* p = mask.pixels.data() + (y * mask.width + x) * 4;
    return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
  };
  return luminance(ix, iy) * (1 - wx) * (1 - wy) + luminance(ix + 1, iy) * wx * (1 - wy) +
         luminance(ix, iy + 1) * (1 - wx) * wy + luminance(ix + 1, iy + 1) * wx * wy;
}

float TransitionParams::key(float x, float y, const CanvasImage* mask_image) const {
  const float u = (x - static_cast<float>(x0)) / static_cast<float>(std::max(x1 - x0, 1));
  const float v = (y - static_cast<float>(y0)) / static_cast<float>(std::max(y1 - y0, 1));
  switch (mode) {
    case 1: return ramp_a * u + ramp_b * v + ramp_c;
    case 2: return std::hypot(x - iris_x, y - iris_y) / std::max(iris_radius, 1.0f);
    case 3: return mask_image != nullptr ? mask_luminance(*mask_image, u, v) : 0.0f;
    default: return 0.0f;
  }
}

float ramp_softness(float given) { return given > 0x1p-10f ? given : 0x1p-10f; }

float TransitionParams::weight(float m) const {
  if (mode == 0) return progress;
  // The fields are public: a softness set by hand is held as one made from an op is.
  const float s = ramp_softness(softness);
  return std::clamp((progress * (1.0f + s) - m) / s, 0.0f, 1.0f);
}

vesk_math::LinearRgba TransitionParams::composite(const vesk_math::LinearRgba& out, const vesk_math::LinearRgba& in,
                                                  float m) const {
  const auto over = [](const vesk_math::LinearRgba& top, const vesk_math::LinearRgba& under) {
    const float k = 1.0f - top.a;
    return vesk_math::LinearRgba{top.r + under.r * k, top.g + under.g * k, top.b + under.b * k, top.a + under.a * k};
  };
  if (mode == 4) return over(in, out);
  if (mode == 5) return over(out, in);
  const float w = weight(m);
  return {out.r * (1 - w) + in.r * w, out.g * (1 - w) + in.g * w, out.b * (1 - w) + in.b * w,
          out.a * (1 - w) + in.a * w};
}

vesk_math::LinearRgba TransitionParams::placed_sample(std::span<const std::uint8_t> layer, std::uint32_t width,
                                                      std::uint32_t height, const LayerPlacement& placement, float x,
                                                      float y) const {
  const float cx = static_cast<float>(x0 + x1) / 2.0f, cy = static_cast<float>(y0 + y1) / 2.0f;
  const float s = std::max(placement.scale, 1e-4f);
  const float px = cx + (x - cx - placement.offset_x) / s - 0.5f;
  const float py = cy + (y - cy - placement.offset_y) / s - 0.5f;
  if (!std::isfinite(px) || !std::isfinite(py)) return {};
  const float fx = std::floor(px), fy = std::floor(py);
  const float wx = px - fx, wy = py - fy;
  const std::int64_t ix = vesk::saturating_cast<std::int64_t>(fx), iy = vesk::saturating_cast<std::int64_t>(fy);
  const std::int64_t left = std::max<std::int64_t>(x0, 0), top = std::max<std::int64_t>(y0, 0);
  const std::int64_t right = std::min<std::int64_t>(x1, width), bottom = std::min<std::int64_t>(y1, height);
  vesk_math::LinearRgba sum;
  const auto tap = [&](std::int64_t tx, std::int64_t ty, float weight) {
    if (!(weight > 0.0f) || tx < left || ty < top || tx >= right || ty >= bottom) return;
    const std::uint8_t* texel = layer.data() + (static_cast<std::size_t>(ty) * width + static_cast<std::size_t>(tx)) * 4;
    if (texel[3] != 0) add_weighted(sum, premultiplied_unit(texel), weight);
  };
  tap(ix, iy, (1 - wx) * (1 - wy));
  tap(ix + 1, iy, wx * (1 - wy));
  tap(ix, iy + 1, (1 - wx) * wy);
  tap(ix + 1, iy + 1, wx * wy);
  sum.r *= placement.dim;
  sum.g *= placement.dim;
  sum.b *= placement.dim;
  return sum;
}

std::array<TransitionPixel, 2> crossfade_texel_pairs(const TransitionParams& params,
                                                     std::array<std::uint32_t, 2> outgoing,
                                                     std::array<std::uint32_t, 2> incoming, bool wide) {
#if defined(VESK_LAYER_COMPOSITE_AVX2)
  if (wide && layer_blur_has_wide_lanes()) return crossfade_two(params, outgoing, incoming);
#else
  (void)wide;
#endif
  return {direct_pixel(params, outgoing[0], incoming[0], 0.0f), direct_pixel(params, outgoing[1], incoming[1], 0.0f)};
}

bool crossfade_has_wide_lanes() {
#if defined(VESK_LAYER_COMPOSITE_AVX2)
  return layer_blur_has_wide_lanes();
#else
  return false;
#endif
}

NestedScene SoftwareCanvas::render_nested(std::span<const vesk_ui::PaintOp> ops) {
  // Pooled buffers are fully transparent, so one of the target's length serves as the fresh buffer.
  std::vector<std::uint8_t> outer;
  if (!buffer_pool.empty() && buffer_pool.back().size() == pixels.size()) {
    outer = std::move(buffer_pool.back());
    buffer_pool.pop_back();
  } else {
    outer.assign(pixels.size(), 0);
  }
  std::swap(pixels, outer);
  std::vector<PixelRect> outer_clips = std::move(clip_stack);
  std::vector<SoftClip> outer_soft_clips = std::move(soft_clips);
  std::vector<vesk_math::BlendMode> outer_blends = std::move(blend_stack);
  clip_stack.clear();
  soft_clips.clear();
  blend_stack.clear();
  // The open layers stay (the nested list draws through them as any list does), but their bases
  // count from the outer stacks; with the stacks empty here they would hide the nested clips and
  // blend modes, and the nested pops would lower them for good.
  std::vector<std::pair<std::size_t, std::size_t>> bases;
  for (CanvasLayer& layer : layers) {
    bases.emplace_back(std::exchange(layer.clip_base, 0), std::exchange(layer.blend_base, 0));
  }
  const std::size_t outer_floor = std::exchange(layer_floor, layers.size());
  scene_drawn.emplace_back();
  run_list(ops);
  const std::optional<DrawnBounds> drawn = scene_drawn.back();
  scene_drawn.pop_back();
  layer_floor = outer_floor;
  for (std::size_t i = 0; i < bases.size() && i < layers.size(); ++i) {
    layers[i].clip_base = bases[i].first;
    layers[i].blend_base = bases[i].second;
  }
  clip_stack = std::move(outer_clips);
  soft_clips = std::move(outer_soft_clips);
  blend_stack = std::move(outer_blends);
  std::swap(pixels, outer);
  return {std::move(outer), drawn};
}

void SoftwareCanvas::draw_transition(const vesk_ui::TransitionOp& op) {
  NestedScene outgoing = render_nested(op.outgoing);
  NestedScene incoming = render_nested(op.incoming);
  composite_transition(op, outgoing, incoming);
  // Both scene buffers go back to the pool transparent, for the next transition or layer: only
  // what each scene drew needs clearing.
  for (NestedScene* scene : {&outgoing, &incoming}) {
    if (scene->drawn) clear_drawn(scene->pixels, width, *scene->drawn);
    buffer_pool.push_back(std::move(scene->pixels));
  }
}

void SoftwareCanvas::composite_transition(const vesk_ui::TransitionOp& op, const NestedScene& outgoing_scene,
                                          const NestedScene& incoming_scene) {
  const std::span<const std::uint8_t> outgoing = outgoing_scene.pixels, incoming = incoming_scene.pixels;
  const TransitionParams params = TransitionParams::from_op(op);
  const CanvasImage* mask = nullptr;
  if (params.mode == 3) {
    const auto found = images.find(params.mask);
    // An image whose bytes do not match its size cannot be read; it counts as missing.
    if (found != images.end() && well_formed(found->second)) mask = &found->second;
  }
  const auto limited = [](std::int32_t v, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, size));
  };
  const std::uint32_t x0 = limited(params.x0, width), y0 = limited(params.y0, height);
  const std::uint32_t x1 = limited(params.x1, width), y1 = limited(params.y1, height);
  if (x1 <= x0 || y1 <= y0) return;
  const PixelRect region = clip_rect({x0, y0, x1 - x0, y1 - y0}, effective_clip());
  const PixelTarget t = target();
  const bool uses_key = params.mode >= 1 && params.mode <= 3;
  const DirectPlacement direct_out = direct_placement(params, params.outgoing, width, height);
  const DirectPlacement direct_in = direct_placement(params, params.incoming, width, height);
  const PixelRect rect = transition_reach(region, outgoing_scene.drawn, direct_out, incoming_scene.drawn, direct_in);
  if (rect.empty()) return;
  // Where both placements read texels directly and no key steers the mix, a pixel's result is a
  // function of its two texels alone: runs of the same pair (flat fills, clear areas) reuse the
  // last pair's bytes, and a translucent result over the same pixel value its last blend.
  const bool by_texels = direct_out.exact && direct_in.exact && !uses_key;
  const auto texel_word = [&](std::span<const std::uint8_t> layer, const DirectPlacement& direct, std::uint64_t column,
                              std::uint64_t row) -> std::uint32_t {
    const std::int64_t tx = static_cast<std::int64_t>(column) - direct.dx, ty = static_cast<std::int64_t>(row) - direct.dy;
    if (tx < direct.left || ty < direct.top || tx >= direct.right || ty >= direct.bottom) return 0;
    std::uint32_t word;
    std::memcpy(&word, layer.data() + (static_cast<std::size_t>(ty) * width + static_cast<std::size_t>(tx)) * 4, 4);
    // A texel of alpha 0 samples as clear whatever its colour bytes.
    return (word >> 24) == 0 ? 0 : word;
  };
  // Whether the four texels a direct placement reads for pixels column .. column + 3 are all
  // clear; false when it cannot tell at once (the four straddle the region's edge).
  const auto clear_four = [&](std::span<const std::uint8_t> layer, const DirectPlacement& direct, std::uint64_t column,
                              std::uint64_t row) {
    const std::int64_t tx = static_cast<std::int64_t>(column) - direct.dx, ty = static_cast<std::int64_t>(row) - direct.dy;
    if (ty < direct.top || ty >= direct.bottom || tx + 4 <= direct.left || tx >= direct.right) return true;
    if (tx < direct.left || tx + 4 > direct.right) return false;
    std::uint64_t first, second;
    const std::uint8_t* texels = layer.data() + (static_cast<std::size_t>(ty) * width + static_cast<std::size_t>(tx)) * 4;
    std::memcpy(&first, texels, 8);
    std::memcpy(&second, texels + 8, 8);
    return ((first | second) & 0xff000000ff000000u) == 0;
  };
  const bool both_direct = direct_out.exact && direct_in.exact;
  // Where the registers hold two pixels, a crossfade of direct reads computes pixels in pairs.
  if (by_texels && params.mode == 0 && crossfade_has_wide_lanes()) {
    crossfade_direct_rows(params, t, rect, width, outgoing, direct_out, incoming, direct_in);
    return;
  }
  bool have_pair = false;
  std::uint32_t pair_out = 0, pair_in = 0, pair_packed = 0;
  bool pair_drawn = false;
  bool have_blend = false;
  std::uint32_t blend_packed = 0, blend_under = 0;
  // The pixel the last blend wrote, read back only when a later pixel repeats it: write_pixel
  // stores byte by byte, and a word read straight after waits for those stores to land.
  const std::uint8_t* blend_result = nullptr;
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    const float cy = static_cast<float>(row) + 0.5f;
    for (std::uint64_t column = rect.x; column < rect.right(); ++column) {
      // Pixels whose texels are clear in both scenes draw nothing (in every mode), four at a time;
      // a filtered read also sees its neighbours, so only direct reads skip.
      while (both_direct && column + 4 <= rect.right() && clear_four(outgoing, direct_out, column, row) &&
             clear_four(incoming, direct_in, column, row)) {
        column += 4;
      }
      if (column >= rect.right()) break;
      const float cx = static_cast<float>(column) + 0.5f;
      std::uint32_t packed = 0;
      std::uint32_t word_out = 0, word_in = 0;
      if (by_texels) {
        word_out = texel_word(outgoing, direct_out, column, row);
        word_in = texel_word(incoming, direct_in, column, row);
      }
      if (by_texels && have_pair && word_out == pair_out && word_in == pair_in) {
        if (!pair_drawn) continue;
        packed = pair_packed;
      } else {
        bool drawn = false;
        {
          const auto sample = [&](std::span<const std::uint8_t> layer, const LayerPlacement& placement,
                                  const DirectPlacement& direct) {
            if (direct.exact) return direct.sample(layer, width, placement, column, row);
            return params.placed_sample(layer, width, height, placement, cx, cy);
          };
          const vesk_math::LinearRgba out = sample(outgoing, params.outgoing, direct_out);
          const vesk_math::LinearRgba in = sample(incoming, params.incoming, direct_in);
          // Both scenes clear here (premultiplied, so every channel is 0): every mode gives clear.
          if (out.a != 0.0f || in.a != 0.0f) {
            // The key only steers the ramp modes; the others never read it.
            const vesk_math::LinearRgba c = params.composite(out, in, uses_key ? params.key(cx, cy, mask) : 0.0f);
            const float alpha = std::clamp(c.a, 0.0f, 1.0f);
            if (alpha > 0.0f) {
              packed = straight_bytes(c, alpha);
              drawn = true;
            }
          }
        }
        if (by_texels) {
          have_pair = true;
          pair_out = word_out, pair_in = word_in, pair_packed = packed, pair_drawn = drawn;
        }
        if (!drawn) continue;
      }
      auto* p = t.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
      if (p == nullptr) continue;
      if ((packed >> 24) == 255) {
        write_pixel(p, packed);
        continue;
      }
      std::uint32_t under;
      std::memcpy(&under, p, 4);
      if (have_blend && packed == blend_packed && under == blend_under) {
        std::memcpy(p, blend_result, 4);
        continue;
      }
      write_pixel(p, packed);
      have_blend = true;
      blend_packed = packed, blend_under = under;
      blend_result = p;
    }
  }
}

}  // namespace vesk_paint::software
