/*
 * Draws a text op into a pixel buffer: draw_text_op lays the text out, works out motion and
 * material, paints the halos, then sends each glyph down one of three routes. Colour glyphs are
 * copied as images, distance fields are sampled per pixel, and coverage masks are blitted.
 * Whichever route is taken, the rectangle is first cut to the target and the clip, and the
 * colour's alpha passes through text_alpha. The mask route shares a per-thread table of one
 * colour's results, rebuilt when the colour changes.
 */
#include "framework/paint/software/text_painting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/colour_glyph.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/text_layout.h"
#include "framework/text/font_request.h"
#include "framework/vector/pixel_blend.h"

namespace vesk_paint::software {
namespace {

// The curve's ends are exact, so no coverage leaves a trace and full coverage gives the colour's
// own alpha (1.055 − 0.055 is not 1 in floats).
float srgb_curve(float x) {
  if (x >= 1.0f) return 1.0f;
  return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

// Rounds to the nearest step, so 0.5 gives 128 and an alpha below 1/510 becomes 0, which callers
// treat as nothing to draw.
std::uint8_t alpha_byte(float a) { return static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)); }

// The pixel receives the colour with its alpha byte replaced: stored at 255, blended otherwise.
void write_alpha(std::uint8_t* pixel, std::uint32_t packed, std::uint8_t a) {
  const std::uint32_t colour = (packed & 0x00ffffffU) | (std::uint32_t{a} << 24);
  write_pixel(pixel, colour);
}

// [lo, hi) of one axis inside the target and the clip.
struct Span1 {
  std::int64_t lo = 0, hi = 0;
};
// An empty overlap comes back with lo equal to hi, not crossed, so loops do not run and hi minus
// lo is not negative. With -3 to 20 on a 100 pixel axis, a clip of 5 to 12 gives 5 to 12, and a
// clip of 30 to 40 gives 30 to 30.
Span1 span_within(std::int64_t lo, std::int64_t hi, std::uint32_t size, std::optional<std::uint64_t> clip_lo,
                  std::optional<std::uint64_t> clip_hi) {
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min<std::int64_t>(hi, size);
  if (clip_lo) lo = std::max<std::int64_t>(lo, static_cast<std::int64_t>(*clip_lo));
  if (clip_hi) hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(*clip_hi));
  return {lo, std::max(lo, hi)};
}
Span1 columns(const PixelTarget& t, std::int64_t lo, std::int64_t hi, std::optional<PixelRect> clip) {
  return span_within(lo, hi, t.width, clip ? std::optional<std::uint64_t>(clip->x) : std::nullopt,
                     clip ? std::optional<std::uint64_t>(clip->right()) : std::nullopt);
}
Span1 rows(const PixelTarget& t, std::int64_t lo, std::int64_t hi, std::optional<PixelRect> clip) {
  return span_within(lo, hi, t.height, clip ? std::optional<std::uint64_t>(clip->y) : std::nullopt,
                     clip ? std::optional<std::uint64_t>(clip->bottom()) : std::nullopt);
}

std::int64_t floor64(float v) {
  const double f = std::floor(static_cast<double>(v));
  // The limit keeps the cast defined for huge floats and leaves room to add offsets without
  // overflow; infinity and NaN become 0.
  return std::isfinite(f) ? static_cast<std::int64_t>(std::clamp(f, -1e15, 1e15)) : 0;
}
std::int64_t ceil64(float v) {
  const double f = std::ceil(static_cast<double>(v));
  return std::isfinite(f) ? static_cast<std::int64_t>(std::clamp(f, -1e15, 1e15)) : 0;
}

vesk_math::Srgba alpha_scaled(vesk_math::Srgba c, float factor) {
  c.a *= factor;
  return c;
}

// Opacity is left out on purpose of the test: a glyph that only fades has not moved and can keep
// its coverage mask.
bool moved(const GlyphMotionState& s) { return s.dx != 0.0f || s.dy != 0.0f || s.scale != 1.0f; }

