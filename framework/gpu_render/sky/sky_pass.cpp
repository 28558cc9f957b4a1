/*
 * Describes and builds the pipelines that draw the sky behind the scene. `create_sky_layouts`
 * makes the bind layout and the pipeline layout, `sky_pipeline_desc` turns a `SkyPipelines` and a
 * sample count into a desc, and `SkyPipelineEnsure` polls the build and stores the handle in
 * `by_sample_count`. The layout in `SkyPipelines` must be set before a pipeline is ensured, since
 * the desc takes it from there.
 */
#include "framework/gpu_render/sky/sky_pass.h"

#include <utility>

#include "framework/gpu_render/atmosphere/atmosphere_luts.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

LayoutEntries sky_layout_entries() {
  using vesk_gpu::BindingKind;
  constexpr vesk_gpu::c::WGPUFlags fragment = vesk_gpu::c::shader_stage::Fragment;
  // The atmosphere and its tables as the table passes bind them, then the froxel volume and the
  // stylised sky.
  LayoutEntries entries = atmosphere_lut_layout_entries();
  // Bindings 4 and 5 must match `volume` and `style` in the sky shader's group 1.
  entries.push_back({.binding = 4,
                     .visibility = fragment,
                     .kind = BindingKind::float_texture,
                     .view_dimension = vesk_gpu::ViewDimension::d2_array});
  entries.push_back({.binding = 5,
                     .visibility = fragment,
                     .kind = BindingKind::uniform_buffer,
                     .min_binding_size = stylised_sky_block_size});
  return entries;
}

SkyLayouts create_sky_layouts(const vesk_gpu::Device& device, const vesk_gpu::BindGroupLayoutHandle& group0) {
  SkyLayouts layouts;
  layouts.sky = create_bind_layout(device, {"sky", sky_layout_entries()});
  // The position in this array is the group number the shader uses: 0 for the frame, 1 for the
  // sky.
  const vesk_gpu::BindGroupLayoutHandle groups[] = {group0, layouts.sky.handle};
  layouts.pipeline = create_pipeline_layout_for(device, "sky", groups);
  return layouts;
}

FullscreenPipelineDesc sky_pipeline_desc(const SkyPipelines& sky, std::uint32_t sample_count) {
  using vesk_gpu::c::WGPUBlendFactor;
  FullscreenPipelineDesc desc;
  desc.vertex_entry = "vs_sky";
  desc.fragment_entry = "fs_sky";
  desc.label = "sky";
  desc.wgsl = std::string(sky_shader_source());
  if (!sky.float_targets) desc.defines = std::move(desc.defines).with("ENCODED_LUTS");
  desc.sample_count = sample_count;
  desc.layout = sky.layout;
  // Colour: the sky plus the background scaled by the fog's transmittance (alpha 0 over a sky
  // makes the sky replace the background). Alpha: premultiplied over.
  desc.target = {sky.color_format,
                 vesk_gpu::BlendState{
                     .color = {WGPUBlendFactor::One, WGPUBlendFactor::SrcAlpha},
                     .alpha = {WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrcAlpha},
                 }};
  // The triangle lies at depth 1, so LessEqual lets it pass where the depth still holds a clear of
  // 1; Less would reject it there.
  desc.depth_stencil = vesk_gpu::DepthStencilState{
      .format = sky.depth_format,
      .depth_write_enabled = false,
      .depth_compare = vesk_gpu::c::WGPUCompareFunction::LessEqual,
  };
  return desc;
}

SkyPipelineEnsure::SkyPipelineEnsure(SkyPipelines& sky, const vesk_gpu::Device& device, std::uint32_t sample_count)
    : sky_(&sky), sample_count_(sample_count) {
  // With a stored pipeline `build_` stays empty, and that is what makes the first poll ready.
  if (!sky.by_sample_count.contains(sample_count)) {
    build_.emplace(build_fullscreen_pipeline(sky.cache, device, sky_pipeline_desc(sky, sample_count)));
  }
}

std::optional<std::expected<void, PipelineError>> SkyPipelineEnsure::poll(const vesk::Waker& waker) {
  if (!build_) return std::expected<void, PipelineError>();
  auto done = build_->poll(waker);
  if (!done) return std::nullopt;
  if (!*done) return std::unexpected(std::move(done->error()));
  sky_->by_sample_count.insert_or_assign(sample_count_, std::move(**done));
  // Dropping the build makes a later poll report success at once without storing again.
  build_.reset();
  return std::expected<void, PipelineError>();
}

SkyPipelineEnsure ensure_sky_pipeline(SkyPipelines& sky, const vesk_gpu::Device& device, std::uint32_t sample_count) {
  return SkyPipelineEnsure(sky, device, sample_count);
}

}  // namespace vesk_render
