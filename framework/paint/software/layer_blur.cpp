#include "framework/paint/software/layer_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VESK_LAYER_BLUR_AVX2 1
#endif

namespace vesk_paint::software {
namespace layer_blur_detail {

// The widest box whose sums of values up to 255 x 128 stay inside an int32.
constexpr std::uint32_t kWidestBox = 65535;

// Four 32-bit lanes: one pixel's running sums.
#if defined(__SSE2__)
struct Quad {
  __m128i v;
};
inline Quad load_quad(const std::int16_t* p) {
  return {_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128())};
}
inline Quad zero_quad() { return {_mm_setzero_si128()}; }
inline Quad operator+(Quad a, Quad b) { return {_mm_add_epi32(a.v, b.v)}; }
inline Quad operator-(Quad a, Quad b) { return {_mm_sub_epi32(a.v, b.v)}; }
// The mean sum x inverse, rounded half up (the values are never negative), stored as four int16.
inline void store_mean(std::int16_t* p, Quad sum, float inverse) {
  const __m128 scaled = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum.v), _mm_set1_ps(inverse)), _mm_set1_ps(0.5f));
  const __m128i whole = _mm_cvttps_epi32(scaled);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(whole, whole));
}
#else
struct Quad {
  std::int32_t v[4];
};
inline Quad load_quad(const std::int16_t* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline Quad zero_quad() { return {{0, 0, 0, 0}}; }
inline Quad operator+(Quad a, Quad b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline Quad operator-(Quad a, Quad b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
inline void store_mean(std::int16_t* p, Quad sum, float inverse) {
  for (int c = 0; c < 4; ++c) p[c] = static_cast<std::int16_t>(static_cast<float>(sum.v[c]) * inverse + 0.5f);
}
#endif

std::size_t clamped(std::int64_t i, std::uint32_t n) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, std::int64_t{n} - 1));
}

// One box of radius r along a row of n pixels, reads past either end repeating the end pixel.
void box_row(const std::int16_t* in, std::int16_t* out, std::uint32_t n, std::uint32_t r) {
  const float inverse = 1.0f / static_cast<float>(2 * std::uint64_t{r} + 1);
  Quad sum = zero_quad();
  for (std::int64_t i = -std::int64_t{r}; i <= std::int64_t{r}; ++i) sum = sum + load_quad(in + 4 * clamped(i, n));
  // The middle stretch, where neither end of the window leaves the row, runs without clamps.
  const std::int64_t ri = r, ni = n;
  std::int64_t j = 0;
  const auto step = [&](std::int64_t at) {
    store_mean(out + 4 * at, sum, inverse);
    sum = sum + load_quad(in + 4 * clamped(at + ri + 1, n)) - load_quad(in + 4 * clamped(at - ri, n));
  };
  for (; j < ni && j < ri; ++j) step(j);
  for (; j + ri + 1 < ni; ++j) {
    store_mean(out + 4 * j, sum, inverse);
    sum = sum + load_quad(in + 4 * (j + ri + 1)) - load_quad(in + 4 * (j - ri));
  }
  for (; j < ni; ++j) step(j);
}

// One box of radius r down every column at once, row by row over a sum per channel, so memory is
// read in order.
void box_columns(const std::int16_t* in, std::int16_t* out, std::uint32_t w, std::uint32_t h, std::uint32_t r,
                 std::vector<Quad>& sums) {
  const float inverse = 1.0f / static_cast<float>(2 * std::uint64_t{r} + 1);
  const std::size_t row_values = std::size_t{w} * 4;
  sums.assign(w, zero_quad());
  for (std::int64_t i = -std::int64_t{r}; i <= std::int64_t{r}; ++i) {
    const std::int16_t* row = in + clamped(i, h) * row_values;
    for (std::uint32_t x = 0; x < w; ++x) sums[x] = sums[x] + load_quad(row + 4 * x);
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    std::int16_t* o = out + y * row_values;
    const std::int16_t* entering = in + clamped(std::int64_t{y} + r + 1, h) * row_values;
    const std::int16_t* leaving = in + clamped(std::int64_t{y} - r, h) * row_values;
    for (std::uint32_t x = 0; x < w; ++x) {
      store_mean(o + 4 * x, sums[x], inverse);
      sums[x] = sums[x] + load_quad(entering + 4 * x) - load_quad(leaving + 4 * x);
    }
  }
}