// The field rendered into a byte mask over its pixel rectangle (limited to the target).
void draw_field_as_mask(const PixelTarget& target, const MsdfGlyph& field, const FieldPlace& p, vesk_math::Srgba colour,
                        std::optional<PixelRect> clip) {
  const FieldRect r = field_rect(field, p.x, p.y, p.s);
  const Span1 cs = columns(target, floor64(r.x0), ceil64(r.x1), clip);
  const Span1 rs = rows(target, floor64(r.y0), ceil64(r.y1), clip);
  // Tested before the mask is allocated; past this point its size is bounded by the target's.
  if (cs.lo >= cs.hi || rs.lo >= rs.hi) return;
  const auto w = static_cast<std::uint32_t>(cs.hi - cs.lo), h = static_cast<std::uint32_t>(rs.hi - rs.lo);
  std::vector<std::uint8_t> mask(std::size_t{w} * h);
  for (std::uint32_t row = 0; row < h; ++row) {
    for (std::uint32_t col = 0; col < w; ++col) {
      // Samples at pixel centres, hence the added 0.5. The value stays plain coverage here,
      // because blit_coverage applies the text alpha curve and the colour's alpha; doing it here
      // as well would apply them twice.
      const float cov = field.coverage(p.x, p.y, static_cast<float>(cs.lo + col) + 0.5f,
                                       static_cast<float>(rs.lo + row) + 0.5f, false, p.s, 0.0f);
      mask[std::size_t{row} * w + col] = alpha_byte(cov);
    }
  }
  blit_coverage(target, mask, w, h, cs.lo, rs.lo, colour, clip);
}

// The coverage mask resampled bilinearly under the state's transform, then blitted.
void draw_mask_moved(const PixelTarget& target, const CoverageGlyph& mask, std::int64_t x, std::int64_t y,
                     const GlyphMotionState& state, vesk_math::Srgba colour, std::optional<PixelRect> clip) {
  const float w = static_cast<float>(mask.width), h = static_cast<float>(mask.height);
  const IntRect r = transform_rect(static_cast<float>(x), static_cast<float>(y), w, h, state);
  const Span1 cs = columns(target, r.x0, r.x1, clip);
  const Span1 rs = rows(target, r.y0, r.y1, clip);
  if (cs.lo >= cs.hi || rs.lo >= rs.hi) return;
  // The same lower limit as in transform_rect; the two must agree, or the pixels sampled would not
  // match the rectangle being filled.
  const float f = std::max(state.scale, 0.001f);
  const auto texel = [&](std::int64_t c, std::int64_t r2) -> float {
    // Outside the mask counts as no cover, so the glyph's edges fade out instead of repeating the
    // border texels.
    if (c < 0 || r2 < 0 || c >= static_cast<std::int64_t>(mask.width) || r2 >= static_cast<std::int64_t>(mask.height)) {
      return 0.0f;
    }
    return static_cast<float>(mask.pixels[static_cast<std::size_t>(r2) * mask.width + static_cast<std::size_t>(c)]);
  };
  // Maps a destination pixel back into the mask by undoing the move and the scale about the mask's
  // centre. For width 10, scale 2 and no offset, pixel 5 gives (5.5 - 5) / 2 + 5 - 0.5 = 4.75, a
  // blend of texels 4 and 5. The clamp to -1 and size keeps the integer casts small, and both ends
  // read as empty.
  const auto source = [&](std::int64_t destination, std::int64_t origin, float offset, float size) {
    const float local = static_cast<float>(destination - origin);
    return std::clamp((local + 0.5f - offset - size / 2.0f) / f + size / 2.0f - 0.5f, -1.0f, size);
  };
  const auto wd = static_cast<std::uint32_t>(cs.hi - cs.lo), hd = static_cast<std::uint32_t>(rs.hi - rs.lo);
  std::vector<std::uint8_t> out(std::size_t{wd} * hd);
  for (std::int64_t row = rs.lo; row < rs.hi; ++row) {
    const float sy = source(row, y, state.dy, h);
    // The floor, not a cast, is needed for positions between -1 and 0: -0.25 must give texel -1
    // with weight 0.75, where a cast would give 0.
    const float fy = std::floor(sy);
    const float ty = sy - fy;
    const auto iy = static_cast<std::int64_t>(fy);
    for (std::int64_t col = cs.lo; col < cs.hi; ++col) {
      const float sx = source(col, x, state.dx, w);
      const float fx = std::floor(sx);
      const float tx = sx - fx;
      const auto ix = static_cast<std::int64_t>(fx);
      const float top = texel(ix, iy) + (texel(ix + 1, iy) - texel(ix, iy)) * tx;
      const float bottom = texel(ix, iy + 1) + (texel(ix + 1, iy + 1) - texel(ix, iy + 1)) * tx;
      const float v = top + (bottom - top) * ty;
      out[static_cast<std::size_t>(row - rs.lo) * wd + static_cast<std::size_t>(col - cs.lo)] =
          static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
    }
  }
  blit_coverage(target, out, wd, hd, cs.lo, rs.lo, colour, clip);
}

