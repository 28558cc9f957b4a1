#include "framework/gpu_render/atmosphere/froxel_volume.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_defines.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

// Rounds up by integer division: for the 80-byte block an alignment of 256 gives 335 / 256 * 256 =
// 256, and 32 gives 111 / 32 * 32 = 96. An alignment of 0 counts as 1, which avoids dividing by
// zero and leaves 80.
std::uint64_t froxel_slot_size(std::uint32_t uniform_offset_alignment) {
  const std::uint64_t alignment = std::max<std::uint32_t>(uniform_offset_alignment, 1);
  return (froxel_volume_block_size + alignment - 1) / alignment * alignment;
}

LayoutEntries froxel_layout_entries() {
  using vesk_gpu::BindingKind;
  constexpr c::WGPUFlags fragment = c::shader_stage::Fragment;
  // The atmosphere and its tables as the table passes bind them, then the slice's own block and
  // the previous slice.
  LayoutEntries entries = atmosphere_lut_layout_entries();
  entries.push_back({.binding = 4,
                     .visibility = fragment,
                     .kind = BindingKind::uniform_buffer,
                     .min_binding_size = froxel_volume_block_size});
  // Unfilterable is enough because the shader fetches exact texels with textureLoad and uses no
  // sampler here.
  entries.push_back({.binding = 5, .visibility = fragment, .kind = BindingKind::unfilterable_float_texture});
  return entries;
}

namespace {

// Covers the two volume formats atmosphere_formats can return; another one would need its own case
// to match the texture.
vesk_gpu::TextureFormat froxel_target_format(c::WGPUTextureFormat format) {
  return format == c::WGPUTextureFormat::RGBA8Unorm ? vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm}
                                                    : vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float};
}

}  // namespace

FroxelVolumeBuild::FroxelVolumeBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                     const SceneShaderConfig& config, const AtmosphereLuts& luts,
                                     const FroxelLayouts& layouts, std::uint32_t uniform_offset_alignment) {
  const c::WGPUTextureFormat format = luts.formats.volume;
  FroxelVolume& v = volume_;
  v.volume = device.create_texture(
      {.label = "froxel-volume",
       .usage = c::texture_usage::CopySrc | c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment,
       .width = froxel_width,
       .height = froxel_height,
       .format = format,
       .depth_or_array_layers = froxel_slices});
  // Receives the layer just drawn before the next slice reads it. CopySrc on the volume and
  // CopyDst here allow that copy, and it relies on both having the same format.
  v.previous = device.create_texture({.label = "froxel-previous",
                                      .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                      .width = froxel_width,
                                      .height = froxel_height,
                                      .format = format});
  v.previous_view = vesk_gpu::create_view(v.previous);
  v.array_view = vesk_gpu::create_view(v.volume, {.dimension = vesk_gpu::ViewDimension::d2_array});
  // A colour attachment has to be a view of one mip level and one layer, so the array view can't
  // serve as a render target and each slice gets its own.
  for (std::uint32_t j = 0; j < froxel_slices; ++j) {
    v.slice_views[j] = vesk_gpu::create_view(
        v.volume, {.label = "froxel-slice", .mip_level_count = 1, .base_array_layer = j, .array_layer_count = 1});
  }
  v.slot_size = froxel_slot_size(uniform_offset_alignment);
  auto uniform = device.create_buffer(
      {"froxel-volume", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, v.slot_size * froxel_slices});
  // Returning here leaves build_ empty, which is why poll has to test failure_ first.
  if (!uniform) {
    failure_ = uniform.error();
    return;
  }
  v.uniform = *uniform;
  v.layout = create_bind_layout(device, {"froxel-volume", froxel_layout_entries()});
  for (std::uint32_t j = 0; j < froxel_slices; ++j) {
    // Slot j starts at j * slot_size: with 256-byte slots slice 3 reads bytes 768 to 847, and the
    // padding stays unbound. The layout demands a texture at binding 5 even for slice 0, whose
    // shader run never loads it.
    const vesk_gpu::BindEntry entries[] = {
        {0, vesk_gpu::BufferRange{luts.uniform}},
        {1, luts.transmittance},
        {2, luts.multiscatter},
        {3, luts.sampler},
        {4, vesk_gpu::BufferRange{v.uniform, j * v.slot_size, froxel_volume_block_size}},
        {5, j == 0 ? luts.stand_in : v.previous_view},
    };
    v.groups[j] = create_bind_group_from_entries(device, "froxel-volume", v.layout.handle, entries);
  }
  // The position in this array is the group number in the shader: the volume's own layout must
  // stay second to match @group(1).
  const vesk_gpu::BindGroupLayoutHandle groups[] = {layouts.group0, v.layout.handle, layouts.lights};
  v.pipeline_layout = create_pipeline_layout_for(device, "froxel-volume", groups);
  FullscreenPipelineDesc desc;
  desc.vertex_entry = "vs_fullscreen";
  desc.fragment_entry = "fs_main";
  desc.label = "froxel-volume";
  desc.wgsl = std::string(froxel_shader_source());
  desc.defines = scene_lighting_defines(config);
  desc.layout = v.pipeline_layout;
  desc.target = {froxel_target_format(format)};
  build_.emplace(build_fullscreen_pipeline(std::move(cache), device, desc));
}

