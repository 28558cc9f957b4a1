#include "framework/paint/software/layer_blur.h"

#include "framework/base/cpu_features.h"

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

// The width in pixels of the column bands: two 32-bit copies of a band (16 bytes a pixel) within
// about 768 KiB, and at least 8 pixels so a row's stretch of a band is a cache line or more. A
// band that fits a 512 KiB second-level cache whole measured slower: the first pass reads the
// band's rows out of the image, and the wider each row's stretch, the better those reads stream.
std::uint32_t column_band(std::uint32_t w, std::uint32_t h) {
  constexpr std::size_t kBandBudget = 768 * 1024;
  const std::size_t fits = kBandBudget / (2 * 16 * std::size_t{h});
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(fits, 8, std::max<std::uint32_t>(w, 8)));
}

#if defined(VESK_LAYER_BLUR_AVX2)
// Two pixels' sums in one AVX2 register. Every lane goes through the same operations as a Quad's
// (widening without sign, float multiply, add, truncation), so the values are the same. Between
// the first and the last pass of a direction the values stay 32-bit, as the sums take them: the
// means are at most 255 x 128, so the 16-bit pack the ends need never saturates and a 32-bit
// copy holds the same numbers without the widening and packing shuffles.
__attribute__((target("avx2"))) inline __m256i load_pair(const std::int16_t* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__attribute__((target("avx2"))) inline __m256i load_two_rows(const std::int16_t* a, const std::int16_t* b) {
  const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
  return _mm256_cvtepu16_epi32(both);
}
// The eight means, as 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i mean_lanes(__m256i sum, __m256 inverse) {
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), inverse), _mm256_set1_ps(0.5f)));
}
// The four means of one pixel's sums, as store_mean computes them.
__attribute__((target("avx2"))) inline __m128i mean_lanes(__m128i sum, __m128 inverse) {
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), inverse), _mm_set1_ps(0.5f)));
}
// Eight 32-bit means as int16, in lane order.
__attribute__((target("avx2"))) inline __m128i packed_means(__m256i means) {
  const __m256i packed = _mm256_packs_epi32(means, _mm256_setzero_si256());
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

// Two rows of 16-bit values side by side, pixel i of each at 4 i: the image's own rows.
struct SeparateRows {
  std::int16_t* a;
  std::int16_t* b;
  __attribute__((target("avx2"))) __m256i load(std::size_t i) const { return load_two_rows(a + 4 * i, b + 4 * i); }
  __attribute__((target("avx2"))) void store(std::size_t i, __m256i means) const {
    const __m128i packed = packed_means(means);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a + 4 * i), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b + 4 * i), _mm_unpackhi_epi64(packed, packed));
  }
};
// Two rows paired in one buffer of 32-bit values, pixel i of the first at 8 i and of the second
// at 8 i + 4, which one load and one store reach.
struct PairedRows {
  std::int32_t* p;
  __attribute__((target("avx2"))) __m256i load(std::size_t i) const {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8 * i));
  }
  __attribute__((target("avx2"))) void store(std::size_t i, __m256i means) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8 * i), means);
  }
};

// box_row on two rows at once, one in each half of the registers: the ends of the row, where the
// window repeats the end pixels, clamp; the middle stretch does not. (No lambdas: they would not
// take the function's target.)
// Only the pixels from `from` to `to` (end excluded) are written; the windows still clamp at the
// row's own ends, so each is the value the whole row's pass gives it.
template <class In, class Out>
__attribute__((target("avx2"))) void box_two_rows(In in, Out out, std::uint32_t n, std::uint32_t r,
                                                  std::uint32_t from = 0, std::uint32_t to = UINT32_MAX) {
  const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(2 * std::uint64_t{r} + 1));
  __m256i sum = _mm256_setzero_si256();
  for (std::int64_t i = std::int64_t{from} - r; i <= std::int64_t{from} + r; ++i) {
    sum = _mm256_add_epi32(sum, in.load(clamped(i, n)));
  }
  const std::int64_t ri = r, ni = std::min(n, to);
  std::int64_t j = from;
  for (; j < ni && j < ri; ++j) {
    out.store(static_cast<std::size_t>(j), mean_lanes(sum, inverse));
    sum = _mm256_sub_epi32(_mm256_add_epi32(sum, in.load(clamped(j + ri + 1, n))), in.load(clamped(j - ri, n)));
  }
  // One bound for the middle stretch, so its loop tests one index.
  const std::int64_t middle_end = std::min(ni, std::int64_t{n} - ri - 1);
  for (; j < middle_end; ++j) {
    out.store(static_cast<std::size_t>(j), mean_lanes(sum, inverse));
    sum = _mm256_sub_epi32(_mm256_add_epi32(sum, in.load(static_cast<std::size_t>(j + ri + 1))),
                           in.load(static_cast<std::size_t>(j - ri)));
  }
  for (; j < ni; ++j) {
    out.store(static_cast<std::size_t>(j), mean_lanes(sum, inverse));
    sum = _mm256_sub_epi32(_mm256_add_epi32(sum, in.load(clamped(j + ri + 1, n))), in.load(clamped(j - ri, n)));
  }
}