// The colour image under motion: nearest pixels into the transformed rectangle.
void draw_colour_moved(const PixelTarget& target, const ColorGlyphImage& image, std::int64_t x, std::int64_t y,
                       const GlyphMotionState& state, float factor, std::optional<PixelRect> clip) {
  const IntRect r = transform_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(image.width),
                                   static_cast<float>(image.height), state);
  const std::int64_t nw = r.x1 - r.x0, nh = r.y1 - r.y0;
  // The whole image is resized before it is clipped, so this bounds the buffer to 64 MiB; a glyph
  // that would be larger is not drawn.
  if (nw < 1 || nh < 1 || nw > 4096 || nh > 4096) return;
  std::vector<std::uint8_t> resized(static_cast<std::size_t>(nw * nh * 4));
  for (std::int64_t row = 0; row < nh; ++row) {
    // Integer scaling stays inside the source: 10 rows drawn as 25 map row 24 to 240 / 25, which
    // is 9, the last one.
    const auto sr = static_cast<std::size_t>(row * image.height / nh);
    for (std::int64_t col = 0; col < nw; ++col) {
      const auto sc = static_cast<std::size_t>(col * image.width / nw);
      std::copy_n(&image.pixels[(sr * image.width + sc) * 4], 4,
                  &resized[static_cast<std::size_t>(row * nw + col) * 4]);
    }
  }
  blit_colour_image(target, resized, static_cast<std::uint32_t>(nw), static_cast<std::uint32_t>(nh), r.x0, r.y0, factor,
                    clip);
}

// What each coverage byte does to a pixel under one colour, kept from call to call: a text's
// glyphs share their colour, so its alphas (256 of them) are worked out once, and each alpha's
// source-over once, when first met.
// Every byte is one rule, so that four pixels can take it at once: a pixel `in` whose bits under
// `check` equal `key` becomes (in & keep) | value. No cover keeps the pixel, full cover stores the
// colour, and a partial alpha remembers the last pixel it met and the result (text mostly lies on
// a plain background, and the same pixel under the same alpha gives the same result). A key with
// a bit outside its check matches no pixel: a partial alpha not met yet, or a pixel it has not met,
// goes to `blend`.
struct CoverageColour {
  // The defaults match any pixel and keep it whole, which is the rule for no cover. apply_four
  // loads the four words as one vector, so their order and the 16-byte size must stay as they are.
  struct Rule {
    std::uint32_t key = 0, check = 0, keep = ~0U, value = 0;
  };
  static constexpr Rule kUnmet{1, 0, 0, 0};

  // Ordinary colours have no negative channels, so the first call finds a difference and builds
  // the tables.
  vesk_math::Srgba colour{-1, -1, -1, -1};
  std::uint32_t opaque = 0;  // the colour at alpha 255, as stored
  // The alignment is required by the aligned loads in apply_four.
  alignas(16) std::array<Rule, 256> rules{};
  std::array<std::uint8_t, 256> alpha{};
  // Indexed by final alpha, not by mask byte, so mask bytes that round to the same alpha share one
  // prepared source.
  std::array<vesk_vector::SolidSource, 256> sources{};
  std::array<bool, 256> prepared{};

  // The pixel under mask byte m when its rule does not match it: blended, and remembered.
  std::uint32_t blend(std::uint8_t m, std::uint32_t in) {
    // Only partial alphas arrive here, since the rules for alpha 0 and 255 match whatever the
    // pixel holds.
    const std::uint8_t a = alpha[m];
    if (!prepared[a]) {
      const std::uint32_t at_alpha = (opaque & 0x00ffffffU) | (std::uint32_t{a} << 24);
      sources[a] = vesk_vector::SolidSource::make(vesk_vector::unpack_rgba8(at_alpha), 1.0f);
      prepared[a] = true;
    }
    const std::uint32_t out = sources[a].over_value(in);
    // Each mask byte remembers one pixel: the full check makes the rule match that exact value,
    // and the next different pixel under the same byte replaces it.
    rules[m] = {in, ~0U, 0, out};
    return out;
  }

