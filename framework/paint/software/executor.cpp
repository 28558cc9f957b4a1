// The paint-op executor: clip and blend bookkeeping, and the pixel writes of each drawing kind.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/base/saturating.h"
#include "framework/math/colour.h"
#include "framework/paint/icon_layers.h"
#include "framework/paint/paint_op_bounds.h"
#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/gradient_fill.h"
#include "framework/paint/software/image_placement.h"
#include "framework/paint/software/layer_blur.h"
#include "framework/paint/software/layer_composite.h"
#include "framework/paint/software/line_dashes.h"
#include "framework/paint/software/text_painting.h"
#include "framework/paint/software/shadow_masks.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/ui/paint/blur.h"
#include "framework/vector/path_builder.h"
#include "framework/vector/pixel_blend.h"

namespace vesk_paint::software {
namespace {

using vesk_ui::PaintOp;

std::uint32_t pack(const vesk_math::Srgba& c) { return vesk_math::pack_rgba8(c.r, c.g, c.b, c.a); }
std::uint32_t with_alpha(std::uint32_t packed, std::uint32_t alpha) { return (packed & 0x00ffffffu) | (alpha << 24); }


void stroke_rect(const PixelTarget& target, std::optional<PixelRect> clip, const PaintOp::StrokeRect& op) {
  if (!(op.w > 0.0f) || !(op.h > 0.0f)) return;
  const std::uint32_t colour = pack(op.color);
  const float lw = std::max(op.width, 1.0f);
  const float r = clamp_radius(op.radius, op.w, op.h);
  if (!(r > 0.5f)) {
    const PixelRect snapped = snap_rect(op.x, op.y, op.w, op.h, target.width, target.height);
    const PixelRect clipped = clip_rect(snapped, clip);
    if (clipped.empty()) return;
    const std::uint32_t t = std::max<std::uint32_t>(vesk::saturating_cast<std::uint32_t>(std::round(lw)), 1);
    fill_square_ring(target, colour, snapped, clipped, t);
    return;
  }
  const float half = lw / 2.0f;
  const float x0 = std::floor(op.x - half), y0 = std::floor(op.y - half);
  const PixelRect bounds = clip_rect(
      snap_rect(x0, y0, std::ceil(op.x + op.w + half) - x0, std::ceil(op.y + op.h + half) - y0, target.width,
                target.height),
      clip);
  if (bounds.empty()) return;
  const RoundRect outer{op.x - half, op.y - half, op.w + lw, op.h + lw, r + half};
  std::optional<RoundRect> inner;
  if (op.w - lw > 0.0f && op.h - lw > 0.0f) {
    inner = RoundRect{op.x + half, op.y + half, op.w - lw, op.h - lw, std::max(r - half, 0.0f)};
  }
  fill_rounded_ring(target, colour, bounds, outer, inner);
}

#if defined(__SSE2__)
// The vertical pass of box_blur_mask for windows up to 15, eight columns to a register: their sums
// stay below 2^16, and for them the high half of sum x ceil(2^16 / window) is the exact quotient.
void box_columns_narrow(const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& mask, std::uint32_t w,
                        std::uint32_t h, std::uint32_t k) {
  const std::uint32_t window = 2 * k + 1;
  const std::uint32_t multiplier = ((1u << 16) + window - 1) / window;
  const auto clamped = [](std::int64_t i, std::uint32_t length) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, std::int64_t{length} - 1));
  };
  std::vector<std::uint16_t> sums(w, 0);
  for (std::int64_t i = -std::int64_t{k}; i <= std::int64_t{k}; ++i) {
    const std::uint8_t* row = source.data() + clamped(i, h) * w;
    for (std::uint32_t x = 0; x < w; ++x) sums[x] = static_cast<std::uint16_t>(sums[x] + row[x]);
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(static_cast<short>(multiplier));
  const auto bytes = [&](const std::uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  };
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* out = mask.data() + std::size_t{y} * w;
    const std::uint8_t* entering = source.data() + clamped(std::int64_t{y} + k + 1, h) * w;
    const std::uint8_t* leaving = source.data() + clamped(std::int64_t{y} - k, h) * w;
    std::uint32_t x = 0;
    for (; x + 8 <= w; x += 8) {
      auto* at = reinterpret_cast<__m128i*>(sums.data() + x);
      const __m128i sum = _mm_loadu_si128(at);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(_mm_mulhi_epu16(sum, factor), zero));
      _mm_storeu_si128(at, _mm_sub_epi16(_mm_add_epi16(sum, bytes(entering + x)), bytes(leaving + x)));
    }
    for (; x < w; ++x) {
      out[x] = static_cast<std::uint8_t>((std::uint32_t{sums[x]} * multiplier) >> 16);
      sums[x] = static_cast<std::uint16_t>(sums[x] + entering[x] - leaving[x]);
    }
  }
}
#endif

