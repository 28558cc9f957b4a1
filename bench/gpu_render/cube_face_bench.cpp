// The half-float packing of a whole 512 × 512 cube (six faces, 24 MiB of f32 texels) with the
// processor's F16C conversion beside the scalar conversion, same input, same run; MB/s of f32
// input for both. The F16C path should be several times faster.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/gpu_render/cube_face_packing.h"

namespace {

using namespace vesk_render;

constexpr std::uint32_t face_side = 512;

const std::vector<float>& face_texels() {
  static const std::vector<float> texels = [] {
    std::vector<float> values(static_cast<std::size_t>(face_side) * face_side * 4);
    // Radiance-like values over a wide range, so that both paths see normals, subnormals and
    // overflow.
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = std::ldexp(static_cast<float>(i % 997) / 997.0f, static_cast<int>(i % 41) - 25);
    }
    return values;
  }();
  return texels;
}

void pack_cube(benchmark::State& state, HalfConversion conversion) {
  if (conversion == HalfConversion::f16c && !f16c_available()) {
    state.SkipWithError("this processor has no F16C conversion");
    return;
  }
  const std::vector<float>& texels = face_texels();
  for (auto _ : state) {
    for (int face = 0; face < 6; ++face) {
      std::vector<std::uint8_t> bytes = pack_face_rgba16f(texels, face_side, conversion);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * 6 * static_cast<std::int64_t>(texels.size() * sizeof(float)));
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 6.0 * static_cast<double>(texels.size() * sizeof(float)) / 1e6,
      benchmark::Counter::kIsRate);
}

void BM_PackCubeRgba16fF16c(benchmark::State& state) { pack_cube(state, HalfConversion::f16c); }
void BM_PackCubeRgba16fScalar(benchmark::State& state) { pack_cube(state, HalfConversion::scalar); }

BENCHMARK(BM_PackCubeRgba16fF16c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackCubeRgba16fScalar)->Unit(benchmark::kMillisecond);

}  // namespace
