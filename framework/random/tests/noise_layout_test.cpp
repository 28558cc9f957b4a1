#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "framework/random/noise/noise.h"
#include "framework/random/noise/wgsl.h"

namespace vesk_random {
namespace {

// The settings records are copied into uniform buffers as they are, so their members must sit
// where the WGSL structs expect them: in the same order, four bytes each.
std::vector<std::string> wgsl_members(const std::string& text, const std::string& name) {
  const std::size_t start = text.find("struct " + name + " {\n");
  const std::size_t end = text.find("\n}\n", start);
  std::vector<std::string> members;
  std::size_t at = text.find('\n', start) + 1;
  while (at < end) {
    const std::size_t line_end = text.find('\n', at);
    const std::string line = text.substr(at, line_end - at);
    members.push_back(line.substr(line.find_first_not_of(' ')));
    at = line_end + 1;
  }
  return members;
}

TEST(NoiseSettings, MatchTheShaderStructs) {
  const std::string& text = noise_wgsl_source();
  EXPECT_EQ(wgsl_members(text, "VeskNoise"),
            (std::vector<std::string>{"seed: i32,", "frequency: f32,", "kind: u32,", "transform3d: u32,",
                                      "fractal: u32,", "octaves: u32,", "lacunarity: f32,", "gain: f32,",
                                      "weighted_strength: f32,", "ping_pong_strength: f32,", "bounding: f32,",
                                      "cellular_distance: u32,", "cellular_return: u32,", "cellular_jitter: f32,",
                                      "_pad0: u32,", "_pad1: u32,"}));
  EXPECT_EQ(wgsl_members(text, "VeskWarp"),
            (std::vector<std::string>{"seed: i32,", "frequency: f32,", "amplitude: f32,", "kind: u32,",
                                      "transform3d: u32,", "fractal: u32,", "octaves: u32,", "lacunarity: f32,",
                                      "gain: f32,", "bounding: f32,", "_pad0: u32,", "_pad1: u32,"}));

  const std::size_t noise_offsets[] = {
      offsetof(NoiseSettings, seed),           offsetof(NoiseSettings, frequency),
      offsetof(NoiseSettings, kind),           offsetof(NoiseSettings, transform3d),
      offsetof(NoiseSettings, fractal),        offsetof(NoiseSettings, octaves),
      offsetof(NoiseSettings, lacunarity),     offsetof(NoiseSettings, gain),
      offsetof(NoiseSettings, weighted_strength), offsetof(NoiseSettings, ping_pong_strength),
      offsetof(NoiseSettings, bounding),       offsetof(NoiseSettings, cellular_distance),
      offsetof(NoiseSettings, cellular_return), offsetof(NoiseSettings, cellular_jitter),
      offsetof(NoiseSettings, pad0),           offsetof(NoiseSettings, pad1),
  };
  for (std::size_t i = 0; i < std::size(noise_offsets); ++i) EXPECT_EQ(noise_offsets[i], 4 * i) << i;
  const std::size_t warp_offsets[] = {
      offsetof(WarpSettings, seed),       offsetof(WarpSettings, frequency), offsetof(WarpSettings, amplitude),
      offsetof(WarpSettings, kind),       offsetof(WarpSettings, transform3d), offsetof(WarpSettings, fractal),
      offsetof(WarpSettings, octaves),    offsetof(WarpSettings, lacunarity), offsetof(WarpSettings, gain),
      offsetof(WarpSettings, bounding),   offsetof(WarpSettings, pad0),       offsetof(WarpSettings, pad1),
  };
  for (std::size_t i = 0; i < std::size(warp_offsets); ++i) EXPECT_EQ(warp_offsets[i], 4 * i) << i;
}

// Codes past the named ones: noise kinds from 5 up sample value noise, fractal codes past
// ping-pong sample one octave.
TEST(NoiseSettings, CodesPastTheNamedOnes) {
  NoiseSettings value{.kind = NoiseKind::value};
  NoiseSettings beyond{.kind = static_cast<NoiseKind>(9)};
  EXPECT_EQ(noise_2d(value, 12.5f, -3.25f), noise_2d(beyond, 12.5f, -3.25f));
  NoiseSettings single{.kind = NoiseKind::perlin, .fractal = NoiseFractal::none};
  NoiseSettings unknown_fractal{.kind = NoiseKind::perlin, .fractal = static_cast<NoiseFractal>(7)};
  EXPECT_EQ(noise_3d(single, 1.5f, 2.5f, 3.5f), noise_3d(unknown_fractal, 1.5f, 2.5f, 3.5f));
  // The kernels called directly are the single-octave samples at lattice coordinates.
  EXPECT_EQ(noise_2d({.seed = 1337, .frequency = 1.0f, .kind = NoiseKind::perlin}, 0.3f, 0.7f),
            perlin_2d(1337, 0.3f, 0.7f));
}

}  // namespace
}  // namespace vesk_random

namespace vesk_random {
namespace {

// Positions far outside the i32 lattice saturate instead of overflowing, and every table index
// stays masked into its table (the sanitizer build checks the reads).
TEST(NoiseSettings, FarPositionsStayInsideTheLattice) {
  for (std::uint32_t kind = 0; kind <= 5; ++kind) {
    for (float far : {1e30f, -1e30f, 3e9f, -3e9f}) {
      NoiseSettings s{.frequency = 1.0f, .kind = static_cast<NoiseKind>(kind), .fractal = NoiseFractal::fbm};
      (void)noise_2d(s, far, -far);
      (void)noise_3d(s, far, far, -far);
    }
  }
  for (std::uint32_t kind = 0; kind <= 2; ++kind) {
    const WarpSettings w{.frequency = 1.0f, .kind = static_cast<WarpKind>(kind), .fractal = WarpFractal::progressive};
    (void)warp_2d(w, {1e30f, -1e30f});
    (void)warp_3d(w, {1e30f, -1e30f, 3e9f});
  }
  SUCCEED();
}

}  // namespace
}  // namespace vesk_random