// A band of columns, `stride` values a row: the image's 16-bit values, or a buffer of 32-bit
// ones. Pairs of pixels (from pixel 2 x) and single pixels load as 32-bit lanes.
struct Band16 {
  std::int16_t* p;
  std::size_t stride;
  // A band narrower than the image has its rows a whole image row apart, too far for the
  // processor to see the walk down them and fetch ahead: the passes ask for the band's stretch of
  // the row they reach a few rows on. (A band as wide as the image is read straight through.)
  void prefetch(std::size_t y, std::uint32_t w) const {
    if (std::size_t{w} * 4 >= stride) return;
    const char* first = reinterpret_cast<const char*>(p + y * stride);
    for (std::size_t at = 0; at < std::size_t{w} * 8; at += 64) __builtin_prefetch(first + at);
  }
  __attribute__((target("avx2"))) __m256i load_pair(std::size_t y, std::size_t x) const {
    return layer_blur_detail::load_pair(p + y * stride + 8 * x);
  }
  __attribute__((target("avx2"))) __m128i load_one(std::size_t y, std::size_t x) const {
    return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + y * stride + 4 * x)));
  }
  __attribute__((target("avx2"))) void store_pair(std::size_t y, std::size_t x, __m256i means) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + y * stride + 8 * x), packed_means(means));
  }
  __attribute__((target("avx2"))) void store_one(std::size_t y, std::size_t x, __m128i means) const {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + y * stride + 4 * x), _mm_packs_epi32(means, means));
  }
};
struct Band32 {
  std::int32_t* p;
  std::size_t stride;
  // A band buffer is small enough to stay in cache.
  void prefetch(std::size_t, std::uint32_t) const {}
  __attribute__((target("avx2"))) __m256i load_pair(std::size_t y, std::size_t x) const {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + y * stride + 8 * x));
  }
  __attribute__((target("avx2"))) __m128i load_one(std::size_t y, std::size_t x) const {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + y * stride + 4 * x));
  }
  __attribute__((target("avx2"))) void store_pair(std::size_t y, std::size_t x, __m256i means) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + y * stride + 8 * x), means);
  }
  __attribute__((target("avx2"))) void store_one(std::size_t y, std::size_t x, __m128i means) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + y * stride + 4 * x), means);
  }
};

// box_columns on a band of w columns, two at a time; an odd last column alone.
// Only the rows from `from` to `to` (end excluded) are written, each as the whole pass gives it.
template <class In, class Out>
__attribute__((target("avx2"))) void box_columns_wide(In in, Out out, std::uint32_t w, std::uint32_t h, std::uint32_t r,
                                                      std::vector<Quad>& sums, std::uint32_t from = 0,
                                                      std::uint32_t to = UINT32_MAX) {
  const float inverse_scalar = 1.0f / static_cast<float>(2 * std::uint64_t{r} + 1);
  const __m256 inverse = _mm256_set1_ps(inverse_scalar);
  const __m128 inverse_one = _mm_set1_ps(inverse_scalar);
  const std::uint32_t pairs = w / 2;
  const bool odd = w % 2 != 0;
  sums.assign(w, zero_quad());
  auto* pair_sums = reinterpret_cast<__m256i*>(sums.data());
  auto* last_sum = reinterpret_cast<__m128i*>(sums.data()) + 2 * std::size_t{pairs};
  for (std::int64_t i = std::int64_t{from} - r; i <= std::int64_t{from} + r; ++i) {
    const std::size_t row = clamped(i, h);
    for (std::uint32_t x = 0; x < pairs; ++x) {
      _mm256_storeu_si256(pair_sums + x, _mm256_add_epi32(_mm256_loadu_si256(pair_sums + x), in.load_pair(row, x)));
    }
    if (odd) _mm_storeu_si128(last_sum, _mm_add_epi32(_mm_loadu_si128(last_sum), in.load_one(row, 2 * pairs)));
  }
  // How many rows ahead of the entering row the image is fetched: far enough to cover a miss.
  constexpr std::int64_t kAhead = 8;
  for (std::uint32_t y = from; y < std::min(h, to); ++y) {
    const std::size_t entering = clamped(std::int64_t{y} + r + 1, h);
    const std::size_t leaving = clamped(std::int64_t{y} - r, h);
    in.prefetch(clamped(std::int64_t{y} + r + 1 + kAhead, h), w);
    for (std::uint32_t x = 0; x < pairs; ++x) {
      const __m256i sum = _mm256_loadu_si256(pair_sums + x);
      out.store_pair(y, x, mean_lanes(sum, inverse));
      _mm256_storeu_si256(pair_sums + x, _mm256_sub_epi32(_mm256_add_epi32(sum, in.load_pair(entering, x)),
                                                          in.load_pair(leaving, x)));
    }
    if (odd) {
      const __m128i sum = _mm_loadu_si128(last_sum);
      out.store_one(y, 2 * pairs, mean_lanes(sum, inverse_one));
      _mm_storeu_si128(last_sum, _mm_sub_epi32(_mm_add_epi32(sum, in.load_one(entering, 2 * pairs)),
                                               in.load_one(leaving, 2 * pairs)));
    }
  }
}

