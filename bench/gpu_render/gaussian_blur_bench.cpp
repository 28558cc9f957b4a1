// GaussianBlur::run of a 1280 × 800 region at sigma 2, 20 and 64 on lavapipe, each iteration waited
// for to completion by reading one texel back after it, beside vesk_ui::blur_premul of the same region on
// the CPU. Same run; ms per blur for both.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/gaussian_blur.h"
#include "framework/ui/paint/blur.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

constexpr std::uint32_t blur_width = 1280;
constexpr std::uint32_t blur_height = 800;

// Pipelines, the source upload and the work textures are made once before the loop, so an
// iteration times recording, submitting and waiting. The wait copies one texel back, and that
// small cost is part of every result.
void BM_GaussianBlurGpu(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  auto blur = vesk_gpu::block_on(gaussian_blur_new(device_pipeline_cache(context), context.device, context.adapter,
                                                   {vesk_gpu::FormatKind::rgba8_unorm}));
  if (!blur) {
    state.SkipWithError(to_string(blur.error()).c_str());
    return;
  }
  // CopyDst is for the upload below, TextureBinding lets the blur read the source, and CopySrc is
  // needed because wait_for_gpu copies its texel out of this same texture.
  const vesk_gpu::TextureHandle source = context.device.create_texture(
      {.label = "bench-source", .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
       .width = blur_width, .height = blur_height});
  std::vector<std::byte> pixels(std::size_t{blur_width} * blur_height * 4);
  // Steps of 7 modulo the prime 251 give varied bytes: index 35 gives 245, and index 36 wraps to
  // 1.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::byte>((i * 7) % 251);
  context.device.write_texture(source, pixels, blur_width * 4, blur_width, blur_height);
  const vesk_gpu::TextureViewHandle source_view = vesk_gpu::create_view(source);
  blur->ensure_work_textures(context.device, blur_width, blur_height);
  const float sigma = static_cast<float>(state.range(0));
  for (auto _ : state) {
    vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("bench-blur");
    blur->run(context.device, encoder, source_view, {0, 0, blur_width, blur_height}, 1, sigma);
    context.device.submit_one(encoder.finish("bench-blur"));
    // The queue runs in order: a readback submitted after the blur completes after it.
    if (!vesk_render_bench::wait_for_gpu(state, context, source)) return;
  }
}
// Wall time is reported because the thread spends part of each iteration waiting for the device,
// which its own CPU time would miss.
BENCHMARK(BM_GaussianBlurGpu)->Arg(2)->Arg(20)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GaussianBlurCpu(benchmark::State& state) {
  std::vector<vesk_ui::BlurPixel> region(std::size_t{blur_width} * blur_height);
  for (std::size_t i = 0; i < region.size(); ++i) {
    const auto v = static_cast<float>((i * 7) % 251);
    // Colours stay within 0 to 250 under an alpha of 255, so each pixel is valid premultiplied
    // colour.
    region[i] = {v, v, v, 255.0f};
  }
  const float sigma = static_cast<float>(state.range(0));
  for (auto _ : state) {
    // The blur writes into its argument, so each iteration starts from a new copy; otherwise later
    // ones would blur an already blurred image. Copying the 1,024,000 pixels is timed too.
    std::vector<vesk_ui::BlurPixel> pixels = region;
    vesk_ui::blur_premul(pixels, blur_width, blur_height, sigma);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_GaussianBlurCpu)->Arg(2)->Arg(20)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
