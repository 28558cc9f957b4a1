#include "framework/vector/scan_converter.h"

#include "framework/base/cpu_features.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VESK_SCAN_WIDE_LANES 1
#endif

namespace vesk_vector {
namespace {

// Cells of a band: 16 pixel rows of one cell each, or as many cell rows for pixels of several
// cells a side, which keeps a stroke's band as small as a fill's (it stays in the cache while its
// edges write it and it is resolved).
constexpr int kBandCellRows = 16;
// Far above the cells' float rounding over a row, far below a sixteenth of a cell.
constexpr double kWindingResidue = 1e-4;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A cell's winding sum to coverage 0..1 under the rule.
template <class T>
T apply_rule(T sum, vesk_ui::FillRule rule) {
  T v = std::fabs(sum);
  if (rule == vesk_ui::FillRule::EvenOdd) {
    v = std::fmod(v, T(2));
    return v > T(1) ? T(2) - v : v;
  }
  return std::min(v, T(1));
}

}  // namespace

namespace {
// The power of two from 1 to 8 at or below `samples`: a pixel's cell rows fit the bits of one flag
// byte, and the cell to pixel divisions become shifts.
int power_of_two_samples(int samples) {
  int s = 1;
  while (s < 8 && s * 2 <= samples) s *= 2;
  return s;
}
int log2_of(int power) {
  int shift = 0;
  while ((1 << shift) < power) ++shift;
  return shift;
}
}  // namespace

ScanConverter::ScanConverter(int width, int height, int samples)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), samples_(power_of_two_samples(samples)) {}

void ScanConverter::line(Point p0, Point p1) {
  if (!finite(p0) || !finite(p1) || p0.y == p1.y) return;
  if (std::max(p0.y, p1.y) <= 0.0 || std::min(p0.y, p1.y) >= height_) return;
  edges_.push_back({p0, p1});
}

void ScanConverter::polylines(std::span<const Polyline> outline, Point offset) {
  for (const auto& poly : outline) {
    const auto& pts = poly.points;
    if (pts.size() < 2) continue;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point& p = pts[i];
      const Point& q = pts[(i + 1) % pts.size()];
      line({p.x + offset.x, p.y + offset.y}, {q.x + offset.x, q.y + offset.y});
    }
  }
}

namespace {
// n0 / d and n1 / d, each correctly rounded: one packed division where SSE2 has it.
void divide_pair(double n0, double n1, double d, double& q0, double& q1) {
#if defined(__SSE2__)
  const __m128d q = _mm_div_pd(_mm_set_pd(n1, n0), _mm_set1_pd(d));
  q0 = _mm_cvtsd_f64(q);
  q1 = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
#else
  q0 = n0 / d;
  q1 = n1 / d;
#endif
}
}  // namespace

void ScanConverter::Band::cell(int row, int column, double dy, double mid_fraction) {
  float* r = cells.data() + static_cast<std::size_t>(row) * (columns + 2);
  r[column] += static_cast<float>(dy * (1.0 - mid_fraction));
  r[column + 1] += static_cast<float>(dy * mid_fraction);
  std::uint8_t* t = touched.data() + static_cast<std::size_t>(row >> shift) * ((columns >> shift) + 2);
  const auto bit = static_cast<std::uint8_t>(1u << (row & (samples - 1)));
  t[column >> shift] |= bit;
  t[(column + 1) >> shift] |= bit;
}

// The piece of an edge inside one row, x within [0, columns], covering signed height dy.
void ScanConverter::Band::row_piece(int row, double x0, double x1, double dy) {
  // x0 and x1 are within [0, columns], so truncation is the floor.
  const double lo = std::min(x0, x1), hi = std::max(x0, x1);
  const int first = std::clamp(static_cast<int>(lo), 0, columns);
  if (hi - lo < 1e-12 || hi <= first + 1.0) {
    const double mid = 0.5 * (x0 + x1);
    const int c = std::clamp(static_cast<int>(mid), 0, columns);
    cell(row, c, dy, std::clamp(mid - c, 0.0, 1.0));
    return;
  }
  // y runs linearly with x, so each cell takes the share of dy its stretch of x has. Every cell
  // from `first` to `last`, the last one below hi, takes a stretch (the first begins at lo inside
  // it, the others at their left side), so the pixels they mark are one range. The cell being
  // summed is held in a register: it takes the carry of the cell before it and then its own share,
  // the two float additions `cell` would make, in the same order.
  //
  // A cell between the first and the last has the stretch [c, c + 1]: its share dy · 1 / span is
  // dy / span exactly and its middle is c + 1/2 exactly, so every such cell adds the same two
  // halves, computed once. The first and last shares are divided together, which gives each the
  // same correctly rounded quotient as dividing it alone.
  const double span = hi - lo;
  const int whole = static_cast<int>(hi);
  // hi > first + 1 here, so last is past first.
  const int last = std::min(whole == hi ? whole - 1 : whole, columns);
  const double a0 = std::max(lo, static_cast<double>(first)), b0 = std::min(hi, first + 1.0);
  const double a1 = std::max(lo, static_cast<double>(last)), b1 = std::min(hi, last + 1.0);
  double share0, share1;
  divide_pair(dy * (b0 - a0), dy * (b1 - a1), span, share0, share1);
  const double mid0 = 0.5 * (a0 + b0) - first, mid1 = 0.5 * (a1 + b1) - last;
  float* r = cells.data() + static_cast<std::size_t>(row) * (columns + 2);
  float current = r[first];
  r[first] = current + static_cast<float>(share0 * (1.0 - mid0));
  current = r[first + 1] + static_cast<float>(share0 * mid0);
  if (last > first + 1) {
    const auto half = static_cast<float>(dy / span * 0.5);
    for (int c = first + 1; c < last; ++c) {
      r[c] = current + half;
      current = r[c + 1] + half;
    }
  }
  r[last] = current + static_cast<float>(share1 * (1.0 - mid1));
  r[last + 1] += static_cast<float>(share1 * mid1);
  std::uint8_t* t = touched.data() + static_cast<std::size_t>(row >> shift) * ((columns >> shift) + 2);
  const auto bit = static_cast<std::uint8_t>(1u << (row & (samples - 1)));
  for (int p = first >> shift; p <= ((last + 1) >> shift); ++p) t[p] |= bit;
}