#if defined(VESK_LAYER_BLUR_AVX2)
// Two pixels' sums in one AVX2 register. Every lane goes through the same operations as a Quad's
// (widening without sign, float multiply, add, truncation, saturating pack), so the values are the same.
__attribute__((target("avx2"))) inline __m256i load_pair(const std::int16_t* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__attribute__((target("avx2"))) inline __m256i load_two_rows(const std::int16_t* a, const std::int16_t* b) {
  const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
  return _mm256_cvtepu16_epi32(both);
}
// The eight means as int16, in lane order.
__attribute__((target("avx2"))) inline __m128i means(__m256i sum, __m256 inverse) {
  const __m256 scaled = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), inverse), _mm256_set1_ps(0.5f));
  const __m256i packed = _mm256_packs_epi32(_mm256_cvttps_epi32(scaled), _mm256_setzero_si256());
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

// Two rows side by side: either two separate rows (pixel i of each at 4 i), or one buffer holding
// them paired, pixel i of the first row at 8 i and of the second at 8 i + 4, which one load and
// one store reach.
struct TwoRows {
  std::int16_t* a;
  std::int16_t* b;  // null when paired
};

template <bool kPaired>
__attribute__((target("avx2"))) inline __m256i load_rows(const std::int16_t* a, const std::int16_t* b, std::size_t i) {
  if constexpr (kPaired) {
    return load_pair(a + 8 * i);
  } else {
    return load_two_rows(a + 4 * i, b + 4 * i);
  }
}

template <bool kPaired>
__attribute__((target("avx2"))) inline void store_rows(std::int16_t* a, std::int16_t* b, std::size_t i, __m128i means) {
  if constexpr (kPaired) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 8 * i), means);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a + 4 * i), means);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b + 4 * i), _mm_unpackhi_epi64(means, means));
  }
}

// box_row on two rows at once, one in each half of the registers. (No lambdas: they would not
// take the function's target.)
template <bool kPairedIn, bool kPairedOut>
__attribute__((target("avx2"))) void box_two_rows(const std::int16_t* in_a, const std::int16_t* in_b,
                                                  std::int16_t* out_a, std::int16_t* out_b, std::uint32_t n,
                                                  std::uint32_t r) {
  const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(2 * std::uint64_t{r} + 1));
  __m256i sum = _mm256_setzero_si256();
  for (std::int64_t i = -std::int64_t{r}; i <= std::int64_t{r}; ++i) {
    sum = _mm256_add_epi32(sum, load_rows<kPairedIn>(in_a, in_b, clamped(i, n)));
  }
  const std::int64_t ri = r, ni = n;
  // The middle stretch, where neither end of the window leaves the row, needs no clamps.
  for (std::int64_t j = 0; j < ni; ++j) {
    store_rows<kPairedOut>(out_a, out_b, static_cast<std::size_t>(j), means(sum, inverse));
    const bool inside = j >= ri && j + ri + 1 < ni;
    const std::size_t entering = inside ? static_cast<std::size_t>(j + ri + 1) : clamped(j + ri + 1, n);
    const std::size_t leaving = inside ? static_cast<std::size_t>(j - ri) : clamped(j - ri, n);
    sum = _mm256_sub_epi32(_mm256_add_epi32(sum, load_rows<kPairedIn>(in_a, in_b, entering)),
                           load_rows<kPairedIn>(in_a, in_b, leaving));
  }
}

// One pass over two rows, each end separate or paired as the TwoRows say.
__attribute__((target("avx2"))) void box_two_rows(const TwoRows& in, const TwoRows& out, std::uint32_t n,
                                                  std::uint32_t r) {
  if (in.b == nullptr) {
    if (out.b == nullptr) return box_two_rows<true, true>(in.a, nullptr, out.a, nullptr, n, r);
    return box_two_rows<true, false>(in.a, nullptr, out.a, out.b, n, r);
  }
  if (out.b == nullptr) return box_two_rows<false, true>(in.a, in.b, out.a, nullptr, n, r);
  return box_two_rows<false, false>(in.a, in.b, out.a, out.b, n, r);
}

