// One full-frame UI composite at 1920 × 1080 (the premultiplied layer copied onto the cleared
// frame through the render graph) beside its floor, a texture-to-texture copy of the same size.
// Each iteration waits for the GPU by reading one texel back, in both, so the difference is what
// the composite's draw costs over moving the pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/ui_composite_pass.h"

namespace {

using namespace vesk_render;
using vesk_render_bench::wait_for_gpu;
namespace c = vesk_gpu::c;

constexpr std::uint32_t composite_width = 1920;
constexpr std::uint32_t composite_height = 1080;

struct Frame {
  vesk_gpu::TextureHandle layer;
  vesk_gpu::TextureHandle target;
};

// Both benchmarks use this pair, so each texture has the usages of both. The layer is sampled by
// the composite and is the source of the plain copy; the target is a render attachment in one and
// a copy destination in the other. CopySrc on the target permits the one-texel readback that ends
// each iteration.
Frame make_frame(const GpuContext& context) {
  Frame frame;
  frame.layer = context.device.create_texture(
      {.label = "bench-layer",
       .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
       .width = composite_width,
       .height = composite_height});
  // Every byte is 0x80, so colour equals alpha at about 0.5. That is a valid premultiplied pixel,
  // whose colour may not exceed its alpha, and it is translucent, so it is neither fully opaque
  // nor empty.
  const std::vector<std::byte> pixels(std::size_t{composite_width} * composite_height * 4, std::byte{0x80});
  context.device.write_texture(frame.layer, pixels, composite_width * 4, composite_width, composite_height);
  frame.target = context.device.create_texture(
      {.label = "bench-frame",
       .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::RenderAttachment,
       .width = composite_width,
       .height = composite_height});
  return frame;
}

void BM_UiCompositeFullHd(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  // The pipeline is built before the loop, so no shader compilation is timed.
  auto composite = vesk_gpu::block_on(ui_composite_new(device_pipeline_cache(context), context.device,
                                                       {vesk_gpu::FormatKind::rgba8_unorm}, false, false));
  if (!composite) {
    state.SkipWithError(to_string(composite.error()).c_str());
    return;
  }
  const Frame frame = make_frame(context);
  // The views are made once and used by every iteration's graph, which keeps their creation out of
  // the measurement.
  const vesk_gpu::TextureViewHandle layer_view = vesk_gpu::create_view(frame.layer);
  const vesk_gpu::TextureViewHandle target_view = vesk_gpu::create_view(frame.target);
  // The pool outlives the per-iteration graphs, so transient resources can be kept from one
  // iteration to the next.
  TransientPool pool;
  for (auto _ : state) {
    // Executing consumes the graph by move, so each iteration builds a new one. Its construction
    // and compilation therefore count towards the composite's time.
    RenderGraph graph;
    const GraphHandle target = graph.import_frame_target(target_view);
    add_ui_composite_pass(*composite, graph, layer_view, true, target, true);
    vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("bench-composite");
    if (!render_graph_compile_execute(std::move(graph), context.device, encoder, pool)) {
      state.SkipWithError("the graph did not compile");
      return;
    }
    // Executing the graph only records commands in the encoder; the GPU gets them with this
    // submit, which must come before the wait.
    context.device.submit_one(encoder.finish("bench-composite"));
    if (!wait_for_gpu(state, context, frame.target)) return;
  }
}
BENCHMARK(BM_UiCompositeFullHd)->Unit(benchmark::kMillisecond);

void BM_TextureCopyFullHd(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  const Frame frame = make_frame(context);
  for (auto _ : state) {
    // The encoder, the submit and the wait follow the same path as in the composite benchmark, so
    // their cost is in both figures and cancels in the comparison.
    vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("bench-copy");
    encoder.copy_texture_to_texture(frame.layer, frame.target, composite_width, composite_height);
    context.device.submit_one(encoder.finish("bench-copy"));
    if (!wait_for_gpu(state, context, frame.target)) return;
  }
}
BENCHMARK(BM_TextureCopyFullHd)->Unit(benchmark::kMillisecond);

}  // namespace
