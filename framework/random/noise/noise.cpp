/*
 * Computes 2D and 3D gradient, value and cellular noise, and warps positions with the same lattice
 * hashes. noise_2d and noise_3d scale and skew or rotate the position once, then take one sample
 * or sum octaves, with single_2d or single_3d picking the kernel and fold_octave weighting the
 * result. The kernels split a position into cell and fraction, multiply the cell by the axis
 * primes and hash it into the tables. warp_2d and warp_3d reuse the simplex corner walks and the
 * Hermite cells, but add vectors to the point. No state is kept between calls; everything comes
 * from the settings and arguments.
 */
#include "framework/random/noise/noise.h"

#include <cmath>

#include "framework/base/saturating.h"
#include "framework/random/noise/constants.h"
#include "framework/random/noise/tables.h"

// Every expression keeps FastNoiseLite's operation order and the build does not contract
// multiply-adds, so these kernels and the WGSL ones give the same bits wherever the GPU driver
// does not fuse or approximate.

namespace vesk_random {
namespace {

using namespace noise_constants;
using i32 = std::int32_t;
using u32 = std::uint32_t;

// Lattice arithmetic wraps at 32 bits, as WGSL's i32 does.
i32 add(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
// The detour through u32 is needed because signed overflow is undefined in C++, while unsigned
// arithmetic wraps.
i32 sub(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }
i32 mul(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }
i32 shl(i32 a, int s) { return static_cast<i32>(static_cast<u32>(a) << s); }

// Float to lattice integer: truncation that saturates like WGSL's i32() conversion.
i32 trunc_i(float f) { return vesk::saturating_cast<i32>(f); }
// The floor has to come before the truncation: truncating -0.3 directly gives cell 0 and a
// negative fraction, while floor gives cell -1 and fraction 0.7.
i32 floor_i(float f) { return trunc_i(std::floor(f)); }
// Nearest integer, halves away from zero.
i32 round_i(float f) { return trunc_i(f >= 0.0f ? f + 0.5f : f - 0.5f); }
float to_f(i32 i) { return static_cast<float>(i); }

// At t = 1 this evaluates a + (b - a), which rounding can leave slightly off b. Rewriting it in
// another form would change result bits.
float lerp(float a, float b, float t) { return a + t * (b - a); }
// 3t² − 2t³: runs from 0 to 1 with zero slope at both ends, so neighbouring cells join without a
// crease. For example 0.25 becomes 0.15625.
float interp_hermite(float t) { return t * t * (3.0f - 2.0f * t); }
// 6t⁵ − 15t⁴ + 10t³: the second derivative is zero at both ends too, which makes gradient noise
// smoother across cell borders than the Hermite curve would.
float interp_quintic(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
// Interpolates between b (t = 0) and c (t = 1); a and d are the outer neighbours that shape the
// curve. It can overshoot the range of its inputs, so the value-cubic kernels scale their result
// afterwards.
float cubic_lerp(float a, float b, float c, float d, float t) {
  const float p = (d - c) - (a - b);
  return t * t * t * p + t * t * ((a - b) - p) + t * (c - a) + b;
}
// Triangle wave of period 2 for t >= 0: 0.3, 1.7 and 2.3 all give about 0.3. The remainder keeps
// the sign of t, so -0.5 comes back as -0.5.
float ping_pong(float t) {
  t -= std::trunc(t * 0.5f) * 2.0f;
  return t < 1.0f ? t : 2.0f - t;
}

// The coordinates must already be multiplied by their primes. With raw ones, cells (1, 2) and (2,
// 1) would both xor to 3 and share a hash.
i32 hash2(i32 seed, i32 x, i32 y) { return mul(seed ^ x ^ y, kHashMul); }
i32 hash3(i32 seed, i32 x, i32 y, i32 z) { return mul(seed ^ x ^ y ^ z, kHashMul); }

// Pseudo-random value of a lattice point in -1..1. Squaring and the shifted xor scramble the hash
// further before the whole 32-bit integer is scaled by 2^-31.
float val_coord2(i32 seed, i32 x, i32 y) {
  i32 h = hash2(seed, x, y);
  h = mul(h, h);
  h ^= shl(h, 19);
  return to_f(h) * kInv2p31;
}
float val_coord3(i32 seed, i32 x, i32 y, i32 z) {
  i32 h = hash3(seed, x, y, z);
  h = mul(h, h);
  h ^= shl(h, 19);
  return to_f(h) * kInv2p31;
}

// Callers mask the hash first, which makes it non-negative and bounds the table offset; nothing is
// checked here.
std::size_t index(i32 h) { return static_cast<std::size_t>(static_cast<u32>(h)); }

float grad_coord2(i32 seed, i32 x, i32 y, float xd, float yd) {
  i32 h = hash2(seed, x, y);
  // The mask below keeps only low bits, so the high half of the hash is folded into them first.
  h ^= h >> 15;
  // Leaves an even offset from 0 to 254, the x component of one of 128 pairs; h | 1 is then its y
  // component.
  h &= 127 << 1;
  return xd * kGradients2d[index(h)] + yd * kGradients2d[index(h | 1)];
}
float grad_coord3(i32 seed, i32 x, i32 y, i32 z, float xd, float yd, float zd) {
  i32 h = hash3(seed, x, y, z);
  h ^= h >> 15;
  // Leaves a multiple of 4 up to 252. The 3D tables are read with a stride of four floats: offsets
  // 0, 1 and 2 are x, y and z, and the fourth is not read.
  h &= 63 << 2;
  return xd * kGradients3d[index(h)] + yd * kGradients3d[index(h | 1)] + zd * kGradients3d[index(h | 2)];
}

// Squaring twice fixes the rounding; a chain of multiplications from left to right could differ in
// the last bit.
float pow4(float a) { return (a * a) * (a * a); }

// The lattice cell around a position with Hermite-smoothed fractions: the primed corners on
// both sides of each axis and the interpolation weights (value noise and the basic-grid warp).
struct HermiteCell2 {
  i32 x0, y0, x1, y1;
  float xs, ys;
};

HermiteCell2 hermite_cell_2d(float x, float y) {
  const i32 x0 = floor_i(x);
  const i32 y0 = floor_i(y);
  const float xs = interp_hermite(x - to_f(x0));
  const float ys = interp_hermite(y - to_f(y0));
  // The primes come in only after the fractions were taken from the plain cell numbers. For x =
  // 2.25 the cell is 2, the weight is interp_hermite(0.25) = 0.15625, and the corners are 2 and 3
  // times kPrimeX.
  const i32 px = mul(x0, kPrimeX);
  const i32 py = mul(y0, kPrimeY);
  return {px, py, add(px, kPrimeX), add(py, kPrimeY), xs, ys};
}

struct HermiteCell3 {
  i32 x0, y0, z0, x1, y1, z1;
  float xs, ys, zs;
};

// The 3D counterpart of hermite_cell_2d: the corner coordinates are primed, the weights already
// smoothed, so callers can hash and interpolate directly.
HermiteCell3 hermite_cell_3d(float x, float y, float z) {
  const i32 x0 = floor_i(x);
  const i32 y0 = floor_i(y);
  const i32 z0 = floor_i(z);
  const float xs = interp_hermite(x - to_f(x0));
  const float ys = interp_hermite(y - to_f(y0));
  const float zs = interp_hermite(z - to_f(z0));
  const i32 px = mul(x0, kPrimeX);
  const i32 py = mul(y0, kPrimeY);
  const i32 pz = mul(z0, kPrimeZ);
  return {px, py, pz, add(px, kPrimeX), add(py, kPrimeY), add(pz, kPrimeZ), xs, ys, zs};
}

// The three corners of the 2D simplex around a skewed lattice position. `corner(slot, falloff,
// i, j, xd, yd)` runs for each corner whose falloff is positive, in the kernels' order: slot 0,
// then 2, then 1.
template <class Corner>
void simplex_2d_corners(float x, float y, Corner&& corner) {
  // The position must already be skewed, as noise_2d and warp_sampling_2d do, so that the
  // triangles of the simplex grid become halves of unit squares.
  i32 i = floor_i(x);
  i32 j = floor_i(y);
  const float xi = x - to_f(i);
  const float yi = y - to_f(j);
  // Undoes the skew for the fraction: x0 and y0 are the real offsets from the base corner. A
  // skewed fraction of (0.5, 0.5) has t ≈ 0.211 and offsets of about 0.289.
  const float t = (xi + yi) * kG2;
  const float x0 = xi - t;
  const float y0 = yi - t;
  i = mul(i, kPrimeX);
  j = mul(j, kPrimeY);

  // Falloff is 0.5 minus the squared distance, so a corner stops contributing at radius √0.5.
  const float a = 0.5f - x0 * x0 - y0 * y0;
  if (a > 0.0f) corner(0, a, i, j, x0, y0);
  // Falloff of the opposite corner (1, 1), derived from a and t by expanding the squares. This
  // holds only while a uses the same offsets x0 and y0.
  const float c = kSimplexCT * t + (kSimplexCA + a);
  if (c > 0.0f) {
    const float x2 = x0 + kG2X2M1;
    const float y2 = y0 + kG2X2M1;
    corner(2, c, add(i, kPrimeX), add(j, kPrimeY), x2, y2);
  }
  // The diagonal splits the square into two triangles. Above it the middle corner is (0, 1),
  // otherwise (1, 0); a point exactly on the diagonal takes (1, 0).
  if (y0 > x0) {
    const float x1 = x0 + kG2;
    const float y1 = y0 + kG2M1;
    const float b = 0.5f - x1 * x1 - y1 * y1;
    if (b > 0.0f) corner(1, b, i, add(j, kPrimeY), x1, y1);
  } else {
    const float x1 = x0 + kG2M1;
    const float y1 = y0 + kG2;
    const float b = 0.5f - x1 * x1 - y1 * y1;
    if (b > 0.0f) corner(1, b, add(i, kPrimeX), j, x1, y1);
  }
}

// One lattice corner of 3D OpenSimplex2: its falloff, primed coordinates and offset.
struct Corner3 {
  float falloff;
  i32 i, j, k;
  float x, y, z;
};

// 3D OpenSimplex2 visits two interleaved cubic lattices: the nearest point of the first, then of
// the second, each with the neighbour across its largest offset axis.
struct SimplexWalk3 {
  i32 i, j, k;
  float x0, y0, z0;
  // 1 when the offset is negative and -1 otherwise, so the neighbour on the point's side is at i -
  // x_sign. An offset of 0.3 gives trunc(-1.3) | 1 = -1; -0.3 gives 0 | 1 = 1.
  i32 x_sign, y_sign, z_sign;
  float ax0, ay0, az0;
  float a;

  // Members are initialised in declaration order and each line uses earlier ones, so reordering
  // the fields would read values not yet set. ax0, ay0 and az0 are the absolute offsets.
  SimplexWalk3(float x, float y, float z)
      : i(round_i(x)),
        j(round_i(y)),
        k(round_i(z)),
        x0(x - to_f(i)),
        y0(y - to_f(j)),
        z0(z - to_f(k)),
        x_sign(trunc_i(-1.0f - x0) | 1),
        y_sign(trunc_i(-1.0f - y0) | 1),
        z_sign(trunc_i(-1.0f - z0) | 1),
        ax0(to_f(x_sign) * -x0),
        ay0(to_f(y_sign) * -y0),
        az0(to_f(z_sign) * -z0),
        a((kOpenSimplex2_3dRadius - x0 * x0) - (y0 * y0 + z0 * z0)) {
    // Priming has to wait for the body, because the offsets above are measured from the plain cell
    // numbers.
    i = mul(i, kPrimeX);
    j = mul(j, kPrimeY);
    k = mul(k, kPrimeZ);
  }

  Corner3 nearest() const { return {a, i, j, k, x0, y0, z0}; }

  // The neighbour across the axis of the largest offset; its falloff still includes the 1
  // that the caller subtracts when it is above 1.
  Corner3 across() const {
    // Moving one cell along x changes the squared offset from ax0² to (1 - ax0)², which raises the
    // falloff by 2·ax0 - 1. Equal offsets are settled in favour of x, then y. With x0 = 0.4 the
    // neighbour is cell i + 1 at offset -0.6.
    if (ax0 >= ay0 && ax0 >= az0) return {a + ax0 + ax0, sub(i, mul(x_sign, kPrimeX)), j, k, x0 + to_f(x_sign), y0, z0};
    if (ay0 > ax0 && ay0 >= az0) return {a + ay0 + ay0, i, sub(j, mul(y_sign, kPrimeY)), k, x0, y0 + to_f(y_sign), z0};
    return {a + az0 + az0, i, j, sub(k, mul(z_sign, kPrimeZ)), x0, y0, z0 + to_f(z_sign)};
  }

  // Re-expresses the position relative to the nearest point of the lattice shifted by half a cell
  // on each axis. An x0 of 0.3 becomes -0.2, since that point lies at +0.5. It changes the walk in
  // place, so it must run after both corners of the first lattice were read.
  void to_second_lattice() {
    ax0 = 0.5f - ax0;
    ay0 = 0.5f - ay0;
    az0 = 0.5f - az0;
    x0 = to_f(x_sign) * ax0;
    y0 = to_f(y_sign) * ay0;
    z0 = to_f(z_sign) * az0;
    // Updates the falloff from the new absolute offsets without squaring again; equal to 0.6 minus
    // the new squared distance.
    a += (0.75f - ax0) - (ay0 + az0);
    // x_sign >> 1 is all ones for -1 and zero for 1, so the prime is added only when the half
    // point lies above the old one. Shifted points carry the integer coordinate just above them.
    i = add(i, (x_sign >> 1) & kPrimeX);
    j = add(j, (y_sign >> 1) & kPrimeY);
    k = add(k, (z_sign >> 1) & kPrimeZ);
    // The new offset lies on the opposite side of its lattice point, so the signs flip to keep ax0
    // equal to -x_sign * x0, which across() relies on.
    x_sign = -x_sign;
    y_sign = -y_sign;
    z_sign = -z_sign;
  }
};

// Calls `corner` for every corner of the walk with a positive falloff (the across corner's
// already reduced by 1); `next_seed` changes the seed between the lattices.
template <class Corner, class NextSeed>
void simplex_3d_corners(float x, float y, float z, i32 seed, Corner&& corner, NextSeed&& next_seed) {
  SimplexWalk3 walk(x, y, z);
  for (int l = 0;; ++l) {
    const Corner3 nearest_corner = walk.nearest();
    if (nearest_corner.falloff > 0.0f) corner(seed, nearest_corner);
    Corner3 across_corner = walk.across();
    if (across_corner.falloff > 1.0f) {
      // A falloff of 1 or less before this subtraction means that the neighbour is out of reach
      // and is skipped.
      across_corner.falloff -= 1.0f;
      corner(seed, across_corner);
    }
    if (l == 1) break;
    walk.to_second_lattice();
    // The two lattices reuse the same integer coordinates, so without a seed change their points
    // could draw identical gradients.
    seed = next_seed(seed);
  }
}

}  // namespace

// Reciprocal of 1 + |g| + |g|² + … with one term per octave. Three octaves at gain 0.5 give 1 /
// 1.75 ≈ 0.571, so octaves within -1..1 sum to the same range when this is the first amplitude.
// Zero or one octave gives 1.
float fractal_bounding(std::uint32_t octaves, float gain) {
  const float g = std::fabs(gain);
  float amp = g;
  float sum = 1.0f;
  for (std::uint32_t i = 1; i < octaves; ++i) {
    sum += amp;
    amp *= g;
  }
  return 1.0f / sum;
}

float open_simplex2_2d(i32 seed, float x, float y) {
  float n[3] = {0.0f, 0.0f, 0.0f};
  // The corners arrive in the order 0, 2, 1 but are summed as 0, 1, 2. Float addition depends on
  // order, so the terms are parked in slots; a skipped corner leaves its 0.
  simplex_2d_corners(x, y, [&](int slot, float falloff, i32 i, i32 j, float xd, float yd) {
    n[slot] = pow4(falloff) * grad_coord2(seed, i, j, xd, yd);
  });
  return (n[0] + n[1] + n[2]) * kSimplex2dScale;
}

// Adds up to four corners, two from each lattice, in the order of the walk. The second lattice
// uses the inverted seed, whereas the warp adds kSeedOffset3d instead.
float open_simplex2_3d(i32 seed, float x, float y, float z) {
  float value = 0.0f;
  simplex_3d_corners(
      x, y, z, seed,
      [&](i32 s, const Corner3& c) { value += pow4(c.falloff) * grad_coord3(s, c.i, c.j, c.k, c.x, c.y, c.z); },
      [](i32 s) { return ~s; });
  return value * kOpenSimplex2_3dScale;
}

// Smoother relative of open_simplex2_2d with a squared radius of 2/3 instead of 0.5, so four
// corners can contribute. It expects the skewed position as well.
float open_simplex2s_2d(i32 seed, float x, float y) {
  i32 i = floor_i(x);
  i32 j = floor_i(y);
  const float xi = x - to_f(i);
  const float yi = y - to_f(j);
  i = mul(i, kPrimeX);
  j = mul(j, kPrimeY);
  const i32 i1 = add(i, kPrimeX);
  const i32 j1 = add(j, kPrimeY);

  const float t = (xi + yi) * kG2;
  const float x0 = xi - t;
  const float y0 = yi - t;
  // No test for a positive falloff is needed for the corners (0, 0) and (1, 1): no point of the
  // cell is farther than √(2/3) from either, rounding aside.
  const float a0 = kTwoThirds - x0 * x0 - y0 * y0;
  float value = pow4(a0) * grad_coord2(seed, i, j, x0, y0);
  // The same shortcut as in simplex_2d_corners: the falloff of corner (1, 1) follows from a0 and
  // t.
  const float a1 = kSimplexCT * t + (kSimplexCA + a0);
  const float x1 = x0 - kOneMG2X2;
  const float y1 = y0 - kOneMG2X2;
  value += pow4(a1) * grad_coord2(seed, i1, j1, x1, y1);

  const auto corner = [&](float xc, float yc, i32 ic, i32 jc) {
    const float ac = kTwoThirds - xc * xc - yc * yc;
    if (ac > 0.0f) value += pow4(ac) * grad_coord2(seed, ic, jc, xc, yc);
  };
  const float xmyi = xi - yi;
  // t > kG2 means xi + yi > 1, the half nearer to corner (1, 1). Each half then picks two more
  // corners, one per inner test. For a fraction of (0.9, 0.6), 2·0.9 - 0.6 = 1.2 selects corner
  // (2, 1), and 2·0.6 - 0.9 = 0.3 selects (1, 0).
  if (t > kG2) {
    if (xi + xmyi > 1.0f) {
      corner(x0 + kG2X3M2, y0 + kG2X3M1, add(i, kPrimeX2), add(j, kPrimeY));
    } else {
      corner(x0 + kG2, y0 + kG2M1, i, add(j, kPrimeY));
    }
    if (yi - xmyi > 1.0f) {
      corner(x0 + kG2X3M1, y0 + kG2X3M2, add(i, kPrimeX), add(j, kPrimeY2));
    } else {
      corner(x0 + kG2M1, y0 + kG2, add(i, kPrimeX), j);
    }
  } else {
    // In the lower half the candidates beyond the cell are (-1, 0) and (0, -1), taken when 2·xi <
    // yi or 2·yi < xi; otherwise the ordinary corners (1, 0) and (0, 1) are used.
    if (xi + xmyi < 0.0f) {
      corner(x0 + kOneMG2, y0 - kG2, sub(i, kPrimeX), j);
    } else {
      corner(x0 + kG2M1, y0 + kG2, add(i, kPrimeX), j);
    }
    if (yi < xmyi) {
      corner(x0 - kG2, y0 - kG2M1, i, sub(j, kPrimeY));
    } else {
      corner(x0 + kG2, y0 + kG2M1, i, add(j, kPrimeY));
    }
  }
  return value * kOpenSimplex2S_2dScale;
}

// Sums points of two cubic lattices offset by half a cell, the second hashed with seed2. Two
// points are taken unconditionally; the others are reached by stepping along one or two axes, with
// their falloffs derived from a0 and a1.
float open_simplex2s_3d(i32 seed, float x, float y, float z) {
  i32 i = floor_i(x);
  i32 j = floor_i(y);
  i32 k = floor_i(z);
  const float xi = x - to_f(i);
  const float yi = y - to_f(j);
  const float zi = z - to_f(k);
  i = mul(i, kPrimeX);
  j = mul(j, kPrimeY);
  k = mul(k, kPrimeZ);
  const i32 seed2 = add(seed, kSeedOffset3d);

  // 0 when the fraction is below 0.5 and -1 otherwise. It serves as a number and as a bit mask:
  // for xi = 0.7 it is -1, so x0 becomes -0.3 and x_mask & kPrimeX moves the base to the nearer
  // corner.
  const i32 x_mask = trunc_i(-0.5f - xi);
  const i32 y_mask = trunc_i(-0.5f - yi);
  const i32 z_mask = trunc_i(-0.5f - zi);
  const float x0 = xi + to_f(x_mask);
  const float y0 = yi + to_f(y_mask);
  const float z0 = zi + to_f(z_mask);
  const float a0 = 0.75f - x0 * x0 - y0 * y0 - z0 * z0;
  float value =
      pow4(a0) * grad_coord3(seed, add(i, x_mask & kPrimeX), add(j, y_mask & kPrimeY), add(k, z_mask & kPrimeZ), x0, y0, z0);

  // The second lattice's point in the middle of the cell, which is labelled with the coordinates
  // of the cell's upper corner.
  const float x1 = xi - 0.5f;
  const float y1 = yi - 0.5f;
  const float z1 = zi - 0.5f;
  const float a1 = 0.75f - x1 * x1 - y1 * y1 - z1 * z1;
  value += pow4(a1) * grad_coord3(seed2, add(i, kPrimeX), add(j, kPrimeY), add(k, kPrimeZ), x1, y1, z1);

  // Change of falloff when the first lattice's point moves to the other side of the cell on x. For
  // xi = 0.3 the offset goes from 0.3 to -0.7, so the change is 0.09 - 0.49 = -0.4, which is 2 *
  // x1.
  const float x_flip0 = to_f(shl(x_mask | 1, 1)) * x1;
  const float y_flip0 = to_f(shl(y_mask | 1, 1)) * y1;
  const float z_flip0 = to_f(shl(z_mask | 1, 1)) * z1;
  // The same for the second lattice, stepping from the middle point to its neighbour on the nearer
  // side: offset x1 becomes x1 + x_step. For xi = 0.3 that is -0.2 to 0.8, a change of -0.6.
  const float x_flip1 = to_f(-2 - shl(x_mask, 2)) * x1 - 1.0f;
  const float y_flip1 = to_f(-2 - shl(y_mask, 2)) * y1 - 1.0f;
  const float z_flip1 = to_f(-2 - shl(z_mask, 2)) * z1 - 1.0f;
  const float x_step = to_f(x_mask | 1);
  const float y_step = to_f(y_mask | 1);
  const float z_step = to_f(z_mask | 1);

  const auto term = [&](float a, i32 s, i32 ic, i32 jc, i32 kc, float xc, float yc, float zc) {
    value += pow4(a) * grad_coord3(s, ic, jc, kc, xc, yc, zc);
  };

  // The next three blocks treat x, y and z alike. Each first tries the one-axis step on the first
  // lattice; only if that is out of reach does it try the two-axis step there and the one-axis
  // step on the second lattice.
  bool skip5 = false;
  const float a2 = x_flip0 + a0;
  if (a2 > 0.0f) {
    term(a2, seed, add(i, ~x_mask & kPrimeX), add(j, y_mask & kPrimeY), add(k, z_mask & kPrimeZ), x0 - x_step, y0, z0);
  } else {
    const float a3 = y_flip0 + z_flip0 + a0;
    if (a3 > 0.0f) {
      term(a3, seed, add(i, x_mask & kPrimeX), add(j, ~y_mask & kPrimeY), add(k, ~z_mask & kPrimeZ), x0, y0 - y_step,
           z0 - z_step);
    }
    const float a4 = x_flip1 + a1;
    if (a4 > 0.0f) {
      term(a4, seed2, add(i, x_mask & kPrimeX2), add(j, kPrimeY), add(k, kPrimeZ), x_step + x1, y1, z1);
      // When the x step on the second lattice contributed, the combined y and z step on that
      // lattice is left out below.
      skip5 = true;
    }
  }

  bool skip9 = false;
  const float a6 = y_flip0 + a0;
  if (a6 > 0.0f) {
    term(a6, seed, add(i, x_mask & kPrimeX), add(j, ~y_mask & kPrimeY), add(k, z_mask & kPrimeZ), x0, y0 - y_step, z0);
  } else {
    const float a7 = x_flip0 + z_flip0 + a0;
    if (a7 > 0.0f) {
      term(a7, seed, add(i, ~x_mask & kPrimeX), add(j, y_mask & kPrimeY), add(k, ~z_mask & kPrimeZ), x0 - x_step, y0,
           z0 - z_step);
    }
    const float a8 = y_flip1 + a1;
    if (a8 > 0.0f) {
      term(a8, seed2, add(i, kPrimeX), add(j, y_mask & kPrimeY2), add(k, kPrimeZ), x1, y_step + y1, z1);
      skip9 = true;
    }
  }

  bool skip_d = false;
  const float a_a = z_flip0 + a0;
  if (a_a > 0.0f) {
    term(a_a, seed, add(i, x_mask & kPrimeX), add(j, y_mask & kPrimeY), add(k, ~z_mask & kPrimeZ), x0, y0, z0 - z_step);
  } else {
    const float a_b = x_flip0 + y_flip0 + a0;
    if (a_b > 0.0f) {
      term(a_b, seed, add(i, ~x_mask & kPrimeX), add(j, ~y_mask & kPrimeY), add(k, z_mask & kPrimeZ), x0 - x_step,
           y0 - y_step, z0);
    }
    const float a_c = z_flip1 + a1;
    if (a_c > 0.0f) {
      term(a_c, seed2, add(i, kPrimeX), add(j, kPrimeY), add(k, z_mask & kPrimeZ2), x1, y1, z_step + z1);
      skip_d = true;
    }
  }

  // These two-axis steps on the second lattice come after the three blocks. Moving them up would
  // change the order of additions and so the rounding.
  if (!skip5) {
    const float a5 = y_flip1 + z_flip1 + a1;
    if (a5 > 0.0f) {
      term(a5, seed2, add(i, kPrimeX), add(j, y_mask & kPrimeY2), add(k, z_mask & kPrimeZ2), x1, y_step + y1,
           z_step + z1);
    }
  }
  if (!skip9) {
    const float a9 = x_flip1 + z_flip1 + a1;
    if (a9 > 0.0f) {
      term(a9, seed2, add(i, x_mask & kPrimeX2), add(j, kPrimeY), add(k, z_mask & kPrimeZ2), x_step + x1, y1,
           z_step + z1);
    }
  }
  if (!skip_d) {
    const float a_d = x_flip1 + y_flip1 + a1;
    if (a_d > 0.0f) {
      term(a_d, seed2, add(i, x_mask & kPrimeX2), add(j, y_mask & kPrimeY2), add(k, kPrimeZ), x_step + x1,
           y_step + y1, z1);
    }
  }
  return value * kOpenSimplex2S_3dScale;
}

namespace {

// The default case returns the squared Euclidean distance. The root is left to cellular_result,
// because comparing squares finds the same nearest points.
float cellular_distance(CellularDistance kind, float dx, float dy, float dz) {
  switch (kind) {
    case CellularDistance::manhattan:
      return std::fabs(dx) + std::fabs(dy) + std::fabs(dz);
    case CellularDistance::hybrid:
      return std::fabs(dx) + std::fabs(dy) + std::fabs(dz) + (dx * dx + dy * dy + dz * dz);
    default:
      return dx * dx + dy * dy + dz * dz;
  }
}

float cellular_distance(CellularDistance kind, float dx, float dy) {
  switch (kind) {
    case CellularDistance::manhattan:
      return std::fabs(dx) + std::fabs(dy);
    case CellularDistance::hybrid:
      return std::fabs(dx) + std::fabs(dy) + (dx * dx + dy * dy);
    default:
      return dx * dx + dy * dy;
  }
}

float cellular_result(const NoiseSettings& s, float d0, float d1, i32 closest) {
  // Only the two surviving distances need a root, and cell_value does not use them at all.
  if (s.cellular_distance == CellularDistance::euclidean && s.cellular_return != CellularReturn::cell_value) {
    d0 = std::sqrt(d0);
    d1 = std::sqrt(d1);
  }
  switch (s.cellular_return) {
    case CellularReturn::cell_value:
      // The hash of the nearest cell becomes a value in -1..1, constant across the whole cell.
      return to_f(closest) * kInv2p31;
    case CellularReturn::distance:
      return d0 - 1.0f;
    case CellularReturn::distance2:
      return d1 - 1.0f;
    case CellularReturn::distance2_add:
      return (d1 + d0) * 0.5f - 1.0f;
    case CellularReturn::distance2_subtract:
      return d1 - d0 - 1.0f;
    case CellularReturn::distance2_multiply:
      return d1 * d0 * 0.5f - 1.0f;
    case CellularReturn::distance2_divide:
      return d0 / d1 - 1.0f;
  }
  // Reached only when cellular_return holds none of the listed values.
  return 0.0f;
}

}  // namespace

// Searches the 3 by 3 cells around the nearest lattice point, each holding one displaced point,
// for the smallest and second smallest distance.
float cellular_2d(const NoiseSettings& s, i32 seed, float x, float y) {
  const i32 xr = round_i(x);
  const i32 yr = round_i(y);
  float d0 = kF32Max;
  float d1 = kF32Max;
  i32 closest = 0;
  // A cellular_jitter of 0 leaves the points on the lattice, which gives regular square cells.
  const float jitter = kCellularJitter2d * s.cellular_jitter;
  i32 x_primed = mul(sub(xr, 1), kPrimeX);
  const i32 y_primed_base = mul(sub(yr, 1), kPrimeY);
  // The loop tests with != and wrapping sums because round_i saturates for huge positions. At xr =
  // 2147483647 the end wraps to -2147483647, and the loop still runs three times; a < test would
  // not run at all.
  for (i32 xi = sub(xr, 1); xi != add(xr, 2); xi = add(xi, 1)) {
    i32 y_primed = y_primed_base;
    for (i32 yi = sub(yr, 1); yi != add(yr, 2); yi = add(yi, 1)) {
      const i32 h = hash2(seed, x_primed, y_primed);
      const i32 idx = h & (255 << 1);
      const float vx = (to_f(xi) - x) + kRandVecs2d[index(idx)] * jitter;
      const float vy = (to_f(yi) - y) + kRandVecs2d[index(idx | 1)] * jitter;
      const float d = cellular_distance(s.cellular_distance, vx, vy);
      // Must run before d0 changes. With d0 = 1, d1 = 3 and d = 0.5, the old nearest distance
      // becomes the second: max(min(3, 0.5), 1) = 1. A larger d leaves d1 alone, so d0 <= d1
      // holds.
      d1 = std::fmax(std::fmin(d1, d), d0);
      // The strict comparison keeps the first cell visited when two are equally near, so the loop
      // order decides such ties.
      if (d < d0) {
        d0 = d;
        closest = h;
      }
      y_primed = add(y_primed, kPrimeY);
    }
    x_primed = add(x_primed, kPrimeX);
  }
  return cellular_result(s, d0, d1, closest);
}

// As cellular_2d over 27 cells. The primed coordinates advance in step with the plain ones: the
// hash needs the former, the distance the latter.
float cellular_3d(const NoiseSettings& s, i32 seed, float x, float y, float z) {
  const i32 xr = round_i(x);
  const i32 yr = round_i(y);
  const i32 zr = round_i(z);
  float d0 = kF32Max;
  float d1 = kF32Max;
  i32 closest = 0;
  const float jitter = kCellularJitter3d * s.cellular_jitter;
  i32 x_primed = mul(sub(xr, 1), kPrimeX);
  const i32 y_primed_base = mul(sub(yr, 1), kPrimeY);
  const i32 z_primed_base = mul(sub(zr, 1), kPrimeZ);
  for (i32 xi = sub(xr, 1); xi != add(xr, 2); xi = add(xi, 1)) {
    i32 y_primed = y_primed_base;
    for (i32 yi = sub(yr, 1); yi != add(yr, 2); yi = add(yi, 1)) {
      i32 z_primed = z_primed_base;
      for (i32 zi = sub(zr, 1); zi != add(zr, 2); zi = add(zi, 1)) {
        const i32 h = hash3(seed, x_primed, y_primed, z_primed);
        const i32 idx = h & (255 << 2);
        const float vx = (to_f(xi) - x) + kRandVecs3d[index(idx)] * jitter;
        const float vy = (to_f(yi) - y) + kRandVecs3d[index(idx | 1)] * jitter;
        const float vz = (to_f(zi) - z) + kRandVecs3d[index(idx | 2)] * jitter;
        const float d = cellular_distance(s.cellular_distance, vx, vy, vz);
        d1 = std::fmax(std::fmin(d1, d), d0);
        if (d < d0) {
          d0 = d;
          closest = h;
        }
        z_primed = add(z_primed, kPrimeZ);
      }
      y_primed = add(y_primed, kPrimeY);
    }
    x_primed = add(x_primed, kPrimeX);
  }
  return cellular_result(s, d0, d1, closest);
}

// Blends the gradient values of the four cell corners, each computed from the offset to its own
// corner. At a lattice point the offset and both weights are 0, so the result is 0.
float perlin_2d(i32 seed, float x, float y) {
  i32 x0 = floor_i(x);
  i32 y0 = floor_i(y);
  const float xd0 = x - to_f(x0);
  const float yd0 = y - to_f(y0);
  const float xd1 = xd0 - 1.0f;
  const float yd1 = yd0 - 1.0f;
  const float xs = interp_quintic(xd0);
  const float ys = interp_quintic(yd0);
  x0 = mul(x0, kPrimeX);
  y0 = mul(y0, kPrimeY);
  const i32 x1 = add(x0, kPrimeX);
  const i32 y1 = add(y0, kPrimeY);
  // x is interpolated first, then y; swapping the axes would be equal on paper but not in the last
  // bits.
  const float xf0 = lerp(grad_coord2(seed, x0, y0, xd0, yd0), grad_coord2(seed, x1, y0, xd1, yd0), xs);
  const float xf1 = lerp(grad_coord2(seed, x0, y1, xd0, yd1), grad_coord2(seed, x1, y1, xd1, yd1), xs);
  return lerp(xf0, xf1, ys) * kPerlin2dScale;
}

// Eight corners reduced along x to four values, along y to two and along z to one, then scaled.
float perlin_3d(i32 seed, float x, float y, float z) {
  i32 x0 = floor_i(x);
  i32 y0 = floor_i(y);
  i32 z0 = floor_i(z);
  const float xd0 = x - to_f(x0);
  const float yd0 = y - to_f(y0);
  const float zd0 = z - to_f(z0);
  const float xd1 = xd0 - 1.0f;
  const float yd1 = yd0 - 1.0f;
  const float zd1 = zd0 - 1.0f;
  const float xs = interp_quintic(xd0);
  const float ys = interp_quintic(yd0);
  const float zs = interp_quintic(zd0);
  x0 = mul(x0, kPrimeX);
  y0 = mul(y0, kPrimeY);
  z0 = mul(z0, kPrimeZ);
  const i32 x1 = add(x0, kPrimeX);
  const i32 y1 = add(y0, kPrimeY);
  const i32 z1 = add(z0, kPrimeZ);
  const float xf00 = lerp(grad_coord3(seed, x0, y0, z0, xd0, yd0, zd0), grad_coord3(seed, x1, y0, z0, xd1, yd0, zd0), xs);
  const float xf10 = lerp(grad_coord3(seed, x0, y1, z0, xd0, yd1, zd0), grad_coord3(seed, x1, y1, z0, xd1, yd1, zd0), xs);
  const float xf01 = lerp(grad_coord3(seed, x0, y0, z1, xd0, yd0, zd1), grad_coord3(seed, x1, y0, z1, xd1, yd0, zd1), xs);
  const float xf11 = lerp(grad_coord3(seed, x0, y1, z1, xd0, yd1, zd1), grad_coord3(seed, x1, y1, z1, xd1, yd1, zd1), xs);
  const float yf0 = lerp(xf00, xf10, ys);
  const float yf1 = lerp(xf01, xf11, ys);
  return lerp(yf0, yf1, zs) * kPerlin3dScale;
}

float value_cubic_2d(i32 seed, float x, float y) {
  i32 x1 = floor_i(x);
  i32 y1 = floor_i(y);
  const float xs = x - to_f(x1);
  const float ys = y - to_f(y1);
  x1 = mul(x1, kPrimeX);
  y1 = mul(y1, kPrimeY);
  // The lattice columns -1, 0, 1 and 2 relative to the cell, already primed. The last uses
  // kPrimeX2, whose 32-bit wrap agrees with adding the prime twice.
  const i32 xp[4] = {sub(x1, kPrimeX), x1, add(x1, kPrimeX), add(x1, kPrimeX2)};
  const i32 yp[4] = {sub(y1, kPrimeY), y1, add(y1, kPrimeY), add(y1, kPrimeY2)};
  float rows[4];
  for (int r = 0; r < 4; ++r) {
    rows[r] = cubic_lerp(val_coord2(seed, xp[0], yp[r]), val_coord2(seed, xp[1], yp[r]), val_coord2(seed, xp[2], yp[r]),
                         val_coord2(seed, xp[3], yp[r]), xs);
  }
  return cubic_lerp(rows[0], rows[1], rows[2], rows[3], ys) * kValueCubic2dScale;
}

// Reads 64 lattice values per sample: each plane reduces four rows along x and then y, and the
// four planes are joined along z.
float value_cubic_3d(i32 seed, float x, float y, float z) {
  i32 x1 = floor_i(x);
  i32 y1 = floor_i(y);
  i32 z1 = floor_i(z);
  const float xs = x - to_f(x1);
  const float ys = y - to_f(y1);
  const float zs = z - to_f(z1);
  x1 = mul(x1, kPrimeX);
  y1 = mul(y1, kPrimeY);
  z1 = mul(z1, kPrimeZ);
  const i32 xp[4] = {sub(x1, kPrimeX), x1, add(x1, kPrimeX), add(x1, kPrimeX2)};
  const i32 yp[4] = {sub(y1, kPrimeY), y1, add(y1, kPrimeY), add(y1, kPrimeY2)};
  const i32 zp[4] = {sub(z1, kPrimeZ), z1, add(z1, kPrimeZ), add(z1, kPrimeZ2)};
  float planes[4];
  for (int p = 0; p < 4; ++p) {
    float rows[4];
    for (int r = 0; r < 4; ++r) {
      rows[r] = cubic_lerp(val_coord3(seed, xp[0], yp[r], zp[p]), val_coord3(seed, xp[1], yp[r], zp[p]),
                           val_coord3(seed, xp[2], yp[r], zp[p]), val_coord3(seed, xp[3], yp[r], zp[p]), xs);
    }
    planes[p] = cubic_lerp(rows[0], rows[1], rows[2], rows[3], ys);
  }
  return cubic_lerp(planes[0], planes[1], planes[2], planes[3], zs) * kValueCubic3dScale;
}

// Needs no output scale: the lattice values lie in -1..1 and the weights in 0..1, so the blend
// stays in that range apart from rounding.
float value_2d(i32 seed, float x, float y) {
  const HermiteCell2 c = hermite_cell_2d(x, y);
  const float xf0 = lerp(val_coord2(seed, c.x0, c.y0), val_coord2(seed, c.x1, c.y0), c.xs);
  const float xf1 = lerp(val_coord2(seed, c.x0, c.y1), val_coord2(seed, c.x1, c.y1), c.xs);
  return lerp(xf0, xf1, c.ys);
}

float value_3d(i32 seed, float x, float y, float z) {
  const HermiteCell3 c = hermite_cell_3d(x, y, z);
  const float xf00 = lerp(val_coord3(seed, c.x0, c.y0, c.z0), val_coord3(seed, c.x1, c.y0, c.z0), c.xs);
  const float xf10 = lerp(val_coord3(seed, c.x0, c.y1, c.z0), val_coord3(seed, c.x1, c.y1, c.z0), c.xs);
  const float xf01 = lerp(val_coord3(seed, c.x0, c.y0, c.z1), val_coord3(seed, c.x1, c.y0, c.z1), c.xs);
  const float xf11 = lerp(val_coord3(seed, c.x0, c.y1, c.z1), val_coord3(seed, c.x1, c.y1, c.z1), c.xs);
  const float yf0 = lerp(xf00, xf10, c.ys);
  const float yf1 = lerp(xf01, xf11, c.ys);
  return lerp(yf0, yf1, c.zs);
}

namespace {

// Expects a position that already has frequency and skew applied. A kind without a case of its own
// falls back to value noise.
float single_2d(const NoiseSettings& s, i32 seed, float x, float y) {
  switch (s.kind) {
    case NoiseKind::open_simplex2:
      return open_simplex2_2d(seed, x, y);
    case NoiseKind::open_simplex2s:
      return open_simplex2s_2d(seed, x, y);
    case NoiseKind::cellular:
      return cellular_2d(s, seed, x, y);
    case NoiseKind::perlin:
      return perlin_2d(seed, x, y);
    case NoiseKind::value_cubic:
      return value_cubic_2d(seed, x, y);
    default:
      return value_2d(seed, x, y);
  }
}

float single_3d(const NoiseSettings& s, i32 seed, float x, float y, float z) {
  switch (s.kind) {
    case NoiseKind::open_simplex2:
      return open_simplex2_3d(seed, x, y, z);
    case NoiseKind::open_simplex2s:
      return open_simplex2s_3d(seed, x, y, z);
    case NoiseKind::cellular:
      return cellular_3d(s, seed, x, y, z);
    case NoiseKind::perlin:
      return perlin_3d(seed, x, y, z);
    case NoiseKind::value_cubic:
      return value_cubic_3d(seed, x, y, z);
    default:
      return value_3d(seed, x, y, z);
  }
}

// Folds one octave's raw value into the sum and returns the amplitude factor for the next;
// `fbm_weight` is FBm's weight of the raw value (it differs between 2D and 3D).
template <class Weight>
float fold_octave(const NoiseSettings& s, float raw, float amp, float& sum, Weight fbm_weight) {
  switch (s.fractal) {
    case NoiseFractal::ridged: {
      const float n = std::fabs(raw);
      // Folds the noise at zero: a raw 0 gives the peak 1, and raw -1 or 1 gives -1.
      sum += (n * -2.0f + 1.0f) * amp;
      // With weighted_strength 0 the factor is 1 and octaves are independent; at 1 the next octave
      // is scaled by 1 - n, so it fades away from the ridges.
      return lerp(1.0f, 1.0f - n, s.weighted_strength);
    }
    case NoiseFractal::ping_pong: {
      // With a strength of 2, a raw 0.25 becomes 2.5, folds to 0.5 and adds 0, while a raw 0 folds
      // to 0 and adds -amp.
      const float n = ping_pong((raw + 1.0f) * s.ping_pong_strength);
      sum += (n - 0.5f) * 2.0f * amp;
      return lerp(1.0f, n, s.weighted_strength);
    }
    default:
      sum += raw * amp;
      return lerp(1.0f, fbm_weight(raw), s.weighted_strength);
  }
}

// The rotations of 3D sampling positions; the warp's XY variant adds in its own order.
void rotate_3d(NoiseRotation3d r, float& x, float& y, float& z, bool warp_order) {
  switch (r) {
    case NoiseRotation3d::improve_xy_planes: {
      // The sum is saved first, since x and y change before z needs it again. z is also scaled
      // before x and y subtract it, so these statements cannot be reordered.
      const float xy = x + y;
      const float s2 = xy * kImproveSkew;
      z *= kImproveScale;
      x += s2 - z;
      // (y + s2) - z and y + (s2 - z) round differently, which is why the caller states which
      // order it needs.
      y = warp_order ? y + s2 - z : y + (s2 - z);
      z += xy * kImproveScale;
      break;
    }
    case NoiseRotation3d::improve_xz_planes: {
      const float xz = x + z;
      const float s2 = xz * kImproveSkew;
      y *= kImproveScale;
      x += s2 - y;
      z += s2 - y;
      y += xz * kImproveScale;
      break;
    }
    case NoiseRotation3d::open_simplex2_default: {
      // A half turn about the diagonal x = y = z, which keeps lengths: (1, 0, 0) becomes about
      // (-0.333, 0.667, 0.667). r3 must be computed before any coordinate is overwritten.
      const float r3 = (x + y + z) * kTwoThirds;
      x = r3 - x;
      y = r3 - y;
      z = r3 - z;
      break;
    }
    case NoiseRotation3d::none:
      break;
  }
}

}  // namespace

float noise_2d(const NoiseSettings& s, float x, float y) {
  x *= s.frequency;
  y *= s.frequency;
  if (s.kind == NoiseKind::open_simplex2 || s.kind == NoiseKind::open_simplex2s) {
    // Skews the plane for the simplex kernels, which undo it on the fraction. Both coordinates
    // need the same t, so it is computed before either changes.
    const float t = (x + y) * kF2;
    x += t;
    y += t;
  }
  // One plain sample: octaves, gain and bounding have no effect on this path.
  if (s.fractal == NoiseFractal::none || static_cast<u32>(s.fractal) > 3) return single_2d(s, s.seed, x, y);
  i32 seed = s.seed;
  float sum = 0.0f;
  // Starting at s.bounding normalises the octave sum. With zero octaves the loop does not run and
  // the result is 0.
  float amp = s.bounding;
  for (u32 o = 0; o < s.octaves; ++o) {
    const float raw = single_2d(s, seed, x, y);
    // A new seed for each octave keeps the octaves from repeating one pattern at different scales.
    seed = add(seed, 1);
    // fold_octave adds the sample at the current amplitude and returns the weight for the next
    // one. FBm's weight maps raw 0 to 0.5 and is capped at 1 for raw values above 1.
    amp *= fold_octave(s, raw, amp, sum, [](float n) { return std::fmin(n + 1.0f, 2.0f) * 0.5f; });
    // Scaling the already skewed position is enough, because the skew is linear.
    x *= s.lacunarity;
    y *= s.lacunarity;
    amp *= s.gain;
  }
  return sum;
}

float noise_3d(const NoiseSettings& s, float x, float y, float z) {
  x *= s.frequency;
  y *= s.frequency;
  z *= s.frequency;
  // Rotated once before the octaves, in the noise order of additions rather than the warp's.
  rotate_3d(s.transform3d, x, y, z, false);
  if (s.fractal == NoiseFractal::none || static_cast<u32>(s.fractal) > 3) return single_3d(s, s.seed, x, y, z);
  i32 seed = s.seed;
  float sum = 0.0f;
  float amp = s.bounding;
  for (u32 o = 0; o < s.octaves; ++o) {
    const float raw = single_3d(s, seed, x, y, z);
    seed = add(seed, 1);
    // Unlike in noise_2d the weight has no cap, so a raw value above 1 gives a weight above 1.
    amp *= fold_octave(s, raw, amp, sum, [](float n) { return (n + 1.0f) * 0.5f; });
    x *= s.lacunarity;
    y *= s.lacunarity;
    z *= s.lacunarity;
    amp *= s.gain;
  }
  return sum;
}

// ---- domain warp ----

namespace {

// The random vectors of two lattice points, interpolated component by component.
vesk_math::Vec2 lerp_rand_vecs_2d(i32 h0, i32 h1, float t) {
  // The hashes must arrive masked to even offsets, since h | 1 has to reach the y component of the
  // same vector.
  return {lerp(kRandVecs2d[index(h0)], kRandVecs2d[index(h1)], t),
          lerp(kRandVecs2d[index(h0 | 1)], kRandVecs2d[index(h1 | 1)], t)};
}

vesk_math::Vec3 lerp_rand_vecs_3d(i32 h0, i32 h1, float t) {
  return {lerp(kRandVecs3d[index(h0)], kRandVecs3d[index(h1)], t),
          lerp(kRandVecs3d[index(h0 | 1)], kRandVecs3d[index(h1 | 1)], t),
          lerp(kRandVecs3d[index(h0 | 2)], kRandVecs3d[index(h1 | 2)], t)};
}

// x and y say where to sample, while p collects the offset. They are separate because the sampling
// position may be skewed or stay fixed while p moves.
void warp_basic_grid_2d(i32 seed, float amp, float freq, vesk_math::Vec2& p, float x, float y) {
  const HermiteCell2 c = hermite_cell_2d(x * freq, y * freq);
  const auto row = [&](i32 py) {
    return lerp_rand_vecs_2d(hash2(seed, c.x0, py) & (255 << 1), hash2(seed, c.x1, py) & (255 << 1), c.xs);
  };
  const vesk_math::Vec2 l0 = row(c.y0);
  const vesk_math::Vec2 l1 = row(c.y1);
  p.x += lerp(l0.x, l1.x, c.ys) * amp;
  p.y += lerp(l0.y, l1.y, c.ys) * amp;
}

void warp_basic_grid_3d(i32 seed, float amp, float freq, vesk_math::Vec3& p, float x, float y, float z) {
  const HermiteCell3 c = hermite_cell_3d(x * freq, y * freq, z * freq);
  const auto row = [&](i32 py, i32 pz) {
    return lerp_rand_vecs_3d(hash3(seed, c.x0, py, pz) & (255 << 2), hash3(seed, c.x1, py, pz) & (255 << 2), c.xs);
  };
  // The y interpolation of the z0 plane, then of the z1 plane, then along z.
  const vesk_math::Vec3 n0 = row(c.y0, c.z0);
  const vesk_math::Vec3 n1 = row(c.y1, c.z0);
  const vesk_math::Vec3 plane0 = {lerp(n0.x, n1.x, c.ys), lerp(n0.y, n1.y, c.ys), lerp(n0.z, n1.z, c.ys)};
  const vesk_math::Vec3 f0 = row(c.y0, c.z1);
  const vesk_math::Vec3 f1 = row(c.y1, c.z1);
  p.x += lerp(plane0.x, lerp(f0.x, f1.x, c.ys), c.zs) * amp;
  p.y += lerp(plane0.y, lerp(f0.y, f1.y, c.ys), c.zs) * amp;
  p.z += lerp(plane0.z, lerp(f0.z, f1.z, c.ys), c.zs) * amp;
}

// The warp offset one lattice corner contributes: a random vector (reduced kind) or the
// gradient's value along a random vector.
vesk_math::Vec2 warp_vector_2d(i32 seed, i32 i, i32 j, float xd, float yd, bool reduced) {
  const i32 h = hash2(seed, i, j);
  if (reduced) {
    const i32 idx = h & (255 << 1);
    return {kRandVecs2d[index(idx)], kRandVecs2d[index(idx | 1)]};
  }
  // The gradient uses bits 1 to 7 of the hash and the output vector below uses bits 8 to 15, so
  // the two choices share no bits.
  const i32 i1 = h & (127 << 1);
  const i32 i2 = (h >> 7) & (255 << 1);
  const float value = xd * kGradients2d[index(i1)] + yd * kGradients2d[index(i1 | 1)];
  return {value * kRandVecs2d[index(i2)], value * kRandVecs2d[index(i2 | 1)]};
}

vesk_math::Vec3 warp_vector_3d(i32 seed, i32 i, i32 j, i32 k, float xd, float yd, float zd, bool reduced) {
  const i32 h = hash3(seed, i, j, k);
  if (reduced) {
    const i32 idx = h & (255 << 2);
    return {kRandVecs3d[index(idx)], kRandVecs3d[index(idx | 1)], kRandVecs3d[index(idx | 2)]};
  }
  // Here too the bits are disjoint: 2 to 7 choose the gradient and 8 to 15 the output vector, both
  // as multiples of 4.
  const i32 i1 = h & (63 << 2);
  const i32 i2 = (h >> 6) & (255 << 2);
  const float value =
      xd * kGradients3d[index(i1)] + yd * kGradients3d[index(i1 | 1)] + zd * kGradients3d[index(i1 | 2)];
  return {value * kRandVecs3d[index(i2)], value * kRandVecs3d[index(i2 | 1)], value * kRandVecs3d[index(i2 | 2)]};
}

// Sums the corner vectors weighted by falloff to the fourth power and scales once at the end. The
// slot number is ignored, so the terms add up in visiting order.
void warp_simplex_2d(i32 seed, float amp, float freq, vesk_math::Vec2& p, bool reduced, float x, float y) {
  float vx = 0.0f, vy = 0.0f;
  simplex_2d_corners(x * freq, y * freq, [&](int, float falloff, i32 i, i32 j, float xd, float yd) {
    const vesk_math::Vec2 o = warp_vector_2d(seed, i, j, xd, yd, reduced);
    const float aaaa = pow4(falloff);
    vx += aaaa * o.x;
    vy += aaaa * o.y;
  });
  p.x += vx * amp;
  p.y += vy * amp;
}

// Walks the same corners as open_simplex2_3d but moves to the second lattice by adding
// kSeedOffset3d to the seed. The sampling position must already be rotated.
void warp_simplex_3d(i32 seed, float amp, float freq, vesk_math::Vec3& p, bool reduced, float x, float y, float z) {
  float vx = 0.0f, vy = 0.0f, vz = 0.0f;
  simplex_3d_corners(
      x * freq, y * freq, z * freq, seed,
      [&](i32 s, const Corner3& c) {
        const vesk_math::Vec3 o = warp_vector_3d(s, c.i, c.j, c.k, c.x, c.y, c.z, reduced);
        const float aaaa = pow4(c.falloff);
        vx += aaaa * o.x;
        vy += aaaa * o.y;
        vz += aaaa * o.z;
      },
      [](i32 s) { return add(s, kSeedOffset3d); });
  p.x += vx * amp;
  p.y += vy * amp;
  p.z += vz * amp;
}

// The simplex kinds multiply the amplitude by a constant of their own, while basic_grid uses it
// unchanged. A kind outside the three cases leaves p as it was.
void warp_once_2d(const WarpSettings& s, i32 seed, float amp, float freq, vesk_math::Vec2& p, float x, float y) {
  switch (s.kind) {
    case WarpKind::open_simplex2:
      warp_simplex_2d(seed, amp * kWarpOs2_2dAmp, freq, p, false, x, y);
      break;
    case WarpKind::open_simplex2_reduced:
      warp_simplex_2d(seed, amp * kWarpOs2Reduced2dAmp, freq, p, true, x, y);
      break;
    case WarpKind::basic_grid:
      warp_basic_grid_2d(seed, amp, freq, p, x, y);
      break;
  }
}

void warp_once_3d(const WarpSettings& s, i32 seed, float amp, float freq, vesk_math::Vec3& p, float x, float y,
                  float z) {
  switch (s.kind) {
    case WarpKind::open_simplex2:
      warp_simplex_3d(seed, amp * kWarpOs2_3dAmp, freq, p, false, x, y, z);
      break;
    case WarpKind::open_simplex2_reduced:
      warp_simplex_3d(seed, amp * kWarpOs2Reduced3dAmp, freq, p, true, x, y, z);
      break;
    case WarpKind::basic_grid:
      warp_basic_grid_3d(seed, amp, freq, p, x, y, z);
      break;
  }
}

// The sampling position of a warp: skewed for the simplex kinds in 2D, rotated in 3D.
vesk_math::Vec2 warp_sampling_2d(const WarpSettings& s, vesk_math::Vec2 p) {
  if (s.kind == WarpKind::open_simplex2 || s.kind == WarpKind::open_simplex2_reduced) {
    // The skew applies to the sampling position only; the warp offset is added to the unskewed
    // point.
    const float t = (p.x + p.y) * kF2;
    return {p.x + t, p.y + t};
  }
  return p;
}

vesk_math::Vec3 warp_sampling_3d(const WarpSettings& s, vesk_math::Vec3 p) {
  // Works on a by-value copy, so the caller's point stays unrotated and receives the offset in its
  // own axes.
  rotate_3d(s.transform3d, p.x, p.y, p.z, true);
  return p;
}

}  // namespace

vesk_math::Vec2 warp_2d(const WarpSettings& s, vesk_math::Vec2 p) {
  vesk_math::Vec2 at = warp_sampling_2d(s, p);
  // Any other fractal setting does a single warp at full amplitude, without bounding, gain or
  // lacunarity.
  if (s.fractal != WarpFractal::progressive && s.fractal != WarpFractal::independent) {
    warp_once_2d(s, s.seed, s.amplitude, s.frequency, p, at.x, at.y);
    return p;
  }
  i32 seed = s.seed;
  // Bounding shares the amplitude out among the octaves. With independent warping, each octave
  // samples at the position computed before the loop, so only seed, amplitude and frequency
  // differ.
  float amp = s.amplitude * s.bounding;
  float freq = s.frequency;
  for (u32 o = 0; o < s.octaves; ++o) {
    // Progressive warping samples where the previous octaves moved the point.
    if (s.fractal == WarpFractal::progressive) at = warp_sampling_2d(s, p);
    warp_once_2d(s, seed, amp, freq, p, at.x, at.y);
    seed = add(seed, 1);
    amp *= s.gain;
    // Frequency is scaled here instead of the position, because p is also the result and must stay
    // in its own units.
    freq *= s.lacunarity;
  }
  return p;
}

vesk_math::Vec3 warp_3d(const WarpSettings& s, vesk_math::Vec3 p) {
  vesk_math::Vec3 at = warp_sampling_3d(s, p);
  if (s.fractal != WarpFractal::progressive && s.fractal != WarpFractal::independent) {
    warp_once_3d(s, s.seed, s.amplitude, s.frequency, p, at.x, at.y, at.z);
    return p;
  }
  i32 seed = s.seed;
  float amp = s.amplitude * s.bounding;
  float freq = s.frequency;
  for (u32 o = 0; o < s.octaves; ++o) {
    // Recomputed from the moved point in each octave for progressive warping, rotation included;
    // the first pass repeats the value from above.
    if (s.fractal == WarpFractal::progressive) at = warp_sampling_3d(s, p);
    warp_once_3d(s, seed, amp, freq, p, at.x, at.y, at.z);
    seed = add(seed, 1);
    amp *= s.gain;
    freq *= s.lacunarity;
  }
  return p;
}

}  // namespace vesk_random