namespace scan_converter_detail {

bool has_avx2() {
#if defined(VESK_SCAN_WIDE_LANES)
  return vesk_base::cpu_has_avx2();
#else
  return false;
#endif
}

// Four consecutive cell rows of one edge, measured together, and the pieces within one or two
// cells (a steep edge's, nearly all of a stroke's) added to the cells. A row's operations are
// row_piece's and cell's, lane by lane, so its values are theirs; only the sign of a zero may
// differ (the vector minimum and maximum keep the other operand on a tie), and a zero added to a
// cell leaves it as it is (a cell never holds -0). Every row of the edge within the band is taken,
// four at a time; the pieces that cross more cells are left to row_piece, listed in `longer`
// (their number is returned).
struct FourRows {
  float* cells;
  std::uint8_t* touched;
  int columns, rows, samples, shift;
};
struct LongPiece {
  int row;
  double xa, xb, dy;
};

#if defined(VESK_SCAN_WIDE_LANES)
__attribute__((target("avx2"))) int four_rows(const FourRows& band, double ylo, double yhi, Point a, double dxdy,
                                              double sign, LongPiece* longer) {
  // The band's fields in registers: the cell stores below may alias anything, which would have
  // them read again after every store.
  const int columns = band.columns, band_rows = band.rows, samples = band.samples, shift = band.shift;
  float* const band_cells = band.cells;
  std::uint8_t* const band_touched = band.touched;
  int longer_count = 0;
  // ylo is at least 0, so truncation is the floor.
  // From a multiple of four, so that with four or more cells a side a group's rows lie in one
  // pixel row; the rows before ylo have no piece (yb <= ya) and are left out as the rows past yhi.
  for (int row = static_cast<int>(ylo) & ~3; row < band_rows && row < yhi; row += 4) {
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd(), half = _mm256_set1_pd(0.5);
    const __m256d w = _mm256_set1_pd(columns);
    // The rows are small whole numbers, exact in doubles.
    const __m256d r = _mm256_add_pd(_mm256_set1_pd(row), _mm256_set_pd(3.0, 2.0, 1.0, 0.0));
    const __m256d ya = _mm256_max_pd(_mm256_set1_pd(ylo), r);
    const __m256d yb = _mm256_min_pd(_mm256_set1_pd(yhi), _mm256_add_pd(r, one));
    const __m256d ax = _mm256_set1_pd(a.x), ay = _mm256_set1_pd(a.y), slope = _mm256_set1_pd(dxdy);
    const __m256d xa = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(ax, _mm256_mul_pd(_mm256_sub_pd(ya, ay), slope)), zero), w);
    const __m256d xb = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(ax, _mm256_mul_pd(_mm256_sub_pd(yb, ay), slope)), zero), w);
    const __m256d dy = _mm256_mul_pd(_mm256_set1_pd(sign), _mm256_sub_pd(yb, ya));
    const __m128i column_limit = _mm_set1_epi32(columns), no_column = _mm_setzero_si128();
    const __m256d lo = _mm256_min_pd(xa, xb), hi = _mm256_max_pd(xa, xb);
    const __m128i first = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(lo), no_column), column_limit);
    const __m256d first_d = _mm256_cvtepi32_pd(first);
    const __m256d span = _mm256_sub_pd(hi, lo);
    const __m256d single = _mm256_or_pd(_mm256_cmp_pd(span, _mm256_set1_pd(1e-12), _CMP_LT_OQ),
                                        _mm256_cmp_pd(hi, _mm256_add_pd(first_d, one), _CMP_LE_OQ));
    const __m128i whole = _mm256_cvttpd_epi32(hi);
    const __m128i whole_is_hi = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(_mm256_cmp_pd(_mm256_cvtepi32_pd(whole), hi, _CMP_EQ_OQ)), _mm256_set_epi32(7, 5, 3, 1, 6, 4, 2, 0)));
    // whole - 1 where whole == hi (the mask is -1 there).
    const __m128i last = _mm_min_epi32(_mm_add_epi32(whole, whole_is_hi), column_limit);
    const __m256d last_d = _mm256_cvtepi32_pd(last);
    const __m256d a0 = _mm256_max_pd(lo, first_d), b0 = _mm256_min_pd(hi, _mm256_add_pd(first_d, one));
    const __m256d a1 = _mm256_max_pd(lo, last_d), b1 = _mm256_min_pd(hi, _mm256_add_pd(last_d, one));
    // A one-cell row divides by 1 instead: its quotients are not taken.
    const __m256d divisor = _mm256_blendv_pd(span, one, single);
    const __m256d share0 = _mm256_div_pd(_mm256_mul_pd(dy, _mm256_sub_pd(b0, a0)), divisor);
    const __m256d share1 = _mm256_div_pd(_mm256_mul_pd(dy, _mm256_sub_pd(b1, a1)), divisor);
    const __m256d mid0 = _mm256_sub_pd(_mm256_mul_pd(half, _mm256_add_pd(a0, b0)), first_d);
    const __m256d mid1 = _mm256_sub_pd(_mm256_mul_pd(half, _mm256_add_pd(a1, b1)), last_d);
    const __m256d mid = _mm256_mul_pd(half, _mm256_add_pd(xa, xb));
    const __m128i cell = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(mid), no_column), column_limit);
    const __m256d fraction = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(mid, _mm256_cvtepi32_pd(cell)), zero), one);
    // A row with a piece (yb > ya) is below yhi, and yhi is at most the band's rows: r <= ya < yb <= yhi.
    const __m256d valid = _mm256_cmp_pd(yb, ya, _CMP_GT_OQ);
    // Per row: the first cell's part, the second's two in order, the third's; one cell takes the
    // first two and adds +0 for the others, the third being its second again, so every row takes
    // the same stores without a branch (which would go wrong at every other row).
    const __m128 one_mask = _mm_castsi128_ps(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(single), _mm256_set_epi32(7, 5, 3, 1, 6, 4, 2, 0))));
    const __m128i two_cells = _mm_cmpeq_epi32(last, _mm_add_epi32(first, _mm_set1_epi32(1)));
    alignas(16) int at[4];
    // The rows with a piece of one or two cells, which are added here.
    const __m128 near_mask = _mm_and_ps(_mm_castsi128_ps(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
                                            _mm256_castpd_si256(valid), _mm256_set_epi32(7, 5, 3, 1, 6, 4, 2, 0)))),
                                        _mm_or_ps(one_mask, _mm_castsi128_ps(two_cells)));
    // The rows of two cells among them, whose far cell takes parts.
    const __m128 far_mask = _mm_andnot_ps(one_mask, near_mask);
    // Per row: the parts of cells at, at + 1 (two of them, added in turn) and far; a one-cell row
    // has its two parts in the first two and +0 in the others. A row not added here takes +0s.
    // Each lane is chosen in doubles and then made a float, which is the float of the double chosen.
    __m128 part0 = _mm_and_ps(near_mask, _mm256_cvtpd_ps(_mm256_blendv_pd(_mm256_mul_pd(share0, _mm256_sub_pd(one, mid0)),
                                                                          _mm256_mul_pd(dy, _mm256_sub_pd(one, fraction)), single)));
    __m128 part1 = _mm_and_ps(near_mask, _mm256_cvtpd_ps(_mm256_blendv_pd(_mm256_mul_pd(share0, mid0),
                                                                          _mm256_mul_pd(dy, fraction), single)));
    const __m128 part2 = _mm_and_ps(far_mask, _mm256_cvtpd_ps(_mm256_mul_pd(share1, _mm256_sub_pd(one, mid1))));
    __m128 part3 = _mm_and_ps(far_mask, _mm256_cvtpd_ps(_mm256_mul_pd(share1, mid1)));
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_blendv_epi8(first, cell, _mm_castps_si128(one_mask)));
    const int valid_bits = _mm256_movemask_pd(valid);
    const int near_bits = _mm_movemask_ps(_mm_or_ps(one_mask, _mm_castsi128_ps(two_cells)));
    const int more = valid_bits & ~near_bits;
    const std::size_t stride = static_cast<std::size_t>(columns) + 2;
    const std::size_t touched_stride = static_cast<std::size_t>(columns >> shift) + 2;
    const int near = valid_bits & near_bits, single_bits = _mm_movemask_ps(one_mask);
    // A row's four cells from `at` take one vector load and store: (at, at + 1, at + 2, at + 3) add
    // (first part, second, fourth, +0) and then (+0, third, +0, +0). Each cell takes its parts in
    // the order above, and the +0s leave every other cell as it is (a cell never holds -0): a
    // one-cell row's fourth part is +0, and its cell at + 1 takes the two +0s after its part, as
    // before. Cells past a row's spares are the next row's first two, or the band's two spare
    // cells past its last row. Every row of the group takes the store, its +0s where it has no
    // piece here (a row past the band's is still within the cells, which hold 16 rows, and its
    // cell `at` is within the row): a branch per row would go wrong at every edge's ends.
    __m128 zero4 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(part0, part1, part3, zero4);
    const __m128 lane_first[4] = {part0, part1, part3, zero4};
    const __m128 lane_second[4] = {_mm_insert_ps(part2, part2, 0x1d), _mm_insert_ps(part2, part2, 0x5d),
                                   _mm_insert_ps(part2, part2, 0x9d), _mm_insert_ps(part2, part2, 0xdd)};
    for (int lane = 0; lane < 4; ++lane) {
      float* cells = band_cells + static_cast<std::size_t>(row + lane) * stride + at[lane];
      _mm_storeu_ps(cells, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(cells), lane_first[lane]), lane_second[lane]));
    }
    // The pixels a row's piece marks are those of its cells, at, at + 1 and far (at + 1 or at + 2).
    // A group within one pixel row (four or more cells a side) gathers its rows' marks into one
    // word over the few pixels they reach, so the flag bytes take one read and write rather than a
    // chain of three for each row.
    const __m128i at_v = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i far_v = _mm_add_epi32(_mm_add_epi32(at_v, _mm_set1_epi32(2)), _mm_castps_si128(one_mask));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i p0 = _mm_srl_epi32(at_v, count), p2 = _mm_srl_epi32(far_v, count);
    bool marked = false;
    if (shift >= 2 && near != 0) {
      const __m128i active = _mm_castps_si128(near_mask);
      // The lowest pixel the active rows mark, and how far past it they reach.
      __m128i low = _mm_blendv_epi8(_mm_set1_epi32(std::numeric_limits<int>::max()), p0, active);
      low = _mm_min_epi32(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
      low = _mm_min_epi32(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
      const __m128i off0 = _mm_and_si128(_mm_sub_epi32(p0, low), active);
      const __m128i off2 = _mm_and_si128(_mm_sub_epi32(p2, low), active);
      __m128i reach = _mm_max_epi32(off2, _mm_shuffle_epi32(off2, _MM_SHUFFLE(1, 0, 3, 2)));
      reach = _mm_max_epi32(reach, _mm_shuffle_epi32(reach, _MM_SHUFFLE(2, 3, 0, 1)));
      if (_mm_cvtsi128_si32(reach) <= 3) {
        // The group's first row is a multiple of four, so its rows' bits in the pixel's flags are
        // four in turn from that row's.
        const __m128i bit = _mm_and_si128(
            _mm_sll_epi32(_mm_set_epi32(8, 4, 2, 1), _mm_cvtsi32_si128(row & (samples - 1))), active);
        // Pixel low + k is byte k of the word (the flags' bytes are in address order from the low end).
        __m128i word = _mm_or_si128(_mm_sllv_epi32(bit, _mm_slli_epi32(off0, 3)), _mm_sllv_epi32(bit, _mm_slli_epi32(off2, 3)));
        word = _mm_or_si128(word, _mm_shuffle_epi32(word, _MM_SHUFFLE(1, 0, 3, 2)));
        word = _mm_or_si128(word, _mm_shuffle_epi32(word, _MM_SHUFFLE(2, 3, 0, 1)));
        // Up to three bytes past the marked pixels take a zero: the flags end in spare bytes.
        std::uint8_t* t = band_touched + static_cast<std::size_t>(row >> shift) * touched_stride +
                          static_cast<std::size_t>(_mm_cvtsi128_si32(low));
        std::uint32_t flags;
        std::memcpy(&flags, t, 4);
        flags |= static_cast<std::uint32_t>(_mm_cvtsi128_si32(word));
        std::memcpy(t, &flags, 4);
        marked = true;
      }
    }
    if (!marked) {
      for (int lane = 0; lane < 4; ++lane) {
        if (!((near >> lane) & 1)) continue;
        const int cell_row = row + lane;
        std::uint8_t* t = band_touched + static_cast<std::size_t>(cell_row >> shift) * touched_stride;
        const auto bit = static_cast<std::uint8_t>(1u << (cell_row & (samples - 1)));
        const int c = at[lane];
        const int far = c + 2 - ((single_bits >> lane) & 1);
        t[c >> shift] |= bit;
        t[(c + 1) >> shift] |= bit;
        t[far >> shift] |= bit;
      }
    }
    if (more) {
      alignas(32) double xas[4], xbs[4], dys[4];
      _mm256_store_pd(xas, xa);
      _mm256_store_pd(xbs, xb);
      _mm256_store_pd(dys, dy);
      for (int lane = 0; lane < 4; ++lane) {
        if ((more >> lane) & 1) longer[longer_count++] = {row + lane, xas[lane], xbs[lane], dys[lane]};
      }
    }
  }
  return longer_count;
}
#endif

}  // namespace scan_converter_detail