  std::uint32_t apply(std::uint8_t m, std::uint32_t in) {
    const Rule& r = rules[m];
    return (in & r.check) == r.key ? (in & r.keep) | r.value : blend(m, in);
  }
};

// Hands out this thread's single table. A later call with another colour rewrites it in place, so
// a reference is good for one colour at a time.
CoverageColour& coverage_colour(vesk_math::Srgba colour) {
  thread_local CoverageColour state;
  if (!(state.colour == colour)) {
    state.opaque = vesk_math::pack_rgba8(colour.r, colour.g, colour.b, colour.a) | 0xff000000U;
    state.rules[0] = {};
    for (std::size_t m = 1; m < 256; ++m) {
      // The colour's own alpha is already in this value, so mask byte 255 under a colour of alpha
      // 0.5 gives 128 and becomes a partial rule, not a plain store.
      const std::uint8_t a = text_alpha_byte(static_cast<std::uint8_t>(m), colour);
      state.alpha[m] = a;
      state.rules[m] = a == 0 ? CoverageColour::Rule{} : a == 255 ? CoverageColour::Rule{0, 0, 0, state.opaque}
                                                                  : CoverageColour::kUnmet;
    }
    // The prepared sources hold the previous colour; without this reset they would be blended in
    // under the new one.
    state.prepared.fill(false);
    state.colour = colour;
  }
  return state;
}

#if defined(__SSE2__)
// Four pixels of a row under four mask bytes; false, with nothing written, when a rule does not
// match its pixel.
bool apply_four(const CoverageColour& state, const std::uint8_t* mask, std::uint8_t* out) {
  const auto rule = [&](std::uint8_t m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&state.rules[m])); };
  const __m128i r0 = rule(mask[0]), r1 = rule(mask[1]), r2 = rule(mask[2]), r3 = rule(mask[3]);
  // Lanes of one field: key, check, keep, value of the four rules.
  const __m128i key_check01 = _mm_unpacklo_epi32(r0, r1), key_check23 = _mm_unpacklo_epi32(r2, r3);
  // With k, c, p and v for key, check, keep and value, the low unpacks give k0 k1 c0 c1 and k2 k3
  // c2 c3, and the high ones p0 p1 v0 v1 and p2 p3 v2 v3. Joining low halves and high halves below
  // then yields one field per vector.
  const __m128i keep_value01 = _mm_unpackhi_epi32(r0, r1), keep_value23 = _mm_unpackhi_epi32(r2, r3);
  const __m128i key = _mm_unpacklo_epi64(key_check01, key_check23);
  const __m128i check = _mm_unpackhi_epi64(key_check01, key_check23);
  const __m128i keep = _mm_unpacklo_epi64(keep_value01, keep_value23);
  const __m128i value = _mm_unpackhi_epi64(keep_value01, keep_value23);
  auto* at = reinterpret_cast<__m128i*>(out);
  const __m128i in = _mm_loadu_si128(at);
  // All 16 comparison bytes must be set; one mismatching pixel rejects the four before the store,
  // so the caller can redo them singly from unchanged pixels.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(in, check), key)) != 0xffff) return false;
  _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(in, keep), value));
  return true;
}
#endif
}  // namespace

// Bends coverage by the brightness of the text: black takes the dark curve, white the light one,
// and others a mix by luma. Coverage 0.5 gives about 0.26 for black and 0.74 for white at full
// colour alpha. Coverage 0 and 1 come out as 0 and the colour's alpha whatever the brightness.
float text_alpha(float coverage, vesk_math::Srgba colour) {
  const float k = clamp_unit(coverage);
  const float luma = clamp_unit(0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b);
  const float dark = 1.0f - srgb_curve(1.0f - k);
  const float light = srgb_curve(k);
  return (dark + (light - dark) * luma) * clamp_unit(colour.a);
}

std::uint8_t text_alpha_byte(std::uint8_t coverage, vesk_math::Srgba colour) {
  return alpha_byte(text_alpha(static_cast<float>(coverage) / 255.0f, colour));
}