// layer_blur_extract's premultiply for two pixels at once, their eight bytes widened to 32-bit
// lanes: (c a 128 + 127) / 255 on every colour lane, a x 128 on the alpha lanes. The quotient by
// 255 is taken without a division: with y = x + 1, (y + y / 256 + y / 65536) / 256 is x / 255
// for every dividend c a 128 + 127 (checked over all (c, a) by the tests).
__attribute__((target("avx2"))) inline __m256i premultiplied_values(__m256i channels) {
  const __m256i alpha = _mm256_shuffle_epi32(channels, _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i next = _mm256_add_epi32(_mm256_slli_epi32(_mm256_mullo_epi32(channels, alpha), 7), _mm256_set1_epi32(128));
  const __m256i quotient = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_add_epi32(next, _mm256_srli_epi32(next, 8)), _mm256_srli_epi32(next, 16)), 8);
  return _mm256_blend_epi32(quotient, _mm256_slli_epi32(alpha, 7), 0x88);
}

__attribute__((target("avx2"))) void premultiply_two(const std::uint8_t* rgba, std::int16_t* out) {
  const __m256i values =
      premultiplied_values(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rgba))));
  const __m256i packed = _mm256_packs_epi32(values, _mm256_setzero_si256());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0))));
}

// Two rows of n pixels premultiplied into one 32-bit buffer paired as PairedRows holds them
// (pixel i of the first row at 8 i, of the second at 8 i + 4), as the row passes read them.
__attribute__((target("avx2"))) void premultiply_two_rows(const std::uint8_t* a, const std::uint8_t* b,
                                                          std::int32_t* out, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t first, second;
    std::memcpy(&first, a + 4 * std::size_t{i}, 4);
    std::memcpy(&second, b + 4 * std::size_t{i}, 4);
    const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(first)),
                                            _mm_cvtsi32_si128(static_cast<int>(second)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * std::size_t{i}),
                        premultiplied_values(_mm256_cvtepu8_epi32(both)));
  }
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

// The stretches of a line (a row, or a band's column of rows) that every pass leaves as they are:
// those whose reach of all the passes, clamped at the line's ends, lies within one run of equal
// elements (`same(i, j)`), at least `least` long (a shorter one would save less than the passes
// either side of it spend reaching over it).
struct FlatStretch {
  std::uint32_t from, to;
};
// `run_end(start)` is the end of the run from `start`: the first element after it unlike it, or n.
template <class RunEnd>
std::vector<FlatStretch> flat_stretches(std::uint32_t n, std::uint32_t reach, std::uint32_t least, RunEnd run_end) {
  std::vector<FlatStretch> kept;
  for (std::uint32_t start = 0; start < n;) {
    const std::uint32_t end = run_end(start);
    const std::uint64_t from = start == 0 ? 0 : std::uint64_t{start} + reach;
    const std::uint64_t to = end == n ? n : (end > reach ? end - reach : 0);
    if (from < to && to - from >= least) kept.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to)});
    start = end;
  }
  return kept;
}

// For the elements `from` to `to` of the last pass, the elements each pass must give: every
// earlier pass the later one's widened by the later one's radius, cut to the line.
std::vector<std::pair<std::uint32_t, std::uint32_t>> pass_ranges(const std::vector<std::uint32_t>& radii, std::uint32_t n,
                                                                 std::uint32_t from, std::uint32_t to) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(radii.size());
  ranges.back() = {from, to};
  for (std::size_t pass = radii.size() - 1; pass > 0; --pass) {
    const auto [lo, hi] = ranges[pass];
    ranges[pass - 1] = {lo > radii[pass] ? lo - radii[pass] : 0,
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{hi} + radii[pass], n))};
  }
  return ranges;
}

// The end of the run of equal pixel pairs of rows a and b (n pixels each) from `start`: eight
// pixels of each row compared at a time, then one by one.
__attribute__((target("avx2"))) std::uint32_t pair_run_end(const std::uint8_t* a, const std::uint8_t* b,
                                                           std::uint32_t n, std::uint32_t start) {
  std::uint32_t first_a, first_b;
  std::memcpy(&first_a, a + 4 * std::size_t{start}, 4);
  std::memcpy(&first_b, b + 4 * std::size_t{start}, 4);
  const __m256i want_a = _mm256_set1_epi32(static_cast<int>(first_a));
  const __m256i want_b = _mm256_set1_epi32(static_cast<int>(first_b));
  std::uint32_t end = start + 1;
  for (; end + 8 <= n; end += 8) {
    const __m256i at_a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * std::size_t{end}));
    const __m256i at_b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * std::size_t{end}));
    const __m256i equal = _mm256_and_si256(_mm256_cmpeq_epi32(at_a, want_a), _mm256_cmpeq_epi32(at_b, want_b));
    if (_mm256_movemask_epi8(equal) != -1) break;
  }
  for (; end < n; ++end) {
    if (std::memcmp(a + 4 * std::size_t{end}, &first_a, 4) != 0 || std::memcmp(b + 4 * std::size_t{end}, &first_b, 4) != 0) {
      break;
    }
  }
  return end;
}