// Three rounds of a horizontal then a vertical box filter of window 2k + 1, taps clamped to the
// edge, each value the truncated integer mean.
void box_blur_mask(std::vector<std::uint8_t>& mask, std::uint32_t w, std::uint32_t h, std::uint32_t k) {
  const std::uint32_t window = 2 * k + 1;
  const auto clamped = [](std::int64_t i, std::uint32_t length) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, std::int64_t{length} - 1));
  };
  // sum / window by a multiply: with m = ceil(2^40 / window) the product's top bits are the exact
  // quotient for every sum below 2^40 / window, and sums stay below 255 x window.
  const bool by_multiply = window < 65536;
  const std::uint64_t m = ((std::uint64_t{1} << 40) + window - 1) / window;
  // By value: the byte stores of the passes could alias anything the lambda reads by reference.
  const auto mean = [m, window, by_multiply](std::uint32_t sum) {
    return static_cast<std::uint8_t>(by_multiply ? (sum * m) >> 40 : sum / window);
  };
  std::vector<std::uint8_t> source(mask.size());
  std::vector<std::uint32_t> sums(w);
  for (int round = 0; round < 3; ++round) {
    source = mask;
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* in = source.data() + std::size_t{y} * w;
      std::uint8_t* out = mask.data() + std::size_t{y} * w;
      std::uint32_t sum = 0;
      for (std::int64_t i = -std::int64_t{k}; i <= std::int64_t{k}; ++i) sum += in[clamped(i, w)];
      // Clamped taps only where the window reaches past an end; the middle reads straight.
      const std::int64_t wi = w, ki = k;
      std::int64_t x = 0;
      const auto clamped_step = [&] {
        out[x] = mean(sum);
        sum += in[clamped(x + ki + 1, w)];
        sum -= in[clamped(x - ki, w)];
        ++x;
      };
      while (x < wi && x < ki) clamped_step();
      for (; x + ki + 1 < wi; ++x) {
        out[x] = mean(sum);
        sum += in[x + ki + 1];
        sum -= in[x - ki];
      }
      while (x < wi) clamped_step();
    }
    // The vertical pass runs row by row over a sum per column, so it reads memory in order.
    source = mask;
#if defined(__SSE2__)
    if (window <= 15) {
      box_columns_narrow(source, mask, w, h, k);
      continue;
    }
#endif
    std::fill(sums.begin(), sums.end(), 0u);
    for (std::int64_t i = -std::int64_t{k}; i <= std::int64_t{k}; ++i) {
      const std::uint8_t* row = source.data() + clamped(i, h) * w;
      for (std::uint32_t x = 0; x < w; ++x) sums[x] += row[x];
    }
    for (std::uint32_t y = 0; y < h; ++y) {
      std::uint8_t* out = mask.data() + std::size_t{y} * w;
      const std::uint8_t* entering = source.data() + clamped(std::int64_t{y} + k + 1, h) * w;
      const std::uint8_t* leaving = source.data() + clamped(std::int64_t{y} - k, h) * w;
      std::uint32_t x = 0;
      for (; x < w; ++x) {
        out[x] = mean(sums[x]);
        sums[x] += entering[x];
        sums[x] -= leaving[x];
      }
    }
  }
}

// Whether the eight mask bytes from `mask` are all 255 and the eight pixels from `pixels` all
// `background`.
bool elevation_run_of_eight(const std::uint8_t* mask, const std::uint8_t* pixels, std::uint32_t background) {
  std::uint64_t coverage;
  std::memcpy(&coverage, mask, 8);
  if (coverage != ~std::uint64_t{0}) return false;
  std::uint32_t words[8];
  std::memcpy(words, pixels, 32);
  std::uint32_t differ = 0;
  for (const std::uint32_t w : words) differ |= w ^ background;
  return differ == 0;
}

// Whether the four pixels from `pixels` are all `background`.
bool background_four(const std::uint8_t* pixels, std::uint32_t background) {
#if defined(__SSE2__)
  const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(four, _mm_set1_epi32(static_cast<int>(background)))) == 0xffff;
#else
  std::uint32_t words[4];
  std::memcpy(words, pixels, 16);
  return ((words[0] ^ background) | (words[1] ^ background) | (words[2] ^ background) | (words[3] ^ background)) == 0;
#endif
}

