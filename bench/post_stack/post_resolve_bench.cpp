// A 1280 × 720 frame through the post stack (post_stack_prepare, then post_stack_resolve with
// auto-exposure, bloom and FXAA into an RGBA8 target, executed and waited for) beside its floor,
// one full-screen copy pass of the same size through the UI composite. Both are timed in the
// same benchmark, alternating, so the ratio compares like with like on one device.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/gpu_render/beside_copy.h"
#include "bench/gpu_render/bench_context.h"
#include "framework/gpu/request.h"
#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/ui_composite_pass.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// Sets up every pipeline, texture and view once, then hands a callback to time_beside_copy, which
// is given a graph to fill with the post stack's work. The scene texture is the input, and one
// RGBA8 target serves as the output. A failure to get the device or to build either set of
// pipelines skips the benchmark before anything is timed. The two sizes below feed the textures,
// the prepare step and the resolve step alike, so they cannot drift apart.
constexpr std::uint32_t post_bench_width = 1280;
constexpr std::uint32_t post_bench_height = 720;

// Creates a frame-sized texture and fills it before returning. The caller's usage is widened with
// CopyDst, without which the upload would be invalid. texel_bytes must match the format, since it
// sets both the buffer size and the row pitch: 8 bytes for RGBA16Float gives rows of 10240 bytes
// and 7372800 bytes in all.
vesk_gpu::TextureHandle post_bench_texture(const GpuContext& context, c::WGPUTextureFormat format,
                                           std::uint32_t texel_bytes, c::WGPUFlags usage) {
  const vesk_gpu::TextureHandle texture =
      context.device.create_texture({.label = "bench-post",
                                     .usage = usage | c::texture_usage::CopyDst | c::texture_usage::CopySrc,
                                     .width = post_bench_width,
                                     .height = post_bench_height,
                                     .format = format});
  // A gradient-free mid grey is enough: every pass runs over every pixel whatever the content.
  const std::vector<std::byte> texels(std::size_t{post_bench_width} * post_bench_height * texel_bytes, std::byte{0x38});
  context.device.write_texture(texture, texels, post_bench_width * texel_bytes, post_bench_width, post_bench_height);
  return texture;
}

void BM_PostStackFrame720pBesideACopyPass(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const std::shared_ptr<GpuContext>& gpu = *made;
  const GpuContext& context = *gpu;
  // Shared by both sets of pipelines, and it must agree with the format of the target texture
  // below, because a render pipeline only works with attachments of its own colour format.
  const vesk_gpu::TextureFormat rgba8{vesk_gpu::FormatKind::rgba8_unorm};
  // Waiting here keeps pipeline creation out of the measured frames.
  auto stack = vesk_gpu::block_on(post_stack_pipelines({.gpu = gpu,
                                                        .shared = device_shared_state(context),
                                                        .scene_format = {vesk_gpu::FormatKind::rgba16_float},
                                                        .output_format = rgba8,
                                                        .compute = context.compute,
                                                        .depth_texel_fetch = true}));
  if (!stack) {
    state.SkipWithError(to_string(stack.error()).c_str());
    return;
  }
  auto composite =
      vesk_gpu::block_on(ui_composite_new(device_pipeline_cache(context), context.device, rgba8, false, false));
  if (!composite) {
    state.SkipWithError(to_string(composite.error()).c_str());
    return;
  }
  // Half-float, to match the scene_format given to the stack; it is sampled, so it needs
  // TextureBinding, whereas the target is drawn into and needs RenderAttachment.
  const vesk_gpu::TextureHandle scene =
      post_bench_texture(context, c::WGPUTextureFormat::RGBA16Float, 8, c::texture_usage::TextureBinding);
  const vesk_gpu::TextureHandle layer =
      post_bench_texture(context, c::WGPUTextureFormat::RGBA8Unorm, 4, c::texture_usage::TextureBinding);
  const vesk_gpu::TextureHandle target =
      post_bench_texture(context, c::WGPUTextureFormat::RGBA8Unorm, 4, c::texture_usage::RenderAttachment);
  const vesk_gpu::TextureViewHandle scene_view = vesk_gpu::create_view(scene);
  const vesk_gpu::TextureViewHandle layer_view = vesk_gpu::create_view(layer);
  const vesk_gpu::TextureViewHandle target_view = vesk_gpu::create_view(target);

  camera::PostSettings settings;
  settings.exposure_mode = 1;
  settings.manual_exposure = -8;  // the histogram's lower bound
  settings.ev_max = 8;
  settings.low_percentile = 0.1f;
  settings.high_percentile = 0.9f;
  settings.speed_brighten = 2;
  settings.speed_darken = 2;
  settings.bloom_mode = 1;
  settings.bloom_intensity = 0.2f;
  settings.bloom_threshold = 1;
  settings.bloom_knee = 0.5f;
  settings.bloom_radius = 1;
  settings.anti_aliasing = 1;
  const camera::FrameCamera camera;

  vesk_render_bench::time_beside_copy(
      state, context, {*composite, target, target_view, layer_view}, "post", [&](RenderGraph& graph) {
        // Prepare comes before resolve on each call, with a fixed step of 1/60 second, so the
        // exposure's time step does not depend on how fast the benchmark runs.
        post_stack_prepare(**stack, context, settings, false, 1.0f / 60, camera, post_bench_width, post_bench_height,
                           false, post_bench_width, post_bench_height);
        // Handles belong to the graph passed in, so they are made anew on each call, while the
        // views behind them are reused.
        const GraphHandle scene_handle = graph.add_resource("scene", ImportedResource{});
        graph.bind(scene_handle.resource, scene_view);
        const GraphHandle frame = graph.import_frame_target(target_view);
        post_stack_resolve(**stack, graph, scene_handle, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           frame.resource, post_bench_width, post_bench_height);
      });
}
BENCHMARK(BM_PostStackFrame720pBesideACopyPass)->Unit(benchmark::kMillisecond);

}  // namespace