// box_columns two columns at a time; an odd last column goes through the Quad form.
__attribute__((target("avx2"))) void box_columns_wide(const std::int16_t* in, std::int16_t* out, std::uint32_t w,
                                                      std::uint32_t h, std::uint32_t r, std::vector<Quad>& sums) {
  const float inverse_scalar = 1.0f / static_cast<float>(2 * std::uint64_t{r} + 1);
  const __m256 inverse = _mm256_set1_ps(inverse_scalar);
  const std::size_t row_values = std::size_t{w} * 4;
  const std::uint32_t pairs = w / 2;
  sums.assign(w, zero_quad());
  auto* pair_sums = reinterpret_cast<__m256i*>(sums.data());
  for (std::int64_t i = -std::int64_t{r}; i <= std::int64_t{r}; ++i) {
    const std::int16_t* row = in + clamped(i, h) * row_values;
    for (std::uint32_t x = 0; x < pairs; ++x) {
      _mm256_storeu_si256(pair_sums + x, _mm256_add_epi32(_mm256_loadu_si256(pair_sums + x), load_pair(row + 8 * x)));
    }
    for (std::uint32_t x = 2 * pairs; x < w; ++x) sums[x] = sums[x] + load_quad(row + 4 * x);
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    std::int16_t* o = out + y * row_values;
    const std::int16_t* entering = in + clamped(std::int64_t{y} + r + 1, h) * row_values;
    const std::int16_t* leaving = in + clamped(std::int64_t{y} - r, h) * row_values;
    for (std::uint32_t x = 0; x < pairs; ++x) {
      const __m256i sum = _mm256_loadu_si256(pair_sums + x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8 * x), means(sum, inverse));
      _mm256_storeu_si256(pair_sums + x, _mm256_sub_epi32(_mm256_add_epi32(sum, load_pair(entering + 8 * x)),
                                                          load_pair(leaving + 8 * x)));
    }
    for (std::uint32_t x = 2 * pairs; x < w; ++x) {
      store_mean(o + 4 * x, sums[x], inverse_scalar);
      sums[x] = sums[x] + load_quad(entering + 4 * x) - load_quad(leaving + 4 * x);
    }
  }
}

// layer_blur_extract's premultiply for two pixels at once: (c a 128 + 127) / 255 on every colour
// lane, a x 128 on the alpha lanes. The dividend is below 2^23, so it and its float quotient are
// exact enough that truncating the quotient gives the integer division's (its fraction is at
// most 254/255, 1/255 short of the next whole number, where floats that size are 2^-9 apart).
__attribute__((target("avx2"))) void premultiply_two(const std::uint8_t* rgba, std::int16_t* out) {
  const __m256i channels = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rgba)));
  const __m256i alpha = _mm256_shuffle_epi32(channels, _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i dividend =
      _mm256_add_epi32(_mm256_slli_epi32(_mm256_mullo_epi32(channels, alpha), 7), _mm256_set1_epi32(127));
  const __m256i quotient = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(dividend), _mm256_set1_ps(255.0f)));
  const __m256i values = _mm256_blend_epi32(quotient, _mm256_slli_epi32(alpha, 7), 0x88);
  const __m256i packed = _mm256_packs_epi32(values, _mm256_setzero_si256());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0))));
}

__attribute__((target("avx2"))) void premultiply_row(const std::uint8_t* rgba, std::int16_t* out, std::uint32_t n) {
  std::uint32_t i = 0;
  for (; i + 2 <= n; i += 2) premultiply_two(rgba + 4 * std::size_t{i}, out + 4 * std::size_t{i});
  if (i < n) {
    std::uint8_t last[8] = {};
    std::memcpy(last, rgba + 4 * std::size_t{i}, 4);
    std::int16_t values[8];
    premultiply_two(last, values);
    std::memcpy(out + 4 * std::size_t{i}, values, 4 * sizeof(std::int16_t));
  }
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The width in pixels of the column bands: two copies of a band (8 bytes a pixel) within about
// 384 KiB, which the second-level cache holds, and at least 8 pixels so a row's stretch of a band
// is a cache line or more.
std::uint32_t column_band(std::uint32_t w, std::uint32_t h) {
  constexpr std::size_t kBandBudget = 384 * 1024;
  const std::size_t fits = kBandBudget / (2 * 8 * std::size_t{h});
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(fits, 8, std::max<std::uint32_t>(w, 8)));
}

