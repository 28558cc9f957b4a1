#pragma once
// Coherent noise on the CPU: a port of FastNoiseLite 1.1.1 (OpenSimplex2, OpenSimplex2S,
// cellular, Perlin, value-cubic and value noise, fractals and domain warp) in 32-bit floats.
// The WGSL text of wgsl.h runs the same kernels in the same operation order on the GPU, and the
// settings records below have the exact layout of its `VeskNoise` and `VeskWarp` structs, so a
// record can be copied into a uniform buffer as it is.
#include <cstdint>

#include "framework/math/vector.h"

namespace vesk_random {

enum class NoiseKind : std::uint32_t {
  open_simplex2 = 0,
  open_simplex2s = 1,
  cellular = 2,
  perlin = 3,
  value_cubic = 4,
  value = 5,  // and every larger code
};

enum class NoiseFractal : std::uint32_t { none = 0, fbm = 1, ridged = 2, ping_pong = 3 };

// How 3D positions are rotated before sampling.
enum class NoiseRotation3d : std::uint32_t {
  none = 0,
  improve_xy_planes = 1,
  improve_xz_planes = 2,
  open_simplex2_default = 3,
};

enum class CellularDistance : std::uint32_t { euclidean = 0, euclidean_squared = 1, manhattan = 2, hybrid = 3 };

enum class CellularReturn : std::uint32_t {
  cell_value = 0,
  distance = 1,
  distance2 = 2,
  distance2_add = 3,
  distance2_subtract = 4,
  distance2_multiply = 5,
  distance2_divide = 6,
};

enum class WarpKind : std::uint32_t { open_simplex2 = 0, open_simplex2_reduced = 1, basic_grid = 2 };

enum class WarpFractal : std::uint32_t { none = 0, progressive = 1, independent = 2 };

// 1 / (sum of the octave amplitudes), which keeps fractal sums within [−1, 1].
float fractal_bounding(std::uint32_t octaves, float gain);

// The GPU struct `VeskNoise` (64 bytes). Defaults are FastNoiseLite's.
struct NoiseSettings {
  std::int32_t seed = 1337;
  float frequency = 0.01f;
  NoiseKind kind = NoiseKind::open_simplex2;
  NoiseRotation3d transform3d = NoiseRotation3d::open_simplex2_default;
  NoiseFractal fractal = NoiseFractal::none;
  std::uint32_t octaves = 3;
  float lacunarity = 2.0f;
  float gain = 0.5f;
  float weighted_strength = 0.0f;
  float ping_pong_strength = 2.0f;
  float bounding = 1.0f / 1.75f;
  CellularDistance cellular_distance = CellularDistance::euclidean_squared;
  CellularReturn cellular_return = CellularReturn::distance;
  float cellular_jitter = 1.0f;
  std::uint32_t pad0 = 0;
  std::uint32_t pad1 = 0;
};
static_assert(sizeof(NoiseSettings) == 64);

// The GPU struct `VeskWarp` (48 bytes).
struct WarpSettings {
  std::int32_t seed = 1337;
  float frequency = 0.01f;
  float amplitude = 1.0f;
  WarpKind kind = WarpKind::open_simplex2;
  NoiseRotation3d transform3d = NoiseRotation3d::open_simplex2_default;
  WarpFractal fractal = WarpFractal::none;
  std::uint32_t octaves = 3;
  float lacunarity = 2.0f;
  float gain = 0.5f;
  float bounding = 1.0f / 1.75f;
  std::uint32_t pad0 = 0;
  std::uint32_t pad1 = 0;
};
static_assert(sizeof(WarpSettings) == 48);

// Noise at a position, roughly within [−1, 1].
float noise_2d(const NoiseSettings& settings, float x, float y);
float noise_3d(const NoiseSettings& settings, float x, float y, float z);

// The position moved by the warp field.
vesk_math::Vec2 warp_2d(const WarpSettings& settings, vesk_math::Vec2 position);
vesk_math::Vec3 warp_3d(const WarpSettings& settings, vesk_math::Vec3 position);

// Single kernels at lattice coordinates (frequency, skew and rotation already applied), for
// callers that want one kind directly; the shader offers the same as `vesk_noise_perlin_2d` and
// its siblings.
float open_simplex2_2d(std::int32_t seed, float x, float y);
float open_simplex2s_2d(std::int32_t seed, float x, float y);
float perlin_2d(std::int32_t seed, float x, float y);
float value_cubic_2d(std::int32_t seed, float x, float y);
float value_2d(std::int32_t seed, float x, float y);
float cellular_2d(const NoiseSettings& settings, std::int32_t seed, float x, float y);
float open_simplex2_3d(std::int32_t seed, float x, float y, float z);
float open_simplex2s_3d(std::int32_t seed, float x, float y, float z);
float perlin_3d(std::int32_t seed, float x, float y, float z);
float value_cubic_3d(std::int32_t seed, float x, float y, float z);
float value_3d(std::int32_t seed, float x, float y, float z);
float cellular_3d(const NoiseSettings& settings, std::int32_t seed, float x, float y, float z);

}  // namespace vesk_random