void ScanConverter::Band::edge(Point p0, Point p1) {
  // Cut at the left and right sides; the outside parts move onto the side they lie beyond.
  const double w = columns;
  double ts[4] = {0.0, 1.0, 1.0, 1.0};
  int count = 1;
  for (double side : {0.0, w}) {
    if ((p0.x - side) * (p1.x - side) < 0.0) ts[count++] = (side - p0.x) / (p1.x - p0.x);
  }
  if (count == 3 && ts[2] < ts[1]) std::swap(ts[1], ts[2]);
  ts[count] = 1.0;
  for (int i = 0; i < count; ++i) {
    const double ta = ts[i], tb = ts[i + 1];
    if (tb <= ta) continue;
    Point a = i == 0 ? p0 : Point{p0.x + (p1.x - p0.x) * ta, p0.y + (p1.y - p0.y) * ta};
    Point b = i + 1 == count ? p1 : Point{p0.x + (p1.x - p0.x) * tb, p0.y + (p1.y - p0.y) * tb};
    a.x = std::clamp(a.x, 0.0, w);
    b.x = std::clamp(b.x, 0.0, w);
    const double ylo = std::max(std::min(a.y, b.y), 0.0), yhi = std::min(std::max(a.y, b.y), static_cast<double>(rows));
    if (yhi <= ylo) continue;
    const double dxdy = (b.x - a.x) / (b.y - a.y);
    const double sign = b.y > a.y ? 1.0 : -1.0;
    // ylo is at least 0, so truncation is the floor.
#if defined(VESK_SCAN_WIDE_LANES)
    if (wide) {
      // A band holds at most kBandCellRows cell rows, so at most as many pieces cross more cells.
      const scan_converter_detail::FourRows four{cells.data(), touched.data(), columns, rows, samples, shift};
      scan_converter_detail::LongPiece longer[kBandCellRows];
      const int count = scan_converter_detail::four_rows(four, ylo, yhi, a, dxdy, sign, longer);
      for (int k = 0; k < count; ++k) row_piece(longer[k].row, longer[k].xa, longer[k].xb, longer[k].dy);
      continue;
    }
#endif
    for (int row = static_cast<int>(ylo); row < rows && row < yhi; ++row) {
      const double ya = std::max(ylo, static_cast<double>(row)), yb = std::min(yhi, row + 1.0);
      if (yb <= ya) continue;
      const double xa = std::clamp(a.x + (ya - a.y) * dxdy, 0.0, w), xb = std::clamp(a.x + (yb - a.y) * dxdy, 0.0, w);
      row_piece(row, xa, xb, sign * (yb - ya));
    }
  }
}