// Samples the field at pixel (px, py) for a glyph whose origin is (ox, oy), with s pixels to a
// texel. Width and height must be at least 1, because the last texel index is taken by subtracting
// 1.
float MsdfGlyph::coverage(float ox, float oy, float px, float py, bool halo_flag, float s, float halo_width) const {
  const float max_u = static_cast<float>(width - 1), max_v = static_cast<float>(height - 1);
  // Goes from pixels to texel centres: origin 10, px 14.5, s 0.5 and left -6 give 9 + 6 - 0.5 =
  // 14.5, halfway between texels 14 and 15. Positions beyond the field take its border texel.
  const float u = std::clamp((px - ox) / s - static_cast<float>(left) - 0.5f, 0.0f, max_u);
  const float v = std::clamp((py - oy) / s - static_cast<float>(top) - 0.5f, 0.0f, max_v);
  // NaN passes through the clamp, and casting it to an integer is undefined, so it reads texel 0.
  const auto u0 = static_cast<std::uint32_t>(std::isnan(u) ? 0.0f : std::floor(u));
  const auto v0 = static_cast<std::uint32_t>(std::isnan(v) ? 0.0f : std::floor(v));
  const std::uint32_t u1 = std::min(u0 + 1, width - 1), v1 = std::min(v0 + 1, height - 1);
  const float fu = std::isnan(u) ? 0.0f : u - static_cast<float>(u0);
  const float fv = std::isnan(v) ? 0.0f : v - static_cast<float>(v0);
  std::array<float, 4> c{};
  for (std::size_t ch = 0; ch < 4; ++ch) {
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
      return static_cast<float>(pixels[(std::size_t{y} * width + x) * 4 + ch]) / 255.0f;
    };
    const float top_row = at(u0, v0) + (at(u1, v0) - at(u0, v0)) * fu;
    const float bottom_row = at(u0, v1) + (at(u1, v1) - at(u0, v1)) * fu;
    c[ch] = top_row + (bottom_row - top_row) * fv;
  }
  // Glyph shapes use the median of the first three channels, so 0.2, 0.7 and 0.6 give 0.6; the
  // halo reads the fourth channel alone.
  const float distance = halo_flag ? c[3] : std::max(std::min(c[0], c[1]), std::min(std::max(c[0], c[1]), c[2]));
  const float grow = s * (halo_flag ? halo_width * 64.0f : 0.0f);
  // A stored 0.5 is the outline and 0 to 1 spans pad texels either side, so the product is a
  // distance in pixels and the last 0.5 puts half cover on the outline. With pad 6 and s 0.5, a
  // distance of 0.45 gives -0.3 + 0.5 = 0.2. A halo pushes the outline out by its width: 0.1 at
  // that scale is 3.2 pixels.
  return clamp_unit(grow + static_cast<float>(pad) * (distance - 0.5f) * 2.0f * s + 0.5f);
}

FieldPlace place_field(const MsdfGlyph& field, const GlyphEntry& entry, const GlyphMotionState* state) {
  // Cell-font entries carry a whole scale instead of a pixel size, so scale 2 stands for 16
  // pixels.
  const float size = entry.kind == 0 ? entry.size * 8.0f : entry.size;
  FieldPlace p{static_cast<float>(entry.x) + static_cast<float>(entry.subpixel) * 0.25f,
               static_cast<float>(entry.y), size / kMsdfEm};
  if (state == nullptr) return p;
  const FieldRect r = field_rect(field, p.x, p.y, p.s);
  const float cx = (r.x0 + r.x1) * 0.5f, cy = (r.y0 + r.y1) * 0.5f;
  // Scales about the centre of the resting rectangle, so the glyph grows in place and not away
  // from its baseline origin. Origin 10 with centre 20 and scale 2 moves to 0, then dx is added.
  return {(p.x - cx) * state->scale + cx + state->dx, (p.y - cy) * state->scale + cy + state->dy, p.s * state->scale};
}

FieldRect field_rect(const MsdfGlyph& g, float ox, float oy, float s) {
  return {std::floor(static_cast<float>(g.left) * s + ox), std::floor(static_cast<float>(g.top) * s + oy),
          std::ceil(static_cast<float>(g.left + static_cast<std::int32_t>(g.width)) * s + ox),
          std::ceil(static_cast<float>(g.top + static_cast<std::int32_t>(g.height)) * s + oy)};
}