// `cover` is the op drawn next when it is an opaque fill drawn straight onto the same target:
// the pixels it writes need no shadow under them.
void elevation(const PixelTarget& target, std::optional<PixelRect> clip, const PaintOp::Elevation& op,
               ShadowMasks& masks, const PaintOp::FillRect* cover) {
  const std::uint32_t colour = pack(op.color);
  if ((colour >> 24) == 0) return;
  const float s = std::max(op.spread, 0.0f);
  const float sx = op.x - s, sy = op.y - s + op.dy, sw = op.w + 2 * s, sh = op.h + 2 * s;
  const float radius = std::max(op.radius + s, 0.0f);
  if (!(sw > 0.0f) || !(sh > 0.0f)) return;
  const std::uint32_t k = vesk::saturating_cast<std::uint32_t>(std::ceil(std::max(op.blur, 0.0f) / 2.0f));
  const float m = 3.0f * static_cast<float>(k);
  const float wx = std::floor(sx - m), wy = std::floor(sy - m);
  const PixelRect work = snap_rect(wx, wy, std::ceil(sx + sw + m) - wx, std::ceil(sy + sh + m) - wy, target.width,
                                   target.height);
  if (work.empty()) return;
  const ShadowMaskKey key{sx - static_cast<float>(work.x), sy - static_cast<float>(work.y), sw, sh, radius,
                          work.w, work.h, k};
  std::shared_ptr<const std::vector<std::uint8_t>> kept = masks.find(key);
  if (kept == nullptr) {
    // The mask is drawn by the fill rule itself into a one-channel image of the work rectangle:
    // the spans an opaque fill would cover are 255 (the walker reads only the bounds' size).
    auto fresh = std::make_shared<std::vector<std::uint8_t>>(std::size_t{work.w} * work.h, 0);
    std::vector<std::uint8_t>& drawn = *fresh;
    for_each_round_rect_span(PixelTarget{{}, work.w, work.h}, std::nullopt, key.x, key.y, sw, sh, radius,
                             [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
                               std::fill(drawn.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * work.w + from),
                                         drawn.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * work.w + to),
                                         std::uint8_t{255});
                             });
    if (k >= 1) box_blur_mask(drawn, work.w, work.h, k);
    kept = fresh;
    masks.keep(key, std::move(fresh));
  }
  const std::vector<std::uint8_t>& mask = *kept;
  const PixelRect painted = clip_rect(work, clip);
  // The cover's one run of columns a row (rounded rectangles are convex), from row hidden_top on;
  // a row it covers in more than one run, were there one, is left to the shadow whole.
  std::vector<std::array<std::uint32_t, 2>> hidden;
  std::uint64_t hidden_top = 0;
  if (cover != nullptr && !painted.empty()) {
    for_each_round_rect_span(target, clip, cover->x, cover->y, cover->w, cover->h, cover->radius,
                             [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
                               if (target.at(from, row) == nullptr || target.at(to - 1, row) == nullptr) return;
                               if (hidden.empty()) hidden_top = row;
                               if (row < hidden_top) return;
                               const std::size_t at = row - hidden_top;
                               if (at < hidden.size()) {
                                 hidden[at] = {0, 0};
                                 return;
                               }
                               hidden.resize(at + 1, {0, 0});
                               hidden[at] = {from, to};
                             });
  }
  const std::uint32_t alpha = colour >> 24;
  // The shadow's colour prepared once per alpha met: its inside and its long edges repeat one.
  // Over the pixel value met first (a plain background, usually) each alpha's result is kept in
  // a table, so the shadow's soft edge there is one lookup a pixel.
  std::uint32_t prepared_alpha = 256;
  vesk_vector::SolidSource prepared;
  const auto blend = [&](std::uint32_t a, std::uint32_t in) {
    if (a != prepared_alpha) {
      prepared = vesk_vector::SolidSource::make(vesk_vector::unpack_rgba8(with_alpha(colour, a)), 1.0f);
      prepared_alpha = a;
    }
    std::uint8_t bytes[4];
    std::memcpy(bytes, &in, 4);
    if (!prepared.skipped()) prepared.over(bytes);
    std::uint32_t out;
    std::memcpy(&out, bytes, 4);
    return out;
  };
  std::array<std::uint32_t, 256> over_background{};
  std::array<bool, 256> known{};
  // The same results by mask byte (the background itself where the alpha comes to 0).
  std::array<std::uint32_t, 256> by_mask{};
  std::array<bool, 256> mask_known{};
  std::uint32_t background = 0;
  bool have_background = false;
  for (std::uint64_t row = painted.y; row < painted.bottom(); ++row) {
    // The painted rectangle lies inside the target, so a row's pixels follow its first one.
    std::uint8_t* first = target.at(painted.x, static_cast<std::uint32_t>(row));
    if (first == nullptr || painted.empty() ||
        target.at(static_cast<std::uint32_t>(painted.right() - 1), static_cast<std::uint32_t>(row)) == nullptr) {
      continue;
    }
    const std::uint8_t* mask_row = mask.data() + (row - work.y) * work.w + (painted.x - work.x);
    // The columns the next op's opaque fill covers on this row are left to it: it stores its
    // colour over whatever is there.
    std::uint32_t spans[2][2] = {{0, painted.w}, {painted.w, painted.w}};
    if (!hidden.empty() && row >= hidden_top && row - hidden_top < hidden.size()) {
      const auto [from, to] = hidden[row - hidden_top];
      if (from < to) {
        const std::uint32_t left = std::clamp<std::uint64_t>(from, painted.x, painted.right()) - painted.x;
        const std::uint32_t right = std::clamp<std::uint64_t>(to, painted.x, painted.right()) - painted.x;
        spans[0][1] = left;
        spans[1][0] = right;
      }
    }
    for (const auto& [span_begin, span_end] : spans) {
      for (std::uint32_t i = span_begin; i < span_end; ++i) {
        // Four pixels of background at a time take their results from the table by mask byte.
        if (have_background) {
          while (i + 4 <= span_end && background_four(first + std::size_t{i} * 4, background)) {
            std::uint8_t* p = first + std::size_t{i} * 4;
            for (int k = 0; k < 4; ++k) {
              const std::uint8_t m = mask_row[i + k];
              if (!mask_known[m]) {
                const std::uint32_t a = std::uint32_t{m} * alpha / 255;
                if (a != 0 && !known[a]) {
                  over_background[a] = blend(a, background);
                  known[a] = true;
                }
                by_mask[m] = a == 0 ? background : over_background[a];
                mask_known[m] = true;
              }
              std::memcpy(p + 4 * k, &by_mask[m], 4);
            }
            i += 4;
          }
          if (i >= span_end) break;
        }
        const std::uint32_t a = std::uint32_t{mask_row[i]} * alpha / 255;
        if (a == 0) continue;
        std::uint8_t* p = first + std::size_t{i} * 4;
        std::uint32_t in;
        std::memcpy(&in, p, 4);
        if (!have_background) {
          background = in;
          have_background = true;
        }
        // The shadow's inside over the background: eight pixels of full mask over the background
        // at a time, each taking the full alpha's result.
        if (mask_row[i] == 255 && in == background && known[a]) {
          const std::uint32_t out = over_background[a];
          while (i + 8 <= span_end && elevation_run_of_eight(mask_row + i, p, background)) {
            for (int k = 0; k < 8; ++k) std::memcpy(p + 4 * k, &out, 4);
            i += 8, p += 32;
          }
          if (i >= span_end) break;
          if (mask_row[i] != 255) {
            --i;  // the loop takes pixel i afresh
            continue;
          }
          std::memcpy(&in, p, 4);
        }
        std::uint32_t out;
        if (in == background) {
          if (!known[a]) {
            over_background[a] = blend(a, in);
            known[a] = true;
          }
          out = over_background[a];
        } else {
          out = blend(a, in);
        }
        std::memcpy(p, &out, 4);
      }
    }
  }
}