// The first index from `from` on (below `end`) whose flag is set, or `end`: eight flags at a time
// across the long untouched stretches between a shape's edges, the first set one among them found
// from the lowest set bit (the flags' bytes are in address order from the low end).
int next_touched(const std::uint8_t* flags, int from, int end) {
  int i = from;
  while (i + 8 <= end) {
    std::uint64_t word;
    std::memcpy(&word, flags + i, 8);
    if (word != 0) {
      if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(word) / 8;
      break;
    }
    i += 8;
  }
  while (i < end && !flags[i]) ++i;
  return i;
}

// One pixel's cells of a sub-row added into the running sum (and cleared), each cell's coverage
// under the rule added to the pixel; the last coverage is returned.
template <vesk_ui::FillRule kRule>
double walk_cells(float* cells, int count, double& sum, double& pixel) {
  double value = 0.0;
  for (int j = 0; j < count; ++j) {
    sum += cells[j];
    cells[j] = 0.0f;
    value = apply_rule(sum, kRule);
    pixel += value;
  }
  return value;
}

// round(v) for 0 <= v <= 255, half away from zero, without a libm call: the whole part plus one
// when the remainder (exact in doubles) reaches a half.
std::uint8_t round_byte(double v) {
  const auto whole = static_cast<std::uint32_t>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<double>(whole) >= 0.5 ? 1u : 0u));
}

