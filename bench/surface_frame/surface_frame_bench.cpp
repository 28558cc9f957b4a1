/*
 * Times frame production on a 960 × 720 rig, once with nothing changed and once with a single dot
 * changing colour, beside raw passes over buffers of one canvas's size. Both frame benchmarks
 * produce a first frame before their timed loop, so its cost stays out of the results. The memcmp
 * and BLAKE3 benchmarks use no rig and work on 960 × 720 × 4 = 2,764,800 bytes per buffer.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "framework/app/surface_frame/tests/frame_rig.h"
#include "framework/identity/blake3_hash.h"

namespace {

constexpr float kWidth = 960.0F;
constexpr float kHeight = 720.0F;
constexpr std::size_t kCanvasBytes = 960 * 720 * 4;
constexpr vesk_math::Srgba kRed{1.0F, 0.0F, 0.0F, 1.0F};
constexpr vesk_math::Srgba kBlue{0.0F, 0.0F, 1.0F, 1.0F};

void produce(vesk_app::testing::FrameRig& rig, benchmark::State& bench) {
  auto report = rig.produce();
  if (!report) bench.SkipWithError(vesk_app::to_string(report.error()).c_str());
  benchmark::DoNotOptimize(report);
}

void BM_UnchangedFrame(benchmark::State& bench) {
  vesk_app::testing::FrameRig rig(kWidth, kHeight);
  rig.show(vesk_app::testing::dot_at(400.0F, 300.0F, kRed));
  produce(rig, bench);
  for (auto _ : bench) produce(rig, bench);
}
BENCHMARK(BM_UnchangedFrame);

void BM_MemcmpCanvasBuffers(benchmark::State& bench) {
  // Both buffers hold the same bytes, so memcmp finds no early difference and has to go through
  // the full length.
  const std::vector<std::uint8_t> a(kCanvasBytes, 3);
  const std::vector<std::uint8_t> b(kCanvasBytes, 3);
  for (auto _ : bench) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
}
BENCHMARK(BM_MemcmpCanvasBuffers);

// The dot changes colour every frame: one op differs, so every production redraws.
void BM_OneChangedOp(benchmark::State& bench) {
  vesk_app::testing::FrameRig rig(kWidth, kHeight);
  rig.show(vesk_app::testing::dot_at(400.0F, 300.0F, kRed));
  produce(rig, bench);
  // Starts false because the untimed frame drew red: the first timed frame is then blue and
  // already differs.
  bool red = false;
  for (auto _ : bench) {
    bench.PauseTiming();
    rig.show(vesk_app::testing::dot_at(400.0F, 300.0F, red ? kRed : kBlue));
    red = !red;
    bench.ResumeTiming();
    produce(rig, bench);
  }
}
BENCHMARK(BM_OneChangedOp);

void BM_Blake3AndMemcmp(benchmark::State& bench) {
  const std::vector<std::uint8_t> a(kCanvasBytes, 3);
  const std::vector<std::uint8_t> b(kCanvasBytes, 3);
  for (auto _ : bench) {
    benchmark::DoNotOptimize(
        vesk_identity::blake3_digest(std::string_view(reinterpret_cast<const char*>(a.data()), a.size())));
    benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
  }
}
BENCHMARK(BM_Blake3AndMemcmp);

}  // namespace
