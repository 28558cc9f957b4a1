// The preprocessor on the largest program text of the library (every module imported at once)
// beside a memcpy of its output's size; and a cache hit of create_pipeline_checked beside a plain
// std::unordered_map lookup of the same key with the same hash. Same run; ns per call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/shader_library.h"

namespace {

using namespace vesk_render;

std::string largest_program() {
  std::string text;
  // Each library name becomes one import line of its own, so a module added to the library
  // enlarges this program without a change here.
  for (const std::string_view name : shader_library_names()) text += "#import " + std::string(name) + "\n";
  return text;
}

void BM_PreprocessLargestProgram(benchmark::State& state) {
  // The source is assembled before the loop, so only the expansion is timed.
  const std::string source = largest_program();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto expanded = preprocess_shader(source, {});
    bytes = expanded->size();
    benchmark::DoNotOptimize(expanded);
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PreprocessLargestProgram);

void BM_MemcpyOfPreprocessOutput(benchmark::State& state) {
  const std::string output = *preprocess_shader(largest_program(), {});
  std::vector<char> target(output.size());
  for (auto _ : state) {
    std::memcpy(target.data(), output.data(), output.size());
    benchmark::DoNotOptimize(target.data());
    // Together with DoNotOptimize, this makes the compiler treat the copied bytes as read; without
    // it the repeated memcpy could be dropped as a dead store.
    benchmark::ClobberMemory();
  }
  state.counters["output_bytes"] = static_cast<double>(output.size());
}
BENCHMARK(BM_MemcpyOfPreprocessOutput);

// Serves both the cache benchmark and the map benchmark, so they look up the same key. The one
// rgba8 constant fills the key's colour formats and the pipeline's target, which must agree for
// the key to describe what is built.
RenderPipelineRequest bench_request() {
  constexpr vesk_gpu::TextureFormat rgba8{vesk_gpu::FormatKind::rgba8_unorm};
  RenderPipelineRequest request;
  // The shader text below mentions neither A nor B; they give the key some defines to hash and
  // compare.
  request.key = {.color_formats = {rgba8}, .label = "bench-ui", .defines = ShaderDefs().with("A").with_value("B", 2)};
  request.wgsl = "#import vesk::fullscreen\n@fragment\nfn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {\n"
                 "  return vec4<f32>(in.uv, 0.0, 1.0);\n}\n";
  request.vertex_entry = "vs_fullscreen";
  request.targets = {vesk_gpu::ColorTargetState{.format = rgba8}};
  return request;
}

void BM_PipelineCacheHit(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  const std::shared_ptr<PipelineCache> cache = device_pipeline_cache(context);
  const RenderPipelineRequest request = bench_request();
  // The first request builds the pipeline and blocks until it is ready. This must stay before the
  // loop, or the first iteration would time a compilation.
  if (!vesk_gpu::block_on(create_pipeline_checked(cache, context.device, request))) {
    state.SkipWithError("the pipeline did not build");
    return;
  }
  const vesk::Waker waker;
  for (auto _ : state) {
    auto build = create_pipeline_checked(cache, context.device, request);
    // One poll is enough since the entry is already in the cache, so the loop measures no waiting
    // and no block_on overhead.
    auto pipeline = build.poll(waker);
    benchmark::DoNotOptimize(pipeline);
  }
}
BENCHMARK(BM_PipelineCacheHit);

void BM_UnorderedMapLookupOfTheKey(benchmark::State& state) {
  // The key is derived once, outside the loop: an iteration pays for hashing, the bucket search
  // and the equality test, but not for making the key.
  const RenderPipelineKey key = render_pipeline_key(bench_request());
  std::unordered_map<RenderPipelineKey, int, CacheKeyHash> map;
  map.emplace(key, 1);
  for (auto _ : state) {
    auto found = map.find(key);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_UnorderedMapLookupOfTheKey);

}  // namespace