#if defined(__SSE2__)
// One pixel row of four cell rows of four cells a pixel under the non-zero rule, into `o`: the
// general walk of `resolve` with the four rows' sums and coverages held in two registers, two rows
// to each, and the same operations on each lane as the scalar walk (so the same doubles). A row
// without a written cell has zero cells, so walking it leaves its sum and coverage as they are and
// adds the coverage four times, as add_row does, unless the coverage is only a residue, which
// add_row leaves out. An untouched run takes one pixel's byte, as in the general walk.
void resolve_four_rows(float* const* rows, std::uint8_t* touched, int width, double scale, std::uint8_t* o) {
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
  const __m128d one = _mm_set1_pd(1.0), residue = _mm_set1_pd(kWindingResidue);
  __m128d running[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
  __m128d coverage[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
  // Zero coverage makes a zero byte.
  __m128d run_coverage[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
  std::uint8_t run_byte = 0;
  for (int px = 0; px < width;) {
    const std::uint8_t bits = touched[px];
    if (!bits) {
      const int end = next_touched(touched, px + 1, width);
      // A run's byte is a function of the four coverages alone, and the runs inside and outside
      // a stroke repeat a few of them: the last run's byte serves while they are equal.
      const int same = _mm_movemask_pd(_mm_cmpeq_pd(coverage[0], run_coverage[0])) &
                       _mm_movemask_pd(_mm_cmpeq_pd(coverage[1], run_coverage[1]));
      if (same != 3) {
        double value[4];
        _mm_storeu_pd(value, coverage[0]);
        _mm_storeu_pd(value + 2, coverage[1]);
        double pixel = 0.0;
        for (const double v : value) {
          if (!(std::fabs(v) > kWindingResidue)) continue;
          for (int j = 0; j < 4; ++j) pixel += v;
        }
        run_byte = round_byte(std::min(pixel * scale, 255.0));
        run_coverage[0] = coverage[0];
        run_coverage[1] = coverage[1];
      }
      const std::uint8_t byte = run_byte;
      // Most runs between a stroke's edges are a pixel or two: stored in place, not through a call.
      if (end - px <= 8) {
        for (int x = px; x < end; ++x) o[x] = byte;
      } else {
        std::memset(o + px, byte, static_cast<std::size_t>(end - px));
      }
      px = end;
      continue;
    }
    touched[px] = 0;
    double share[4];
    for (int pair = 0; pair < 2; ++pair) {
      float* first = rows[2 * pair] + static_cast<std::size_t>(px) * 4;
      float* second = rows[2 * pair + 1] + static_cast<std::size_t>(px) * 4;
      const __m128 a = _mm_loadu_ps(first), b = _mm_loadu_ps(second);
      // Cell j of both rows side by side: (a0, b0, a1, b1) and (a2, b2, a3, b3).
      const __m128 low = _mm_unpacklo_ps(a, b), high = _mm_unpackhi_ps(a, b);
      const __m128d cells[4] = {_mm_cvtps_pd(low), _mm_cvtps_pd(_mm_movehl_ps(low, low)), _mm_cvtps_pd(high),
                                _mm_cvtps_pd(_mm_movehl_ps(high, high))};
      __m128d part = _mm_setzero_pd();
      for (const __m128d& cell : cells) {
        running[pair] = _mm_add_pd(running[pair], cell);
        // std::min(|sum|, 1): 1 only when it is below |sum|.
        coverage[pair] = _mm_min_pd(one, _mm_and_pd(running[pair], magnitude));
        part = _mm_add_pd(part, coverage[pair]);
      }
      _mm_storeu_ps(first, _mm_setzero_ps());
      _mm_storeu_ps(second, _mm_setzero_ps());
      // A row kept when it was written or its coverage is more than a residue.
      const __m128d written = _mm_castsi128_pd(
          _mm_set_epi64x(-static_cast<long long>((bits >> (2 * pair + 1)) & 1u), -static_cast<long long>((bits >> (2 * pair)) & 1u)));
      const __m128d kept = _mm_or_pd(written, _mm_cmpgt_pd(coverage[pair], residue));
      _mm_storeu_pd(share + 2 * pair, _mm_and_pd(part, kept));
    }
    // The shares are never -0, so the sum may start from the first of them rather than from 0.
    const double pixel = ((share[0] + share[1]) + share[2]) + share[3];
    o[px] = round_byte(std::min(pixel * scale, 255.0));
    ++px;
  }
}
#endif

#if defined(VESK_SCAN_WIDE_LANES)
// next_touched 32 flags at a time: a stroke's runs between its edges are a few dozen pixels.
__attribute__((target("avx2"))) int next_touched_wide(const std::uint8_t* flags, int from, int end) {
  int i = from;
  for (; i + 32 <= end; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(flags + i));
    const auto zero = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    if (zero != 0xffffffffu) return i + std::countr_one(zero);
  }
  return next_touched(flags, i, end);
}

// For each set of written rows (a pixel's four flag bits), lanes of all ones for those rows.
struct WrittenLanes {
  alignas(32) double lanes[16][4] = {};
  constexpr WrittenLanes() {
    const double all = std::bit_cast<double>(~std::uint64_t{0});
    for (int bits = 0; bits < 16; ++bits) {
      for (int lane = 0; lane < 4; ++lane) lanes[bits][lane] = (bits >> lane) & 1 ? all : 0.0;
    }
  }
};
constexpr WrittenLanes written_lane_table;

// The bytes of `count` touched pixels from their four rows' shares, four pixels to a register: each
// lane sums its pixel's shares in the order of the single pixel, ((s0 + s1) + s2) + s3, and rounds
// as round_byte(min(sum × scale, 255)) does, so the bytes are the same. A pixel's own scalar sum
// and rounding would wait on its shares' running sums, one pixel after another; gathered, they
// take a few vector operations for four. The pixels lie before any still to be walked, and a run's
// words reach only past the run's start, so bytes stored here are never overwritten.
__attribute__((target("avx2"))) void touched_bytes(const double (*shares)[4], int* at, int count, double scale,
                                                   std::uint8_t* o) {
  const __m256d factor = _mm256_set1_pd(scale), most = _mm256_set1_pd(255.0);
  const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0);
  for (int k = 0; k < count; k += 4) {
    // Past `count` the lanes take the last pixel again; their bytes are not stored.
    const int n = std::min(4, count - k);
    const __m256d a = _mm256_load_pd(shares[k]);
    const __m256d b = _mm256_load_pd(shares[k + std::min(1, n - 1)]);
    const __m256d c = _mm256_load_pd(shares[k + std::min(2, n - 1)]);
    const __m256d d = _mm256_load_pd(shares[k + std::min(3, n - 1)]);
    const __m256d ab_even = _mm256_unpacklo_pd(a, b), ab_odd = _mm256_unpackhi_pd(a, b);
    const __m256d cd_even = _mm256_unpacklo_pd(c, d), cd_odd = _mm256_unpackhi_pd(c, d);
    // Share j of the four pixels side by side.
    const __m256d s0 = _mm256_permute2f128_pd(ab_even, cd_even, 0x20), s2 = _mm256_permute2f128_pd(ab_even, cd_even, 0x31);
    const __m256d s1 = _mm256_permute2f128_pd(ab_odd, cd_odd, 0x20), s3 = _mm256_permute2f128_pd(ab_odd, cd_odd, 0x31);
    const __m256d pixel = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s0, s1), s2), s3);
    // min(v, 255) takes 255 only when it is below v, as std::min(v, 255.0); v is at least 0, so
    // truncation is the floor, and the remainder is exact.
    const __m256d v = _mm256_min_pd(_mm256_mul_pd(pixel, factor), most);
    const __m256d whole = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d up = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(v, whole), half, _CMP_GE_OQ), one);
    const __m128i bytes32 = _mm256_cvttpd_epi32(_mm256_add_pd(whole, up));
    const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(bytes32, bytes32), _mm_setzero_si128())));
    for (int j = 0; j < n; ++j) o[at[k + j]] = static_cast<std::uint8_t>(bytes >> (8 * j));
  }
}