// The float blur, for boxes too wide for the integer sums.
void float_blur(LayerBlurImage& image, float sigma) {
  std::vector<vesk_ui::BlurPixel> pixels(std::size_t{image.w} * image.h);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = image.pixel(i % image.w, i / image.w);
  vesk_ui::blur_premul(pixels, image.w, image.h, sigma);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const vesk_ui::BlurPixel& p = pixels[i];
    const float channels[4] = {p.r, p.g, p.b, p.a};
    for (int c = 0; c < 4; ++c) {
      const float v = std::clamp(channels[c] * kLayerBlurSteps + 0.5f, 0.0f, 255.0f * kLayerBlurSteps);
      image.values[i * 4 + static_cast<std::size_t>(c)] = static_cast<std::int16_t>(v);
    }
  }
}

}  // namespace layer_blur_detail

std::optional<LayerBlurImage> layer_blur_extract(std::span<const std::uint8_t> rgba, std::uint32_t stride,
                                                 PixelRect rect, std::vector<std::int16_t> storage) {
  if (stride == 0) stride = 1;
  const std::size_t rows = rgba.size() / 4 / stride;
  const auto height = static_cast<std::uint32_t>(std::min<std::size_t>(rows, UINT32_MAX));
  LayerBlurImage image;
  image.x0 = std::min(rect.x, stride);
  image.w = std::min(rect.w, stride - image.x0);
  image.y0 = std::min(rect.y, height);
  image.h = std::min(rect.h, height - image.y0);
  if (image.w == 0 || image.h == 0) return std::nullopt;
  image.values = std::move(storage);
  image.values.resize(std::size_t{image.w} * image.h * 4);
  // c x a / 255 x 128 rounded, in integers: (c a 128 + 127) / 255 is exact rounding half up. A
  // table of every (a, c), so a pixel is three reads from its alpha's row.
  static const std::vector<std::int16_t> premultiplied = [] {
    std::vector<std::int16_t> table(256 * 256);
    for (std::uint32_t a = 0; a < 256; ++a) {
      for (std::uint32_t c = 0; c < 256; ++c) {
        table[a * 256 + c] = static_cast<std::int16_t>((c * a * 128u + 127u) / 255u);
      }
    }
    return table;
  }();
  std::int16_t* out = image.values.data();
#if defined(VESK_LAYER_BLUR_AVX2)
  if (layer_blur_detail::has_avx2()) {
    for (std::uint32_t row = image.y0; row < image.y0 + image.h; ++row, out += std::size_t{image.w} * 4) {
      layer_blur_detail::premultiply_row(rgba.data() + (std::size_t{row} * stride + image.x0) * 4, out, image.w);
    }
    return image;
  }
#endif
  for (std::uint32_t row = image.y0; row < image.y0 + image.h; ++row) {
    const std::uint8_t* p = rgba.data() + (std::size_t{row} * stride + image.x0) * 4;
    for (std::uint32_t column = 0; column < image.w; ++column, p += 4, out += 4) {
      const std::int16_t* by_alpha = premultiplied.data() + std::size_t{p[3]} * 256;
      out[0] = by_alpha[p[0]];
      out[1] = by_alpha[p[1]];
      out[2] = by_alpha[p[2]];
      out[3] = static_cast<std::int16_t>(p[3] * 128u);
    }
  }
  return image;
}

bool layer_blur_spreads(float sigma) {
  if (!std::isfinite(sigma) || sigma <= 0.0f) return false;
  const vesk_ui::BoxWidths boxes = vesk_ui::gaussian_box_sizes(sigma);
  return std::any_of(boxes.widths.begin(), boxes.widths.end(), [](std::uint32_t b) { return b >= 3; });
}

void layer_blur(LayerBlurImage& image, float sigma) {
  std::vector<std::int16_t> other;
  layer_blur(image, sigma, other);
}

