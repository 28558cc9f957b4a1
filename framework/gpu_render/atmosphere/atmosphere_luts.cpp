/*
 * Builds the GPU objects behind the sky tables as a future that the caller polls until it yields a
 * value. The constructor makes the layouts and starts the first pipeline; poll then drives one
 * pipeline at a time and, when the last is in, creates the uniform buffer, the table textures and
 * a bind group for each pass. The formats chosen at the start feed the pipeline targets, the
 * textures and the shader defines, which is what keeps the three in agreement.
 */
#include "framework/gpu_render/atmosphere/atmosphere_luts.h"

#include <utility>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/sky/sky_pass.h"
#include "framework/gpu_render/vector_layer.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

// With float targets the struct's defaults stand: RGBA16Float twice and no define. The packed
// formats and ENCODED_LUTS belong together, so change them as a set.
AtmosphereFormats atmosphere_formats(bool float_targets) {
  if (float_targets) return {};
  return {c::WGPUTextureFormat::RGB10A2Unorm, c::WGPUTextureFormat::RGBA8Unorm, ShaderDefs().with("ENCODED_LUTS")};
}

LayoutEntries atmosphere_lut_layout_entries() {
  using vesk_gpu::BindingKind;
  constexpr c::WGPUFlags fragment = c::shader_stage::Fragment;
  return {
      {.binding = 0, .visibility = fragment, .kind = BindingKind::uniform_buffer, .min_binding_size = atmosphere_block_size},
      {.binding = 1, .visibility = fragment, .kind = BindingKind::float_texture},
      {.binding = 2, .visibility = fragment, .kind = BindingKind::float_texture},
      {.binding = 3, .visibility = fragment, .kind = BindingKind::filtering_sampler},
  };
}

namespace {

// Covers the two table formats atmosphere_formats can return. A new one needs its own case, or its
// pipelines would target rgba16_float and not match the texture.
vesk_gpu::TextureFormat atmosphere_target_format(c::WGPUTextureFormat format) {
  return format == c::WGPUTextureFormat::RGB10A2Unorm ? vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgb10a2_unorm}
                                                      : vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float};
}

}  // namespace

AtmosphereLutsBuild::AtmosphereLutsBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                         const SceneShaderConfig& config)
    : cache_(std::move(cache)), device_(&device) {
  luts_.formats = atmosphere_formats(config.float_targets);
  luts_.layout = create_bind_layout(device, {"atmosphere-luts", atmosphere_lut_layout_entries()});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {luts_.layout.handle};
  luts_.pipeline_layout = create_pipeline_layout_for(device, "atmosphere-luts", groups);
  // Comes last because it reads the formats and the pipeline layout set above.
  start_next();
}

void AtmosphereLutsBuild::start_next() {
  FullscreenPipelineDesc desc;
  desc.vertex_entry = "vs_fullscreen";
  // built_ is both the number of finished pipelines and the index of the next entry point, so
  // pipelines land in AtmosphereLut order.
  desc.fragment_entry = std::string(atmosphere_lut_entry_points[built_]);
  desc.label = "atmosphere-luts";
  desc.wgsl = std::string(atmosphere_lut_shader_source());
  desc.defines = luts_.formats.defines;
  desc.layout = luts_.pipeline_layout;
  desc.target = {atmosphere_target_format(luts_.formats.lut)};
  build_.emplace(build_fullscreen_pipeline(cache_, *device_, desc));
}

// Gives nullopt while a pipeline is pending. The caller stops polling at the first value, since
// luts_ has been moved out by then.
std::optional<std::expected<AtmosphereLuts, PipelineError>> AtmosphereLutsBuild::poll(const vesk::Waker& waker) {
  while (built_ < luts_.pipelines.size()) {
    auto done = build_->poll(waker);
    if (!done) return std::nullopt;
    if (!*done) return std::unexpected(std::move(done->error()));
    luts_.pipelines[built_++] = std::move(**done);
    build_.reset();
    // The loop goes round to poll the new build at once, which hands it the waker; returning first
    // would leave it unpolled.
    if (built_ < luts_.pipelines.size()) start_next();
  }
  const vesk_gpu::Device& device = *device_;
  auto uniform = device.create_buffer(
      {"atmosphere", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, atmosphere_block_size});
  if (!uniform) return std::unexpected(PipelineError{PipelineError::Kind::out_of_memory, {}});
  luts_.uniform = *uniform;
  const c::WGPUTextureFormat format = luts_.formats.lut;
  luts_.transmittance = create_render_texture_view(device, "atmosphere-transmittance", transmittance_lut_width,
                                                   transmittance_lut_height, format);
  luts_.multiscatter =
      create_render_texture_view(device, "atmosphere-multiscatter", multiscatter_lut_size, multiscatter_lut_size, format);
  luts_.skyview = create_render_texture_view(device, "atmosphere-skyview", skyview_lut_width, skyview_lut_height, format);
  luts_.stand_in = create_render_texture_view(device, "atmosphere-stand-in", 1, 1, format);
  luts_.sampler = create_sampler_labeled(device, "atmosphere");
  const std::array<std::pair<vesk_gpu::TextureViewHandle, vesk_gpu::TextureViewHandle>, 3> reads = {
      std::pair{luts_.stand_in, luts_.stand_in},
      std::pair{luts_.transmittance, luts_.stand_in},
      std::pair{luts_.transmittance, luts_.multiscatter},
  };
  for (std::size_t pass = 0; pass < reads.size(); ++pass) {
    const vesk_gpu::BindEntry entries[] = {
        {0, vesk_gpu::BufferRange{luts_.uniform}},
        {1, reads[pass].first},
        {2, reads[pass].second},
        {3, luts_.sampler},
    };
    luts_.groups[pass] = create_bind_group_from_entries(device, "atmosphere-luts", luts_.layout.handle, entries);
  }
  return std::move(luts_);
}

AtmosphereLutsBuild build_atmosphere_luts(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                          const SceneShaderConfig& config) {
  return AtmosphereLutsBuild(std::move(cache), device, config);
}

}  // namespace vesk_render
