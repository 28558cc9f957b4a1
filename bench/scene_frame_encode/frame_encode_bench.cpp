// A 1280 x 720 scene frame of 1,000 cube instances through scene_frame_encode (the look's
// defaults, the draw preparation, the prepass, the forward pass and the post stack into
// "off-color"), submitted and waited for; beside the same list through frame_encode with the
// capture flag (the road of a captured frame, no post), and an empty scene, whose frame is one
// clear. The three alternate within each iteration, so they share one device and its state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/frame_renderer/encode.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"

namespace {

using namespace vesk_render;
using vesk_render_bench::wait_for_gpu;

constexpr std::uint32_t frame_bench_width = 1280;
constexpr std::uint32_t frame_bench_height = 720;
constexpr std::uint32_t frame_bench_columns = 40;
constexpr std::uint32_t frame_bench_rows = 25;  // 1,000 instances

// A wall of cubes facing the camera, every one inside the view.
scene::FrameDrawList frame_bench_list(AssetLease cube) {
  scene::FrameDrawList list;
  list.camera.eye = {0.0f, 0.0f, 50.0f};
  list.camera.target = {0.0f, 0.0f, 0.0f};
  for (std::uint32_t row = 0; row < frame_bench_rows; ++row) {
    for (std::uint32_t column = 0; column < frame_bench_columns; ++column) {
      scene::Instance instance;
      instance.mesh = cube;
      instance.transform.translation = {(static_cast<float>(column) - 19.5f) * 1.5f,
                                        (static_cast<float>(row) - 12.0f) * 1.5f, 0.0f};
      instance.transform.scale = {0.8f, 0.8f, 0.8f};
      list.instances.push_back(instance);
    }
  }
  return list;
}

void BM_SceneFrame720pThousandCubesBesideCaptureAndEmpty(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const std::shared_ptr<GpuContext>& gpu = *made;
  OffscreenRendererBuild build =
      offscreen_renderer_construct(gpu, {.width = frame_bench_width, .height = frame_bench_height});
  std::optional<std::expected<OffscreenRenderer, RenderError>> done;
  while (!done) done = build.poll(vesk::Waker());
  if (!*done) {
    state.SkipWithError(to_string(done->error()).c_str());
    return;
  }
  OffscreenRenderer renderer = std::move(**done);
  ScenePass& pass = *renderer.frame_renderer->scene_pass;
  // The built-in unit cube under a lease, as the presenter's upload places a mesh.
  const AssetLease cube{100, 1};
  pass.mesh_keys[cube] = pass.meshes->primitives.at(1);

  scene::SceneFrame drawn;
  drawn.draws = frame_bench_list(cube);
  drawn.stats = std::make_shared<scene::SceneStatsCell>();
  const scene::SceneFrame empty;
  PreparedScene drawn_view;
  PreparedScene empty_view;
  TransientPool capture_pool;
  const vesk_gpu::TextureHandle& target = renderer.color_target.texture;

  using Clock = std::chrono::steady_clock;
  struct FrameTimes {
    Clock::duration post{};
    Clock::duration capture{};
    Clock::duration empty{};
  };
  // One round of the three frames; false when the benchmark was skipped.
  const auto round = [&](FrameTimes& times) {
    const Clock::time_point start = Clock::now();
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("bench-scene-frame");
    if (auto encoded = scene_frame_encode(drawn_view, renderer, drawn, false, encoder); !encoded) {
      state.SkipWithError(to_string(encoded.error()).c_str());
      return false;
    }
    gpu->device.submit_one(encoder.finish("bench-scene-frame"));
    if (!wait_for_gpu(state, *gpu, target)) return false;
    const Clock::time_point posted = Clock::now();

    // The list the post frame left in its view: the look's defaults applied, as scene_frame_encode
    // hands it on.
    const FrameEncodeContext capture{.camera = drawn_view.list.camera,
                                     .aspect = static_cast<float>(frame_bench_width) / frame_bench_height,
                                     .list = drawn_view.list,
                                     .render_width = frame_bench_width,
                                     .render_height = frame_bench_height,
                                     .target_width = frame_bench_width,
                                     .target_height = frame_bench_height,
                                     .capture = true};
    vesk_gpu::CommandEncoder capture_encoder = gpu->device.create_command_encoder("bench-scene-capture");
    if (auto encoded = frame_encode(*renderer.frame_renderer, *gpu, capture_encoder, capture,
                                    renderer.color_target.view, capture_pool);
        !encoded) {
      state.SkipWithError(to_string(encoded.error()).c_str());
      return false;
    }
    gpu->device.submit_one(capture_encoder.finish("bench-scene-capture"));
    if (!wait_for_gpu(state, *gpu, target)) return false;
    const Clock::time_point captured = Clock::now();

    vesk_gpu::CommandEncoder empty_encoder = gpu->device.create_command_encoder("bench-scene-empty");
    if (auto encoded = scene_frame_encode(empty_view, renderer, empty, false, empty_encoder); !encoded) {
      state.SkipWithError(to_string(encoded.error()).c_str());
      return false;
    }
    gpu->device.submit_one(empty_encoder.finish("bench-scene-empty"));
    if (!wait_for_gpu(state, *gpu, target)) return false;
    const Clock::time_point end = Clock::now();
    times = {posted - start, captured - posted, end - captured};
    return true;
  };
  // The first rounds build pipelines, bundles and transient textures: not what a steady frame
  // costs.
  FrameTimes times;
  for (int warm = 0; warm < 2; ++warm) {
    if (!round(times)) return;
  }
  FrameTimes total;
  for (auto _ : state) {
    if (!round(times)) return;
    total.post += times.post;
    total.capture += times.capture;
    total.empty += times.empty;
  }
  const double frames = static_cast<double>(state.iterations());
  const auto ms = [frames](Clock::duration sum) {
    return std::chrono::duration<double, std::milli>(sum).count() / frames;
  };
  state.counters["post_ms_per_frame"] = ms(total.post);
  state.counters["capture_ms_per_frame"] = ms(total.capture);
  state.counters["empty_ms_per_frame"] = ms(total.empty);
  state.counters["triangles"] = static_cast<double>(drawn.stats->read().report.triangles);
}
// A round takes longer than the usual minimum time on the software device: a fixed count of rounds
// gives an average rather than one sample.
BENCHMARK(BM_SceneFrame720pThousandCubesBesideCaptureAndEmpty)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