// Where the two rows (straight bytes, premultiplied into `premultiplied` as far as the passes read
// them) hold long runs of one pixel pair: every pass's mean over a window of one
// value c is c again (the sum c w is exact below 2^24, and c (1 + e) with |e| under 2^-22, plus a
// half, truncates to c for c up to 255 x 128), so a pixel whose reach of all the passes (clamped
// at the row's ends) lies in one run keeps its premultiplied values, and the passes need running
// only over the stretches between, each with the reach its later passes read. Writes the rows and
// returns true when it finds such stretches; false (nothing written) otherwise, or when a box
// is too wide for the argument.
__attribute__((target("avx2"))) bool flat_runs_pass(const SeparateRows& rows, const std::uint8_t* a,
                                                    const std::uint8_t* b, std::int32_t* premultiplied, std::uint32_t n,
                                                    const std::vector<std::uint32_t>& radii, std::int32_t* first,
                                                    std::int32_t* second) {
  std::uint32_t reach = 0;
  for (const std::uint32_t r : radii) {
    if (2 * std::uint64_t{r} + 1 > 513) return false;
    reach += r;
  }
  const std::vector<FlatStretch> kept = flat_stretches(n, reach, std::max(reach, 1u), [&](std::uint32_t start) {
    return pair_run_end(a, b, n, start);
  });
  if (kept.empty()) return false;
  const SeparateRows& out = rows;
  // A kept stretch lies in one run: its pixels all take the run's values.
  for (const FlatStretch& k : kept) {
    premultiply_two_rows(a + 4 * std::size_t{k.from}, b + 4 * std::size_t{k.from}, premultiplied + 8 * std::size_t{k.from}, 1);
    out.store(k.from, PairedRows{premultiplied}.load(k.from));
    std::int16_t* const row_a = out.a;
    std::int16_t* const row_b = out.b;
    std::uint64_t first, second;
    std::memcpy(&first, row_a + 4 * std::size_t{k.from}, 8);
    std::memcpy(&second, row_b + 4 * std::size_t{k.from}, 8);
    for (std::size_t i = k.from + 1, end = k.to; i < end; ++i) {
      std::memcpy(row_a + 4 * i, &first, 8);
      std::memcpy(row_b + 4 * i, &second, 8);
    }
  }
  // The stretches between the kept ones, each widened by the reach of the passes after.
  std::uint32_t at = 0;
  for (std::size_t k = 0; k <= kept.size(); ++k) {
    const std::uint32_t to = k < kept.size() ? kept[k].from : n;
    if (at < to) {
      const auto ranges = pass_ranges(radii, n, at, to);
      // Only the pixels the first pass reads are premultiplied.
      const std::uint32_t read_from = ranges[0].first > radii.front() ? ranges[0].first - radii.front() : 0;
      const auto read_to =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{ranges[0].second} + radii.front() + 1, n));
      premultiply_two_rows(a + 4 * std::size_t{read_from}, b + 4 * std::size_t{read_from},
                           premultiplied + 8 * std::size_t{read_from}, read_to - read_from);
      std::int32_t* from_buffer = premultiplied;
      for (std::size_t pass = 0; pass < radii.size(); ++pass) {
        const auto [lo, hi] = ranges[pass];
        if (pass + 1 == radii.size()) {
          if (radii.size() == 1) {
            box_two_rows(PairedRows{from_buffer}, PairedRows{first}, n, radii[pass], lo, hi);
            for (std::uint32_t i = lo; i < hi; ++i) out.store(i, PairedRows{first}.load(i));
          } else {
            box_two_rows(PairedRows{from_buffer}, out, n, radii[pass], lo, hi);
          }
          break;
        }
        std::int32_t* to_buffer = from_buffer == first ? second : first;
        box_two_rows(PairedRows{from_buffer}, PairedRows{to_buffer}, n, radii[pass], lo, hi);
        from_buffer = to_buffer;
      }
    }
    if (k < kept.size()) at = kept[k].to;
  }
  return true;
}

// A row of values copied into two rows past the cache: a repeated row is not read again until the
// composite, long after the blur has swept the cache, so filling its lines only to write them over
// doubles the memory traffic of the copy.
__attribute__((target("avx2"))) void stream_copy_two(const std::int16_t* from, std::int16_t* a, std::int16_t* b,
                                                     std::size_t values) {
  const auto aligned = [&](std::size_t i) {
    return (reinterpret_cast<std::uintptr_t>(a + i) | reinterpret_cast<std::uintptr_t>(b + i)) % 32 == 0;
  };
  // Streaming stores take whole aligned registers; the values up to the first boundary (when the
  // two rows reach one together) go as usual.
  std::size_t i = 0;
  for (; i < values && i < 16 && !aligned(i); ++i) a[i] = from[i], b[i] = from[i];
  if (aligned(i)) {
    for (; i + 16 <= values; i += 16) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
      _mm256_stream_si256(reinterpret_cast<__m256i*>(a + i), v);
      _mm256_stream_si256(reinterpret_cast<__m256i*>(b + i), v);
    }
    _mm_sfence();
  }
  for (; i < values; ++i) a[i] = from[i], b[i] = from[i];
}

// The flag of a repeated row whose values the row passes left unwritten.
constexpr std::uint8_t kUnwritten = 2;