void radial_rect(const PixelTarget& target, std::optional<PixelRect> clip, const vesk_ui::RadialRectSpec& spec) {
  if (!(spec.w > 0.0f) || !(spec.h > 0.0f)) return;
  if (!(spec.rx > 0.0f) || !(spec.ry > 0.0f)) return;
  const PixelRect rect = clip_rect(snap_rect(spec.x, spec.y, spec.w, spec.h, target.width, target.height), clip);
  const std::uint32_t rgb = pack(spec.color) & 0x00ffffffu;
  const float core = std::clamp(spec.inner, 0.0f, 1.0f);
  for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
    const float py = static_cast<float>(row) + 0.5f;
    for (std::uint64_t column = rect.x; column < rect.right(); ++column) {
      const float px = static_cast<float>(column) + 0.5f;
      if (!point_in_round_rect(px, py, spec.x, spec.y, spec.w, spec.h, spec.radius)) continue;
      const float nx = (px - spec.cx) / spec.rx, ny = (py - spec.cy) / spec.ry;
      const float d = std::hypot(nx, ny);
      if (!(d < 1.0f)) continue;
      const float ramp = d <= core ? 1.0f : std::clamp(1.0f - (d - core) / (1.0f - core), 0.0f, 1.0f);
      float rays = 1.0f;
      if (spec.slices != 0) {
        const float wave = std::sin(static_cast<float>(spec.slices) * std::atan2(ny, nx));
        rays = wave * wave;
      }
      const float a = std::clamp(spec.alpha * ramp * rays, 0.0f, 1.0f);
      if (!(a > 0.0f)) continue;
      const auto alpha = static_cast<std::uint32_t>(std::clamp(std::round(a * 255.0f), 0.0f, 255.0f));
      if (auto* p = target.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row))) {
        source_over(p, rgb | (alpha << 24));
      }
    }
  }
}

