// A steady per-frame prepare (nothing to rebuild) of a frame with 3 scene viewports, 3 scene
// images, 8 colour LUT requests, a post block and 2,000 ops, over the recording scene and post
// fakes; beside it the floor: as many map lookups by the same keys and one scan of the ops for a
// post-bypass op. Same run; µs per frame for both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/tests/scene_fakes.h"

namespace {

using namespace vesk_render;

HostFrame steady_frame() {
  HostFrame frame;
  frame.post_block = PostBlock{};
  for (int i = 0; i < 3; ++i) {
    frame.scene_viewports.push_back(
        {"view-" + std::to_string(i), vesk_render_testing::color_scene(0, 1, 0), {0, 0, 320, 240}});
    frame.scene_images.push_back({"image-" + std::to_string(i), vesk_render_testing::color_scene(1, 0, 0), 1});
  }
  for (std::uint32_t id = 1; id <= 8; ++id) {
    frame.color_luts.push_back(
        {id, std::make_shared<const std::vector<LutEntry>>(identity_color_lut_entries(2)), 2});
  }
  for (int i = 0; i < 2000; ++i) {
    frame.ops.push_back(vesk_ui::PaintOp::FillRect{});
  }
  return frame;
}

void BM_FramePrepareSteady(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  auto presenter = frame_compositor_new(*made, 320, 240);
  if (!presenter) {
    state.SkipWithError(to_string(presenter.error()).c_str());
    return;
  }
  presenter->scene_renderers =
      std::make_shared<vesk_render_testing::RecordingScenePort>(std::make_shared<vesk_render_testing::SceneLog>());
  presenter->post_stacks =
      std::make_shared<vesk_render_testing::RecordingPostPort>(std::make_shared<vesk_render_testing::PostLog>());
  const HostFrame frame = steady_frame();
  if (auto first = frame_compositor_prepare_blocking(*presenter, frame); !first) {
    state.SkipWithError(to_string(first.error()).c_str());
    return;
  }
  for (auto _ : state) {
    auto prepared = frame_compositor_prepare_blocking(*presenter, frame);
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_FramePrepareSteady)->Unit(benchmark::kMicrosecond);

void BM_FramePrepareFloor(benchmark::State& state) {
  const HostFrame frame = steady_frame();
  std::map<std::string, int, std::less<>> scenes;
  std::map<std::uint32_t, int> luts;
  for (const auto& view : frame.scene_viewports) scenes.emplace(view.name, 0);
  for (const auto& image : frame.scene_images) scenes.emplace(image.name, 0);
  for (const auto& lut : frame.color_luts) luts.emplace(lut.id, 0);
  for (auto _ : state) {
    int found = 0;
    for (const auto& view : frame.scene_viewports) found += scenes.find(view.name) != scenes.end();
    for (const auto& image : frame.scene_images) found += scenes.find(image.name) != scenes.end();
    for (const auto& lut : frame.color_luts) found += luts.find(lut.id) != luts.end();
    const bool bypass = std::any_of(frame.ops.begin(), frame.ops.end(), [](const vesk_ui::PaintOp& op) {
      return std::holds_alternative<vesk_ui::PaintOp::PostBypassPush>(op.value);
    });
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(bypass);
  }
}
BENCHMARK(BM_FramePrepareFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