// The wide row passes of the whole image, two rows at a time (an odd last row is left to the
// narrow pass). The passes between the first and the last work on the two rows paired in a
// 32-bit buffer; the last writes the rows back in place. With `rgba` (the straight bytes of the
// image's first row, `rgba_stride` bytes a row) the rows are premultiplied here first, paired in
// a 32-bit buffer the first pass reads while it is in cache, and an odd last row straight into
// the image. Returns the rows done.
// With `rgba`, `repeats` (one flag a row) says which rows' bytes equal the row above's, which
// makes their values equal too (the values are a function of the bytes alone): a pair of rows
// repeating the one above takes its values, and the column passes need not compare those rows
// again. Each row's bytes are cleared only once the row below has been compared with them, and
// only within `drawn` (the image's own rectangle holding every non-zero byte). With `defers`, such
// a pair's values are not written here but flagged kUnwritten, for share_repeated_rows, and the
// passes give only the columns of `wanted` (the image's own rectangle) their values.
__attribute__((target("avx2"))) std::uint32_t wide_row_passes(LayerBlurImage& image,
                                                              const std::vector<std::uint32_t>& radii,
                                                              const std::uint8_t* rgba, std::size_t rgba_stride,
                                                              std::uint8_t* clear, PixelRect drawn,
                                                              std::vector<std::uint8_t>& repeats, bool defers,
                                                              PixelRect wanted) {
  const std::uint32_t w = image.w, h = image.h;
  const std::size_t row_values = std::size_t{w} * 4;  // int16 values a row, as many as its RGBA bytes
  // A source row is cleared only once the row below has been compared with it.
  const auto clear_row = [&](std::uint32_t row) {
    if (clear != nullptr && row >= drawn.y && row < drawn.bottom()) {
      std::memset(clear + row * rgba_stride + std::size_t{drawn.x} * 4, 0, std::size_t{drawn.w} * 4);
    }
  };
  repeats.assign(rgba != nullptr ? h : 0, 0);
  std::vector<std::int32_t> premultiplied(rgba != nullptr ? 2 * row_values : 0);
  std::vector<std::int32_t> first(2 * row_values), second(2 * row_values);
  // The last row the passes stored as usual, still in cache, which every repeated row equals.
  // With `defers` only the columns of `wanted` get their values where the passes run: each
  // earlier pass gives what the later ones read of it, and the first reads only so much of the
  // premultiplied row. (A single pass keeps the whole row, which it copies out whole.)
  const auto ranges = defers && radii.size() > 1
                         ? pass_ranges(radii, w, wanted.x, static_cast<std::uint32_t>(wanted.right()))
                         : std::vector<std::pair<std::uint32_t, std::uint32_t>>(radii.size(), {0, w});
  const std::uint32_t read_from = ranges[0].first > radii.front() ? ranges[0].first - radii.front() : 0;
  const auto read_to =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{ranges[0].second} + radii.front() + 1, w));
  const std::int16_t* cached = nullptr;
  std::uint32_t cached_row = 0;
  // Rows within the passes' reach of the last row stored as usual are never shared (see
  // share_repeated_rows), so deferring them would only move their copy to where its source has
  // left the cache.
  std::uint32_t reach = 0;
  for (const std::uint32_t r : radii) reach += r;
  std::uint32_t y = 0;
  for (; y + 1 < h; y += 2) {
    std::int16_t* row_a = image.values.data() + y * row_values;
    const SeparateRows rows{row_a, row_a + row_values};
    if (rgba != nullptr) {
      const std::uint8_t* const in_a = rgba + y * rgba_stride;
      const std::uint8_t* const in_b = in_a + rgba_stride;
      repeats[y] = y > 0 && std::memcmp(in_a, in_a - rgba_stride, row_values) == 0;
      repeats[y + 1] = std::memcmp(in_b, in_a, row_values) == 0;
      if (y > 0) clear_row(y - 1);
      if (repeats[y] && repeats[y + 1]) {
        if (defers && y > std::uint64_t{cached_row} + reach) {
          repeats[y] = repeats[y + 1] = kUnwritten;
        } else {
          stream_copy_two(cached, rows.a, rows.b, row_values);
        }
        clear_row(y);
        continue;
      }
      cached = rows.b, cached_row = y + 1;
      const bool flat = flat_runs_pass(rows, in_a, in_b, premultiplied.data(), w, radii, first.data(), second.data());
      if (!flat) {
        premultiply_two_rows(in_a + 4 * std::size_t{read_from}, in_b + 4 * std::size_t{read_from},
                             premultiplied.data() + 8 * std::size_t{read_from}, read_to - read_from);
      }
      clear_row(y);
      if (flat) continue;
      box_two_rows(PairedRows{premultiplied.data()}, PairedRows{first.data()}, w, radii[0], ranges[0].first,
                   ranges[0].second);
    } else {
      box_two_rows(rows, PairedRows{first.data()}, w, radii[0], ranges[0].first, ranges[0].second);
    }
    std::int32_t* from = first.data();
    for (std::size_t pass = 1; pass < radii.size(); ++pass) {
      const auto [lo, hi] = ranges[pass];
      if (pass + 1 == radii.size()) {
        box_two_rows(PairedRows{from}, rows, w, radii[pass], lo, hi);
        break;
      }
      std::int32_t* to = from == first.data() ? second.data() : first.data();
      box_two_rows(PairedRows{from}, PairedRows{to}, w, radii[pass], lo, hi);
      from = to;
    }
    if (radii.size() == 1) {
      for (std::size_t i = 0; i < row_values; ++i) {
        rows.a[i] = static_cast<std::int16_t>(first[2 * i - i % 4]);
        rows.b[i] = static_cast<std::int16_t>(first[2 * i - i % 4 + 4]);
      }
    }
  }
  if (rgba != nullptr && y > 0) clear_row(y - 1);
  if (rgba != nullptr && y < h) {
    premultiply_row(rgba + y * rgba_stride, image.values.data() + y * row_values, w);
    clear_row(y);
  }
  return y;
}

