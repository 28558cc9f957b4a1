/*
 * Gathers, in one movable object, what drawing a UI frame takes, so that a benchmark can pay for
 * setup once. make_ui_gpu blocks on the pipeline and blur builds, creates the textures and buffer,
 * and gives back either a complete UiGpu or nothing, with the benchmark already marked as skipped.
 * The renderer method then assembles a UiFrameRenderer from the members. The GPU context is
 * borrowed by reference and has to outlive the object.
 */
#pragma once
// The UI renderer's shared GPU objects for the UI benchmarks: pipelines, blurs, stores and one
// Rgba8Unorm target of the benchmark's size, on the benchmark context.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/ui_frame_execute.h"

namespace vesk_render_bench {

using namespace vesk_render;

struct UiGpu {
  const GpuContext& context;
  UiPipelines pipelines;
  VectorPipelines vector_pipelines;
  std::vector<GaussianBlur> blurs;
  EffectTextures effects;
  vesk_gpu::BufferHandle uniform;
  TextureWithView white, target;
  UiGlyphAtlases atlases;
  GlyphSources sources;
  UiRampStore ramps;
  ImageStores images;
  UiLayerResources layer;
  UiTargetTextures textures;

  // The layer resources, the target and the target textures are not part of the renderer, so a
  // caller takes them from this object separately. The white texel's view serves as the fallback.
  UiFrameRenderer renderer() {
    return {.context = context,
            .pipelines = pipelines,
            .vector_pipelines = vector_pipelines,
            .blurs = blurs,
            .effects = effects,
            .frame_uniform = uniform,
            .fallback = white.view,
            .atlases = atlases,
            .glyph_sources = sources,
            .ramps = ramps,
            .images = images};
  }
};

inline std::optional<UiGpu> make_ui_gpu(benchmark::State& state, const GpuContext& context, std::uint32_t width,
                                        std::uint32_t height) {
  constexpr vesk_gpu::TextureFormat rgba8{vesk_gpu::FormatKind::rgba8_unorm};
  namespace c = vesk_gpu::c;
  // Both pipeline sets are built for the same format constant; a render pipeline can only draw to
  // attachments of the format it was built for.
  auto ui = vesk_gpu::block_on(UiPipelinesBuild(context, rgba8, {}));
  auto vector = vesk_gpu::block_on(build_vector_pipelines(context, rgba8));
  auto uniform = context.device.create_buffer({"ui-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 16});
  // All three results are tested together before any is dereferenced in the return below.
  if (!ui || !vector || !uniform) {
    state.SkipWithError("the UI pipelines could not be built");
    return std::nullopt;
  }
  std::vector<GaussianBlur> blurs;
  for (int i = 0; i < 3; ++i) {
    // Each of the three blurs is a separate object, though all of them request their pipelines
    // through the device's one cache.
    auto blur = vesk_gpu::block_on(
        gaussian_blur_new(device_pipeline_cache(context), context.device, context.adapter, rgba8));
    if (!blur) {
      state.SkipWithError(to_string(blur.error()).c_str());
      return std::nullopt;
    }
    blurs.push_back(*std::move(blur));
  }
  auto white = texture_with_view(context.device, {.label = "ui-empty",
                                                  .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                                  .width = 1,
                                                  .height = 1});
  // Every channel is 255, which a unorm format reads as 1.0, so multiplying by a sample of this
  // texture leaves a colour unchanged.
  const std::array<std::byte, 4> texel{std::byte{255}, std::byte{255}, std::byte{255}, std::byte{255}};
  context.device.write_texture(white.texture, texel, 4, 1, 1);
  // The target can be drawn to, sampled, and copied from, the last being what a texel readback
  // needs.
  auto target = texture_with_view(
      context.device,
      {.label = "bench-target",
       .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc | c::texture_usage::TextureBinding,
       .width = width, .height = height});
  EffectTextures effects;
  // The effect format is asked of the context and not fixed to the rgba8 constant above.
  effects.format = ui_effect_format(context);
  // The values are matched to the members by position, so this list must follow their declaration
  // order. The three empty braces in a row are the glyph sources, ramps and images; the last one
  // is the target textures.
  return UiGpu{context,
             *std::move(ui),
             *std::move(vector),
             std::move(blurs),
             std::move(effects),
             *std::move(uniform),
             std::move(white),
             std::move(target),
             make_ui_glyph_atlases(context.device, 2048),
             {},
             {},
             {},
             ui_layer_resources_new(context.device, context.limits.device, 1 << 20),
             {}};
}


}  // namespace vesk_render_bench