void draw_field_glyph(const PixelTarget& target, const MsdfGlyph& glyph, const FieldDraw& d,
                      std::optional<PixelRect> clip) {
  // The sampler reads texels without checking, so a field with no area or too few bytes is turned
  // away here.
  if (glyph.pixels.size() < std::size_t{glyph.width} * glyph.height * 4 || glyph.width == 0 || glyph.height == 0)
    return;
  const FieldRect r = field_rect(glyph, d.origin_x, d.origin_y, d.scale);
  const Span1 cs = columns(target, floor64(r.x0), ceil64(r.x1), clip);
  const Span1 rs = rows(target, floor64(r.y0), ceil64(r.y1), clip);
  const std::uint32_t plain = vesk_math::pack_rgba8(d.colour.r, d.colour.g, d.colour.b, d.colour.a);
  for (std::int64_t row = rs.lo; row < rs.hi; ++row) {
    vesk_math::Srgba pc = d.colour;
    std::uint32_t packed = plain;
    if (d.material != nullptr) {
      // The ramp runs down the text, so one colour serves a whole row, taken at the row's centre:
      // a span of 24 to 40 gives row 31 the value 7.5 / 16, about 0.47. The span must have height,
      // which text_span provides.
      const float t = (static_cast<float>(row) + 0.5f - d.span.top) / (d.span.bottom - d.span.top);
      pc = material_color(*d.material, d.colour, t);
      packed = vesk_math::pack_rgba8(pc.r, pc.g, pc.b, pc.a);
    }
    for (std::int64_t col = cs.lo; col < cs.hi; ++col) {
      const float cov = glyph.coverage(d.origin_x, d.origin_y, static_cast<float>(col) + 0.5f,
                                       static_cast<float>(row) + 0.5f, d.halo, d.scale, d.halo_width);
      // Uses the row's own colour, so the brightness curve follows the ramp; this alpha then
      // replaces the one in the packed colour.
      const std::uint8_t a = alpha_byte(text_alpha(cov, pc));
      if (a > 0) {
        write_alpha(target.at(static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row)), packed, a);
      }
    }
  }
}

void blit_coverage(const PixelTarget& target, std::span<const std::uint8_t> mask, std::uint32_t mw, std::uint32_t mh,
                   std::int64_t x, std::int64_t y, vesk_math::Srgba colour, std::optional<PixelRect> clip) {
  // The mask is taken as tightly packed rows of mw bytes; one that is too short draws nothing.
  if (mask.size() < std::size_t{mw} * mh) return;
  const Span1 cs = columns(target, x, x + mw, clip);
  const Span1 rs = rows(target, y, y + mh, clip);
  if (cs.lo >= cs.hi || rs.lo >= rs.hi) return;
  // A row is drawn when all its pixels lie in the buffer, as a span is (`write_span`): a buffer
  // shorter than its size says ends the drawing at the last row that fits, and nothing past its
  // end is written. Rows only move further in, so the drawn rows are the first ones.
  const std::size_t stride = std::size_t{target.width} * 4;
  const auto width = static_cast<std::size_t>(cs.hi - cs.lo);
  const std::size_t first = static_cast<std::size_t>(rs.lo) * stride + static_cast<std::size_t>(cs.lo) * 4;
  if (first + width * 4 > target.pixels.size()) return;
  // The division counts the further rows that fit after the first. With 1000 bytes, stride 400,
  // first 400 and 10 pixels a row, (1000 - 400 - 40) / 400 is 1, so two rows are drawn.
  const std::int64_t row_end = std::min<std::int64_t>(
      rs.hi, rs.lo + 1 + static_cast<std::int64_t>((target.pixels.size() - first - width * 4) / stride));
  // Fetched only once something will be drawn, so a glyph that is clipped away does not rebuild
  // the tables.
  CoverageColour& state = coverage_colour(colour);
  std::uint8_t* out_row = target.pixels.data() + first;
  // Skips the mask rows and columns cut off at the top and left, keeping mask and target in step.
  const std::uint8_t* mask_row =
      mask.data() + static_cast<std::size_t>(rs.lo - y) * mw + static_cast<std::size_t>(cs.lo - x);
  for (std::int64_t row = rs.lo; row < row_end; ++row, out_row += stride, mask_row += mw) {
    const auto one = [&](std::size_t i) {
      std::uint32_t in;
      std::memcpy(&in, out_row + i * 4, 4);
      const std::uint32_t out = state.apply(mask_row[i], in);
      std::memcpy(out_row + i * 4, &out, 4);
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= width; i += 4) {
      std::uint32_t four;
      std::memcpy(&four, mask_row + i, 4);
      // Four uncovered pixels are passed over without being read. When a rule does not match, the
      // single-pixel path blends and remembers, so the next four alike can go through at once.
      if (four == 0 || apply_four(state, mask_row + i, out_row + i * 4)) continue;
      for (std::size_t k = i; k < i + 4; ++k) one(k);
    }
#endif
    for (; i < width; ++i) one(i);
  }
}

