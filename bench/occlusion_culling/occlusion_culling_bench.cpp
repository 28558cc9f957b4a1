// A 1280 x 720 frame of 5,000 boxes through frame_encode: 4,500 in a block behind a wall that
// faces the camera, 500 in a row above it. One renderer culls on the GPU (two phases against the
// depth pyramid), the other draws every box the frustum keeps; the two alternate within each
// iteration, so they share one device. The culled frame's triangles are what its counters read
// back (both phases); the unculled frame's are its draw statistics.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/frame_renderer/encode.h"
#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"

namespace {

using namespace vesk_render;
using vesk_render_bench::wait_for_gpu;

constexpr std::uint32_t occlusion_bench_width = 1280;
constexpr std::uint32_t occlusion_bench_height = 720;
constexpr AssetLease occlusion_bench_cube{100, 1};

// The wall at z = 10 covers a 90 x 50 block of boxes at z = -10 (4,500); 500 boxes in a row above.
scene::FrameDrawList occlusion_bench_list(bool culling) {
  scene::FrameDrawList list;
  list.camera.eye = {0.0f, 0.0f, 40.0f};
  list.camera.target = {0.0f, 0.0f, 0.0f};
  list.camera.far = 200.0f;
  list.gpu_culling = culling ? 1 : 0;
  const auto box = [&list](vesk_math::Vec3 at, vesk_math::Vec3 scale) {
    scene::Instance instance;
    instance.mesh = occlusion_bench_cube;
    instance.transform.translation = at;
    instance.transform.scale = scale;
    list.instances.push_back(instance);
  };
  // The unit cube stands on its base: the wall spans y -12 to 8, the block -14.4 to 10.2.
  box({0.0f, -12.0f, 10.0f}, {40.0f, 20.0f, 0.5f});
  for (std::uint32_t row = 0; row < 50; ++row) {
    for (std::uint32_t column = 0; column < 90; ++column) {
      box({(static_cast<float>(column) - 44.5f) * 0.5f, (static_cast<float>(row) - 24.5f) * 0.5f - 2.15f, -10.0f},
          {0.3f, 0.3f, 0.3f});
    }
  }
  for (std::uint32_t column = 0; column < 499; ++column) {
    box({(static_cast<float>(column) - 249.0f) * 0.12f, 14.0f, 0.0f}, {0.1f, 0.1f, 0.1f});
  }
  return list;
}

struct OcclusionBenchView {
  std::optional<OffscreenRenderer> renderer;
  TransientPool pool;
  scene::FrameDrawList list;
};

bool occlusion_bench_frame(benchmark::State& state, const GpuContext& gpu, OcclusionBenchView& view) {
  const FrameEncodeContext context{
      .camera = view.list.camera,
      .aspect = static_cast<float>(occlusion_bench_width) / occlusion_bench_height,
      .list = view.list,
      .render_width = occlusion_bench_width,
      .render_height = occlusion_bench_height,
      .target_width = occlusion_bench_width,
      .target_height = occlusion_bench_height};
  vesk_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("bench-occlusion");
  if (auto encoded = frame_encode(*view.renderer->frame_renderer, gpu, encoder, context,
                                  view.renderer->color_target.view, view.pool);
      !encoded) {
    state.SkipWithError(to_string(encoded.error()).c_str());
    return false;
  }
  gpu.device.submit_one(encoder.finish("bench-occlusion"));
  if (!wait_for_gpu(state, gpu, view.renderer->color_target.texture)) return false;
  // The counters this frame copied may be mapped now that it was submitted.
  ScenePass& pass = *view.renderer->frame_renderer->scene_pass;
  if (pass.culling) start_counter_readbacks(*pass.culling->occlusion.counters);
  return true;
}

void BM_FiveThousandBoxesNinetyPercentBehindAWallCulledBesideUnculled(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const std::shared_ptr<GpuContext>& gpu = *made;
  OcclusionBenchView culled{.renderer = std::nullopt, .pool = {}, .list = occlusion_bench_list(true)};
  OcclusionBenchView plain{.renderer = std::nullopt, .pool = {}, .list = occlusion_bench_list(false)};
  for (OcclusionBenchView* view : {&culled, &plain}) {
    OffscreenRendererBuild build =
        offscreen_renderer_construct(gpu, {.width = occlusion_bench_width, .height = occlusion_bench_height});
    std::optional<std::expected<OffscreenRenderer, RenderError>> done;
    while (!done) done = build.poll(vesk::Waker());
    if (!*done) {
      state.SkipWithError(to_string(done->error()).c_str());
      return;
    }
    view->renderer.emplace(std::move(**done));
    ScenePass& pass = *view->renderer->frame_renderer->scene_pass;
    pass.mesh_keys[occlusion_bench_cube] = pass.meshes->primitives.at(1);
  }
  ScenePass& culled_pass = *culled.renderer->frame_renderer->scene_pass;
  if (!culled_pass.culling) {
    state.SkipWithError("the device has no GPU culling");
    return;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration culled_total{};
  Clock::duration plain_total{};
  const auto round = [&](bool timed) {
    const Clock::time_point start = Clock::now();
    if (!occlusion_bench_frame(state, *gpu, culled)) return false;
    const Clock::time_point middle = Clock::now();
    if (!occlusion_bench_frame(state, *gpu, plain)) return false;
    if (timed) {
      culled_total += middle - start;
      plain_total += Clock::now() - middle;
    }
    return true;
  };
  // The first rounds build pipelines, bundles, transient textures and the first pyramid.
  for (int warm = 0; warm < 3; ++warm) {
    if (!round(false)) return;
  }
  for (auto _ : state) {
    if (!round(true)) return;
  }
  const double frames = static_cast<double>(state.iterations());
  const auto ms = [frames](Clock::duration sum) {
    return std::chrono::duration<double, std::milli>(sum).count() / frames;
  };
  state.counters["culled_ms_per_frame"] = ms(culled_total);
  state.counters["unculled_ms_per_frame"] = ms(plain_total);
  state.counters["unculled_triangles"] =
      static_cast<double>(scene_draw_stats(*plain.renderer->frame_renderer->scene_pass).triangles);
  // The last counters read back; the wait above let the earlier mappings complete.
  (void)device_poll(*gpu);
  OcclusionCounterPool& counters = *culled_pass.culling->occlusion.counters;
  std::lock_guard lock(counters.stats->mutex);
  if (counters.stats->stats) {
    state.counters["culled_triangles"] = static_cast<double>(counters.stats->stats->triangles);
    state.counters["culled_phase1_instances"] = counters.stats->stats->phase1_instances;
    state.counters["culled_phase2_instances"] = counters.stats->stats->phase2_instances;
  }
}
// A round takes far longer than the usual minimum time on the software device: a fixed count
// gives an average rather than one sample.
BENCHMARK(BM_FiveThousandBoxesNinetyPercentBehindAWallCulledBesideUnculled)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