bool finite_positive(float v) { return std::isfinite(v) && v > 0.0f; }

// The pixel rectangle as a blur region of the target, or nothing when it is empty.
std::optional<vesk_ui::BlurRegion> extract_region(const PixelTarget& target, PixelRect rect) {
  if (rect.empty()) return std::nullopt;
  return vesk_ui::blur_region_extract(target.pixels, target.width, rect.x, rect.y, rect.w, rect.h);
}

void store_unpremultiplied(std::uint8_t* p, const vesk_ui::BlurPixel& v) {
  const std::uint32_t packed = unpremultiply_pack(v.r, v.g, v.b, v.a);
  for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(packed >> (8 * c));
}

// `buffers` are the canvas's, reused from one blur to the next.
void backdrop_blur(const PixelTarget& target, std::optional<PixelRect> clip, const PaintOp::BackdropBlur& op,
                   LayerBlurBuffers& buffers) {
  if (!finite_positive(op.blur) || !finite_positive(op.w) || !finite_positive(op.h)) return;
  const PixelRect rect = clip_rect(snap_rect(op.x, op.y, op.w, op.h, target.width, target.height), clip);
  const float blur = vesk_ui::blur_within_target(op.blur, target.width, target.height);
  const auto widths = vesk_ui::gaussian_box_sizes(blur).widths;
  if (std::all_of(widths.begin(), widths.end(), [](std::uint32_t w) { return w < 2; })) return;
  if (rect.empty()) return;
  auto region = layer_blur_extract_blurred(target.pixels, target.width, rect, blur, buffers);
  if (!region) return;
  const float radius = clamp_radius(op.radius, op.w, op.h);
  const float left = op.x, top = op.y, right = op.x + op.w, bottom = op.y + op.h;
  for (std::uint32_t row = 0; row < region->h; ++row) {
    const std::uint32_t y = region->y0 + row;
    const float py = static_cast<float>(y) + 0.5f;
    if (py < top || py > bottom) continue;
    // point_in_round_rect's tests, the row's once: a row between the corners is inside wherever
    // the column is.
    const bool between_corners = top + radius <= py && py <= bottom - radius;
    const std::int16_t* values = region->values.data() + std::size_t{row} * region->w * 4;
    for (std::uint32_t column = 0; column < region->w; ++column) {
      const std::uint32_t x = region->x0 + column;
      const float px = static_cast<float>(x) + 0.5f;
      if (px < left || px > right) continue;
      if (between_corners) {
        // The run of columns inside the rectangle goes back in one call. Its end is found by
        // halving: the centres grow with the column, so once one passes the right edge all after
        // it do, and none falls back before the left one.
        std::uint32_t end = column + 1, beyond = region->w + 1;
        while (beyond - end > 1) {
          const std::uint32_t mid = end + (beyond - end) / 2;
          const float last = static_cast<float>(region->x0 + (mid - 1)) + 0.5f;
          if (last < left || last > right) {
            beyond = mid;
          } else {
            end = mid;
          }
        }
        std::uint8_t* first = target.at(x, y);
        if (first != nullptr && target.at(region->x0 + end - 1, y) != nullptr) {
          store_blurred_row(first, values + std::size_t{column} * 4, end - column);
          column = end - 1;
          continue;
        }
      } else if (!(left + radius <= px && px <= right - radius) &&
                 !point_in_round_rect(px, py, op.x, op.y, op.w, op.h, radius)) {
        continue;
      }
      std::uint8_t* p = target.at(x, y);
      if (p == nullptr) continue;
      store_blurred_row(p, values + std::size_t{column} * 4, 1);
    }
  }
  buffers.values = std::move(region->values);
}

// How far into the blur a point is: 0 on the focus band, rising smoothly to 1 a falloff away.
float tilt_amount(const vesk_ui::TiltShift& shift, float cx, float cy, float px, float py) {
  const float angle = shift.angle_deg * 0.017453292f;
  const float d = std::fabs((py - cy) * std::cos(angle) - (px - cx) * std::sin(angle)) - shift.band;
  float t = 0.0f;
  if (shift.falloff > 0.0f) {
    t = std::clamp(d / shift.falloff, 0.0f, 1.0f);
  } else {
    t = d > 0.0f ? 1.0f : 0.0f;
  }
  return t * t * (3.0f - 2.0f * t);
}