void blit_colour_image(const PixelTarget& target, std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h,
                       std::int64_t x, std::int64_t y, float factor, std::optional<PixelRect> clip) {
  if (rgba.size() < std::size_t{w} * h * 4) return;
  const Span1 cs = columns(target, x, x + w, clip);
  const Span1 rs = rows(target, y, y + h, clip);
  for (std::int64_t row = rs.lo; row < rs.hi; ++row) {
    for (std::int64_t col = cs.lo; col < cs.hi; ++col) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row - y) * w + static_cast<std::size_t>(col - x)) * 4];
      // The image's alpha is scaled by the factor while its colours stay as they are: 128 with
      // factor 0.5 gives 64.
      const std::uint8_t a = alpha_byte(static_cast<float>(p[3]) / 255.0f * factor);
      if (a == 0) continue;
      const std::uint32_t packed = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
      write_alpha(target.at(static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row)), packed, a);
    }
  }
}

// Scales the box about its centre, moves it and rounds outward: x 10 and width 10 at scale 2
// become 5 to 25. The lower limit on the scale matches the one draw_mask_moved divides by.
IntRect transform_rect(float x, float y, float w, float h, const GlyphMotionState& state) {
  const float f = std::max(state.scale, 0.001f);
  const float cx = x + w / 2.0f, cy = y + h / 2.0f;
  return {floor64((x - cx) * f + cx + state.dx), floor64((y - cy) * f + cy + state.dy),
          ceil64((x + w - cx) * f + cx + state.dx), ceil64((y + h - cy) * f + cy + state.dy)};
}

// Text and family are passed as views, so the request must not outlive what the op refers to.
TextRunRequest text_run_request(const vesk_ui::PaintOp::Text& op) {
  TextRunRequest request;
  request.text = op.text;
  request.family_key = vesk_text::font_family_key(op.family);
  request.family = op.family;
  // Weights that mean the same reach the layout as one value: 0 becomes 400 and 1200 becomes 1000.
  request.weight = op.weight == 0 ? std::uint16_t{400} : std::min<std::uint16_t>(op.weight, 1000);
  request.italic = op.italic;
  request.tabular_figures = op.tabular_figures;
  request.x = op.x;
  request.y = op.y;
  request.size = op.size;
  request.tracking = op.tracking;
  request.leading = op.leading;
  request.centred = op.anchor;
  return request;
}

