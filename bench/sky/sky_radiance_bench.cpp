/*
 * Times sky radiance lookups over the texel centres of a 64 by 64 cube map, with and without
 * clouds. Directions and the resolved sky frame are prepared before timing, so an iteration is
 * 24,576 lookups and their sum.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/render/sky/stylised_sky.h"

namespace {

using vesk_math::Vec3;
using vesk_render::sky::StylisedSky;
using vesk_render::sky::StylisedSkyFrame;

constexpr int kFaceEdge = 64;

// The texel centres of a cube's six faces, face by face.
std::vector<Vec3> cube_directions() {
  std::vector<Vec3> directions;
  directions.reserve(6 * kFaceEdge * kFaceEdge);
  for (int face = 0; face < 6; ++face) {
    for (int y = 0; y < kFaceEdge; ++y) {
      for (int x = 0; x < kFaceEdge; ++x) {
        // The half-texel offset samples centres: x = 0 gives u = -0.984375 and x = 63 gives
        // 0.984375, so u never reaches the cube's edges.
        const float u = (static_cast<float>(x) + 0.5f) / kFaceEdge * 2.0f - 1.0f;
        const float v = (static_cast<float>(y) + 0.5f) / kFaceEdge * 2.0f - 1.0f;
        // One component is always 1 or -1 and the vectors are not normalised: their lengths run
        // from just above 1 to nearly the square root of 3.
        const Vec3 faces[6] = {{1.0f, -v, -u}, {-1.0f, -v, u}, {u, 1.0f, v}, {u, -1.0f, -v}, {u, -v, 1.0f}, {-u, -v, -1.0f}};
        directions.push_back(faces[face]);
      }
    }
  }
  return directions;
}

StylisedSkyFrame bench_frame(std::uint32_t clouds) {
  const vesk_math::LinearRgba c{0.4f, 0.6f, 0.9f, 1.0f};
  StylisedSky sky;
  sky.keys = {{c, c, c, c, {1.0f, 1.0f, 1.0f, 1.0f}, c, 0.0f}};
  sky.bands = {0.1f, 0.6f};
  sky.haze_height = 0.2f;
  sky.haze_strength = 0.4f;
  sky.cloud_seed = 7;
  sky.cloud_elevation = {0.05f, 0.8f};
  sky.cloud_size = {0.1f, 0.3f};
  sky.cloud_count = clouds;
  sky.cloud_softness = 0.02f;
  sky.cloud_opacity = 0.9f;
  sky.disc_radius = 0.05f;
  sky.period = 600.0f;
  sky.band_softness = 0.05f;
  // The dereference relies on `resolve` accepting these settings, so an edited value must remain
  // one it accepts.
  return *StylisedSky::resolve(sky, 30.0f, {0.3f, 0.8f, 0.2f});
}

void BM_RadianceWithoutDisc(benchmark::State& state) {
  const std::vector<Vec3> directions = cube_directions();
  const StylisedSkyFrame frame = bench_frame(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    float sum = 0.0f;
    // Summing one channel gives every lookup a use, so the loop can't be dropped as dead code.
    for (const Vec3& d : directions) sum += frame.radiance_without_disc(d).r;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(directions.size()));
}
// The argument is the cloud count, so the gap between the two runs is the cost of 16 clouds.
BENCHMARK(BM_RadianceWithoutDisc)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