void tilt_shift(const PixelTarget& target, std::optional<PixelRect> clip, const PaintOp::TiltShift& op) {
  const vesk_ui::TiltShift& shift = op.shift;
  if (!finite_positive(shift.blur) || !finite_positive(op.w) || !finite_positive(op.h)) return;
  const PixelRect rect = clip_rect(snap_rect(op.x, op.y, op.w, op.h, target.width, target.height), clip);
  const auto region = extract_region(target, rect);
  if (!region) return;
  const auto [half, full] =
      vesk_ui::tilt_shift_levels(*region, vesk_ui::blur_within_target(shift.blur, target.width, target.height));
  // The centre is a fraction of the rectangle, so it moves with the rectangle when a list is scaled.
  const float cx = op.x + op.w * shift.centre[0], cy = op.y + op.h * shift.centre[1];
  for (std::uint32_t row = 0; row < region->h; ++row) {
    const std::uint32_t y = region->y0 + row;
    for (std::uint32_t column = 0; column < region->w; ++column) {
      const std::uint32_t x = region->x0 + column;
      const float amount = tilt_amount(shift, cx, cy, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      if (!(amount > 0.0f)) continue;
      const std::size_t i = std::size_t{row} * region->w + column;
      const vesk_ui::BlurPixel& sharp = region->pixels[i];
      const float s = 2.0f * amount;
      const bool first_level = std::floor(s) == 0.0f;
      const vesk_ui::BlurPixel& from = first_level ? sharp : half[i];
      const vesk_ui::BlurPixel& to = first_level ? half[i] : full[i];
      const float f = first_level ? s : s - 1.0f;
      const vesk_ui::BlurPixel mixed{from.r + (to.r - from.r) * f, from.g + (to.g - from.g) * f,
                                     from.b + (to.b - from.b) * f, from.a + (to.a - from.a) * f};
      if (auto* p = target.at(x, y)) store_unpremultiplied(p, mixed);
    }
  }
}

void line(const PixelTarget& target, std::optional<PixelRect> clip, const PaintOp::Line& op) {
  const std::uint32_t colour = pack(op.color);
  const float h = std::max(op.width / 2.0f, 0.5f) + 0.5f;
  for (const LineSegment& s : split_line_dashes(op.x0, op.y0, op.x1, op.y1, op.dash, {target.width, target.height, h})) {
    const PixelRect rect = clip_rect(snap_rect(std::min(s.x0, s.x1) - h, std::min(s.y0, s.y1) - h,
                                               std::fabs(s.x1 - s.x0) + 2 * h, std::fabs(s.y1 - s.y0) + 2 * h,
                                               target.width, target.height),
                                     clip);
    const auto inside = [&](float px, float py) {
      return linf_distance_to_segment(px, py, s.x0, s.y0, s.x1, s.y1) < h;
    };
    if (s.x0 == s.x1 || s.y0 == s.y1) {
      // Along an axis the square pen's reach is a rectangle: each row's centres within it are
      // one run.
      for_each_convex_row_span(rect, inside, [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
        write_span(target, row, from, to, colour);
      });
      continue;
    }
    for (std::uint64_t row = rect.y; row < rect.bottom(); ++row) {
      const float py = static_cast<float>(row) + 0.5f;
      for (std::uint64_t column = rect.x; column < rect.right(); ++column) {
        const float px = static_cast<float>(column) + 0.5f;
        if (!inside(px, py)) continue;
        if (auto* p = target.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row))) {
          write_pixel(p, colour);
        }
      }
    }
  }
}

bool holds_whole_target(const PixelTarget& target) {
  const auto bytes = rgba_byte_count(target.width, target.height);
  return bytes && *bytes == target.pixels.size() && target.width <= INT32_MAX && target.height <= INT32_MAX;
}

void path(const PixelTarget& target, std::optional<PixelRect> clip, const vesk_ui::PathDraw& draw) {
  if (!holds_whole_target(target)) return;
  std::optional<vesk_vector::PixelRect> within;
  if (clip) within = to_vector_rect(*clip);
  vesk_vector::rasterize_path({target.pixels, static_cast<int>(target.width), static_cast<int>(target.height)}, draw,
                              vesk_vector::SceneBlend::SourceOver, nullptr, within);
}

// The side of the square an icon without layers fills: small icons still show.