// Every pass over one band, pass p giving the rows ranges[p]: the first reads the image, the last
// writes it back, the ones between work in the two 32-bit band buffers.
__attribute__((target("avx2"))) void wide_band_passes(const Band16& in_image, std::int32_t* const (&buffers)[2],
                                                      std::size_t band_row, std::uint32_t bw, std::uint32_t h,
                                                      const std::vector<std::uint32_t>& radii,
                                                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
                                                      std::vector<Quad>& sums) {
  box_columns_wide(in_image, Band32{buffers[0], band_row}, bw, h, radii[0], sums, ranges[0].first, ranges[0].second);
  std::size_t from = 0;
  for (std::size_t pass = 1; pass < radii.size(); ++pass) {
    const auto [lo, hi] = ranges[pass];
    if (pass + 1 == radii.size()) {
      box_columns_wide(Band32{buffers[from], band_row}, in_image, bw, h, radii[pass], sums, lo, hi);
      break;
    }
    box_columns_wide(Band32{buffers[from], band_row}, Band32{buffers[1 - from], band_row}, bw, h, radii[pass], sums, lo,
                     hi);
    from = 1 - from;
  }
  if (radii.size() == 1) {
    for (std::uint32_t y = ranges[0].first; y < ranges[0].second; ++y) {
      for (std::uint32_t x = 0; x < bw; ++x) {
        const __m128i means = Band32{buffers[0], band_row}.load_one(y, x);
        in_image.store_one(y, x, means);
      }
    }
  }
}

// The rows the row passes left unwritten (kUnwritten in `repeats`), given before any column pass:
// a row no pass reads or writes in any band (inside every band's kept stretch by more than the
// passes' reach, where the passes either side of it read no further) takes the values of the row
// above it, which repeats its bytes and every band keeps as it is: image.rows sends it there. The
// others are copied from the row above them, or the last one that holds its values, only within
// the columns of `wanted` (the image's own rectangle), the only ones any pass or reader reaches.
void share_repeated_rows(LayerBlurImage& image, const std::vector<std::uint8_t>& repeats,
                         const std::vector<std::vector<FlatStretch>>& kept_of_band, std::uint32_t reach,
                         PixelRect wanted) {
  const std::uint32_t h = image.h;
  const std::size_t row_values = std::size_t{image.w} * 4;
  std::vector<std::uint32_t> keeping(h, 0);  // how many bands neither read nor write the row
  for (const std::vector<FlatStretch>& kept : kept_of_band) {
    for (const FlatStretch& k : kept) {
      for (std::uint64_t y = std::uint64_t{k.from} + reach + 1; y + reach < k.to; ++y) ++keeping[y];
    }
  }
  image.rows.resize(h);
  std::uint32_t written = 0, shared = 0;
  bool sharing = false;
  for (std::uint32_t y = 0; y < h; ++y) {
    image.rows[y] = y;
    if (y >= repeats.size() || repeats[y] != kUnwritten) {
      written = y, sharing = false;
      continue;
    }
    if (!kept_of_band.empty() && keeping[y] == kept_of_band.size()) {
      if (!sharing) shared = y - 1, sharing = true;
      image.rows[y] = shared;
      continue;
    }
    sharing = false;
    const std::size_t first = std::size_t{wanted.x} * 4;
    std::memcpy(image.values.data() + y * row_values + first, image.values.data() + written * row_values + first,
                std::size_t{wanted.w} * 4 * sizeof(std::int16_t));
    written = y;  // just copied, so still in cache for the next
  }
}

