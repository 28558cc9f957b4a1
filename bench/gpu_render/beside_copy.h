#pragma once
// Times a piece of GPU work beside its floor, one full-screen copy pass of the same size through
// the UI composite, in the same benchmark and on the same device: each iteration records and
// waits for the work, then for the copy, so the ratio compares like with like.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/ui_composite_pass.h"

namespace vesk_render_bench {

// What the copy half draws: `layer` composited into `target` (whose one texel read back also
// waits for either half).
struct CopyFloor {
  const vesk_render::UiComposite& composite;
  const vesk_gpu::TextureHandle& target;
  const vesk_gpu::TextureViewHandle& target_view;
  const vesk_gpu::TextureViewHandle& layer;
};

// Each iteration: `work` fills one graph (anything it does before adding passes is timed too),
// which is executed and waited for, then the copy. Sets the counters `<name>_ms_per_frame`,
// `copy_ms_per_frame` and `<name>_over_copy`; a graph that does not compile ends the benchmark
// with "the <name> graph did not compile".
inline void time_beside_copy(benchmark::State& state, const vesk_render::GpuContext& context, const CopyFloor& floor,
                             const std::string& name, const std::function<void(vesk_render::RenderGraph&)>& work) {
  vesk_render::TransientPool work_pool;
  vesk_render::TransientPool copy_pool;
  using Clock = std::chrono::steady_clock;
  Clock::duration work_time{};
  Clock::duration copy_time{};
  const std::string label = "bench-" + name;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    vesk_render::RenderGraph graph;
    work(graph);
    vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder(label);
    if (!vesk_render::render_graph_compile_execute(std::move(graph), context.device, encoder, work_pool)) {
      state.SkipWithError(("the " + name + " graph did not compile").c_str());
      return;
    }
    context.device.submit_one(encoder.finish(label));
    if (!wait_for_gpu(state, context, floor.target)) return;
    const Clock::time_point middle = Clock::now();

    vesk_render::RenderGraph copy;
    const vesk_render::GraphHandle copy_target = copy.import_frame_target(floor.target_view);
    vesk_render::add_ui_composite_pass(floor.composite, copy, floor.layer, false, copy_target, true);
    vesk_gpu::CommandEncoder copy_encoder = context.device.create_command_encoder("bench-copy");
    if (!vesk_render::render_graph_compile_execute(std::move(copy), context.device, copy_encoder, copy_pool)) {
      state.SkipWithError("the copy graph did not compile");
      return;
    }
    context.device.submit_one(copy_encoder.finish("bench-copy"));
    if (!wait_for_gpu(state, context, floor.target)) return;
    const Clock::time_point end = Clock::now();
    work_time += middle - start;
    copy_time += end - middle;
  }
  const double frames = static_cast<double>(state.iterations());
  const double work_ms = std::chrono::duration<double, std::milli>(work_time).count() / frames;
  const double copy_ms = std::chrono::duration<double, std::milli>(copy_time).count() / frames;
  state.counters[name + "_ms_per_frame"] = work_ms;
  state.counters["copy_ms_per_frame"] = copy_ms;
  state.counters[name + "_over_copy"] = copy_ms > 0 ? work_ms / copy_ms : 0.0;
}

}  // namespace vesk_render_bench