void icon(const PixelTarget& target, std::optional<PixelRect> clip, const PaintOp::Icon& op) {
  const auto layers = build_icon_layers(op.color, op.paths, op.view_box, op.x, op.y, op.size);
  if (layers) {
    for (const vesk_ui::PathDraw& layer : *layers) path(target, clip, layer);
    return;
  }
  // An icon that cannot be built still shows where it would be.
  const float side = icon_placeholder_side(op.size);
  const PixelRect rect = clip_rect(snap_rect(op.x, op.y, side, side, target.width, target.height), clip);
  const vesk_math::Srgba faint{op.color.r, op.color.g, op.color.b, std::clamp(op.color.a * 0.2f, 0.0f, 1.0f)};
  span_fill(target, rect, pack(faint));
}

// The pixels a drawing op may change, which an open layer is marked dirty with and a blended op is
// composited over: its bounds grown by 4 and snapped; the whole target for text and for an op
// without bounds.
PixelRect op_dirty_rect(const PaintOp& op, std::uint32_t width, std::uint32_t height) {
  const PixelRect whole{0, 0, width, height};
  if (std::holds_alternative<PaintOp::Text>(op.value)) return whole;
  if (const auto* image = std::get_if<PaintOp::ImageRect>(&op.value); image && image->rotation_deg != 0.0f) {
    // A rotated image stays within the circle round its centre through its corners.
    const float half = std::hypot(image->w, image->h) / 2.0f;
    const float cx = image->x + image->w / 2.0f, cy = image->y + image->h / 2.0f;
    return dirty_rect(cx - half, cy - half, cx + half, cy + half, width, height);
  }
  const std::optional<OpBounds> bounds = op_bounds(op);
  if (!bounds) return whole;
  return dirty_rect(bounds->x0, bounds->y0, bounds->x1, bounds->y1, width, height);
}

}  // namespace

std::optional<PixelRect> SoftwareCanvas::effective_clip() const {
  const std::size_t base = layers.empty() ? 0 : layers.back().clip_base;
  if (clip_stack.size() > base) return clip_stack.back();
  return std::nullopt;
}

void SoftwareCanvas::run_op(const PaintOp& op) {
  const std::uint8_t kind = op.kind();
  const bool drawing = kind <= 12;
  // Only an open layer or a nested scene keeps dirty rectangles; outside both the rectangle (a
  // path's whole outline, stroked) would be worked out for nothing.
  const bool keeps_dirty = !layers.empty() || !scene_drawn.empty();
  if (keeps_dirty && (drawing || std::holds_alternative<PaintOp::Transition>(op.value))) {
    mark_dirty(op_dirty_rect(op, width, height));
  }
  if (!drawing) {
    execute(op);
    return;
  }
  const std::size_t blend_base = layers.empty() ? 0 : layers.back().blend_base;
  const bool blended = blend_stack.size() > blend_base && blend_stack.back() != vesk_math::BlendMode::normal;
  if (!blended) {
    // Unblended, the next op draws straight onto the target this one draws onto.
    next_op_unblended = next_op;
    execute(op);
    next_op_unblended = nullptr;
    return;
  }
  const PixelRect dirty = op_dirty_rect(op, width, height);
  if (blend_scratch.size() != pixels.size()) blend_scratch.assign(pixels.size(), 0);
  std::swap(pixels, blend_scratch);
  execute(op);
  std::swap(pixels, blend_scratch);
  composite_blend_scratch(blend_stack.back(), blend_scratch, target(), dirty);
}

namespace {

// The body of both run_list forms: with a window, margin_window holds it from the op at
// `unread_from` on (or after the last op); the list leaves margin_window as it found it, so a
// list run inside another keeps the outer one's.
void run_list_with(SoftwareCanvas& canvas, std::span<const PaintOp> ops, std::size_t unread_from,
                   std::optional<PixelRect> window) {
  // A nested list's pops must not close the flattened groups of the list around it.
  const std::size_t outer_flattened = std::exchange(canvas.flattened_groups, 0);
  const std::optional<PixelRect> outer_window = canvas.margin_window;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (window && i == unread_from) canvas.margin_window = window;
    canvas.next_op = i + 1 < ops.size() ? &ops[i + 1] : nullptr;
    canvas.run_op(ops[i]);
    canvas.next_op = nullptr;
  }
  if (window && unread_from >= ops.size()) canvas.margin_window = window;
  canvas.close_open_scopes();
  canvas.margin_window = outer_window;
  canvas.flattened_groups = outer_flattened;
}

}  // namespace

void SoftwareCanvas::run_list(std::span<const PaintOp> ops) { run_list_with(*this, ops, ops.size(), std::nullopt); }