// The wide column passes: in bands of columns, each given every pass before the next band, so the
// passes after the first read a band still in cache rather than sweeping the whole image again.
// The first pass reads the band from the image and the last writes it back; the passes between
// work in 32-bit band buffers (held in `other`'s storage, which only vector loads and stores
// reach). Each column is filtered on its own, so the bands change nothing.
// With `premultiplied` (values from 0 to 255 x 128, as the extract and the row passes give
// them), a band's stretches of equal rows that every pass leaves as they are (see
// flat_runs_pass) are skipped, and the passes run over the rows between; the stretches kept are
// at least the passes' reach long, so the rows one stretch writes back in place are never read
// by the next. `repeats` flags the rows known to equal the row above (wide_row_passes).
// Only the columns and rows of `wanted` (the image's own, within it) get their blurred values:
// each column is filtered on its own, and the rows past `wanted` only widen the earlier passes.
__attribute__((target("avx2"))) void wide_column_passes(LayerBlurImage& image, const std::vector<std::uint32_t>& radii,
                                                        std::vector<std::int16_t>& other, bool premultiplied,
                                                        const std::vector<std::uint8_t>& repeats, PixelRect wanted,
                                                        bool deferred) {
  const std::uint32_t w = image.w, h = image.h;
  const std::size_t row_values = std::size_t{w} * 4;
  const std::uint32_t band = column_band(w, h);
  const std::size_t band_values = std::size_t{band} * h * 4;
  // Two 32-bit buffers, and room to start the first on a 32-byte boundary.
  other.resize(2 * (2 * band_values) + 16);
  auto* base = reinterpret_cast<std::int32_t*>(
      (reinterpret_cast<std::uintptr_t>(other.data()) + 31) & ~static_cast<std::uintptr_t>(31));
  std::int32_t* const buffers[2] = {base, base + band_values};
  std::vector<Quad> sums;
  std::uint32_t reach = 0;
  for (const std::uint32_t r : radii) {
    if (2 * std::uint64_t{r} + 1 > 513) premultiplied = false;
    reach += r;
  }
  const std::uint32_t first_row = wanted.y, end_row = static_cast<std::uint32_t>(wanted.bottom());
  const auto end_column = static_cast<std::uint32_t>(wanted.right());
  // Every band's kept stretches before any pass, which may write the rows a later band compares.
  // (A band compares only its own columns, which no other band writes.)
  std::vector<std::vector<FlatStretch>> kept_of_band;
  for (std::uint32_t x0 = wanted.x; x0 < end_column; x0 += band) {
    const std::size_t band_row = std::size_t{std::min(band, end_column - x0)} * 4;
    const std::int16_t* const in_band = image.values.data() + std::size_t{x0} * 4;
    std::vector<FlatStretch>& kept = kept_of_band.emplace_back();
    if (premultiplied) {
      kept = flat_stretches(h, reach, std::max(reach, 1u), [&](std::uint32_t start) {
        std::uint32_t end = start + 1;
        // Every row from start to end - 1 equals the start row, so one equal to the row above does.
        while (end < h && ((end < repeats.size() && repeats[end] != 0) ||
                           std::memcmp(in_band + end * row_values, in_band + start * row_values, band_row * 2) == 0)) {
          ++end;
        }
        return end;
      });
    }
  }
  if (deferred) share_repeated_rows(image, repeats, kept_of_band, reach, wanted);
  std::size_t band_index = 0;
  for (std::uint32_t x0 = wanted.x; x0 < end_column; x0 += band, ++band_index) {
    const std::uint32_t bw = std::min(band, end_column - x0);
    const std::size_t band_row = std::size_t{bw} * 4;
    const Band16 in_image{image.values.data() + std::size_t{x0} * 4, row_values};
    const std::vector<FlatStretch>& kept = kept_of_band[band_index];
    std::uint32_t at = 0;
    for (std::size_t k = 0; k <= kept.size(); ++k) {
      const std::uint32_t to = k < kept.size() ? kept[k].from : h;
      const std::uint32_t lo = std::max(at, first_row), hi = std::min(to, end_row);
      if (lo < hi) {
        const auto ranges = pass_ranges(radii, h, lo, hi);
        wide_band_passes(in_image, buffers, band_row, bw, h, radii, ranges, sums);
      }
      if (k < kept.size()) at = kept[k].to;
    }
  }
}

bool has_avx2() { return vesk_base::cpu_has_avx2(); }
#endif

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

namespace layer_blur_detail {

// The image layer_blur_extract fills: the rectangle cut to the buffer, its values sized but not
// yet set; nothing when the cut is empty.
std::optional<LayerBlurImage> extract_cut(std::span<const std::uint8_t> rgba, std::uint32_t stride, PixelRect rect,
                                          std::vector<std::int16_t> storage) {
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
  return image;
}

// The radii of the box passes of sigma that spread anything (boxes 3 or more wide); nothing when
// a box is too wide for the integer sums.
std::optional<std::vector<std::uint32_t>> blur_radii(float sigma) {
  const vesk_ui::BoxWidths boxes = vesk_ui::gaussian_box_sizes(sigma);
  if (std::any_of(boxes.widths.begin(), boxes.widths.end(), [](std::uint32_t b) { return b > kWidestBox; })) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> radii;
  for (const std::uint32_t box : boxes.widths) {
    if (box >= 3) radii.push_back((box - 1) / 2);
  }
  return radii;
}

}  // namespace layer_blur_detail

