// A frame's render graph of 40 passes over 30 resources (the frame target, 4 imported and 25
// transient textures in chains that alias), built, compiled and executed with empty bodies, beside
// the floor: the same 40 bodies called directly in order. The difference is what the graph costs
// a frame; both report microseconds per frame. The pool keeps its textures across frames, so the
// steady state creates none.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/render_graph_execute.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

constexpr int pass_count = 40;
constexpr int transient_count = 25;
constexpr int imported_count = 4;

const std::array<std::string, pass_count>& pass_names() {
  static const auto names = [] {
    std::array<std::string, pass_count> made;
    for (int i = 0; i < pass_count; ++i) made[i] = "pass-" + std::to_string(i);
    return made;
  }();
  return names;
}

// Pass i writes transient i % 25 (reading the previous version after the first round), reads the
// transient the pass before wrote, and every eighth pass also writes an imported resource.
RenderGraph frame_graph(const vesk_gpu::TextureViewHandle& frame_view, int* counter) {
  RenderGraph graph;
  GraphHandle target = graph.import_frame_target(frame_view);
  std::array<GraphHandle, imported_count> imported;
  for (int i = 0; i < imported_count; ++i) imported[i] = graph.add_resource("imported", ImportedResource{});
  std::array<GraphHandle, transient_count> transients;
  for (int i = 0; i < transient_count; ++i) {
    const GraphTextureDesc desc{.width = 64u << (i % 2), .height = 64, .mip_level_count = 1, .sample_count = 1,
                                .format = {vesk_gpu::FormatKind::rgba8_unorm},
                                .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding};
    transients[i] = graph.add_resource("transient", TransientResource{desc});
  }
  GraphHandle previous{};
  for (int i = 0; i < pass_count; ++i) {
    const std::uint32_t pass = graph.add_pass(pass_names()[i]);
    GraphHandle& own = transients[i % transient_count];
    if (own.version > 0) graph.read(pass, own);
    if (i > 0) graph.read(pass, previous);
    own = graph.write(pass, own);
    previous = own;
    if (i % 8 == 7) {
      GraphHandle& out = i == pass_count - 1 ? target : imported[(i / 8) % imported_count];
      out = graph.write(pass, out);
    }
    graph.set_body(pass, [counter](PassContext&) { benchmark::DoNotOptimize(++*counter); });
  }
  return graph;
}

void BM_RenderGraph40Passes(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  const vesk_gpu::TextureHandle frame = context.device.create_texture(
      {.label = "bench-frame", .usage = c::texture_usage::RenderAttachment, .width = 64, .height = 64});
  const vesk_gpu::TextureViewHandle frame_view = vesk_gpu::create_view(frame);
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("bench-graph");
  TransientPool pool;
  int counter = 0;
  RenderGraphStats stats;
  for (auto _ : state) {
    auto result = render_graph_compile_execute(frame_graph(frame_view, &counter), context.device, encoder, pool);
    if (!result) {
      state.SkipWithError(render_graph_error_text(result.error()).c_str());
      return;
    }
    stats = *result;
  }
  state.counters["passes_run"] = stats.passes_run;
  state.counters["transient_textures"] = stats.transient_textures;
  state.counters["pool_textures"] = static_cast<double>(pool.texture_count());
}
BENCHMARK(BM_RenderGraph40Passes)->Unit(benchmark::kMicrosecond);

// The floor: the same bodies, called in order with the same context.
void BM_FortyBodiesDirectly(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("bench-direct");
  const GraphResources resources;
  int counter = 0;
  for (auto _ : state) {
    std::vector<PassBody> bodies;
    bodies.reserve(pass_count);
    for (int i = 0; i < pass_count; ++i) {
      bodies.emplace_back([counter = &counter](PassContext&) { benchmark::DoNotOptimize(++*counter); });
    }
    PassContext pass_context{context.device, encoder, resources};
    for (PassBody& body : bodies) std::move(body)(pass_context);
  }
}
BENCHMARK(BM_FortyBodiesDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