void SoftwareCanvas::run_list(std::span<const PaintOp> ops, std::size_t unread_from, PixelRect window) {
  run_list_with(*this, ops, unread_from, window);
}

void SoftwareCanvas::close_open_scopes() {
  flattened_groups = 0;
  while (layers.size() > layer_floor) pop_effect();
  while (!soft_clips.empty()) {
    const SoftClip clip = std::move(soft_clips.back());
    soft_clips.pop_back();
    restore_soft_clip(clip);
  }
}

void SoftwareCanvas::execute(const PaintOp& op) {
  const std::optional<PixelRect> clip = effective_clip();
  const PixelTarget t = target();
  std::visit(
      [&](const auto& o) {
        using Kind = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<Kind, PaintOp::FillRect>) {
          fill_round_rect(t, pack(o.color), clip, o.x, o.y, o.w, o.h, o.radius);
        } else if constexpr (std::is_same_v<Kind, PaintOp::StrokeRect>) {
          stroke_rect(t, clip, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Elevation>) {
          const PaintOp::FillRect* cover = nullptr;
          if (next_op_unblended != nullptr) {
            const auto* fill = std::get_if<PaintOp::FillRect>(&next_op_unblended->value);
            if (fill != nullptr && (pack(fill->color) >> 24) == 255) cover = fill;
          }
          elevation(t, clip, o, shadow_masks, cover);
        } else if constexpr (std::is_same_v<Kind, PaintOp::RadialRect>) {
          radial_rect(t, clip, *o.spec);
        } else if constexpr (std::is_same_v<Kind, PaintOp::BackdropBlur>) {
          backdrop_blur(t, clip, o, backdrop_blur_buffers);
        } else if constexpr (std::is_same_v<Kind, PaintOp::TiltShift>) {
          tilt_shift(t, clip, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Line>) {
          line(t, clip, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Path>) {
          path(t, clip, *o.draw);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Icon>) {
          icon(t, clip, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::GradientRect>) {
          draw_gradient_rect(t, clip, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::ImageRect>) {
          if (const auto found = images.find(o.src); found != images.end()) {
            const CanvasImage& image = found->second;
            std::array<float, 2> logical{static_cast<float>(image.width), static_cast<float>(image.height)};
            if (const auto size = image_sizes.find(o.src); size != image_sizes.end()) logical = size->second;
            draw_image_rect(t, clip, o, image, logical);
          }
        } else if constexpr (std::is_same_v<Kind, PaintOp::ImageTri>) {
          if (const auto found = images.find(o.src); found != images.end()) draw_image_tri(t, clip, o, found->second);
        } else if constexpr (std::is_same_v<Kind, PaintOp::ClipPush>) {
          const float r = clamp_radius(o.radius, o.w, o.h);
          if (r > 0.5f) {
            vesk_ui::ClipPath shape;
            shape.path = vesk_vector::rounded_rect_path(o.x, o.y, o.w, o.h, r);
            push_shaped_clip(shape);
          } else {
            clip_stack.push_back(clip_rect(snap_rect(o.x, o.y, o.w, o.h, width, height), clip));
          }
        } else if constexpr (std::is_same_v<Kind, PaintOp::SoftClipPush>) {
          clip_stack.push_back(clip_rect(snap_rect(o.x, o.y, o.w, o.h, width, height), clip));
        } else if constexpr (std::is_same_v<Kind, PaintOp::ClipPath>) {
          push_shaped_clip(o.clip ? *o.clip : vesk_ui::ClipPath{});
        } else if constexpr (std::is_same_v<Kind, PaintOp::ClipPop> || std::is_same_v<Kind, PaintOp::SoftClipPop>) {
          pop_clip();
        } else if constexpr (std::is_same_v<Kind, PaintOp::Transition>) {
          if (o.transition) draw_transition(*o.transition);
        } else if constexpr (std::is_same_v<Kind, PaintOp::EffectPush>) {
          push_effect(o.group ? *o.group : vesk_ui::EffectGroup{});
        } else if constexpr (std::is_same_v<Kind, PaintOp::EffectPop>) {
          pop_effect();
        } else if constexpr (std::is_same_v<Kind, PaintOp::BlendPush>) {
          blend_stack.push_back(static_cast<vesk_math::BlendMode>(o.mode));
        } else if constexpr (std::is_same_v<Kind, PaintOp::BlendPop>) {
          if (!blend_stack.empty()) blend_stack.pop_back();
        } else if constexpr (std::is_same_v<Kind, PaintOp::Text>) {
          draw_text_op(*this, o);
        }
        // The emissive and post-bypass scopes change nothing here.
      },
      op.value);
}

}  // namespace vesk_paint::software