std::optional<LayerBlurImage> layer_blur_extract(std::span<const std::uint8_t> rgba, std::uint32_t stride,
                                                 PixelRect rect, std::vector<std::int16_t> storage) {
  if (stride == 0) stride = 1;
  std::optional<LayerBlurImage> cut = layer_blur_detail::extract_cut(rgba, stride, rect, std::move(storage));
  if (!cut) return std::nullopt;
  LayerBlurImage& image = *cut;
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
    return cut;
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
  return cut;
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

namespace layer_blur_detail {

// The row passes, then the column passes, of the radii over the image; `rgba`, `clear` (the same
// bytes, to be set to 0 once read, or null) and `drawn` as wide_row_passes takes them, only with
// `wide`. With `wide`, only `wanted` (the image's own rectangle, within it) need get its blurred
// values, and with `shares` too the rows repeating the row above may be left to image.rows
// (share_repeated_rows).
void blur_passes(LayerBlurImage& image, const std::vector<std::uint32_t>& radii, std::vector<std::int16_t>& other,
                 bool wide, const std::uint8_t* rgba, std::size_t rgba_stride, std::uint8_t* clear, PixelRect drawn,
                 PixelRect wanted, bool shares) {
  const std::uint32_t w = image.w, h = image.h;
  const std::size_t row_values = std::size_t{w} * 4;
  // Rows: every pass on one row while it is in cache, between two row buffers (two rows at a
  // time where the registers hold two pixels).
  std::uint32_t y = 0;
#if defined(VESK_LAYER_BLUR_AVX2)
  std::vector<std::uint8_t> repeats;
  const bool defers = wide && shares && rgba != nullptr;
  if (wide) y = wide_row_passes(image, radii, rgba, rgba_stride, clear, drawn, repeats, defers, wanted);
#else
  (void)rgba, (void)rgba_stride, (void)clear, (void)drawn, (void)shares;
#endif
  std::vector<std::int16_t> first(row_values), second(row_values);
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
#if defined(VESK_LAYER_BLUR_AVX2)
  if (wide) {
    wide_column_passes(image, radii, other, rgba != nullptr, repeats, wanted, defers);
    return;
  }
#endif
  std::vector<Quad> sums;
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

bool wide_lanes(LayerBlurLanes lanes) {
#if defined(VESK_LAYER_BLUR_AVX2)
  return lanes == LayerBlurLanes::widest && has_avx2();
#else
  (void)lanes;
  return false;
#endif
}

}  // namespace layer_blur_detail

void layer_blur(LayerBlurImage& image, float sigma, std::vector<std::int16_t>& other, LayerBlurLanes lanes) {
  using namespace layer_blur_detail;
  // A further blur reads every row, so the shared ones take their own copies first.
  const std::size_t row_values = std::size_t{image.w} * 4;
  for (std::size_t y = 0; y < image.rows.size(); ++y) {
    if (image.rows[y] != y) {
      std::memcpy(image.values.data() + y * row_values, image.values.data() + image.rows[y] * row_values,
                  row_values * sizeof(std::int16_t));
    }
  }
  image.rows.clear();
  if (!std::isfinite(sigma) || sigma <= 0.0f || image.values.empty()) return;
  const std::optional<std::vector<std::uint32_t>> radii = blur_radii(sigma);
  if (!radii) {
    float_blur(image, sigma);
    return;
  }
  if (radii->empty()) return;
  blur_passes(image, *radii, other, wide_lanes(lanes), nullptr, 0, nullptr, {}, {0, 0, image.w, image.h}, false);
}

namespace layer_blur_detail {

// `rect` of the target cut to the image's, in the image's own coordinates; the whole image without one.
PixelRect own_part(const LayerBlurImage& image, std::optional<PixelRect> rect) {
  if (!rect) return {0, 0, image.w, image.h};
  const PixelRect cut = clip_rect(*rect, PixelRect{image.x0, image.y0, image.w, image.h});
  if (cut.empty()) return {};
  return {cut.x - image.x0, cut.y - image.y0, cut.w, cut.h};
}

// layer_blur_extract_blurred; with `clear` (rgba's own bytes) the image's rectangle of them is set
// to 0 once read (only `drawn` of it, when given, as no others are non-zero).
std::optional<LayerBlurImage> extract_blurred(std::span<const std::uint8_t> rgba, std::uint32_t stride, PixelRect rect,
                                              float sigma, LayerBlurBuffers& buffers, LayerBlurLanes lanes,
                                              std::uint8_t* clear, std::optional<PixelRect> wanted,
                                              std::optional<PixelRect> drawn) {
  const std::optional<std::vector<std::uint32_t>> radii =
      std::isfinite(sigma) && sigma > 0.0f ? blur_radii(sigma) : std::nullopt;
  if (stride == 0 || !radii || radii->empty() || !wide_lanes(lanes)) {
    std::optional<LayerBlurImage> image = layer_blur_extract(rgba, stride, rect, std::move(buffers.values));
    if (image) {
      layer_blur(*image, sigma, buffers.other, lanes);
      const PixelRect cleared = own_part(*image, drawn);
      for (std::uint32_t row = cleared.y; clear != nullptr && row < cleared.bottom(); ++row) {
        std::memset(clear + ((std::size_t{image->y0} + row) * std::max(stride, 1u) + image->x0 + cleared.x) * 4, 0,
                    std::size_t{cleared.w} * 4);
      }
    }
    return image;
  }
  std::optional<LayerBlurImage> image = extract_cut(rgba, stride, rect, std::move(buffers.values));
  if (!image) return std::nullopt;
  const std::size_t rgba_stride = std::size_t{stride} * 4;
  const std::size_t first = image->y0 * rgba_stride + std::size_t{image->x0} * 4;
  blur_passes(*image, *radii, buffers.other, true, rgba.data() + first, rgba_stride,
              clear != nullptr ? clear + first : nullptr, own_part(*image, drawn), own_part(*image, wanted),
              wanted.has_value());
  return image;
}

}  // namespace layer_blur_detail

std::optional<LayerBlurImage> layer_blur_extract_blurred(std::span<const std::uint8_t> rgba, std::uint32_t stride,
                                                         PixelRect rect, float sigma, LayerBlurBuffers& buffers,
                                                         LayerBlurLanes lanes) {
  return layer_blur_detail::extract_blurred(rgba, stride, rect, sigma, buffers, lanes, nullptr, std::nullopt,
                                           std::nullopt);
}

std::optional<LayerBlurImage> layer_blur_extract_blurred_clearing(std::span<std::uint8_t> rgba, std::uint32_t stride,
                                                                  PixelRect rect, float sigma, LayerBlurBuffers& buffers,
                                                                  LayerBlurLanes lanes, std::optional<PixelRect> wanted,
                                                                  std::optional<PixelRect> drawn) {
  return layer_blur_detail::extract_blurred(rgba, stride, rect, sigma, buffers, lanes, rgba.data(), wanted, drawn);
}

bool layer_blur_has_wide_lanes() {
#if defined(VESK_LAYER_BLUR_AVX2)
  return layer_blur_detail::has_avx2();
#else
  return false;
#endif
}

}  // namespace vesk_paint::software