void draw_text_op(SoftwareCanvas& canvas, const vesk_ui::PaintOp::Text& op) {
  const vesk_text::FontStack& stack = canvas.font_stack;
  const std::vector<GlyphEntry>& entries = canvas.text_runs.layout(text_run_request(op), stack);
  if (entries.empty()) return;

  const bool has_motion = op.text_motion.has_value();
  // Without motion the states are default ones, fully opaque and at rest, so both passes below can
  // index them freely.
  const std::vector<GlyphMotionState> states =
      has_motion ? glyph_motion_states(*op.text_motion, entries) : std::vector<GlyphMotionState>(entries.size());
  const TextSpan span = text_span(entries, op.size);
  const std::optional<vesk_ui::TextMaterial> material =
      op.text_paint ? std::optional<vesk_ui::TextMaterial>(*op.text_paint) : std::nullopt;
  // One pad serves both the halo and the ramped glyph, so both passes ask the cache for the same
  // field.
  const std::uint8_t pad = halo_pad(material);
  const PixelTarget target = canvas.target();
  const std::optional<PixelRect> clip = canvas.effective_clip();
  GlyphCaches& caches = canvas.glyph_caches;
  const auto skipped = [&](const GlyphMotionState& s) { return s.opacity <= 0.0f || s.scale < 0.001f; };
  const auto field_of = [&](const GlyphEntry& e) {
    GlyphKey key = glyph_key_of(e);
    key.use_field = 1;
    key.pad = pad;
    return rasterize_glyph(caches, key, stack);
  };

  // All halos are painted before any glyph, so a halo cannot cover the letter next to it. Colour
  // glyphs get none.
  if (material && has_valid_halo(*material)) {
    const vesk_ui::TextMaterial& m = *material;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const GlyphEntry& e = entries[i];
      if (e.is_color != 0 || skipped(states[i])) continue;
      const auto field = field_of(e);
      if (field == nullptr) continue;
      FieldPlace p = place_field(*field, e, has_motion ? &states[i] : nullptr);
      // The offset is in ems of 64 texels and p.s already holds the motion scale, so it grows with
      // the glyph: 0.1 at p.s 0.5 moves 3.2 pixels.
      p.x += m.halo_offset[0] * 64.0f * p.s;
      p.y += m.halo_offset[1] * 64.0f * p.s;
      // The halo fades with the text, through both the text colour's alpha and the glyph's
      // opacity.
      const vesk_math::Srgba halo{m.halo_color[0], m.halo_color[1], m.halo_color[2],
                                  m.halo_color[3] * op.color.a * states[i].opacity};
      draw_field_glyph(target, *field, {p.x, p.y, p.s, true, m.halo_width, halo, nullptr, span}, clip);
    }
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GlyphEntry& e = entries[i];
    const GlyphMotionState& state = states[i];
    if (has_motion && skipped(state)) continue;
    const GlyphKey key = glyph_key_of(e);
    bool plain_after_colour = false;
    if (e.is_color != 0) {
      if (const auto image = draw_color_glyph(caches, key, stack)) {
        const std::int64_t x = std::int64_t{e.x} + image->left, y = std::int64_t{e.y} + image->top;
        // At full coverage both curves give 1, so this is just the text colour's alpha; the image
        // keeps its own colours.
        const float alpha = text_alpha(1.0f, op.color);
        if (!has_motion) {
          blit_colour_image(target, image->pixels, image->width, image->height, x, y, alpha, clip);
        } else {
          draw_colour_moved(target, *image, x, y, state, alpha * state.opacity, clip);
        }
        continue;
      }
      // With no colour image the glyph falls back to its plain form in the flat text colour,
      // skipping the material branch just as it was skipped for the halo.
      plain_after_colour = true;
    }
    GlyphKey plain_key = key;
    plain_key.is_color = 0;
    if (!plain_after_colour && material) {
      const auto field = field_of(e);
      if (field == nullptr) continue;
      const FieldPlace p = place_field(*field, e, has_motion ? &state : nullptr);
      draw_field_glyph(target, *field,
                       {p.x, p.y, p.s, false, 0.0f, alpha_scaled(op.color, state.opacity), &*material, span}, clip);
      continue;
    }
    if (has_motion) {
      const vesk_math::Srgba colour = alpha_scaled(op.color, state.opacity);
      // A face glyph that moves or scales is drawn from its field, which can be sampled at any
      // position and size. One that only fades stays on its mask, where the resampling lands on
      // whole texels and leaves the shape unchanged.
      if ((e.kind == 1 && moved(state)) || e.use_field != 0) {
        GlyphKey field_key = plain_key;
        field_key.use_field = 1;
        const auto field = rasterize_glyph(caches, field_key, stack);
        if (field == nullptr) continue;
        draw_field_as_mask(target, *field, place_field(*field, e, &state), colour, clip);
      } else if (const auto mask = coverage_glyph(caches, plain_key, stack)) {
        draw_mask_moved(target, *mask, std::int64_t{e.x} + mask->left, std::int64_t{e.y} + mask->top, state, colour,
                        clip);
      }
      continue;
    }
    // Glyphs at rest marked for a field are sampled straight into the target, with no mask in
    // between.
    if (e.use_field != 0) {
      const auto field = rasterize_glyph(caches, plain_key, stack);
      if (field == nullptr) continue;
      const FieldPlace p = place_field(*field, e, nullptr);
      draw_field_glyph(target, *field, {p.x, p.y, p.s, false, 0.0f, op.color, nullptr, span}, clip);
      continue;
    }
    // The usual route for small text at rest: a cached mask placed at whole pixels, the quarter
    // offset being part of the glyph's key.
    if (const auto mask = coverage_glyph(caches, plain_key, stack)) {
      blit_coverage(target, mask->pixels, mask->width, mask->height, std::int64_t{e.x} + mask->left,
                    std::int64_t{e.y} + mask->top, op.color, clip);
    }
  }
}

}  // namespace vesk_paint::software