// resolve_four_rows with the four rows' sums and coverages in one AVX2 register, a row to a lane:
// the same operations on each lane, so the same doubles and bytes.
// A run of zero bytes closes the row's stretch before it and opens the next after it; the row's
// stretches are gathered here and appended to `bounds` (when given) at the end. Past the room for
// them the last stretch runs on to the end of the row, which only leaves zeros inside it.
__attribute__((target("avx2"))) void resolve_four_rows_wide(float* const* rows, std::uint8_t* touched, int width,
                                                            double scale, std::uint8_t* o,
                                                            std::vector<std::int32_t>* bounds) {
  constexpr int kRoom = 256;
  std::int32_t found[kRoom];
  int count = 0, open = 0;
  const auto& written_lanes = written_lane_table.lanes;
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
  const __m256d one = _mm256_set1_pd(1.0), residue = _mm256_set1_pd(kWindingResidue);
  __m256d running = _mm256_setzero_pd(), coverage = _mm256_setzero_pd();
  // The last two runs' coverages and bytes, the later first: a stroke's runs take turns inside
  // and outside it, and the outside ones repeat zero coverage. Zero coverage makes a zero byte.
  __m256d run_coverage = _mm256_setzero_pd(), earlier_coverage = _mm256_setzero_pd();
  std::uint8_t run_byte = 0, earlier_byte = 0;
  // The touched pixels' shares, made into bytes a few at a time (see touched_bytes).
  constexpr int kPending = 64;
  alignas(32) double pending[kPending][4];
  int pending_at[kPending];
  int waiting = 0;
  for (int px = 0; px < width;) {
    const std::uint8_t bits = touched[px];
    if (!bits) {
      const int end = next_touched_wide(touched, px + 1, width);
      // A row adds nothing when its coverage is a residue, so the byte is a function of the
      // coverages with the residues taken as 0: the rounding crumbs past a stroke's far edge differ
      // from run to run, and keep the zero byte.
      const __m256d kept = _mm256_and_pd(coverage, _mm256_cmp_pd(_mm256_and_pd(coverage, magnitude), residue, _CMP_GT_OQ));
      if (_mm256_movemask_pd(_mm256_cmp_pd(kept, run_coverage, _CMP_EQ_OQ)) != 15) {
        std::swap(run_coverage, earlier_coverage);
        std::swap(run_byte, earlier_byte);
        if (_mm256_movemask_pd(_mm256_cmp_pd(kept, run_coverage, _CMP_EQ_OQ)) != 15) {
          double value[4];
          _mm256_storeu_pd(value, kept);
          double pixel = 0.0;
          for (const double v : value) {
            if (!(std::fabs(v) > kWindingResidue)) continue;
            for (int j = 0; j < 4; ++j) pixel += v;
          }
          run_byte = round_byte(std::min(pixel * scale, 255.0));
          run_coverage = kept;
        }
      }
      // The runs inside and between a stroke's edges are a few to a couple of hundred pixels:
      // whole words of 32 bytes, the last reaching past the run into pixels of this row still to be
      // written, rather than a loop of unforeseeable length or a call.
      if (run_byte == 0 && count + 2 <= kRoom) {
        if (px > open) {
          found[count] = open;
          found[count + 1] = px;
          count += 2;
        }
        open = end;
      }
      const int words = (end - px + 31) >> 5;
      if (px + 32 * words <= width && words <= 8) {
        const __m256i repeated = _mm256_set1_epi8(static_cast<char>(run_byte));
        for (int k = 0; k < words; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + px + 32 * k), repeated);
      } else if (end - px <= 8) {
        for (int x = px; x < end; ++x) o[x] = run_byte;
      } else {
        std::memset(o + px, run_byte, static_cast<std::size_t>(end - px));
      }
      px = end;
      continue;
    }
    touched[px] = 0;
    const std::size_t at = static_cast<std::size_t>(px) * 4;
    // Each row's four cells as doubles, then cell j of the four rows side by side.
    const __m256d r0 = _mm256_cvtps_pd(_mm_loadu_ps(rows[0] + at)), r1 = _mm256_cvtps_pd(_mm_loadu_ps(rows[1] + at));
    const __m256d r2 = _mm256_cvtps_pd(_mm_loadu_ps(rows[2] + at)), r3 = _mm256_cvtps_pd(_mm_loadu_ps(rows[3] + at));
    _mm_storeu_ps(rows[0] + at, _mm_setzero_ps());
    _mm_storeu_ps(rows[1] + at, _mm_setzero_ps());
    _mm_storeu_ps(rows[2] + at, _mm_setzero_ps());
    _mm_storeu_ps(rows[3] + at, _mm_setzero_ps());
    const __m256d even01 = _mm256_unpacklo_pd(r0, r1), odd01 = _mm256_unpackhi_pd(r0, r1);
    const __m256d even23 = _mm256_unpacklo_pd(r2, r3), odd23 = _mm256_unpackhi_pd(r2, r3);
    const __m256d cells[4] = {_mm256_permute2f128_pd(even01, even23, 0x20), _mm256_permute2f128_pd(odd01, odd23, 0x20),
                              _mm256_permute2f128_pd(even01, even23, 0x31), _mm256_permute2f128_pd(odd01, odd23, 0x31)};
    // The coverages are never -0 (magnitudes), so the sum may start from the first of them
    // rather than from 0.
    running = _mm256_add_pd(running, cells[0]);
    coverage = _mm256_min_pd(one, _mm256_and_pd(running, magnitude));
    __m256d part = coverage;
    for (int j = 1; j < 4; ++j) {
      running = _mm256_add_pd(running, cells[j]);
      coverage = _mm256_min_pd(one, _mm256_and_pd(running, magnitude));
      part = _mm256_add_pd(part, coverage);
    }
    // A lane is all ones where its row was written: the four rows' flags are the low four bits.
    const __m256d written = _mm256_load_pd(written_lanes[bits & 15]);
    const __m256d kept = _mm256_or_pd(written, _mm256_cmp_pd(coverage, residue, _CMP_GT_OQ));
    _mm256_store_pd(pending[waiting], _mm256_and_pd(part, kept));
    pending_at[waiting] = px;
    if (++waiting == kPending) {
      touched_bytes(pending, pending_at, waiting, scale, o);
      waiting = 0;
    }
    ++px;
  }
  touched_bytes(pending, pending_at, waiting, scale, o);
  if (!bounds) return;
  bounds->insert(bounds->end(), found, found + count);
  if (open < width) {
    bounds->push_back(open);
    bounds->push_back(width);
  }
}
#endif