// A buffer failure surfaces here as out_of_memory, without its text. Once a value is returned
// volume_ has been moved out, so polling ends there.
std::optional<std::expected<FroxelVolume, PipelineError>> FroxelVolumeBuild::poll(const vesk::Waker& waker) {
  if (failure_) return std::unexpected(PipelineError{PipelineError::Kind::out_of_memory, {}});
  auto done = build_->poll(waker);
  if (!done) return std::nullopt;
  if (!*done) return std::unexpected(std::move(done->error()));
  volume_.pipeline = std::move(**done);
  return std::move(volume_);
}

FroxelVolumeBuild build_froxel_volume(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                      const SceneShaderConfig& config, const AtmosphereLuts& luts,
                                      const FroxelLayouts& layouts, std::uint32_t uniform_offset_alignment) {
  return FroxelVolumeBuild(std::move(cache), device, config, luts, layouts, uniform_offset_alignment);
}

std::expected<SkyBindings, std::string> create_sky_bindings(const vesk_gpu::Device& device,
                                                            const AtmosphereLuts& luts, const FroxelVolume& volume,
                                                            const vesk_gpu::BindGroupLayoutHandle& group0) {
  SkyBindings sky;
  sky.layouts = create_sky_layouts(device, group0);
  auto stylised = device.create_buffer(
      {"sky-stylised", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, stylised_sky_block_size});
  if (!stylised) return std::unexpected(stylised.error());
  sky.stylised = *stylised;
  const c::WGPUTextureFormat format = luts.formats.volume;
  sky.volume_stand_in = device.create_texture({.label = "sky-volume-stand-in",
                                               .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                               .format = format});
  // No in-scattering, full transmittance.
  std::vector<std::byte> texel;
  // Alpha is the transmittance, hence the 255 or 1.0 in the last channel. The byte count has to
  // fit the format: 4 for RGBA8Unorm, 8 for four half floats.
  if (format == c::WGPUTextureFormat::RGBA8Unorm) {
    texel = {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{255}};
  } else {
    for (const float x : {0.0f, 0.0f, 0.0f, 1.0f}) push_unorm_half(texel, x);
  }
  device.write_texture(sky.volume_stand_in, texel, static_cast<std::uint32_t>(texel.size()), 1, 1);
  // Viewed as an array although a single layer is enough, because it shares binding 4 with
  // volume.array_view and a layout fixes one view dimension.
  sky.volume_stand_in_view =
      vesk_gpu::create_view(sky.volume_stand_in, {.dimension = vesk_gpu::ViewDimension::d2_array});
  const std::array<vesk_gpu::TextureViewHandle, 2> volumes = {sky.volume_stand_in_view, volume.array_view};
  // The two groups differ in binding 4 alone, so a draw turns the volume on or off by choosing the
  // group, with the same pipeline layout.
  for (std::size_t g = 0; g < volumes.size(); ++g) {
    const vesk_gpu::BindEntry entries[] = {
        {0, vesk_gpu::BufferRange{luts.uniform}}, {1, luts.transmittance}, {2, luts.skyview},
        {3, luts.sampler},                        {4, volumes[g]},          {5, vesk_gpu::BufferRange{sky.stylised}},
    };
    sky.groups[g] = create_bind_group_from_entries(device, "sky", sky.layouts.sky.handle, entries);
  }
  return sky;
}

}  // namespace vesk_render
