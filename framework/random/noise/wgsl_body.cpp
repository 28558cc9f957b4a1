// The fixed part of the noise module text: the WGSL kernels, appended after the generated
// declarations (wgsl.cpp). Kept line for line in step with the CPU kernels of noise.cpp.
#include <string_view>

namespace vesk_random {

// Holds the shader side of the noise as one string: settings structs, lattice and hash helpers,
// the noise kernels, fractal sampling and domain warp. A noise call scales the position by the
// frequency, skews or rotates it, then runs one kernel, or one per octave, and folds the results
// into a sum. A warp call follows a similar path but returns a moved position. The kernels share
// no mutable state; they read the tables and constants that the generated part declares.
// Evaluation order is part of the contract with the CPU kernels, so an algebraically equal rewrite
// can still change result bits.
extern const std::string_view kNoiseWgslBody;
// A const at namespace scope has internal linkage by default; the extern declaration just before
// this definition is what lets wgsl.cpp link to it. Everything between the raw string delimiters
// is shader text, comments included, and the C++ compiler checks none of it, so a typo shows up
// only when a shader is compiled.
const std::string_view kNoiseWgslBody = R"wgsl(
// vesk::noise: the WGSL twin of the framework's CPU noise (a port of FastNoiseLite 1.1.1).
//
// FastNoiseLite: MIT License
// Copyright(c) 2023 Jordan Peck (jordan.me2@gmail.com)
// Copyright(c) 2023 Contributors
//
// Permission is hereby granted, free of charge, to any person obtaining a copy
// of this software and associated documentation files(the "Software"), to deal
// in the Software without restriction, including without limitation the rights
// to use, copy, modify, merge, publish, distribute, sublicense, and / or sell
// copies of the Software, and to permit persons to whom the Software is
// furnished to do so, subject to the following conditions :
//
// The above copyright notice and this permission notice shall be included in all
// copies or substantial portions of the Software.
//
// THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
// IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
// FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.IN NO EVENT SHALL THE
// AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
// LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
// OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
// SOFTWARE.
//
// The constants and lookup tables above this comment are prepended as exact bit patterns of
// the CPU kernels' values, and every expression below mirrors the CPU kernel's operation order,
// so the results match the CPU bit for bit unless the driver fuses multiply-adds or
// approximates square roots.

struct VeskNoise {
  seed: i32,
  frequency: f32,
  kind: u32,
  transform3d: u32,
  fractal: u32,
  octaves: u32,
  lacunarity: f32,
  gain: f32,
  weighted_strength: f32,
  ping_pong_strength: f32,
  bounding: f32,
  cellular_distance: u32,
  cellular_return: u32,
  cellular_jitter: f32,
  _pad0: u32,
  _pad1: u32,
}

struct VeskWarp {
  seed: i32,
  frequency: f32,
  amplitude: f32,
  kind: u32,
  transform3d: u32,
  fractal: u32,
  octaves: u32,
  lacunarity: f32,
  gain: f32,
  bounding: f32,
  _pad0: u32,
  _pad1: u32,
}

// ---- lattice helpers ----

fn vesk_noise_floor_i(f: f32) -> i32 {
  return i32(floor(f));
}

// Nearest integer, halves away from zero.
fn vesk_noise_round_i(f: f32) -> i32 {
  if (f >= 0.0) {
    return i32(f + 0.5);
  }
  return i32(f - 0.5);
}

fn vesk_noise_lerp(a: f32, b: f32, t: f32) -> f32 {
  return a + t * (b - a);
}

fn vesk_noise_interp_hermite(t: f32) -> f32 {
  return t * t * (3.0 - 2.0 * t);
}

fn vesk_noise_interp_quintic(t: f32) -> f32 {
  return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

fn vesk_noise_cubic_lerp(a: f32, b: f32, c: f32, d: f32, t: f32) -> f32 {
  let p = (d - c) - (a - b);
  return t * t * t * p + t * t * ((a - b) - p) + t * (c - a) + b;
}

fn vesk_noise_ping_pong(t_in: f32) -> f32 {
  let t = t_in - trunc(t_in * 0.5) * 2.0;
  if (t < 1.0) {
    return t;
  }
  return 2.0 - t;
}

fn vesk_noise_pow4(a: f32) -> f32 {
  return (a * a) * (a * a);
}

fn vesk_noise_hash2(seed: i32, x: i32, y: i32) -> i32 {
  return (seed ^ x ^ y) * VESK_NOISE_HASH_MUL;
}

fn vesk_noise_hash3(seed: i32, x: i32, y: i32, z: i32) -> i32 {
  return (seed ^ x ^ y ^ z) * VESK_NOISE_HASH_MUL;
}

fn vesk_noise_val_coord2(seed: i32, x: i32, y: i32) -> f32 {
  var h = vesk_noise_hash2(seed, x, y);
  h = h * h;
  h = h ^ (h << 19u);
  return f32(h) * VESK_NOISE_INV_2P31;
}

fn vesk_noise_val_coord3(seed: i32, x: i32, y: i32, z: i32) -> f32 {
  var h = vesk_noise_hash3(seed, x, y, z);
  h = h * h;
  h = h ^ (h << 19u);
  return f32(h) * VESK_NOISE_INV_2P31;
}

fn vesk_noise_grad_coord2(seed: i32, x: i32, y: i32, xd: f32, yd: f32) -> f32 {
  var h = vesk_noise_hash2(seed, x, y);
  h = h ^ (h >> 15u);
  h = h & (127 << 1u);
  return xd * VESK_NOISE_GRADIENTS_2D[h] + yd * VESK_NOISE_GRADIENTS_2D[h | 1];
}

fn vesk_noise_grad_coord3(seed: i32, x: i32, y: i32, z: i32, xd: f32, yd: f32, zd: f32) -> f32 {
  var h = vesk_noise_hash3(seed, x, y, z);
  h = h ^ (h >> 15u);
  h = h & (63 << 2u);
  return xd * VESK_NOISE_GRADIENTS_3D[h] + yd * VESK_NOISE_GRADIENTS_3D[h | 1] + zd * VESK_NOISE_GRADIENTS_3D[h | 2];
}

// ---- OpenSimplex2 ----

// The 2D simplex cell around a skewed lattice position: primed corner, offset, unskew amount.
struct VeskNoiseCell2 {
  i: i32,
  j: i32,
  x0: f32,
  y0: f32,
  t: f32,
}

fn vesk_noise_cell2(x: f32, y: f32) -> VeskNoiseCell2 {
  let i = vesk_noise_floor_i(x);
  let j = vesk_noise_floor_i(y);
  let xi = x - f32(i);
  let yi = y - f32(j);
  let t = (xi + yi) * VESK_NOISE_G2;
  return VeskNoiseCell2(i * VESK_NOISE_PRIME_X, j * VESK_NOISE_PRIME_Y, xi - t, yi - t, t);
}

// One lattice corner of 3D OpenSimplex2: its falloff, primed coordinates and offset.
struct VeskNoiseCorner3 {
  falloff: f32,
  i: i32,
  j: i32,
  k: i32,
  x: f32,
  y: f32,
  z: f32,
}

// 3D OpenSimplex2 visits two interleaved cubic lattices: the nearest point of the first, then of
// the second, each with the neighbour across its largest offset axis.
struct VeskNoiseWalk3 {
  i: i32,
  j: i32,
  k: i32,
  x0: f32,
  y0: f32,
  z0: f32,
  x_sign: i32,
  y_sign: i32,
  z_sign: i32,
  ax0: f32,
  ay0: f32,
  az0: f32,
  a: f32,
}

fn vesk_noise_walk3_start(x: f32, y: f32, z: f32) -> VeskNoiseWalk3 {
  var w: VeskNoiseWalk3;
  w.i = vesk_noise_round_i(x);
  w.j = vesk_noise_round_i(y);
  w.k = vesk_noise_round_i(z);
  w.x0 = x - f32(w.i);
  w.y0 = y - f32(w.j);
  w.z0 = z - f32(w.k);
  w.x_sign = i32(-1.0 - w.x0) | 1;
  w.y_sign = i32(-1.0 - w.y0) | 1;
  w.z_sign = i32(-1.0 - w.z0) | 1;
  w.ax0 = f32(w.x_sign) * -w.x0;
  w.ay0 = f32(w.y_sign) * -w.y0;
  w.az0 = f32(w.z_sign) * -w.z0;
  w.a = (0x1.333334p-1f - w.x0 * w.x0) - (w.y0 * w.y0 + w.z0 * w.z0);
  w.i = w.i * VESK_NOISE_PRIME_X;
  w.j = w.j * VESK_NOISE_PRIME_Y;
  w.k = w.k * VESK_NOISE_PRIME_Z;
  return w;
}

fn vesk_noise_walk3_nearest(w: VeskNoiseWalk3) -> VeskNoiseCorner3 {
  return VeskNoiseCorner3(w.a, w.i, w.j, w.k, w.x0, w.y0, w.z0);
}

// The neighbour across the axis of the largest offset; its falloff still includes the 1 that
// the caller subtracts when it is above 1.
fn vesk_noise_walk3_across(w: VeskNoiseWalk3) -> VeskNoiseCorner3 {
  if (w.ax0 >= w.ay0 && w.ax0 >= w.az0) {
    return VeskNoiseCorner3(w.a + w.ax0 + w.ax0, w.i - w.x_sign * VESK_NOISE_PRIME_X, w.j, w.k, w.x0 + f32(w.x_sign), w.y0, w.z0);
  }
  if (w.ay0 > w.ax0 && w.ay0 >= w.az0) {
    return VeskNoiseCorner3(w.a + w.ay0 + w.ay0, w.i, w.j - w.y_sign * VESK_NOISE_PRIME_Y, w.k, w.x0, w.y0 + f32(w.y_sign), w.z0);
  }
  return VeskNoiseCorner3(w.a + w.az0 + w.az0, w.i, w.j, w.k - w.z_sign * VESK_NOISE_PRIME_Z, w.x0, w.y0, w.z0 + f32(w.z_sign));
}

fn vesk_noise_walk3_second(w_in: VeskNoiseWalk3) -> VeskNoiseWalk3 {
  var w = w_in;
  w.ax0 = 0.5 - w.ax0;
  w.ay0 = 0.5 - w.ay0;
  w.az0 = 0.5 - w.az0;
  w.x0 = f32(w.x_sign) * w.ax0;
  w.y0 = f32(w.y_sign) * w.ay0;
  w.z0 = f32(w.z_sign) * w.az0;
  w.a += (0.75 - w.ax0) - (w.ay0 + w.az0);
  w.i += (w.x_sign >> 1u) & VESK_NOISE_PRIME_X;
  w.j += (w.y_sign >> 1u) & VESK_NOISE_PRIME_Y;
  w.k += (w.z_sign >> 1u) & VESK_NOISE_PRIME_Z;
  w.x_sign = -w.x_sign;
  w.y_sign = -w.y_sign;
  w.z_sign = -w.z_sign;
  return w;
}

fn vesk_noise_opensimplex2_2d(seed: i32, p: vec2<f32>) -> f32 {
  let cell = vesk_noise_cell2(p.x, p.y);
  let i = cell.i;
  let j = cell.j;
  let x0 = cell.x0;
  let y0 = cell.y0;
  var n0 = 0.0;
  var n1 = 0.0;
  var n2 = 0.0;
  let a = 0.5 - x0 * x0 - y0 * y0;
  if (a > 0.0) {
    n0 = vesk_noise_pow4(a) * vesk_noise_grad_coord2(seed, i, j, x0, y0);
  }
  let c = VESK_NOISE_SIMPLEX_C_T * cell.t + (VESK_NOISE_SIMPLEX_C_A + a);
  if (c > 0.0) {
    let x2 = x0 + VESK_NOISE_G2_X2_M1;
    let y2 = y0 + VESK_NOISE_G2_X2_M1;
    n2 = vesk_noise_pow4(c) * vesk_noise_grad_coord2(seed, i + VESK_NOISE_PRIME_X, j + VESK_NOISE_PRIME_Y, x2, y2);
  }
  if (y0 > x0) {
    let x1 = x0 + VESK_NOISE_G2;
    let y1 = y0 + VESK_NOISE_G2_M1;
    let b = 0.5 - x1 * x1 - y1 * y1;
    if (b > 0.0) {
      n1 = vesk_noise_pow4(b) * vesk_noise_grad_coord2(seed, i, j + VESK_NOISE_PRIME_Y, x1, y1);
    }
  } else {
    let x1 = x0 + VESK_NOISE_G2_M1;
    let y1 = y0 + VESK_NOISE_G2;
    let b = 0.5 - x1 * x1 - y1 * y1;
    if (b > 0.0) {
      n1 = vesk_noise_pow4(b) * vesk_noise_grad_coord2(seed, i + VESK_NOISE_PRIME_X, j, x1, y1);
    }
  }
  return (n0 + n1 + n2) * VESK_NOISE_SIMPLEX_2D_SCALE;
}

fn vesk_noise_opensimplex2_3d(seed_in: i32, p: vec3<f32>) -> f32 {
  var seed = seed_in;
  var w = vesk_noise_walk3_start(p.x, p.y, p.z);
  var value = 0.0;
  for (var l = 0; l < 2; l++) {
    let nearest_corner = vesk_noise_walk3_nearest(w);
    if (nearest_corner.falloff > 0.0) {
      value += vesk_noise_pow4(nearest_corner.falloff) * vesk_noise_grad_coord3(seed, nearest_corner.i, nearest_corner.j, nearest_corner.k, nearest_corner.x, nearest_corner.y, nearest_corner.z);
    }
    var across_corner = vesk_noise_walk3_across(w);
    if (across_corner.falloff > 1.0) {
      across_corner.falloff -= 1.0;
      value += vesk_noise_pow4(across_corner.falloff) * vesk_noise_grad_coord3(seed, across_corner.i, across_corner.j, across_corner.k, across_corner.x, across_corner.y, across_corner.z);
    }
    if (l == 1) {
      break;
    }
    w = vesk_noise_walk3_second(w);
    seed = ~seed;
  }
  return value * VESK_NOISE_OPENSIMPLEX2_3D_SCALE;
}

// ---- OpenSimplex2S ----

fn vesk_noise_os2s_corner2(seed: i32, xc: f32, yc: f32, ic: i32, jc: i32) -> f32 {
  let ac = VESK_NOISE_TWO_THIRDS - xc * xc - yc * yc;
  if (ac > 0.0) {
    return vesk_noise_pow4(ac) * vesk_noise_grad_coord2(seed, ic, jc, xc, yc);
  }
  return 0.0;
}

fn vesk_noise_opensimplex2s_2d(seed: i32, p: vec2<f32>) -> f32 {
  var i = vesk_noise_floor_i(p.x);
  var j = vesk_noise_floor_i(p.y);
  let xi = p.x - f32(i);
  let yi = p.y - f32(j);
  i = i * VESK_NOISE_PRIME_X;
  j = j * VESK_NOISE_PRIME_Y;
  let i1 = i + VESK_NOISE_PRIME_X;
  let j1 = j + VESK_NOISE_PRIME_Y;

  let t = (xi + yi) * VESK_NOISE_G2;
  let x0 = xi - t;
  let y0 = yi - t;
  let a0 = VESK_NOISE_TWO_THIRDS - x0 * x0 - y0 * y0;
  var value = vesk_noise_pow4(a0) * vesk_noise_grad_coord2(seed, i, j, x0, y0);
  let a1 = VESK_NOISE_SIMPLEX_C_T * t + (VESK_NOISE_SIMPLEX_C_A + a0);
  let x1 = x0 - VESK_NOISE_ONE_M_G2_X2;
  let y1 = y0 - VESK_NOISE_ONE_M_G2_X2;
  value += vesk_noise_pow4(a1) * vesk_noise_grad_coord2(seed, i1, j1, x1, y1);

  let xmyi = xi - yi;
  if (t > VESK_NOISE_G2) {
    if (xi + xmyi > 1.0) {
      value += vesk_noise_os2s_corner2(seed, x0 + VESK_NOISE_G2_X3_M2, y0 + VESK_NOISE_G2_X3_M1, i + VESK_NOISE_PRIME_X2, j + VESK_NOISE_PRIME_Y);
    } else {
      value += vesk_noise_os2s_corner2(seed, x0 + VESK_NOISE_G2, y0 + VESK_NOISE_G2_M1, i, j + VESK_NOISE_PRIME_Y);
    }
    if (yi - xmyi > 1.0) {
      value += vesk_noise_os2s_corner2(seed, x0 + VESK_NOISE_G2_X3_M1, y0 + VESK_NOISE_G2_X3_M2, i + VESK_NOISE_PRIME_X, j + VESK_NOISE_PRIME_Y2);
    } else {
      value += vesk_noise_os2s_corner2(seed, x0 + VESK_NOISE_G2_M1, y0 + VESK_NOISE_G2, i + VESK_NOISE_PRIME_X, j);
    }
  } else {
    if (xi + xmyi < 0.0) {
      value += vesk_noise_os2s_corner2(seed, x0 + VESK_NOISE_ONE_M_G2, y0 - VESK_NOISE_G2, i - VESK_NOISE_PRIME_X, j);
    } else {
      value += vesk_noise_os2s_corner2(seed, x0 + VESK_NOISE_G2_M1, y0 + VESK_NOISE_G2, i + VESK_NOISE_PRIME_X, j);
    }
    if (yi < xmyi) {
      value += vesk_noise_os2s_corner2(seed, x0 - VESK_NOISE_G2, y0 - VESK_NOISE_G2_M1, i, j - VESK_NOISE_PRIME_Y);
    } else {
      value += vesk_noise_os2s_corner2(seed, x0 + VESK_NOISE_G2, y0 + VESK_NOISE_G2_M1, i, j + VESK_NOISE_PRIME_Y);
    }
  }
  return value * VESK_NOISE_OPENSIMPLEX2S_2D_SCALE;
}

fn vesk_noise_os2s_term3(a: f32, seed: i32, ic: i32, jc: i32, kc: i32, xc: f32, yc: f32, zc: f32) -> f32 {
  return vesk_noise_pow4(a) * vesk_noise_grad_coord3(seed, ic, jc, kc, xc, yc, zc);
}

fn vesk_noise_opensimplex2s_3d(seed: i32, p: vec3<f32>) -> f32 {
  var i = vesk_noise_floor_i(p.x);
  var j = vesk_noise_floor_i(p.y);
  var k = vesk_noise_floor_i(p.z);
  let xi = p.x - f32(i);
  let yi = p.y - f32(j);
  let zi = p.z - f32(k);
  i = i * VESK_NOISE_PRIME_X;
  j = j * VESK_NOISE_PRIME_Y;
  k = k * VESK_NOISE_PRIME_Z;
  let seed2 = seed + VESK_NOISE_SEED_OFFSET_3D;

  let x_mask = i32(-0.5 - xi);
  let y_mask = i32(-0.5 - yi);
  let z_mask = i32(-0.5 - zi);
  let x0 = xi + f32(x_mask);
  let y0 = yi + f32(y_mask);
  let z0 = zi + f32(z_mask);
  let a0 = 0.75 - x0 * x0 - y0 * y0 - z0 * z0;
  var value = vesk_noise_os2s_term3(a0, seed, i + (x_mask & VESK_NOISE_PRIME_X), j + (y_mask & VESK_NOISE_PRIME_Y), k + (z_mask & VESK_NOISE_PRIME_Z), x0, y0, z0);

  let x1 = xi - 0.5;
  let y1 = yi - 0.5;
  let z1 = zi - 0.5;
  let a1 = 0.75 - x1 * x1 - y1 * y1 - z1 * z1;
  value += vesk_noise_os2s_term3(a1, seed2, i + VESK_NOISE_PRIME_X, j + VESK_NOISE_PRIME_Y, k + VESK_NOISE_PRIME_Z, x1, y1, z1);

  let x_flip0 = f32((x_mask | 1) << 1u) * x1;
  let y_flip0 = f32((y_mask | 1) << 1u) * y1;
  let z_flip0 = f32((z_mask | 1) << 1u) * z1;
  let x_flip1 = f32(-2 - (x_mask << 2u)) * x1 - 1.0;
  let y_flip1 = f32(-2 - (y_mask << 2u)) * y1 - 1.0;
  let z_flip1 = f32(-2 - (z_mask << 2u)) * z1 - 1.0;
  let x_step = f32(x_mask | 1);
  let y_step = f32(y_mask | 1);
  let z_step = f32(z_mask | 1);

  var skip5 = false;
  let a2 = x_flip0 + a0;
  if (a2 > 0.0) {
    value += vesk_noise_os2s_term3(a2, seed, i + (~x_mask & VESK_NOISE_PRIME_X), j + (y_mask & VESK_NOISE_PRIME_Y), k + (z_mask & VESK_NOISE_PRIME_Z), x0 - x_step, y0, z0);
  } else {
    let a3 = y_flip0 + z_flip0 + a0;
    if (a3 > 0.0) {
      value += vesk_noise_os2s_term3(a3, seed, i + (x_mask & VESK_NOISE_PRIME_X), j + (~y_mask & VESK_NOISE_PRIME_Y), k + (~z_mask & VESK_NOISE_PRIME_Z), x0, y0 - y_step, z0 - z_step);
    }
    let a4 = x_flip1 + a1;
    if (a4 > 0.0) {
      value += vesk_noise_os2s_term3(a4, seed2, i + (x_mask & VESK_NOISE_PRIME_X2), j + VESK_NOISE_PRIME_Y, k + VESK_NOISE_PRIME_Z, x_step + x1, y1, z1);
      skip5 = true;
    }
  }

  var skip9 = false;
  let a6 = y_flip0 + a0;
  if (a6 > 0.0) {
    value += vesk_noise_os2s_term3(a6, seed, i + (x_mask & VESK_NOISE_PRIME_X), j + (~y_mask & VESK_NOISE_PRIME_Y), k + (z_mask & VESK_NOISE_PRIME_Z), x0, y0 - y_step, z0);
  } else {
    let a7 = x_flip0 + z_flip0 + a0;
    if (a7 > 0.0) {
      value += vesk_noise_os2s_term3(a7, seed, i + (~x_mask & VESK_NOISE_PRIME_X), j + (y_mask & VESK_NOISE_PRIME_Y), k + (~z_mask & VESK_NOISE_PRIME_Z), x0 - x_step, y0, z0 - z_step);
    }
    let a8 = y_flip1 + a1;
    if (a8 > 0.0) {
      value += vesk_noise_os2s_term3(a8, seed2, i + VESK_NOISE_PRIME_X, j + (y_mask & VESK_NOISE_PRIME_Y2), k + VESK_NOISE_PRIME_Z, x1, y_step + y1, z1);
      skip9 = true;
    }
  }

  var skip_d = false;
  let a_a = z_flip0 + a0;
  if (a_a > 0.0) {
    value += vesk_noise_os2s_term3(a_a, seed, i + (x_mask & VESK_NOISE_PRIME_X), j + (y_mask & VESK_NOISE_PRIME_Y), k + (~z_mask & VESK_NOISE_PRIME_Z), x0, y0, z0 - z_step);
  } else {
    let a_b = x_flip0 + y_flip0 + a0;
    if (a_b > 0.0) {
      value += vesk_noise_os2s_term3(a_b, seed, i + (~x_mask & VESK_NOISE_PRIME_X), j + (~y_mask & VESK_NOISE_PRIME_Y), k + (z_mask & VESK_NOISE_PRIME_Z), x0 - x_step, y0 - y_step, z0);
    }
    let a_c = z_flip1 + a1;
    if (a_c > 0.0) {
      value += vesk_noise_os2s_term3(a_c, seed2, i + VESK_NOISE_PRIME_X, j + VESK_NOISE_PRIME_Y, k + (z_mask & VESK_NOISE_PRIME_Z2), x1, y1, z_step + z1);
      skip_d = true;
    }
  }

  if (!skip5) {
    let a5 = y_flip1 + z_flip1 + a1;
    if (a5 > 0.0) {
      value += vesk_noise_os2s_term3(a5, seed2, i + VESK_NOISE_PRIME_X, j + (y_mask & VESK_NOISE_PRIME_Y2), k + (z_mask & VESK_NOISE_PRIME_Z2), x1, y_step + y1, z_step + z1);
    }
  }
  if (!skip9) {
    let a9 = x_flip1 + z_flip1 + a1;
    if (a9 > 0.0) {
      value += vesk_noise_os2s_term3(a9, seed2, i + (x_mask & VESK_NOISE_PRIME_X2), j + VESK_NOISE_PRIME_Y, k + (z_mask & VESK_NOISE_PRIME_Z2), x_step + x1, y1, z_step + z1);
    }
  }
  if (!skip_d) {
    let a_d = x_flip1 + y_flip1 + a1;
    if (a_d > 0.0) {
      value += vesk_noise_os2s_term3(a_d, seed2, i + (x_mask & VESK_NOISE_PRIME_X2), j + (y_mask & VESK_NOISE_PRIME_Y2), k + VESK_NOISE_PRIME_Z, x_step + x1, y_step + y1, z1);
    }
  }
  return value * VESK_NOISE_OPENSIMPLEX2S_3D_SCALE;
}

// ---- cellular ----

fn vesk_noise_cellular_distance2(kind: u32, dx: f32, dy: f32) -> f32 {
  if (kind == 2u) {
    return abs(dx) + abs(dy);
  }
  if (kind == 3u) {
    return abs(dx) + abs(dy) + (dx * dx + dy * dy);
  }
  return dx * dx + dy * dy;
}

fn vesk_noise_cellular_distance3(kind: u32, dx: f32, dy: f32, dz: f32) -> f32 {
  if (kind == 2u) {
    return abs(dx) + abs(dy) + abs(dz);
  }
  if (kind == 3u) {
    return abs(dx) + abs(dy) + abs(dz) + (dx * dx + dy * dy + dz * dz);
  }
  return dx * dx + dy * dy + dz * dz;
}

fn vesk_noise_cellular_result(n: VeskNoise, d0_in: f32, d1_in: f32, closest: i32) -> f32 {
  var d0 = d0_in;
  var d1 = d1_in;
  if (n.cellular_distance == 0u && n.cellular_return != 0u) {
    d0 = sqrt(d0);
    d1 = sqrt(d1);
  }
  switch (n.cellular_return) {
    case 0u: {
      return f32(closest) * VESK_NOISE_INV_2P31;
    }
    case 1u: {
      return d0 - 1.0;
    }
    case 2u: {
      return d1 - 1.0;
    }
    case 3u: {
      return (d1 + d0) * 0.5 - 1.0;
    }
    case 4u: {
      return d1 - d0 - 1.0;
    }
    case 5u: {
      return d1 * d0 * 0.5 - 1.0;
    }
    case 6u: {
      return d0 / d1 - 1.0;
    }
    default: {
      return 0.0;
    }
  }
}

fn vesk_noise_cellular_2d(n: VeskNoise, seed: i32, p: vec2<f32>) -> f32 {
  let x = p.x;
  let y = p.y;
  let xr = vesk_noise_round_i(x);
  let yr = vesk_noise_round_i(y);
  var d0 = VESK_NOISE_F32_MAX;
  var d1 = VESK_NOISE_F32_MAX;
  var closest = 0;
  let jitter = VESK_NOISE_CELLULAR_JITTER_2D * n.cellular_jitter;
  var x_primed = (xr - 1) * VESK_NOISE_PRIME_X;
  let y_primed_base = (yr - 1) * VESK_NOISE_PRIME_Y;
  for (var xi = xr - 1; xi != xr + 2; xi++) {
    var y_primed = y_primed_base;
    for (var yi = yr - 1; yi != yr + 2; yi++) {
      let h = vesk_noise_hash2(seed, x_primed, y_primed);
      let idx = h & (255 << 1u);
      let vx = (f32(xi) - x) + VESK_NOISE_RAND_VECS_2D[idx] * jitter;
      let vy = (f32(yi) - y) + VESK_NOISE_RAND_VECS_2D[idx | 1] * jitter;
      let d = vesk_noise_cellular_distance2(n.cellular_distance, vx, vy);
      d1 = max(min(d1, d), d0);
      if (d < d0) {
        d0 = d;
        closest = h;
      }
      y_primed += VESK_NOISE_PRIME_Y;
    }
    x_primed += VESK_NOISE_PRIME_X;
  }
  return vesk_noise_cellular_result(n, d0, d1, closest);
}

fn vesk_noise_cellular_3d(n: VeskNoise, seed: i32, p: vec3<f32>) -> f32 {
  let x = p.x;
  let y = p.y;
  let z = p.z;
  let xr = vesk_noise_round_i(x);
  let yr = vesk_noise_round_i(y);
  let zr = vesk_noise_round_i(z);
  var d0 = VESK_NOISE_F32_MAX;
  var d1 = VESK_NOISE_F32_MAX;
  var closest = 0;
  let jitter = VESK_NOISE_CELLULAR_JITTER_3D * n.cellular_jitter;
  var x_primed = (xr - 1) * VESK_NOISE_PRIME_X;
  let y_primed_base = (yr - 1) * VESK_NOISE_PRIME_Y;
  let z_primed_base = (zr - 1) * VESK_NOISE_PRIME_Z;
  for (var xi = xr - 1; xi != xr + 2; xi++) {
    var y_primed = y_primed_base;
    for (var yi = yr - 1; yi != yr + 2; yi++) {
      var z_primed = z_primed_base;
      for (var zi = zr - 1; zi != zr + 2; zi++) {
        let h = vesk_noise_hash3(seed, x_primed, y_primed, z_primed);
        let idx = h & (255 << 2u);
        let vx = (f32(xi) - x) + VESK_NOISE_RAND_VECS_3D[idx] * jitter;
        let vy = (f32(yi) - y) + VESK_NOISE_RAND_VECS_3D[idx | 1] * jitter;
        let vz = (f32(zi) - z) + VESK_NOISE_RAND_VECS_3D[idx | 2] * jitter;
        let d = vesk_noise_cellular_distance3(n.cellular_distance, vx, vy, vz);
        d1 = max(min(d1, d), d0);
        if (d < d0) {
          d0 = d;
          closest = h;
        }
        z_primed += VESK_NOISE_PRIME_Z;
      }
      y_primed += VESK_NOISE_PRIME_Y;
    }
    x_primed += VESK_NOISE_PRIME_X;
  }
  return vesk_noise_cellular_result(n, d0, d1, closest);
}

// ---- Perlin ----

fn vesk_noise_perlin_2d(seed: i32, p: vec2<f32>) -> f32 {
  var x0 = vesk_noise_floor_i(p.x);
  var y0 = vesk_noise_floor_i(p.y);
  let xd0 = p.x - f32(x0);
  let yd0 = p.y - f32(y0);
  let xd1 = xd0 - 1.0;
  let yd1 = yd0 - 1.0;
  let xs = vesk_noise_interp_quintic(xd0);
  let ys = vesk_noise_interp_quintic(yd0);
  x0 = x0 * VESK_NOISE_PRIME_X;
  y0 = y0 * VESK_NOISE_PRIME_Y;
  let x1 = x0 + VESK_NOISE_PRIME_X;
  let y1 = y0 + VESK_NOISE_PRIME_Y;
  let xf0 = vesk_noise_lerp(vesk_noise_grad_coord2(seed, x0, y0, xd0, yd0), vesk_noise_grad_coord2(seed, x1, y0, xd1, yd0), xs);
  let xf1 = vesk_noise_lerp(vesk_noise_grad_coord2(seed, x0, y1, xd0, yd1), vesk_noise_grad_coord2(seed, x1, y1, xd1, yd1), xs);
  return vesk_noise_lerp(xf0, xf1, ys) * VESK_NOISE_PERLIN_2D_SCALE;
}

fn vesk_noise_perlin_3d(seed: i32, p: vec3<f32>) -> f32 {
  var x0 = vesk_noise_floor_i(p.x);
  var y0 = vesk_noise_floor_i(p.y);
  var z0 = vesk_noise_floor_i(p.z);
  let xd0 = p.x - f32(x0);
  let yd0 = p.y - f32(y0);
  let zd0 = p.z - f32(z0);
  let xd1 = xd0 - 1.0;
  let yd1 = yd0 - 1.0;
  let zd1 = zd0 - 1.0;
  let xs = vesk_noise_interp_quintic(xd0);
  let ys = vesk_noise_interp_quintic(yd0);
  let zs = vesk_noise_interp_quintic(zd0);
  x0 = x0 * VESK_NOISE_PRIME_X;
  y0 = y0 * VESK_NOISE_PRIME_Y;
  z0 = z0 * VESK_NOISE_PRIME_Z;
  let x1 = x0 + VESK_NOISE_PRIME_X;
  let y1 = y0 + VESK_NOISE_PRIME_Y;
  let z1 = z0 + VESK_NOISE_PRIME_Z;
  let xf00 = vesk_noise_lerp(vesk_noise_grad_coord3(seed, x0, y0, z0, xd0, yd0, zd0), vesk_noise_grad_coord3(seed, x1, y0, z0, xd1, yd0, zd0), xs);
  let xf10 = vesk_noise_lerp(vesk_noise_grad_coord3(seed, x0, y1, z0, xd0, yd1, zd0), vesk_noise_grad_coord3(seed, x1, y1, z0, xd1, yd1, zd0), xs);
  let xf01 = vesk_noise_lerp(vesk_noise_grad_coord3(seed, x0, y0, z1, xd0, yd0, zd1), vesk_noise_grad_coord3(seed, x1, y0, z1, xd1, yd0, zd1), xs);
  let xf11 = vesk_noise_lerp(vesk_noise_grad_coord3(seed, x0, y1, z1, xd0, yd1, zd1), vesk_noise_grad_coord3(seed, x1, y1, z1, xd1, yd1, zd1), xs);
  let yf0 = vesk_noise_lerp(xf00, xf10, ys);
  let yf1 = vesk_noise_lerp(xf01, xf11, ys);
  return vesk_noise_lerp(yf0, yf1, zs) * VESK_NOISE_PERLIN_3D_SCALE;
}

// ---- value cubic ----

fn vesk_noise_value_cubic_row2(seed: i32, x1: i32, yp: i32, xs: f32) -> f32 {
  return vesk_noise_cubic_lerp(
    vesk_noise_val_coord2(seed, x1 - VESK_NOISE_PRIME_X, yp),
    vesk_noise_val_coord2(seed, x1, yp),
    vesk_noise_val_coord2(seed, x1 + VESK_NOISE_PRIME_X, yp),
    vesk_noise_val_coord2(seed, x1 + VESK_NOISE_PRIME_X2, yp),
    xs);
}

fn vesk_noise_value_cubic_2d(seed: i32, p: vec2<f32>) -> f32 {
  var x1 = vesk_noise_floor_i(p.x);
  var y1 = vesk_noise_floor_i(p.y);
  let xs = p.x - f32(x1);
  let ys = p.y - f32(y1);
  x1 = x1 * VESK_NOISE_PRIME_X;
  y1 = y1 * VESK_NOISE_PRIME_Y;
  return vesk_noise_cubic_lerp(
    vesk_noise_value_cubic_row2(seed, x1, y1 - VESK_NOISE_PRIME_Y, xs),
    vesk_noise_value_cubic_row2(seed, x1, y1, xs),
    vesk_noise_value_cubic_row2(seed, x1, y1 + VESK_NOISE_PRIME_Y, xs),
    vesk_noise_value_cubic_row2(seed, x1, y1 + VESK_NOISE_PRIME_Y2, xs),
    ys) * VESK_NOISE_VALUE_CUBIC_2D_SCALE;
}

fn vesk_noise_value_cubic_row3(seed: i32, x1: i32, yp: i32, zp: i32, xs: f32) -> f32 {
  return vesk_noise_cubic_lerp(
    vesk_noise_val_coord3(seed, x1 - VESK_NOISE_PRIME_X, yp, zp),
    vesk_noise_val_coord3(seed, x1, yp, zp),
    vesk_noise_val_coord3(seed, x1 + VESK_NOISE_PRIME_X, yp, zp),
    vesk_noise_val_coord3(seed, x1 + VESK_NOISE_PRIME_X2, yp, zp),
    xs);
}

fn vesk_noise_value_cubic_plane3(seed: i32, x1: i32, y1: i32, zp: i32, xs: f32, ys: f32) -> f32 {
  return vesk_noise_cubic_lerp(
    vesk_noise_value_cubic_row3(seed, x1, y1 - VESK_NOISE_PRIME_Y, zp, xs),
    vesk_noise_value_cubic_row3(seed, x1, y1, zp, xs),
    vesk_noise_value_cubic_row3(seed, x1, y1 + VESK_NOISE_PRIME_Y, zp, xs),
    vesk_noise_value_cubic_row3(seed, x1, y1 + VESK_NOISE_PRIME_Y2, zp, xs),
    ys);
}

fn vesk_noise_value_cubic_3d(seed: i32, p: vec3<f32>) -> f32 {
  var x1 = vesk_noise_floor_i(p.x);
  var y1 = vesk_noise_floor_i(p.y);
  var z1 = vesk_noise_floor_i(p.z);
  let xs = p.x - f32(x1);
  let ys = p.y - f32(y1);
  let zs = p.z - f32(z1);
  x1 = x1 * VESK_NOISE_PRIME_X;
  y1 = y1 * VESK_NOISE_PRIME_Y;
  z1 = z1 * VESK_NOISE_PRIME_Z;
  return vesk_noise_cubic_lerp(
    vesk_noise_value_cubic_plane3(seed, x1, y1, z1 - VESK_NOISE_PRIME_Z, xs, ys),
    vesk_noise_value_cubic_plane3(seed, x1, y1, z1, xs, ys),
    vesk_noise_value_cubic_plane3(seed, x1, y1, z1 + VESK_NOISE_PRIME_Z, xs, ys),
    vesk_noise_value_cubic_plane3(seed, x1, y1, z1 + VESK_NOISE_PRIME_Z2, xs, ys),
    zs) * VESK_NOISE_VALUE_CUBIC_3D_SCALE;
}

// ---- value ----

fn vesk_noise_value_2d(seed: i32, p: vec2<f32>) -> f32 {
  var x0 = vesk_noise_floor_i(p.x);
  var y0 = vesk_noise_floor_i(p.y);
  let xs = vesk_noise_interp_hermite(p.x - f32(x0));
  let ys = vesk_noise_interp_hermite(p.y - f32(y0));
  x0 = x0 * VESK_NOISE_PRIME_X;
  y0 = y0 * VESK_NOISE_PRIME_Y;
  let x1 = x0 + VESK_NOISE_PRIME_X;
  let y1 = y0 + VESK_NOISE_PRIME_Y;
  let xf0 = vesk_noise_lerp(vesk_noise_val_coord2(seed, x0, y0), vesk_noise_val_coord2(seed, x1, y0), xs);
  let xf1 = vesk_noise_lerp(vesk_noise_val_coord2(seed, x0, y1), vesk_noise_val_coord2(seed, x1, y1), xs);
  return vesk_noise_lerp(xf0, xf1, ys);
}

fn vesk_noise_value_3d(seed: i32, p: vec3<f32>) -> f32 {
  var x0 = vesk_noise_floor_i(p.x);
  var y0 = vesk_noise_floor_i(p.y);
  var z0 = vesk_noise_floor_i(p.z);
  let xs = vesk_noise_interp_hermite(p.x - f32(x0));
  let ys = vesk_noise_interp_hermite(p.y - f32(y0));
  let zs = vesk_noise_interp_hermite(p.z - f32(z0));
  x0 = x0 * VESK_NOISE_PRIME_X;
  y0 = y0 * VESK_NOISE_PRIME_Y;
  z0 = z0 * VESK_NOISE_PRIME_Z;
  let x1 = x0 + VESK_NOISE_PRIME_X;
  let y1 = y0 + VESK_NOISE_PRIME_Y;
  let z1 = z0 + VESK_NOISE_PRIME_Z;
  let xf00 = vesk_noise_lerp(vesk_noise_val_coord3(seed, x0, y0, z0), vesk_noise_val_coord3(seed, x1, y0, z0), xs);
  let xf10 = vesk_noise_lerp(vesk_noise_val_coord3(seed, x0, y1, z0), vesk_noise_val_coord3(seed, x1, y1, z0), xs);
  let xf01 = vesk_noise_lerp(vesk_noise_val_coord3(seed, x0, y0, z1), vesk_noise_val_coord3(seed, x1, y0, z1), xs);
  let xf11 = vesk_noise_lerp(vesk_noise_val_coord3(seed, x0, y1, z1), vesk_noise_val_coord3(seed, x1, y1, z1), xs);
  let yf0 = vesk_noise_lerp(xf00, xf10, ys);
  let yf1 = vesk_noise_lerp(xf01, xf11, ys);
  return vesk_noise_lerp(yf0, yf1, zs);
}

// ---- sampling with fractals ----

fn vesk_noise_single_2d(n: VeskNoise, seed: i32, p: vec2<f32>) -> f32 {
  switch (n.kind) {
    case 0u: {
      return vesk_noise_opensimplex2_2d(seed, p);
    }
    case 1u: {
      return vesk_noise_opensimplex2s_2d(seed, p);
    }
    case 2u: {
      return vesk_noise_cellular_2d(n, seed, p);
    }
    case 3u: {
      return vesk_noise_perlin_2d(seed, p);
    }
    case 4u: {
      return vesk_noise_value_cubic_2d(seed, p);
    }
    default: {
      return vesk_noise_value_2d(seed, p);
    }
  }
}

fn vesk_noise_single_3d(n: VeskNoise, seed: i32, p: vec3<f32>) -> f32 {
  switch (n.kind) {
    case 0u: {
      return vesk_noise_opensimplex2_3d(seed, p);
    }
    case 1u: {
      return vesk_noise_opensimplex2s_3d(seed, p);
    }
    case 2u: {
      return vesk_noise_cellular_3d(n, seed, p);
    }
    case 3u: {
      return vesk_noise_perlin_3d(seed, p);
    }
    case 4u: {
      return vesk_noise_value_cubic_3d(seed, p);
    }
    default: {
      return vesk_noise_value_3d(seed, p);
    }
  }
}

// Adds one octave's raw value to the sum (x) and returns it with the amplitude factor for the
// next octave (y); `fbm_weight` is FBm's weight of the raw value.
fn vesk_noise_fold_octave(n: VeskNoise, raw: f32, amp: f32, sum: f32, fbm_weight: f32) -> vec2<f32> {
  if (n.fractal == 2u) {
    let v = abs(raw);
    return vec2<f32>(sum + (v * -2.0 + 1.0) * amp, vesk_noise_lerp(1.0, 1.0 - v, n.weighted_strength));
  }
  if (n.fractal == 3u) {
    let v = vesk_noise_ping_pong((raw + 1.0) * n.ping_pong_strength);
    return vec2<f32>(sum + (v - 0.5) * 2.0 * amp, vesk_noise_lerp(1.0, v, n.weighted_strength));
  }
  return vec2<f32>(sum + raw * amp, vesk_noise_lerp(1.0, fbm_weight, n.weighted_strength));
}

fn vesk_noise_rotate_3d(kind: u32, p: vec3<f32>, warp_order: bool) -> vec3<f32> {
  var x = p.x;
  var y = p.y;
  var z = p.z;
  if (kind == 1u) {
    let xy = x + y;
    let s2 = xy * VESK_NOISE_IMPROVE_SKEW;
    z *= VESK_NOISE_IMPROVE_SCALE;
    x += s2 - z;
    if (warp_order) {
      y = y + s2 - z;
    } else {
      y = y + (s2 - z);
    }
    z += xy * VESK_NOISE_IMPROVE_SCALE;
  } else if (kind == 2u) {
    let xz = x + z;
    let s2 = xz * VESK_NOISE_IMPROVE_SKEW;
    y *= VESK_NOISE_IMPROVE_SCALE;
    x += s2 - y;
    z += s2 - y;
    y += xz * VESK_NOISE_IMPROVE_SCALE;
  } else if (kind == 3u) {
    let r3 = (x + y + z) * VESK_NOISE_TWO_THIRDS;
    x = r3 - x;
    y = r3 - y;
    z = r3 - z;
  }
  return vec3<f32>(x, y, z);
}

fn vesk_noise_2d(n: VeskNoise, position: vec2<f32>) -> f32 {
  var x = position.x * n.frequency;
  var y = position.y * n.frequency;
  if (n.kind == 0u || n.kind == 1u) {
    let t = (x + y) * VESK_NOISE_F2;
    x += t;
    y += t;
  }
  if (n.fractal == 0u || n.fractal > 3u) {
    return vesk_noise_single_2d(n, n.seed, vec2<f32>(x, y));
  }
  var seed = n.seed;
  var sum = 0.0;
  var amp = n.bounding;
  for (var o = 0u; o < n.octaves; o++) {
    let raw = vesk_noise_single_2d(n, seed, vec2<f32>(x, y));
    seed += 1;
    let folded = vesk_noise_fold_octave(n, raw, amp, sum, min(raw + 1.0, 2.0) * 0.5);
    sum = folded.x;
    amp *= folded.y;
    x *= n.lacunarity;
    y *= n.lacunarity;
    amp *= n.gain;
  }
  return sum;
}

fn vesk_noise_3d(n: VeskNoise, position: vec3<f32>) -> f32 {
  var p = vesk_noise_rotate_3d(n.transform3d, position * n.frequency, false);
  if (n.fractal == 0u || n.fractal > 3u) {
    return vesk_noise_single_3d(n, n.seed, p);
  }
  var seed = n.seed;
  var sum = 0.0;
  var amp = n.bounding;
  for (var o = 0u; o < n.octaves; o++) {
    let raw = vesk_noise_single_3d(n, seed, p);
    seed += 1;
    let folded = vesk_noise_fold_octave(n, raw, amp, sum, (raw + 1.0) * 0.5);
    sum = folded.x;
    amp *= folded.y;
    p = p * n.lacunarity;
    amp *= n.gain;
  }
  return sum;
}

// ---- domain warp ----

// The random vectors of two lattice points, interpolated component by component.
fn vesk_warp_lerp_rand_vecs_2d(h0: i32, h1: i32, t: f32) -> vec2<f32> {
  return vec2<f32>(
    vesk_noise_lerp(VESK_NOISE_RAND_VECS_2D[h0], VESK_NOISE_RAND_VECS_2D[h1], t),
    vesk_noise_lerp(VESK_NOISE_RAND_VECS_2D[h0 | 1], VESK_NOISE_RAND_VECS_2D[h1 | 1], t));
}

fn vesk_warp_lerp_rand_vecs_3d(h0: i32, h1: i32, t: f32) -> vec3<f32> {
  return vec3<f32>(
    vesk_noise_lerp(VESK_NOISE_RAND_VECS_3D[h0], VESK_NOISE_RAND_VECS_3D[h1], t),
    vesk_noise_lerp(VESK_NOISE_RAND_VECS_3D[h0 | 1], VESK_NOISE_RAND_VECS_3D[h1 | 1], t),
    vesk_noise_lerp(VESK_NOISE_RAND_VECS_3D[h0 | 2], VESK_NOISE_RAND_VECS_3D[h1 | 2], t));
}

fn vesk_warp_basic_grid_2d(seed: i32, amp: f32, freq: f32, s: vec2<f32>) -> vec2<f32> {
  let xf = s.x * freq;
  let yf = s.y * freq;
  var x0 = vesk_noise_floor_i(xf);
  var y0 = vesk_noise_floor_i(yf);
  let xs = vesk_noise_interp_hermite(xf - f32(x0));
  let ys = vesk_noise_interp_hermite(yf - f32(y0));
  x0 = x0 * VESK_NOISE_PRIME_X;
  y0 = y0 * VESK_NOISE_PRIME_Y;
  let x1 = x0 + VESK_NOISE_PRIME_X;
  let y1 = y0 + VESK_NOISE_PRIME_Y;
  let l0 = vesk_warp_lerp_rand_vecs_2d(vesk_noise_hash2(seed, x0, y0) & (255 << 1u), vesk_noise_hash2(seed, x1, y0) & (255 << 1u), xs);
  let l1 = vesk_warp_lerp_rand_vecs_2d(vesk_noise_hash2(seed, x0, y1) & (255 << 1u), vesk_noise_hash2(seed, x1, y1) & (255 << 1u), xs);
  return vec2<f32>(vesk_noise_lerp(l0.x, l1.x, ys) * amp, vesk_noise_lerp(l0.y, l1.y, ys) * amp);
}

fn vesk_warp_basic_grid_3d(seed: i32, amp: f32, freq: f32, s: vec3<f32>) -> vec3<f32> {
  let xf = s.x * freq;
  let yf = s.y * freq;
  let zf = s.z * freq;
  var x0 = vesk_noise_floor_i(xf);
  var y0 = vesk_noise_floor_i(yf);
  var z0 = vesk_noise_floor_i(zf);
  let xs = vesk_noise_interp_hermite(xf - f32(x0));
  let ys = vesk_noise_interp_hermite(yf - f32(y0));
  let zs = vesk_noise_interp_hermite(zf - f32(z0));
  x0 = x0 * VESK_NOISE_PRIME_X;
  y0 = y0 * VESK_NOISE_PRIME_Y;
  z0 = z0 * VESK_NOISE_PRIME_Z;
  let x1 = x0 + VESK_NOISE_PRIME_X;
  let y1 = y0 + VESK_NOISE_PRIME_Y;
  let z1 = z0 + VESK_NOISE_PRIME_Z;
  // The y interpolation of the z0 plane, then of the z1 plane, then along z.
  let n0 = vesk_warp_lerp_rand_vecs_3d(vesk_noise_hash3(seed, x0, y0, z0) & (255 << 2u), vesk_noise_hash3(seed, x1, y0, z0) & (255 << 2u), xs);
  let n1 = vesk_warp_lerp_rand_vecs_3d(vesk_noise_hash3(seed, x0, y1, z0) & (255 << 2u), vesk_noise_hash3(seed, x1, y1, z0) & (255 << 2u), xs);
  let plane0 = vec3<f32>(vesk_noise_lerp(n0.x, n1.x, ys), vesk_noise_lerp(n0.y, n1.y, ys), vesk_noise_lerp(n0.z, n1.z, ys));
  let f0 = vesk_warp_lerp_rand_vecs_3d(vesk_noise_hash3(seed, x0, y0, z1) & (255 << 2u), vesk_noise_hash3(seed, x1, y0, z1) & (255 << 2u), xs);
  let f1 = vesk_warp_lerp_rand_vecs_3d(vesk_noise_hash3(seed, x0, y1, z1) & (255 << 2u), vesk_noise_hash3(seed, x1, y1, z1) & (255 << 2u), xs);
  return vec3<f32>(
    vesk_noise_lerp(plane0.x, vesk_noise_lerp(f0.x, f1.x, ys), zs) * amp,
    vesk_noise_lerp(plane0.y, vesk_noise_lerp(f0.y, f1.y, ys), zs) * amp,
    vesk_noise_lerp(plane0.z, vesk_noise_lerp(f0.z, f1.z, ys), zs) * amp);
}

// The offset one lattice corner contributes: a random vector (reduced kind) or the gradient's
// value along a random vector.
fn vesk_warp_vector_2d(seed: i32, i: i32, j: i32, xd: f32, yd: f32, reduced: bool) -> vec2<f32> {
  let h = vesk_noise_hash2(seed, i, j);
  if (reduced) {
    let idx = h & (255 << 1u);
    return vec2<f32>(VESK_NOISE_RAND_VECS_2D[idx], VESK_NOISE_RAND_VECS_2D[idx | 1]);
  }
  let i1 = h & (127 << 1u);
  let i2 = (h >> 7u) & (255 << 1u);
  let value = xd * VESK_NOISE_GRADIENTS_2D[i1] + yd * VESK_NOISE_GRADIENTS_2D[i1 | 1];
  return vec2<f32>(value * VESK_NOISE_RAND_VECS_2D[i2], value * VESK_NOISE_RAND_VECS_2D[i2 | 1]);
}

fn vesk_warp_vector_3d(seed: i32, i: i32, j: i32, k: i32, xd: f32, yd: f32, zd: f32, reduced: bool) -> vec3<f32> {
  let h = vesk_noise_hash3(seed, i, j, k);
  if (reduced) {
    let idx = h & (255 << 2u);
    return vec3<f32>(VESK_NOISE_RAND_VECS_3D[idx], VESK_NOISE_RAND_VECS_3D[idx | 1], VESK_NOISE_RAND_VECS_3D[idx | 2]);
  }
  let i1 = h & (63 << 2u);
  let i2 = (h >> 6u) & (255 << 2u);
  let value = xd * VESK_NOISE_GRADIENTS_3D[i1] + yd * VESK_NOISE_GRADIENTS_3D[i1 | 1] + zd * VESK_NOISE_GRADIENTS_3D[i1 | 2];
  return vec3<f32>(value * VESK_NOISE_RAND_VECS_3D[i2], value * VESK_NOISE_RAND_VECS_3D[i2 | 1], value * VESK_NOISE_RAND_VECS_3D[i2 | 2]);
}

fn vesk_warp_accumulate_2d(v: vec2<f32>, a: f32, o: vec2<f32>) -> vec2<f32> {
  let aaaa = vesk_noise_pow4(a);
  return vec2<f32>(v.x + aaaa * o.x, v.y + aaaa * o.y);
}

fn vesk_warp_accumulate_3d(v: vec3<f32>, a: f32, o: vec3<f32>) -> vec3<f32> {
  let aaaa = vesk_noise_pow4(a);
  return vec3<f32>(v.x + aaaa * o.x, v.y + aaaa * o.y, v.z + aaaa * o.z);
}

fn vesk_warp_simplex_2d(seed: i32, amp: f32, freq: f32, reduced: bool, s: vec2<f32>) -> vec2<f32> {
  let cell = vesk_noise_cell2(s.x * freq, s.y * freq);
  let i = cell.i;
  let j = cell.j;
  let x0 = cell.x0;
  let y0 = cell.y0;
  var v = vec2<f32>(0.0, 0.0);
  let a = 0.5 - x0 * x0 - y0 * y0;
  if (a > 0.0) {
    v = vesk_warp_accumulate_2d(v, a, vesk_warp_vector_2d(seed, i, j, x0, y0, reduced));
  }
  let c = VESK_NOISE_SIMPLEX_C_T * cell.t + (VESK_NOISE_SIMPLEX_C_A + a);
  if (c > 0.0) {
    let x2 = x0 + VESK_NOISE_G2_X2_M1;
    let y2 = y0 + VESK_NOISE_G2_X2_M1;
    v = vesk_warp_accumulate_2d(v, c, vesk_warp_vector_2d(seed, i + VESK_NOISE_PRIME_X, j + VESK_NOISE_PRIME_Y, x2, y2, reduced));
  }
  if (y0 > x0) {
    let x1 = x0 + VESK_NOISE_G2;
    let y1 = y0 + VESK_NOISE_G2_M1;
    let b = 0.5 - x1 * x1 - y1 * y1;
    if (b > 0.0) {
      v = vesk_warp_accumulate_2d(v, b, vesk_warp_vector_2d(seed, i, j + VESK_NOISE_PRIME_Y, x1, y1, reduced));
    }
  } else {
    let x1 = x0 + VESK_NOISE_G2_M1;
    let y1 = y0 + VESK_NOISE_G2;
    let b = 0.5 - x1 * x1 - y1 * y1;
    if (b > 0.0) {
      v = vesk_warp_accumulate_2d(v, b, vesk_warp_vector_2d(seed, i + VESK_NOISE_PRIME_X, j, x1, y1, reduced));
    }
  }
  return vec2<f32>(v.x * amp, v.y * amp);
}

fn vesk_warp_simplex_3d(seed_in: i32, amp: f32, freq: f32, reduced: bool, s: vec3<f32>) -> vec3<f32> {
  var seed = seed_in;
  var w = vesk_noise_walk3_start(s.x * freq, s.y * freq, s.z * freq);
  var v = vec3<f32>(0.0, 0.0, 0.0);
  for (var l = 0; l < 2; l++) {
    let nearest_corner = vesk_noise_walk3_nearest(w);
    if (nearest_corner.falloff > 0.0) {
      v = vesk_warp_accumulate_3d(v, nearest_corner.falloff, vesk_warp_vector_3d(seed, nearest_corner.i, nearest_corner.j, nearest_corner.k, nearest_corner.x, nearest_corner.y, nearest_corner.z, reduced));
    }
    var across_corner = vesk_noise_walk3_across(w);
    if (across_corner.falloff > 1.0) {
      across_corner.falloff -= 1.0;
      v = vesk_warp_accumulate_3d(v, across_corner.falloff, vesk_warp_vector_3d(seed, across_corner.i, across_corner.j, across_corner.k, across_corner.x, across_corner.y, across_corner.z, reduced));
    }
    if (l == 1) {
      break;
    }
    w = vesk_noise_walk3_second(w);
    seed += VESK_NOISE_SEED_OFFSET_3D;
  }
  return vec3<f32>(v.x * amp, v.y * amp, v.z * amp);
}

fn vesk_warp_once_2d(w: VeskWarp, seed: i32, amp: f32, freq: f32, s: vec2<f32>) -> vec2<f32> {
  switch (w.kind) {
    case 0u: {
      return vesk_warp_simplex_2d(seed, amp * VESK_NOISE_WARP_OS2_2D_AMP, freq, false, s);
    }
    case 1u: {
      return vesk_warp_simplex_2d(seed, amp * VESK_NOISE_WARP_OS2_REDUCED_2D_AMP, freq, true, s);
    }
    case 2u: {
      return vesk_warp_basic_grid_2d(seed, amp, freq, s);
    }
    default: {
      return vec2<f32>(0.0, 0.0);
    }
  }
}

fn vesk_warp_once_3d(w: VeskWarp, seed: i32, amp: f32, freq: f32, s: vec3<f32>) -> vec3<f32> {
  switch (w.kind) {
    case 0u: {
      return vesk_warp_simplex_3d(seed, amp * VESK_NOISE_WARP_OS2_3D_AMP, freq, false, s);
    }
    case 1u: {
      return vesk_warp_simplex_3d(seed, amp * VESK_NOISE_WARP_OS2_REDUCED_3D_AMP, freq, true, s);
    }
    case 2u: {
      return vesk_warp_basic_grid_3d(seed, amp, freq, s);
    }
    default: {
      return vec3<f32>(0.0, 0.0, 0.0);
    }
  }
}

// The sampling position of a warp: skewed for the simplex kinds in 2D, rotated in 3D.
fn vesk_warp_sampling_2d(w: VeskWarp, p: vec2<f32>) -> vec2<f32> {
  var x = p.x;
  var y = p.y;
  if (w.kind == 0u || w.kind == 1u) {
    let t = (x + y) * VESK_NOISE_F2;
    x += t;
    y += t;
  }
  return vec2<f32>(x, y);
}

fn vesk_warp_2d(w: VeskWarp, position: vec2<f32>) -> vec2<f32> {
  var p = position;
  if (w.fractal != 1u && w.fractal != 2u) {
    let offset = vesk_warp_once_2d(w, w.seed, w.amplitude, w.frequency, vesk_warp_sampling_2d(w, p));
    return vec2<f32>(p.x + offset.x, p.y + offset.y);
  }
  var seed = w.seed;
  var amp = w.amplitude * w.bounding;
  var freq = w.frequency;
  var s = vesk_warp_sampling_2d(w, p);
  for (var o = 0u; o < w.octaves; o++) {
    if (w.fractal == 1u) {
      s = vesk_warp_sampling_2d(w, p);
    }
    let offset = vesk_warp_once_2d(w, seed, amp, freq, s);
    p = vec2<f32>(p.x + offset.x, p.y + offset.y);
    seed += 1;
    amp *= w.gain;
    freq *= w.lacunarity;
  }
  return p;
}

fn vesk_warp_3d(w: VeskWarp, position: vec3<f32>) -> vec3<f32> {
  var p = position;
  if (w.fractal != 1u && w.fractal != 2u) {
    let offset = vesk_warp_once_3d(w, w.seed, w.amplitude, w.frequency, vesk_noise_rotate_3d(w.transform3d, p, true));
    return vec3<f32>(p.x + offset.x, p.y + offset.y, p.z + offset.z);
  }
  var seed = w.seed;
  var amp = w.amplitude * w.bounding;
  var freq = w.frequency;
  var s = vesk_noise_rotate_3d(w.transform3d, p, true);
  for (var o = 0u; o < w.octaves; o++) {
    if (w.fractal == 1u) {
      s = vesk_noise_rotate_3d(w.transform3d, p, true);
    }
    let offset = vesk_warp_once_3d(w, seed, amp, freq, s);
    p = vec3<f32>(p.x + offset.x, p.y + offset.y, p.z + offset.z);
    seed += 1;
    amp *= w.gain;
    freq *= w.lacunarity;
  }
  return p;
}
)wgsl";

}  // namespace vesk_random