void layer_blur(LayerBlurImage& image, float sigma, std::vector<std::int16_t>& other, LayerBlurLanes lanes) {
  using namespace layer_blur_detail;
  if (!std::isfinite(sigma) || sigma <= 0.0f || image.values.empty()) return;
  const vesk_ui::BoxWidths boxes = vesk_ui::gaussian_box_sizes(sigma);
  if (std::any_of(boxes.widths.begin(), boxes.widths.end(), [](std::uint32_t b) { return b > kWidestBox; })) {
    float_blur(image, sigma);
    return;
  }
  std::vector<std::uint32_t> radii;
  for (const std::uint32_t box : boxes.widths) {
    if (box >= 3) radii.push_back((box - 1) / 2);
  }
  if (radii.empty()) return;
  const std::uint32_t w = image.w, h = image.h;
  const std::size_t row_values = std::size_t{w} * 4;
#if defined(VESK_LAYER_BLUR_AVX2)
  const bool wide = lanes == LayerBlurLanes::widest && has_avx2();
#else
  (void)lanes;
#endif
  // Rows: every pass on one row while it is in cache, between two row buffers (two rows at a
  // time where the registers hold two pixels).
  std::vector<std::int16_t> first(2 * row_values), second(2 * row_values);
  std::uint32_t y = 0;
#if defined(VESK_LAYER_BLUR_AVX2)
  // The passes between the first and the last work on the two rows paired in one buffer; the
  // last writes the rows back in place (its input is a buffer), unless it is also the first.
  for (; wide && y + 1 < h; y += 2) {
    std::int16_t* row_a = image.values.data() + y * row_values;
    const TwoRows rows{row_a, row_a + row_values};
    TwoRows from = rows;
    for (std::size_t pass = 0; pass < radii.size(); ++pass) {
      const bool last = pass + 1 == radii.size();
      std::int16_t* buffer = pass % 2 == 0 ? first.data() : second.data();
      const TwoRows to = last && pass > 0 ? rows : TwoRows{buffer, nullptr};
      box_two_rows(from, to, w, radii[pass]);
      from = to;
    }
    if (radii.size() == 1) {
      for (std::uint32_t x = 0; x < w; ++x) {
        std::memcpy(rows.a + 4 * std::size_t{x}, from.a + 8 * std::size_t{x}, 4 * sizeof(std::int16_t));
        std::memcpy(rows.b + 4 * std::size_t{x}, from.a + 8 * std::size_t{x} + 4, 4 * sizeof(std::int16_t));
      }
    }
  }
#endif
  for (; y < h; ++y) {
    std::int16_t* row = image.values.data() + y * row_values;
    const std::int16_t* from = row;
    for (std::size_t pass = 0; pass < radii.size(); ++pass) {
      std::int16_t* to = pass % 2 == 0 ? first.data() : second.data();
      box_row(from, to, w, radii[pass]);
      from = to;
    }
    std::memcpy(row, from, row_values * sizeof(std::int16_t));
  }
  std::vector<Quad> sums;
#if defined(VESK_LAYER_BLUR_AVX2)
  if (wide) {
    // Columns: in bands of columns, each copied out into a buffer of its own and given every
    // pass before the next band, so the passes after the first read a band still in cache
    // rather than sweeping the whole image again. Each column is filtered on its own, so the
    // bands change nothing.
    const std::uint32_t band = column_band(w, h);
    const std::size_t band_values = std::size_t{band} * h * 4;
    other.resize(2 * band_values);
    for (std::uint32_t x0 = 0; x0 < w; x0 += band) {
      const std::uint32_t bw = std::min(band, w - x0);
      const std::size_t band_row = std::size_t{bw} * 4;
      std::int16_t* from = other.data();
      std::int16_t* to = other.data() + band_values;
      for (std::uint32_t y = 0; y < h; ++y) {
        std::memcpy(from + y * band_row, image.values.data() + y * row_values + std::size_t{x0} * 4,
                    band_row * sizeof(std::int16_t));
      }
      for (const std::uint32_t r : radii) {
        box_columns_wide(from, to, bw, h, r, sums);
        std::swap(from, to);
      }
      for (std::uint32_t y = 0; y < h; ++y) {
        std::memcpy(image.values.data() + y * row_values + std::size_t{x0} * 4, from + y * band_row,
                    band_row * sizeof(std::int16_t));
      }
    }
    return;
  }
#endif
  // Columns: each pass from one whole buffer into the other.
  other.resize(image.values.size());
  std::int16_t* from = image.values.data();
  std::int16_t* to = other.data();
  for (const std::uint32_t r : radii) {
    box_columns(from, to, w, h, r, sums);
    std::swap(from, to);
  }
  if (from != image.values.data()) image.values.swap(other);
}

bool layer_blur_has_wide_lanes() {
#if defined(VESK_LAYER_BLUR_AVX2)
  return layer_blur_detail::has_avx2();
#else
  return false;
#endif
}

}  // namespace vesk_paint::software