bool scan_converter_has_wide_lanes() { return scan_converter_detail::has_avx2(); }

void ScanConverter::resolve(vesk_ui::FillRule rule, std::span<std::uint8_t> out, ScanConverterLanes lanes,
                            MaskStretches* stretches) const {
  if (stretches) {
    stretches->rows.clear();
    stretches->bounds.clear();
  }
  // A row no walk splits is one stretch over the whole width.
  const auto whole_row = [&] {
    if (!stretches) return;
    stretches->rows.push_back(static_cast<std::uint32_t>(stretches->bounds.size() / 2));
    stretches->bounds.push_back(0);
    stretches->bounds.push_back(width_);
  };
  const int s = samples_;
  const int columns = width_ * s;
  const int band_rows = std::max(1, kBandCellRows / s);
  const double scale = 255.0 / (s * s);
  // Each band takes only the edges that reach it, in their order: the cells sum the same pieces
  // in the same order as when every band walked every edge.
  // A mask of a few bands (most icons and small shapes) walks every edge per band: sorting them
  // out would cost more than it saves.
  const int band_count = (height_ + band_rows - 1) / band_rows;
  const bool sorted_out = band_count > 4;
  // The bands' edge lists one after another: band b's are from band_start[b] to band_start[b + 1].
  std::vector<std::uint32_t> band_edges, band_start;
  if (!sorted_out) {
    band_edges.resize(edges_.size());
    for (std::size_t i = 0; i < edges_.size(); ++i) band_edges[i] = static_cast<std::uint32_t>(i);
  } else {
    const double highest = band_count - 1.0;
    const auto band_range = [&](const Edge& e) {
      const double ylo = std::min(e.p0.y, e.p1.y), yhi = std::max(e.p0.y, e.p1.y);
      return std::pair{static_cast<int>(std::clamp(std::floor(ylo / band_rows), 0.0, highest)),
                       static_cast<int>(std::clamp(std::floor(yhi / band_rows), 0.0, highest))};
    };
    band_start.assign(static_cast<std::size_t>(band_count) + 1, 0);
    for (const Edge& e : edges_) {
      const auto [first, last] = band_range(e);
      for (int b = first; b <= last; ++b) ++band_start[static_cast<std::size_t>(b) + 1];
    }
    for (int b = 0; b < band_count; ++b) band_start[static_cast<std::size_t>(b) + 1] += band_start[static_cast<std::size_t>(b)];
    band_edges.resize(band_start.back());
    std::vector<std::uint32_t> next(band_start.begin(), band_start.end() - 1);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
      const auto [first, last] = band_range(edges_[i]);
      for (int b = first; b <= last; ++b) band_edges[next[static_cast<std::size_t>(b)]++] = static_cast<std::uint32_t>(i);
    }
  }
  // Cells and flags are zeroed as they are read (and the spares past the last pixel after each
  // row), so a band starts from zeros without clearing them all, and so does the next mask: the
  // thread keeps them between masks, which spares clearing a stroke's wide band every time. A mask
  // left unfinished (an exception in between) marks them for clearing.
  struct BandScratch {
    std::vector<float> cells;
    std::vector<std::uint8_t> touched;
    bool clear = true;
  };
  thread_local BandScratch scratch;
  const std::size_t cell_stride = static_cast<std::size_t>(columns) + 2;
  const std::size_t touched_stride = static_cast<std::size_t>(width_) + 2;
  if (!scratch.clear) {
    std::fill(scratch.cells.begin(), scratch.cells.end(), 0.0f);
    std::fill(scratch.touched.begin(), scratch.touched.end(), std::uint8_t{0});
  }
  scratch.clear = false;
  // Two spare cells past the last row: a wide row's piece adds +0 to up to two cells past its own.
  if (scratch.cells.size() < cell_stride * band_rows * s + 2) scratch.cells.resize(cell_stride * band_rows * s + 2, 0.0f);
  // Four spare flags past the last row: the wide rows' marks write a word that may reach past it.
  if (scratch.touched.size() < touched_stride * band_rows + 4) scratch.touched.resize(touched_stride * band_rows + 4, 0);
  std::vector<float>& cells = scratch.cells;
  std::vector<std::uint8_t>& touched = scratch.touched;
  const int shift = log2_of(s);
  const bool wide = lanes == ScanConverterLanes::widest && scan_converter_detail::has_avx2();
  for (int top = 0; top < height_; top += band_rows) {
    const int rows = std::min(band_rows, height_ - top);
    Band band{columns, rows * s, s, shift, wide, cells, touched};
    const std::size_t band_index = static_cast<std::size_t>(top / band_rows);
    const std::size_t from = sorted_out ? band_start[band_index] : 0, to = sorted_out ? band_start[band_index + 1] : band_edges.size();
    for (std::size_t k = from; k < to; ++k) {
      const Edge& e = edges_[band_edges[k]];
      if (std::max(e.p0.y, e.p1.y) <= top || std::min(e.p0.y, e.p1.y) >= top + rows) continue;
      band.edge({e.p0.x * s, (e.p0.y - top) * s}, {e.p1.x * s, (e.p1.y - top) * s});
    }
    // The spare cells and groups past the last pixel are never read; they are cleared here.
    // Two of each (the strides' spares), stored in place: a call to clear them would come at
    // every cell row.
    const auto clear_spares = [&](float* r, std::uint8_t* t) {
      float* past = r + static_cast<std::size_t>(width_) * s;
      past[0] = 0.0f;
      past[1] = 0.0f;
      t[width_] = 0;
      t[width_ + 1] = 0;
    };
    for (int y = 0; y < rows; ++y) {
      std::uint8_t* o = out.data() + static_cast<std::size_t>(top + y) * width_;
      if (s == 1) {
        // One cell a pixel, the common case of fills: straight to bytes. An untouched pixel adds
        // nothing to the sum and takes the byte before it.
        float* r = cells.data() + static_cast<std::size_t>(y) * cell_stride;
        std::uint8_t* t = touched.data() + static_cast<std::size_t>(y) * touched_stride;
        float sum = 0.0f;
        std::uint8_t value = static_cast<std::uint8_t>(apply_rule(sum, rule) * 255.0f + 0.5f);
        for (int x = 0; x < columns;) {
          if (!t[x]) {
            const int end = next_touched(t, x + 1, columns);
            std::memset(o + x, value, static_cast<std::size_t>(end - x));
            x = end;
            continue;
          }
          sum += r[x];
          r[x] = 0.0f;
          t[x] = 0;
          value = static_cast<std::uint8_t>(apply_rule(sum, rule) * 255.0f + 0.5f);
          o[x] = value;
          ++x;
        }
        clear_spares(r, t);
        whole_row();
        continue;
      }
      // Several cells a pixel (strokes): the pixel's cell rows side by side, each with its running
      // sum. A pixel adds, row by row, each cell's coverage under the rule, or where a row has no
      // cell written in it the row's coverage `s` times; a row whose coverage is only the float
      // cells' rounding residue past a closed outline's crossings adds nothing (its crumbs could
      // never reach a byte). Between written pixels every pixel adds the same values in the same
      // order, so a run takes one pixel's byte.
      float* r[8];
      double sum[8], value[8];
      for (int sub = 0; sub < s; ++sub) {
        r[sub] = cells.data() + static_cast<std::size_t>(y * s + sub) * cell_stride;
        sum[sub] = 0.0;
        value[sub] = apply_rule(0.0, rule);
      }
      std::uint8_t* t = touched.data() + static_cast<std::size_t>(y) * touched_stride;
#if defined(__SSE2__)
      if (s == 4 && rule == vesk_ui::FillRule::NonZero) {
#if defined(VESK_SCAN_WIDE_LANES)
        if (wide) {
          if (stretches) stretches->rows.push_back(static_cast<std::uint32_t>(stretches->bounds.size() / 2));
          resolve_four_rows_wide(r, t, width_, scale, o, stretches ? &stretches->bounds : nullptr);
        } else {
          resolve_four_rows(r, t, width_, scale, o);
          whole_row();
        }
#else
        resolve_four_rows(r, t, width_, scale, o);
        whole_row();
#endif
        for (int sub = 0; sub < s; ++sub) clear_spares(r[sub], t);
        continue;
      }
#endif
      const auto add_row = [&](int sub, double& pixel) {
        if (!(std::fabs(value[sub]) > kWindingResidue)) return;
        for (int j = 0; j < s; ++j) pixel += value[sub];
      };
      for (int px = 0; px < width_;) {
        const std::uint8_t bits = t[px];
        if (!bits) {
          const int end = next_touched(t, px + 1, width_);
          double pixel = 0.0;
          for (int sub = 0; sub < s; ++sub) add_row(sub, pixel);
          std::memset(o + px, round_byte(std::min(pixel * scale, 255.0)), static_cast<std::size_t>(end - px));
          px = end;
          continue;
        }
        t[px] = 0;
        // Each cell row's share summed apart and then the shares together: the rows' sums do not
        // wait on one another (the coverages are exact in doubles but for rounding far below a
        // byte's half).
        double share[8];
        for (int sub = 0; sub < s; ++sub) {
          share[sub] = 0.0;
          if (!(bits & (1u << sub))) {
            add_row(sub, share[sub]);
            continue;
          }
          float* c = r[sub] + static_cast<std::size_t>(px) * s;
          value[sub] = rule == vesk_ui::FillRule::EvenOdd
                           ? walk_cells<vesk_ui::FillRule::EvenOdd>(c, s, sum[sub], share[sub])
                           : walk_cells<vesk_ui::FillRule::NonZero>(c, s, sum[sub], share[sub]);
        }
        double pixel = 0.0;
        for (int sub = 0; sub < s; ++sub) pixel += share[sub];
        o[px] = round_byte(std::min(pixel * scale, 255.0));
        ++px;
      }
      for (int sub = 0; sub < s; ++sub) clear_spares(r[sub], t);
      whole_row();
    }
  }
  if (stretches) stretches->rows.push_back(static_cast<std::uint32_t>(stretches->bounds.size() / 2));
  scratch.clear = true;
}

}  // namespace vesk_vector
